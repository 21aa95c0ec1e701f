// The "Logs" page's own buttons: "Copy to clipboard" and "Save log".

#include "shell/FileChoice.h"
#include "shell/LogView.h"

#include "support/ComponentImage.h"
#include "support/LogTableCells.h"
#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/StderrCapture.h"
#include "support/TestWindow.h"
#include "support/Traces.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Fixture holding one Logs page at a fixed size, with its table and its buttons found by their
// text.
struct LogPage : public ::testing::Test
{
    LogView view;
    // Bound after `view` is built, because it is declared after it.
    juce::TableListBox& table = LogTableCells::tableOf (view);

    LogPage() { view.setSize (700, 400); }

    // When no button has that text, the test is marked failed and a static dummy is returned, so
    // the caller can go on without a null reference.
    juce::TextButton& button (const juce::String& text)
    {
        for (auto* child : view.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return *b;

        ADD_FAILURE() << "no button " << text;
        static juce::TextButton none;
        return none;
    }

    juce::TextButton& copyButton() { return button ("Copy to clipboard"); }
};

// A folder of its own for the files a test saves.
struct SavedLogs : public LogPage
{
    // Gives a unique path for the test's folder; SetUp creates the folder and TearDown deletes it
    // with everything inside.
    juce::TemporaryFile folder{ "logs" };
    juce::File dir;
    juce::File target;
    juce::Array<FileChoice::Request> requests;
    // Kept optional so that answerWith can destroy the earlier answer before it builds the new
    // one.
    std::optional<FileChoice::ScopedAnswer> answer;

    void SetUp() override
    {
        dir = folder.getFile();
        ASSERT_TRUE (dir.createDirectory());
        target = dir.getChildFile ("log.txt");
        answerWith (target);
    }

    void TearDown() override { dir.deleteRecursively(); }

    // Each chooser request is recorded in `requests`; an empty `chosen` makes the chooser return
    // nothing, as a cancelled dialog does.
    void answerWith (std::optional<juce::File> chosen)
    {
        answer.reset();
        answer.emplace (
            [this, chosen] (const FileChoice::Request& request)
            {
                requests.add (request);
                return chosen;
            });
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        return bytes;
    }

    // Reads the whole file as text, so a leftover tail of an older file would show in the
    // comparison.
    juce::String contentOf (const juce::File& file) { return bytesOf (file).toString(); }

