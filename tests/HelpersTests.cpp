#include "shell/Helpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
struct SavedStateFiles : public ::testing::Test
{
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
    EXPECT_FALSE (target.loadFileAsString().contains ("<?xml"));
    EXPECT_TRUE (Helpers::loadValueTree (target).isEquivalentTo (tree));
}

TEST_F (SavedStateFiles, MissingOrEmptyFileGivesNoTree)
{
    EXPECT_FALSE (Helpers::loadValueTree (target).isValid());
    ASSERT_TRUE (target.create());
    EXPECT_FALSE (Helpers::loadValueTree (target).isValid());
}

TEST_F (SavedStateFiles, FolderMissingFailsWithoutCreatingAnything)
{
    const auto elsewhere = dir.getChildFile ("absent").getChildFile ("state.savedstate");
    EXPECT_FALSE (Helpers::saveValueTree (makeTree(), elsewhere, true));
    EXPECT_FALSE (elsewhere.getParentDirectory().exists());
}

TEST_F (SavedStateFiles, TreeWithoutXmlFormFailsAndKeepsTheTarget)
{
    ASSERT_TRUE (target.replaceWithText ("previous"));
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

    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto result = Helpers::saveValueTree (tree, target, true);

    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (result);
    EXPECT_EQ (target.loadFileAsString(), "previous");
    EXPECT_EQ (filesInFolder(), 1);
}
