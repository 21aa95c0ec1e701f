/*
 * Keeps only the page and cell index of an invisible strip. The grid retargets its fixed strips
 * with reset() on each reload instead of creating new ones.
 */
#include "views/GroupSlot.h"

GroupSlot::GroupSlot() { setName ("groupSlot"); }

GroupSlot::GroupSlot (int newPageNumber, int newId) : GroupSlot()
{
    pageNumber = newPageNumber;
    id = newId;
}

GroupSlot::~GroupSlot() = default;

void GroupSlot::reset (int newPageNumber, int newId)
{
    setPageNumber (newPageNumber);
    setId (newId);
}

void GroupSlot::setPageNumber (int newPageNumber) { pageNumber = newPageNumber; }

void GroupSlot::setId (int newId) { id = newId; }

void GroupSlot::paint (juce::Graphics&) {}

void GroupSlot::resized() {}