    // Saves while the process may write only 4096 bytes to a file: a disk that
    // fills up part way through the log.
    void saveWhileFilesStopAt4096Bytes()
    {
        // Under RLIMIT_FSIZE, a write past the limit raises SIGXFSZ, which ends the process by
        // default; ignored, it makes the write fail with an error instead.
        auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = 4096;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

        view.saveButtonClicked();

        // The limit and the handler are put back in reverse order, so later tests can write files
        // of any size again.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    // Counts folders too, so a leftover temporary file or folder beside the target shows up.
    int filesInFolder() const { return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
};
} // namespace

TEST_F (LogPage, CopyButtonIsShownExactlyWhileRowsAreSelected)
{
    for (int i = 0; i < 4; ++i)
        view.write (juce::String (i) + " line");

    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_FALSE (copyButton().isVisible());

    table.selectRow (1);
    EXPECT_TRUE (copyButton().isVisible());

    table.selectRow (3, false, false);
    table.deselectRow (1);
    EXPECT_TRUE (copyButton().isVisible());

    table.deselectRow (3);
    EXPECT_FALSE (copyButton().isVisible());

    table.selectRow (2);
    // Clearing the log drops the selection, and with it the copy button.
    view.clearButtonClicked();
    EXPECT_FALSE (copyButton().isVisible());
    EXPECT_EQ (table.getNumSelectedRows(), 0);
}

TEST_F (LogPage, CopyPutsTheSelectedLinesInRowOrderBetweenFences)
{
    TestWindow window (view);
    MouseDriver mouse (view);

    for (int i = 0; i < 8; ++i)
        view.write (juce::String (100 * i) + " line " + juce::String (i) + ", with blanks");

    ASSERT_TRUE (MessageLoop::runPosted());
    table.selectRow (5);
    table.selectRow (2, false, false);

    // The clipboard is filled first so that the check shows the copy replaced it.
    juce::SystemClipboard::copyTextToClipboard ("before");
    StderrCapture traces;
    mouse.click (copyButton());

    const juce::String expected ("```\n"
                                 "200 line 2, with blanks\n"
                                 "500 line 5, with blanks\n"
                                 "```\n");
    // Row 5 was selected before row 2, yet row 2 comes first: lines follow row order, not the
    // order of selection.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), expected);

    juce::StringArray traced;
    // The trace is "copy to clipboard: " followed by the same text split into lines; removing
    // empty strings drops the empty piece after the final newline.
    traced.addLines ("copy to clipboard: \n" + expected);
    traced.removeEmptyStrings();
    EXPECT_EQ (applicationTraces (traces), traced);
}

TEST_F (SavedLogs, SaveAsksForATextFileAndWritesTheLinesOldestFirstEachEndingInCrLf)
{
    TestWindow window (view);
    MouseDriver mouse (view);

    view.write ("5 first line");
    // Non-ASCII text, commas and a trailing blank must reach the file byte for byte, with the
    // leading number kept.
    view.write (juce::String::fromUTF8 ("12 caf\xc3\xa9 \xe2\x82\xac, commas , blanks "));
    view.write ("4294967295");
    ASSERT_TRUE (MessageLoop::runPosted());

    mouse.click (button ("Save log"));

    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0].title, "Save Log messages as...");
    EXPECT_EQ (requests[0].pattern, "*.txt");
    EXPECT_EQ (requests[0].purpose, FileChoice::Purpose::save);

    const char expected[] = "5 first line\r\n"
                            "12 caf\xc3\xa9 \xe2\x82\xac, commas , blanks \r\n"
                            "4294967295\r\n";
    // sizeof includes the closing null byte, which the file must not hold.
    EXPECT_EQ (bytesOf (target), juce::MemoryBlock (expected, sizeof (expected) - 1));
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (SavedLogs, EmptyLogGivesAnEmptyFileNewOrOverAnOldOne)
{
    // Saving with no lines still creates the file, with zero bytes.
    view.saveButtonClicked();
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);

