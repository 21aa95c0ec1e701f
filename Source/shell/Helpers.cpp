#include "Helpers.h"

namespace Helpers
{
juce::File getApplicationDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("quorvelone");
}

juce::ValueTree loadValueTree (const juce::File& file)
{
    if (auto xml = juce::XmlDocument::parse (file))
        return juce::ValueTree::fromXml (*xml);

    if (auto stream = file.createInputStream())
        return juce::ValueTree::readFromStream (*stream);

    return {};
}

bool saveValueTree (const juce::ValueTree& v, const juce::File& file, bool asXml)
{
    juce::MemoryOutputStream content;

    if (asXml)
    {
        auto xml = v.createXml();

        if (xml == nullptr)
            return false;

        xml->writeTo (content, juce::XmlElement::TextFormat());
    }
    else
    {
        v.writeToStream (content);
    }

    juce::TemporaryFile temp (file, 0);

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (out.failedToOpen())
            return false;

        if (! out.write (content.getData(), content.getDataSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A short write (a full disk, say) must not replace a good file with a
    // truncated one: only a complete temporary file takes the target's place.
    if (temp.getFile().getSize() != (juce::int64) content.getDataSize())
        return false;

    return temp.overwriteTargetFileWithTemporary();
}
} // namespace Helpers
