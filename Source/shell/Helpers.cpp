#include "Helpers.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// The deepest a saved state is read; the application's own nests three levels.
constexpr int maxSavedStateNesting = 32;

// Whether `bytes` are UTF-8 throughout: every sequence complete, none overlong,
// no surrogate, nothing beyond U+10FFFF.
bool isUtf8 (const juce::uint8* bytes, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        size_t extra = 0;
        juce::uint8 low = 0x80, high = 0xBF; // the byte after the lead

        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return false;

        if (extra >= size - i)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + k];

            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }

        i += extra + 1;
    }

    return true;
}

// Walks the framework's compact stream form of a tree as the framework reads
// it, without building anything, and tells whether it is sound: every count
// and length fits in what is left of the bytes, nothing nests deeper than a
// saved state ever does, and every node type and property name can be written
// back as XML. The framework's reader trusts its counts (a damaged count asks
// for gigabytes, or loops for billions of rounds) and asserts on damage, so
// only a sound form is handed to it.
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

        if (end == nullptr || ! isUtf8 (begin, (size_t) (end - begin)))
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

        int numProperties = 0;

        if (! juce::XmlElement::isValidXmlName (type) || ! readCount (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            juce::String name;

            if (! readText (name) || ! juce::XmlElement::isValidXmlName (name) || ! readVar (0))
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
};

// Whether the elements of the XML in `content` nest no deeper than `limit`.
// The framework's XML reader descends once per level, so a file nested deep
// enough would exhaust its stack. Counted on the bytes as a reader opens and
// closes elements: comments, CDATA sections, processing instructions and
// declarations are skipped, and quoted attribute values are not looked into.
// Markup is ASCII, so this holds for UTF-8; text in another encoding can only
// count too deep, never too shallow.
bool nestsNoDeeperThan (const juce::MemoryBlock& content, int limit)
{
    const auto* const begin = static_cast<const char*> (content.getData());
    const auto* const end = begin + content.getSize();

    const auto startsWith = [end] (const char* p, const char* text)
    {
        const auto length = std::strlen (text);
        return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
    };

    const auto skipPast = [end] (const char* p, const char* text)
    {
        const auto found = std::search (p, end, text, text + std::strlen (text));
        return found == end ? end : found + std::strlen (text);
    };

    int depth = 0;

    for (const auto* p = begin; p < end;)
    {
        if (*p != '<')
            ++p;
        else if (startsWith (p, "<!--"))
            p = skipPast (p, "-->");
        else if (startsWith (p, "<![CDATA["))
            p = skipPast (p, "]]>");
        else if (startsWith (p, "<?"))
            p = skipPast (p, "?>");
        else if (startsWith (p, "<!"))
            p = skipPast (p, ">");
        else if (startsWith (p, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            p = skipPast (p, ">");
        }
        else
        {
            if (++depth > limit)
                return false;

            // To the end of the tag, past quoted values; "/>" closes it at once.
            char quote = 0, previous = 0;

            for (++p; p < end; ++p)
            {
                const auto c = *p;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;

                    ++p;
                    break;
                }

                previous = c;
            }
        }
    }

    return true;
}

// Whether the framework's XML reader can be given `content` as text. It walks
// UTF-8 trusting every sequence to be complete: a lead byte near the end of a
// broken file (0xFF, say) makes it step over the end and read on past the
// buffer. So it gets only UTF-8 (after a UTF-8 byte order mark, which it
// skips), or UTF-16 behind its byte order mark, which the framework turns into
// a text of whole characters before the reader sees it.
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

    return isUtf8 (bytes, size);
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
    // UTF-16 or UTF-8, else it is UTF-8), but only text that the reader can
    // take, nested no deeper than it can take. The bytes read are the bytes
    // checked: the file is not opened again.
    if (isTextForTheXmlReader (content) && nestsNoDeeperThan (content, maxSavedStateNesting))
        if (auto xml = juce::XmlDocument::parse (
                juce::String::createStringFromData (content.getData(), (int) content.getSize())))
            return juce::ValueTree::fromXml (*xml);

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
