#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The invisible strip above a cell of the preset grid; a group's header tile is
// placed at the strip of the group's first cell.
class GroupSlot : public juce::Component
{
public:
    GroupSlot();
    GroupSlot (int newPageNumber, int newId);
    ~GroupSlot() override;

    void reset (int newPageNumber, int newId);
    void setPageNumber (int newPageNumber);
    void setId (int newId);

    int getId() const { return id; }
    int getPageNumber() const { return pageNumber; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int pageNumber = 0;
    int id = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupSlot)
};
