#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// How failed expectations show the framework's strings and string lists.
namespace juce
{
inline void PrintTo (const String& text, std::ostream* os) { *os << text.toStdString(); }

inline void PrintTo (const StringArray& lines, std::ostream* os)
{
    *os << "{ ";
    for (const auto& line : lines)
        *os << line.quoted().toStdString() << " ";
    *os << "}";
}
} // namespace juce
