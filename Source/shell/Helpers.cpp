#include "Helpers.h"

#include "model/Utf8.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

namespace
{
// The deepest a saved state is read, and the most nodes it may hold; the
// application's own nests three levels and holds about ten nodes.
constexpr int maxSavedStateNesting = 32;
constexpr int maxSavedStateNodes = 256;

// Whether `name`, a node type or property name read from the stream form, is
// written back as XML that the framework's reader takes again. Its writer takes
// any XML name, but its reader takes a character outside ASCII only where the
// C library's locale calls it a letter or digit: the names kept are the ASCII
// ones, as every name the application itself gives is.
bool isNameTheXmlReaderTakesBack (const juce::String& name)
{
    const auto isAsciiLetter = [] (juce::juce_wchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isAsciiNameStart = [&] (juce::juce_wchar c) { return isAsciiLetter (c) || c == '_' || c == ':'; };
    const auto isAsciiNameBody = [&] (juce::juce_wchar c)
    { return isAsciiNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };

    auto p = name.getCharPointer();

    if (! isAsciiNameStart (*p))
        return false;

    while (! (++p).isEmpty())
        if (! isAsciiNameBody (*p))
            return false;

    return true;
}

// Walks the framework's compact stream form of a tree as the framework reads
// it, without building anything, and tells whether it is sound: every count
// and length fits in what is left of the bytes, nothing nests deeper or holds
// more nodes than a saved state ever does, and every node type and property
// name can be written back as XML that the next start reads. The framework's
// reader trusts its counts (a damaged count asks for gigabytes, or loops for
// billions of rounds) and asserts on damage, so only a sound form is handed to
// it.
class StreamFormCheck
{
public:
    explicit StreamFormCheck (const juce::MemoryBlock& block)
        : bytes (static_cast<const juce::uint8*> (block.getData())), size (block.getSize())
    {
    }

    bool isSound()
    {
        bool ended = false;
        return readTree (0, ended);
    }

private:
    static constexpr int maxDepth = maxSavedStateNesting;

    size_t remaining() const { return size - pos; }

    bool readByte (juce::uint8& byte)
    {
        if (pos >= size)
            return false;

        byte = bytes[pos++];
        return true;
    }

    bool readCompressedInt (int& value)
    {
        juce::uint8 sizeByte = 0;

        if (! readByte (sizeByte))
            return false;

        const auto numBytes = (size_t) (sizeByte & 0x7f);

        if (numBytes > 4 || numBytes > remaining())
            return false;

        juce::uint32 magnitude = 0;

        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= (juce::uint32) bytes[pos + i] << (8 * i);

        pos += numBytes;

        if (magnitude > (juce::uint32) std::numeric_limits<int>::max())
            return false;

        value = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
        return true;
    }

    // A count of things that take at least one byte each.
    bool readCount (int& count) { return readCompressedInt (count) && count >= 0 && (size_t) count <= remaining(); }

    bool skip (size_t numBytes)
    {
        if (numBytes > remaining())
            return false;

        pos += numBytes;
        return true;
    }

    // A node type or property name up to its terminating zero byte, which must
    // be there, in UTF-8: written back as XML, it must be read again.
    bool readText (juce::String& text)
    {
        const auto* begin = bytes + pos;
        const auto* end = static_cast<const juce::uint8*> (std::memchr (begin, 0, remaining()));

        if (end == nullptr || ! Utf8::isValid (begin, (size_t) (end - begin)))
            return false;

        text = juce::String::fromUTF8 (reinterpret_cast<const char*> (begin), (int) (end - begin));
        pos += (size_t) (end - begin) + 1;
        return true;
    }

    bool readVar (int depth)
    {
        int numBytes = 0;

        if (! readCompressedInt (numBytes))
            return false;

        if (numBytes <= 0)
            return true;

        juce::uint8 marker = 0;

        if (! readByte (marker))
            return false;

        switch (marker)
        {
            case 1: return skip (4); // int
            case 2:                  // true
            case 3: return true;     // false
            case 4:                  // double
            case 6: return skip (8); // int64
            case 7:                  // array
            {
                int count = 0;

                if (depth >= maxDepth || ! readCount (count))
                    return false;

                for (int i = 0; i < count; ++i)
                    if (! readVar (depth + 1))
                        return false;

                return true;
            }
            default: return skip ((size_t) numBytes - 1); // text, binary, anything else
        }
    }

    // `ended`: the node has no type, where the framework stops reading.
    bool readTree (int depth, bool& ended)
    {
        juce::String type;

        if (! readText (type))
            return false;

        if (type.isEmpty())
        {
            ended = true;
            return true;
        }

        // Written back as XML, each node is an element tag.
        if (++numNodes > maxSavedStateNodes)
            return false;

        int numProperties = 0;

        if (! isNameTheXmlReaderTakesBack (type) || ! readCount (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            juce::String name;

            if (! readText (name) || ! isNameTheXmlReaderTakesBack (name) || ! readVar (0))
                return false;
        }

        int numChildren = 0;

        if (! readCount (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            bool childEnded = false;

            if (depth >= maxDepth || ! readTree (depth + 1, childEnded))
                return false;

            if (childEnded)
                break;
        }

        return true;
    }

    const juce::uint8* const bytes;
    const size_t size;
    size_t pos = 0;
    int numNodes = 0;
};

// Whether the framework's XML reader can take the markup of `text` (UTF-8).
// Checked on the bytes, without following the markup: after an error the
// reader goes on reading where it stands, in ways that no simple walk over
// the markup follows, and a file refused for what it holds anywhere is still
// far from any file the application writes.
// - At most maxSavedStateNodes element tags ('<' and then anything but '/',
//   '!' or '?'): the reader descends once per level, and takes a tag for each.
//   A file nested deep enough would exhaust its stack.
// - No document type declaration, nor anything else that starts with "<!" but
//   a comment or a CDATA section: the reader expands the entities a
//   declaration defines into markup that it reads in turn, and an entity that
//   names itself never ends.
// - No processing instruction after the first element tag: inside an element
//   the reader skips one, then takes the text after it back up to the
//   instruction, and goes round that way for ever.
bool isMarkupTheXmlReaderCanTake (const juce::String& text)
{
    const auto* const begin = text.toRawUTF8();
    const auto* const end = begin + text.getNumBytesAsUTF8();

    const auto startsWith = [end] (const char* p, const char* markup)
    {
        const auto length = std::strlen (markup);
        return (size_t) (end - p) >= length && std::memcmp (p, markup, length) == 0;
    };

    int elementTags = 0;

    for (const auto* p = std::find (begin, end, '<'); p != end; p = std::find (p + 1, end, '<'))
    {
        if (startsWith (p, "<?"))
        {
            if (elementTags > 0)
                return false;
        }
        else if (startsWith (p, "<!"))
        {
            if (! startsWith (p, "<!--") && ! startsWith (p, "<![CDATA["))
                return false;
        }
        else if (! startsWith (p, "</") && ++elementTags > maxSavedStateNodes)
        {
            return false;
        }
    }

    return true;
}

// Whether no element of `xml` names an attribute twice. The framework would
// make a tree node with two properties of one name, of which setting or
// removing the property changes only the first.
bool namesEachAttributeOnce (const juce::XmlElement& xml)
{
    std::set<juce::String> names;

    for (int i = 0; i < xml.getNumAttributes(); ++i)
    {
        // A binary property is written as its name behind this prefix.
        const auto name = xml.getAttributeName (i);

        if (! names.insert (name.startsWith ("base64:") ? name.substring (7) : name).second)
            return false;
    }

    for (const auto* child : xml.getChildIterator())
        if (! namesEachAttributeOnce (*child))
            return false;

    return true;
}

// Whether the framework's XML reader can be given `content` as text: UTF-8
// (after a UTF-8 byte order mark, which it skips), or UTF-16 behind its byte
// order mark, which the framework turns into a text of whole characters before
// the reader sees it. Anything else (a run of 0xFF bytes, say) could lead the
// reader past the end of the file's bytes.
bool isTextForTheXmlReader (const juce::MemoryBlock& content)
{
    const auto* bytes = static_cast<const juce::uint8*> (content.getData());
    auto size = content.getSize();

    if (size >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
        return true;

    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }

    return Utf8::isValid (bytes, size);
}
} // namespace

namespace Helpers
{
juce::File getApplicationDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("quorvelone");
}

juce::ValueTree loadValueTree (const juce::File& file)
{
    juce::MemoryBlock content;

    // An empty file holds no tree in either form.
    if (! file.loadFileAsData (content) || content.isEmpty())
        return {};

    // Read as the framework's XML reader reads a file (a byte order mark tells
    // UTF-16 or UTF-8, else it is UTF-8), but only text and markup that the
    // reader can take. The bytes read are the bytes checked: the file is not
    // opened again.
    if (isTextForTheXmlReader (content))
    {
        const auto text = juce::String::createStringFromData (content.getData(), (int) content.getSize());

        if (isMarkupTheXmlReaderCanTake (text))
            if (auto xml = juce::XmlDocument::parse (text))
                return namesEachAttributeOnce (*xml) ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    // Not XML: the compact stream form, which is binary and need not be UTF-8.
    if (! StreamFormCheck (content).isSound())
        return {};

    return juce::ValueTree::readFromData (content.getData(), content.getSize());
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
