#pragma once

#include "views/Control.h"

// The tile of a list: three dots in a row, the left one lighter.
class List : public Control
{
public:
    List (int newPageNumber,
          int newId,
          const juce::String& newLabel,
          const juce::String& newColourString,
          juce::Rectangle<int> bounds);
    ~List() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (List)
};
