// The start command's installation of the udev rule that lets a normal user
// update the firmware (scripts/install-udev-rule.sh), run against a rules
// folder of the test's own, with stand-ins for id, sudo and udevadm that record
// how they were called: no root and no udev daemon needed.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// QUORVEL_FIXTURES_DIR lies two folders below the repository root.
juce::File repository() { return juce::File (QUORVEL_FIXTURES_DIR).getParentDirectory().getParentDirectory(); }

juce::File ruleInRepository() { return repository().getChildFile ("packaging/udev/70-quorvel-one.rules"); }

// exitCode stays -1 when the script could not be started.
struct ScriptRun
{
    int exitCode = -1;
    juce::StringArray output; // standard output and error, line by line
};

class UdevRuleInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (bin.createDirectory());
        ASSERT_TRUE (ruleInRepository().existsAsFile());
        // Every stand-in writes one line "<name> <arguments>" to the call log.
        writeTool ("sudo", "echo \"sudo $*\" >>\"$CALLS\"\nexec \"$@\"");
    }

    void writeTool (const juce::String& name, const juce::String& body)
    {
        const auto tool = bin.getChildFile (name);
        // Written with line feeds only, since a carriage return would break the shebang line.
        ASSERT_TRUE (tool.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n"));
        ASSERT_TRUE (tool.setExecutePermission (true));
    }

    // Answers only `id -u`; any other call prints nothing.
    void runAsUser (int uid) { writeTool ("id", "[ \"$1\" = -u ] && echo " + juce::String (uid)); }

    // udevadm answers with `exitCode`, as when no daemon listens (1) or when
    // the tool is not installed at all (127).
    void udevadmAnswers (int exitCode)
    {
        writeTool ("udevadm", "echo \"udevadm $*\" >>\"$CALLS\"\nexit " + juce::String (exitCode));
    }

    ScriptRun runScript()
    {
        juce::ChildProcess process;
        // The test's bin folder comes first on PATH, so the script finds these tools before the
        // system's; QUORVEL_UDEV_RULES_DIR sends the rule into the test's folder.
        const juce::StringArray command{ "env",
                                         "PATH=" + bin.getFullPathName() + ":/usr/sbin:/usr/bin:/sbin:/bin",
                                         "CALLS=" + calls.getFullPathName(),
                                         "QUORVEL_UDEV_RULES_DIR=" + rulesFolder.getFullPathName(),
                                         "bash",
                                         repository().getChildFile ("scripts/install-udev-rule.sh").getFullPathName() };
        ScriptRun run;

        if (! process.start (command))
        {
            ADD_FAILURE() << "could not start the script";
            return run;
        }

        // Reads until the script ends, so the exit code that follows is final.
        const auto output = process.readAllProcessOutput();
        run.exitCode = (int) process.getExitCode();
        // Trailing and empty lines are dropped so tests can count the lines the script said.
        run.output = juce::StringArray::fromLines (output.trimEnd());
        run.output.removeEmptyStrings();
        return run;
    }

    juce::StringArray recordedCalls() const
    {
        juce::StringArray lines;
        calls.readLines (lines);
        lines.removeEmptyStrings();
        return lines;
    }

    juce::File installedRule() const { return rulesFolder.getChildFile ("70-quorvel-one.rules"); }

    // Used only for a unique path; bin's createDirectory makes the folder itself.
    juce::TemporaryFile folderName{ "UdevRuleInstall" };
    juce::File folder = folderName.getFile();
    juce::File bin = folder.getChildFile ("bin");
    juce::File rulesFolder = folder.getChildFile ("etc/udev/rules.d"); // not there yet
    juce::File calls = folder.getChildFile ("calls");
};

// Only sudo and udevadm write to the call log, so a run as root logs only udevadm calls.
const juce::String reload = "udevadm control --reload";
const juce::String trigger =
    "udevadm trigger --subsystem-match=usb --attr-match=idVendor=16c0 --attr-match=idProduct=0478";
} // namespace

TEST_F (UdevRuleInstall, MissingRuleIsInstalledAndReloadedWithOneLineSaid)
{
    struct Case
    {
        const char* label;
        int uid;
        int udevadmExitCode;
        juce::StringArray calls;
        const char* said;
    };

    // The destination path is appended per case, once the rules folder is known.
    const auto installCall = "sudo install -D -m 0644 " + ruleInRepository().getFullPathName() + " ";

    // The trigger follows only a reload that succeeded, and the script exits 0 even when udev did
    // not answer.
    const Case cases[] = {
        { "root, udev running", 0, 0, { reload, trigger }, "udev has reloaded its rules" },
        { "root, no udev daemon", 0, 1, { reload }, "no udev daemon answered the reload" },
        { "root, no udevadm", 0, 127, { reload }, "no udev daemon answered the reload" },
        { "user with sudo, udev running",
          1000,
          0,
          { installCall, "sudo " + reload, reload, "sudo " + trigger, trigger },
          "udev has reloaded its rules" },
        { "user with sudo, no udev daemon",
          1000,
          1,
          { installCall, "sudo " + reload, reload },
          "no udev daemon answered the reload" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Removes the etc folder so every case starts with no rule installed.
        ASSERT_TRUE (rulesFolder.getParentDirectory().getParentDirectory().deleteRecursively());
        // Each case compares only the calls of its own run.
        calls.deleteFile();
        runAsUser (c.uid);
        udevadmAnswers (c.udevadmExitCode);

        const auto run = runScript();

        EXPECT_EQ (run.exitCode, 0);
        ASSERT_EQ (run.output.size(), 1) << run.output.joinIntoString ("\n");
        EXPECT_TRUE (run.output[0].startsWith ("Installed " + installedRule().getFullPathName())) << run.output[0];
        EXPECT_TRUE (run.output[0].contains (c.said)) << run.output[0];

        auto expectedCalls = c.calls;
        if (c.uid != 0)
            expectedCalls.getReference (0) += installedRule().getFullPathName();
        EXPECT_EQ (recordedCalls(), expectedCalls);

        EXPECT_EQ (installedRule().loadFileAsString(), ruleInRepository().loadFileAsString());
        struct stat info
        {
        };
        ASSERT_EQ (stat (installedRule().getFullPathName().toRawUTF8(), &info), 0);
        // Masks out the file type bits so only the permissions are compared.
        EXPECT_EQ (info.st_mode & 07777, 0644u);
    }
}

TEST_F (UdevRuleInstall, RuleInPlaceIsLeftAloneWithoutAWord)
{
    runAsUser (1000);
    udevadmAnswers (0);
    // The first run installs the rule, so the second finds one already in place.
    ASSERT_EQ (runScript().exitCode, 0);

    // The administrator's own copy is kept as it is.
    ASSERT_TRUE (installedRule().replaceWithText ("# changed here\n", false, false, "\n"));
    calls.deleteFile();

    const auto run = runScript();

    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.isEmpty()) << run.output.joinIntoString ("\n");
    // Neither sudo nor udevadm is called once a rule is present, even when it differs from the
    // repository's.
    EXPECT_TRUE (recordedCalls().isEmpty()) << recordedCalls().joinIntoString ("\n");
    EXPECT_EQ (installedRule().loadFileAsString(), "# changed here\n");
}