    ASSERT_TRUE (target.replaceWithText ("an older, longer log\r\n"));
    view.saveButtonClicked();
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (SavedLogs, SavingOverALongerFileLeavesNoRemnant)
{
    // 500 old lines are far longer than the new one, so any part of the old file left in place
    // would show.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old line\r\n", 500)));
    view.write ("1 new");

    view.saveButtonClicked();

    EXPECT_EQ (contentOf (target), "1 new\r\n");
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (SavedLogs, ACancelledChooserWritesNothingAndTracesNothing)
{
    // The chooser now returns nothing, as if it were cancelled.
    answerWith (std::nullopt);
    ASSERT_TRUE (target.replaceWithText ("previous"));
    view.write ("1 new");

    StderrCapture traces;
    view.saveButtonClicked();

    EXPECT_EQ (requests.size(), 1);
    EXPECT_EQ (contentOf (target), "previous");
    EXPECT_TRUE (applicationTraces (traces).isEmpty());
}

TEST_F (SavedLogs, AWriteThatFailsPartWayLeavesTheOldFileWholeAndIsTraced)
{
    ASSERT_TRUE (target.replaceWithText ("previous"));

    // A full log: the failure shows while the lines are written.
    for (int i = 0; i < 1999; ++i)
        view.write (juce::String (i) + " a system-call message of some length, number " + juce::String (i));

    StderrCapture traces;
    saveWhileFilesStopAt4096Bytes();

    // The old text is still whole and the folder holds one file, so the save wrote nothing over
    // the target and left no other file.
    EXPECT_EQ (contentOf (target), "previous");
    EXPECT_EQ (filesInFolder(), 1);
    EXPECT_EQ (applicationTraces (traces), juce::StringArray ("Cannot write log to " + target.getFullPathName()));
}

TEST_F (SavedLogs, AShortLogThatCannotBeWrittenWholeLeavesTheOldFileWhole)
{
    // Less than the stream's buffer: the failure shows only when it is flushed.
    ASSERT_TRUE (target.replaceWithText ("previous"));
    // 6000 bytes are past the 4096-byte limit.
    view.write ("1 " + juce::String::repeatedString ("x", 6000));

    StderrCapture traces;
    saveWhileFilesStopAt4096Bytes();

    EXPECT_EQ (contentOf (target), "previous");
    EXPECT_EQ (filesInFolder(), 1);
    EXPECT_EQ (applicationTraces (traces), juce::StringArray ("Cannot write log to " + target.getFullPathName()));
}

TEST_F (SavedLogs, AFileThatCannotBeOpenedIsTracedAndNothingIsWritten)
{
    // The chosen file's folder is a file: nothing can be created there, not
    // even by a privileged user.
    const auto notAFolder = dir.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("plain file"));
    answerWith (notAFolder.getChildFile ("log.txt"));
    view.write ("1 line");

    StderrCapture traces;
    view.saveButtonClicked();

    // The target's folder is a plain file, so opening fails and only this trace is written.
    EXPECT_EQ (applicationTraces (traces), juce::StringArray ("Cannot open file for saving log"));
    EXPECT_EQ (contentOf (notAFolder), "plain file");
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (SavedLogs, ATargetThatCannotBeReplacedIsTracedAndNoTemporaryFileIsLeft)
{
    // A folder with something in it cannot be replaced by a file.
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("inside.txt").replaceWithText ("kept"));
    view.write ("1 line");

    StderrCapture traces;
    view.saveButtonClicked();

    EXPECT_EQ (applicationTraces (traces),
               juce::StringArray ("Cannot replace " + target.getFullPathName() + " with the saved log"));
    // The folder's content is untouched and no temporary file is left beside it.
    EXPECT_EQ (target.getChildFile ("inside.txt").loadFileAsString(), "kept");
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (SavedLogs, SavingOverAFileKeepsItsPermissions)
{
    view.write ("1 line");

    // The mode is set before each save; each pass checks that the saved file ends up with the same
    // bits.
    for (const mode_t mode : { 0600, 0640, 0664, 0755 })
    {
        SCOPED_TRACE (mode);
        ASSERT_TRUE (target.replaceWithText ("previous"));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), mode), 0);

        view.saveButtonClicked();

        struct stat info
        {
        };
        ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
        // Masking with 07777 drops the file-type bits from st_mode, leaving only the permission
        // bits.
        EXPECT_EQ (info.st_mode & 07777, mode);
        EXPECT_EQ (contentOf (target), "1 line\r\n");
    }
}

