/*
 * Tests Helpers::saveValueTree and Helpers::loadValueTree on real files, in both the XML form and
 * the compact form that ValueTree::writeToStream makes. The SavedStateFiles fixture makes a fresh
 * folder in SetUp, names the target file inside it and deletes the folder in TearDown. Each test
 * therefore starts with no target, and can count the folder's entries to see what a save left
 * behind. The cases settle which file contents load as a tree and which give an invalid one, and
 * that a failed save keeps the previous file.
 */
#include "shell/Helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace
{
struct SavedStateFiles : public ::testing::Test
{
    // The TemporaryFile supplies a unique path, which SetUp turns into a directory and TearDown
    // removes with everything in it.
    juce::TemporaryFile folder{ "helpers" };
    juce::File dir;
    juce::File target;

    void SetUp() override
    {
        dir = folder.getFile();
        ASSERT_TRUE (dir.createDirectory());
        target = dir.getChildFile ("QuorvelOneConsole.savedstate");
    }

    void TearDown() override { dir.deleteRecursively(); }

    // The root has a numeric property and two children, one of them holding a serial number with
    // bytes beyond ASCII, so each round trip covers nested nodes and non-ASCII text.
    static juce::ValueTree makeTree()
    {
        juce::ValueTree root ("QUORVEL");
        root.setProperty ("schemaVersion", 256, nullptr);
        juce::ValueTree device ("DEVICE");
        device.setProperty ("serialNumber", "Q-1234 \xc3\xb1", nullptr);
        root.appendChild (juce::ValueTree ("VIEWSTATE"), nullptr);
        root.appendChild (device, nullptr);
        return root;
    }

    // Counts the files and folders directly inside dir, so a temporary file left beside the target
    // would make it 2.
    int filesInFolder() const { return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
};
} // namespace

TEST_F (SavedStateFiles, XmlRoundTrip)
{
    const auto tree = makeTree();
    ASSERT_TRUE (Helpers::saveValueTree (tree, target, true));

    EXPECT_TRUE (target.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (Helpers::loadValueTree (target).isEquivalentTo (tree));
    EXPECT_EQ (filesInFolder(), 1); // no temporary file left behind
}

TEST_F (SavedStateFiles, CompactStreamFormIsReadToo)
{
    const auto tree = makeTree();
    ASSERT_TRUE (Helpers::saveValueTree (tree, target, false));
    // Both forms are saved under the same file name, so the loader has to tell them apart from the
    // content alone.
    EXPECT_FALSE (target.loadFileAsString().contains ("<?xml"));
    EXPECT_TRUE (Helpers::loadValueTree (target).isEquivalentTo (tree));
}

TEST_F (SavedStateFiles, MissingOrEmptyFileGivesNoTree)
{
    // Both a missing file and a zero-length one give an invalid ValueTree.
    EXPECT_FALSE (Helpers::loadValueTree (target).isValid());
    ASSERT_TRUE (target.create());
    EXPECT_FALSE (Helpers::loadValueTree (target).isValid());
}

TEST_F (SavedStateFiles, FolderMissingFailsWithoutCreatingAnything)
{
    const auto elsewhere = dir.getChildFile ("absent").getChildFile ("state.savedstate");
    EXPECT_FALSE (Helpers::saveValueTree (makeTree(), elsewhere, true));
    // The failed save must not create the missing parent folder either.
    EXPECT_FALSE (elsewhere.getParentDirectory().exists());
}

TEST_F (SavedStateFiles, TreeWithoutXmlFormFailsAndKeepsTheTarget)
{
    ASSERT_TRUE (target.replaceWithText ("previous"));
    // A default ValueTree is invalid and has no XML form. The save must fail while the target
    // keeps its text and stays the folder's one entry.
    EXPECT_FALSE (Helpers::saveValueTree (juce::ValueTree(), target, true));
    EXPECT_EQ (target.loadFileAsString(), "previous");
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (SavedStateFiles, ShortWriteFailsAndKeepsTheTarget)
{
    ASSERT_TRUE (target.replaceWithText ("previous"));

    // A large tree written while the process may write only a few bytes per file
    // stands for a full disk: the write stops part way.
    auto tree = makeTree();
    tree.setProperty ("padding", juce::String::repeatedString ("x", 100000), nullptr);

    // SIGXFSZ is ignored so that passing the file-size limit makes the write fail instead of
    // ending the process. The old handler and limit are put back right after the save, before the
    // checks.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit drops to 4096 bytes, well below the 100000-character padding. Lowering
    // it and restoring it within the hard limit needs no privilege.
    limited.rlim_cur = 4096;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto result = Helpers::saveValueTree (tree, target, true);

    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (result);
    EXPECT_EQ (target.loadFileAsString(), "previous");
    EXPECT_EQ (filesInFolder(), 1);
}

namespace
{
// Joins the pieces without their terminating zeros, so an order mark and a document become one
// continuous file content.
juce::MemoryBlock bytesOf (std::initializer_list<const char*> pieces)
{
    juce::MemoryBlock block;

    for (const auto* piece : pieces)
        block.append (piece, std::strlen (piece));

    return block;
}

// ASCII text in UTF-16, behind its byte order mark or without one.
juce::MemoryBlock utf16 (const char* text, bool bigEndian, bool withByteOrderMark = true)
{
    juce::MemoryOutputStream out;

    // writeShort writes little-endian. 0xFEFF therefore lands as the bytes FF FE, and 0xFFFE lands
    // as FE FF, the big-endian order mark.
    if (withByteOrderMark)
        out.writeShort (bigEndian ? (short) 0xFFFE : (short) 0xFEFF);

    // Each char becomes one 16-bit unit with the same value, which is valid UTF-16 only for ASCII
    // text.
    for (const auto* c = text; *c != 0; ++c)
    {
        if (bigEndian)
            out.writeShortBigEndian (*c);
        else
            out.writeShort (*c);
    }

    return out.getMemoryBlock();
}
} // namespace

TEST_F (SavedStateFiles, XmlIsReadOnlyFromUtf8OrUtf16ThatTheReaderCanTake)
{
    struct Case
    {
        const char* label;
        juce::MemoryBlock content;
        const char* serialNumber; // nullptr: no tree
    };

    const auto* const xml = "<QUORVEL schemaVersion=\"256\"><DEVICE serialNumber=\"S1\"/></QUORVEL>";
    // Each case writes its bytes as the whole file. It then expects either no tree or a tree whose
    // DEVICE node holds the given serial number.
    const Case cases[] = {
        { "UTF-8", bytesOf ({ xml }), "S1" },
        { "UTF-8 behind its byte order mark", bytesOf ({ "\xef\xbb\xbf", xml }), "S1" },
        { "UTF-16 little-endian", utf16 (xml, false), "S1" },
        { "UTF-16 big-endian", utf16 (xml, true), "S1" },
        { "UTF-8 beyond ASCII",
          bytesOf ({ "<Q><DEVICE serialNumber=\"\xc3\xb1\xe2\x82\xac\xf0\x9f\x8e\xb9\"/></Q>" }),
          "\xc3\xb1\xe2\x82\xac\xf0\x9f\x8e\xb9" },
        { "0xFF bytes inside an element",
          bytesOf ({ "<Q><DEVICE serialNumber=\"S1\">\xff\xff\xff\xff</DEVICE></Q>" }),
          nullptr },
        { "a lead byte at the end", bytesOf ({ "<Q><DEVICE serialNumber=\"S1\"/></Q>\xf0" }), nullptr },
        { "a lone continuation byte", bytesOf ({ "<Q><DEVICE serialNumber=\"S1\x80\"/></Q>" }), nullptr },
        { "an overlong form", bytesOf ({ "<Q><DEVICE serialNumber=\"\xc1\x81\"/></Q>" }), nullptr },
        { "a surrogate", bytesOf ({ "<Q><DEVICE serialNumber=\"\xed\xa0\x80\"/></Q>" }), nullptr },
        { "Latin-1", bytesOf ({ "<Q><DEVICE serialNumber=\"caf\xe9\"/></Q>" }), nullptr },
        { "UTF-16 without its byte order mark", utf16 (xml, false, false), nullptr },
        // The reader would go round for ever on an instruction inside an element.
        { "instructions before the root element",
          bytesOf ({ "<?xml version=\"1.0\"?>\n<?other?><Q><DEVICE serialNumber=\"S1\"/></Q>" }),
          "S1" },
        { "an instruction inside an element",
          bytesOf ({ "<Q><DEVICE serialNumber=\"S1\">x<?p?>y</DEVICE></Q>" }),
          nullptr },
        { "an instruction inside an element, in UTF-16",
          utf16 ("<Q><DEVICE serialNumber=\"S1\"> <?p?>y</DEVICE></Q>", false),
          nullptr },
        // Its entities would expand without end.
        { "a document type declaration",
          bytesOf ({ "<!DOCTYPE Q [<!ENTITY a \"&a;&a;\">]><Q><DEVICE serialNumber=\"&a;\"/></Q>" }),
          nullptr },
        { "comments", bytesOf ({ "<!-- c --><Q><!-- <Q> --><DEVICE serialNumber=\"S1\"/></Q>" }), "S1" },
        // A node would hold the property twice, and removing it would leave one.
        { "an attribute named twice",
          bytesOf ({ "<Q><DEVICE serialNumber=\"S1\" connectionStatus=\"1\" connectionStatus=\"2\"/></Q>" }),
          nullptr },
        { "an attribute named twice, once as binary",
          bytesOf ({ "<Q><DEVICE serialNumber=\"S1\" base64:serialNumber=\"AAAA\"/></Q>" }),
          nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // ASSERT stops the loop if a file cannot be written, since the load would otherwise read
        // the previous case's content.
        ASSERT_TRUE (target.replaceWithData (c.content.getData(), c.content.getSize()));

        const auto tree = Helpers::loadValueTree (target);

        // ASSERT rather than EXPECT, so that an invalid tree is not also searched for a DEVICE
        // child.
        ASSERT_EQ (tree.isValid(), c.serialNumber != nullptr);

        if (c.serialNumber != nullptr)
        {
            // The expected text goes through fromUTF8, so its bytes are read as UTF-8 just as the
            // file's are.
            EXPECT_EQ (tree.getChildWithName ("DEVICE")["serialNumber"].toString(),
                       juce::String::fromUTF8 (c.serialNumber));
        }
    }
}

TEST_F (SavedStateFiles, CompactStreamFormThatIsNotUtf8IsReadToo)
{
    auto tree = makeTree();
    tree.setProperty ("editorVersion", -1, nullptr); // four 0xFF bytes in the stream form
    ASSERT_TRUE (Helpers::saveValueTree (tree, target, false));

    juce::MemoryBlock content;
    ASSERT_TRUE (target.loadFileAsData (content));
    const auto* const begin = static_cast<const juce::uint8*> (content.getData());
    const auto* const end = begin + content.getSize();
    // Four 0xFF bytes in a row mean this file would fail the UTF-8 checks that reject XML in the
    // cases above, yet it must still load.
    ASSERT_NE (std::search_n (begin, end, 4, (juce::uint8) 0xFF), end);

    EXPECT_TRUE (Helpers::loadValueTree (target).isEquivalentTo (tree));
}

TEST_F (SavedStateFiles, CompactStreamFormWithANameThatIsNotUtf8IsNotRead)
{
    juce::ValueTree tree ("QUORVEL");
    tree.setProperty ("schemaVersion", 256, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);

    // "schemaVersion" with its "a" in an overlong form, which the framework
    // reads as an "A" but would write back as it is, in a file no start reads.
    auto content = out.getMemoryBlock();
    const auto* const begin = static_cast<const char*> (content.getData());
    const auto* const end = begin + content.getSize();
    const juce::String name ("schemaVersion");
    const auto* const found = std::search (begin, end, name.toRawUTF8(), name.toRawUTF8() + name.length());
    ASSERT_NE (found, end);
    // Offset 5 steps past s, c, h, e and m to the a. That one byte is swapped for the two-byte
    // sequence, making the file one byte longer and leaving the rest unchanged.
    const auto offset = (size_t) (found - begin) + 5;
    content.removeSection (offset, 1);
    content.insert ("\xc1\x81", 2, offset);
    ASSERT_TRUE (target.replaceWithData (content.getData(), content.getSize()));

    EXPECT_FALSE (Helpers::loadValueTree (target).isValid());
}

// A name the stream form holds is read only if, written back as XML, the next
// start reads it again: the framework's XML reader takes names outside ASCII
// only where the C library's locale calls their characters letters or digits.
TEST_F (SavedStateFiles, CompactStreamFormIsReadOnlyWithNamesThatReadBackAsXml)
{
    struct Case
    {
        const char* type;
        const char* property;
        bool read;
    };

    const Case cases[] = {
        { "QUORVEL", "schemaVersion", true },           { "Q_1.a-b:c", "_x:y.z-0", true },
        { "QUORVEL", "editorVe\xdb\xb0", false }, // an Arabic-Indic digit zero: an XML name character
        { "VIEWSTAT\xc3\x89", "schemaVersion", false }, { "QUORVEL", "0schemaVersion", false },
        { "-QUORVEL", "schemaVersion", false },         { "QUORVEL", "schema Version", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.property);
        // Both names go through fromUTF8, so each case's bytes become characters before they
        // become Identifiers.
        juce::ValueTree tree (juce::Identifier (juce::String::fromUTF8 (c.type)));
        tree.setProperty (juce::Identifier (juce::String::fromUTF8 (c.property)), 256, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        ASSERT_TRUE (target.replaceWithData (out.getData(), out.getDataSize()));

        const auto restored = Helpers::loadValueTree (target);
        EXPECT_EQ (restored.isValid(), c.read);

        if (c.read)
        {
            EXPECT_TRUE (restored.isEquivalentTo (tree));
            // A tree that loads is saved again as XML and reloaded, to show that the next start
            // reads what this one would write.
            ASSERT_TRUE (Helpers::saveValueTree (restored, target, true));
            EXPECT_TRUE (Helpers::loadValueTree (target).isEquivalentTo (tree));
        }
    }
}

TEST_F (SavedStateFiles, NeitherFormIsReadWithMoreNodesThanASavedStateEverHolds)
{
    for (const auto numChildren : { 254, 255, 256 })
    {
        SCOPED_TRACE (numChildren);
        auto tree = makeTree();

        // makeTree already has two children, so adding from 2 up to numChildren gives numChildren
        // children in all, plus the root.
        for (int i = 2; i < numChildren; ++i)
            tree.appendChild (juce::ValueTree ("PORTS"), nullptr);

        // The limit is 256 nodes counting the root: 254 children give 255 nodes and 255 children
        // give 256, both read. 256 children give 257 nodes, which is not read.
        const auto read = 1 + numChildren <= 256;

        for (const auto asXml : { true, false })
        {
            SCOPED_TRACE (asXml ? "XML" : "compact stream form");
            // Both forms are written over the same target, so each load reads the form that was
            // just saved.
            ASSERT_TRUE (Helpers::saveValueTree (tree, target, asXml));
            EXPECT_EQ (Helpers::loadValueTree (target).isValid(), read);
        }
    }
}