TEST_F (SavedLogs, SavingThroughSymbolicLinksWritesTheFileTheyLeadToAndKeepsThem)
{
    struct Case
    {
        const char* description;
        const char* chosen;                                     // the file chosen in the chooser
        std::vector<std::pair<const char*, const char*>> links; // name, what it leads to
        const char* written;                                    // the file that must hold the log
    };

    // Each case names the chosen path, the links to build and the file that must receive the log.
    const Case cases[] = {
        { "a link to a file beside it", "log.txt", { { "log.txt", "real.txt" } }, "real.txt" },
        { "a link to a file in a sub-folder", "log.txt", { { "log.txt", "sub/real.txt" } }, "sub/real.txt" },
        { "a link to a link", "log.txt", { { "log.txt", "middle.txt" }, { "middle.txt", "real.txt" } }, "real.txt" },
        { "a link to a file not there yet", "log.txt", { { "log.txt", "new.txt" } }, "new.txt" },
    };

    view.write ("1 line");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // The folder is rebuilt for each case; creating "sub" creates the folder itself again too.
        dir.deleteRecursively();
        ASSERT_TRUE (dir.getChildFile ("sub").createDirectory());

        // "new.txt" is not created, so its link points at nothing until the save.
        if (juce::String (c.written) != "new.txt")
        {
            ASSERT_TRUE (dir.getChildFile (c.written).replaceWithText ("previous"));
        }

        for (const auto& [name, leadsTo] : c.links)
            ASSERT_EQ (::symlink (leadsTo, dir.getChildFile (name).getFullPathName().toRawUTF8()), 0);

        answerWith (dir.getChildFile (c.chosen));
        view.saveButtonClicked();

        EXPECT_EQ (contentOf (dir.getChildFile (c.written)), "1 line\r\n");

        for (const auto& [name, leadsTo] : c.links)
        {
            const auto link = dir.getChildFile (name);
            EXPECT_TRUE (link.isSymbolicLink()) << name;
            // The links must still be links with the same targets, not replaced by plain files.
            EXPECT_EQ (link.getNativeLinkedTarget(), leadsTo) << name;
        }
    }
}

TEST_F (SavedLogs, LinksThatGoRoundInACircleAreTracedAndLeftAlone)
{
    // a.txt leads to b.txt and b.txt back to a.txt, so following the links never reaches a file.
    ASSERT_EQ (::symlink ("b.txt", dir.getChildFile ("a.txt").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("a.txt", dir.getChildFile ("b.txt").getFullPathName().toRawUTF8()), 0);
    answerWith (dir.getChildFile ("a.txt"));
    view.write ("1 line");

    StderrCapture traces;
    view.saveButtonClicked();

    EXPECT_EQ (applicationTraces (traces),
               juce::StringArray ("Cannot write log to " + dir.getChildFile ("a.txt").getFullPathName()));
    EXPECT_EQ (dir.getChildFile ("a.txt").getNativeLinkedTarget(), "b.txt");
    EXPECT_EQ (dir.getChildFile ("b.txt").getNativeLinkedTarget(), "a.txt");
    // Only the two links are there: no file was created through them and nothing else was left
    // behind.
    EXPECT_EQ (filesInFolder(), 2);
}

// Writes a picture of the page with a few lines, two of them selected, to look at by eye; it
// checks only that the PNG is written.
TEST_F (LogPage, PictureWithAFewLines)
{
    view.setSize (800, 300);
    // 2147483648 ms minus 24 full days (2073600000) leaves 73883648 ms, which is 20:31:23.648, as
    // the line says.
    const juce::String lines[] = { "1520 system: boot complete",
                                   "1533 preset: loaded \"Default\", 4 pages",
                                   "20345 midi: port 1 routed to USB MIDI 1",
                                   "3723004 snapshot: bank 3 slot 7 saved",
                                   "86400000 a day later: the clock shows midnight",
                                   "2147483648 past 2^31 ms: 20:31:23.648",
                                   "4294967295 " + juce::String::repeatedString ("x", 200)
                                       + " long lines end in an ellipsis" };

    for (const auto& line : lines)
        view.write (line);

    ASSERT_TRUE (MessageLoop::runPosted());
    table.selectRow (1);
    table.selectRow (3, false, false);

    // QUORVEL_TEST_OUTPUT_DIR names the folder the picture is written to; it is created first if
    // it is missing.
    const auto outputDir = juce::File (QUORVEL_TEST_OUTPUT_DIR);
    ASSERT_TRUE (outputDir.createDirectory());
    const auto file = outputDir.getChildFile ("log-view.png");
    // The page is rendered over the window background colour, so parts the page leaves unpainted
    // are not transparent in the picture.
    EXPECT_TRUE (ComponentImage::writePng (
        ComponentImage::render (view, view.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId)),
        file));
}
