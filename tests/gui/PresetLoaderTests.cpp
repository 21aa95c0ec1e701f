// The preset upload job: its bar, which follows the bytes that the paced writer
// has sent; its wait for the controller's
// answer, with the job's body run on a worker thread of the test's own while the
// message loop turns; and the whole upload behind its window through the device
// controller to the simulated controller.

#include "device/DeviceController.h"
#include "device/JsonAsciiEscaper.h"
#include "device/PresetLoader.h"
#include "device/SysexWriter.h"
#include "doubles/InMemoryMidiPorts.h"
#include "sim/SimulatedController.h"
#include "support/JucePrinters.h"
#include "support/MessageLoop.h"
#include "support/Traces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
class PresetUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (file.replaceWithText (R"({"name": "Live Set"})"));
        controller.addActionListener (&job);
    }

    void TearDown() override
    {
        if (worker.joinable())
        {
            job.signalThreadShouldExit();
            worker.join();
        }

        controller.removeActionListener (&job);
        file.deleteFile();
    }

    // The job's body on a worker thread; the send step counts its calls and
    // hands the file on to `send` when given.
    void start (std::function<void (juce::File, PresetLoader::BytesSent)> send = {})
    {
        job.sendPreset = [this, send] (juce::File sent, PresetLoader::BytesSent bytesSent)
        {
            EXPECT_EQ (sent, file);
            ++sends;

            if (send)
                send (sent, bytesSent);
        };

        worker = std::thread (
            [this]
            {
                job.run();
                finished = true;
            });
    }

    bool waitUntilFinished()
    {
        const auto done = MessageLoop::runUntil ([this] { return finished.load(); });
        if (worker.joinable())
            worker.join();
        return done;
    }

    juce::File file = juce::File::createTempFile (".qpr");
    PresetLoader job{ file };
    juce::ActionBroadcaster controller; // stands in for the device controller's broadcasts
    std::thread worker;
    std::atomic<int> sends{ 0 };
    std::atomic<bool> finished{ false };
};
} // namespace

TEST_F (PresetUpload, ControllersAnswerEndsTheWaitWithItsTrace)
{
    struct Case
    {
        std::vector<const char*> answers;
        const char* trace;
    };

    const Case cases[] = {
        { { "Ack" }, "Preset sent" },
        { { "Nack" }, "Failed to send preset" },
        { { "NotSent" }, "Failed to send preset" },
        { { "Nack", "Ack" }, "Preset sent" },              // a later answer decides
        { { "NotSent", "Ack" }, "Failed to send preset" }, // but nothing makes an upload that never left whole sent
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::StringArray (c.answers.data(), (int) c.answers.size()).joinIntoString (" "));
        PresetLoader loader (file);
        controller.addActionListener (&loader);
        std::atomic<bool> done{ false };

        loader.sendPreset = [this, &c] (juce::File, PresetLoader::BytesSent)
        {
            juce::MessageManager::callAsync (
                [this, &c]
                {
                    controller.sendActionMessage ("Something else");

                    for (const auto* answer : c.answers)
                        controller.sendActionMessage (answer);
                });
        };

        StderrCapture capture;
        std::thread body (
            [&]
            {
                loader.run();
                done = true;
            });

        EXPECT_TRUE (MessageLoop::runUntil ([&] { return done.load(); }));
        body.join();
        controller.removeActionListener (&loader);

        EXPECT_EQ (applicationTraces (capture), juce::StringArray (c.trace));
    }
}

TEST_F (PresetUpload, AnswerBeforeTheRequestWasSentIsIgnored)
{
    controller.sendActionMessage ("Ack");
    ASSERT_TRUE (MessageLoop::runPosted());

    StderrCapture capture;
    start();
    ASSERT_TRUE (MessageLoop::runUntil ([this] { return sends == 1; }));

    // Well past a few ticks, the job still waits.
    MessageLoop::run (400);
    EXPECT_FALSE (finished);
    EXPECT_EQ (sends, 1);

    controller.sendActionMessage ("Nack");
    EXPECT_TRUE (waitUntilFinished());
    EXPECT_EQ (applicationTraces (capture), juce::StringArray ("Failed to send preset"));
}

TEST_F (PresetUpload, CancelEndsTheWaitWithoutATrace)
{
    StderrCapture capture;
    start();
    MessageLoop::runUntil ([this] { return sends == 1; });

    job.signalThreadShouldExit();

    EXPECT_TRUE (waitUntilFinished());
    EXPECT_TRUE (applicationTraces (capture).isEmpty());
}

TEST_F (PresetUpload, TheBarFollowsTheBytesThePacedWriterHasSentAndIsFullOnlyWhenAllHaveLeft)
{
    // The control output behind a writer paced as for the controller's USB
    // port, on a clock that moves only when the test moves it.
    InMemoryMidiPorts ports;
    ports.addOutput ("Quorvel Controller CTRL", "24-2");
    auto output = ports.openOutput ("24-2");
    ASSERT_NE (output, nullptr);
    std::atomic<double> now{ 0.0 };
    const auto pacing = SysexWriter::Pacing::forUsbMidi();
    SysexWriter writer (*output, pacing, [&now] { return now.load(); });

    // A small upload, far below a second's worth at the old estimate's 81000
    // bytes a second: an estimate would show the bar full from the first tick.
    std::vector<juce::uint8> upload (12000, 0x41);
    upload.front() = 0xF0;
    upload.back() = 0xF7;
    const auto total = (double) upload.size();

    start ([&] (juce::File, PresetLoader::BytesSent bytesSent)
           { juce::MessageManager::callAsync ([&, bytesSent] { writer.write (upload, {}, bytesSent); }); });

    const auto sentBytes = [&] { return ports.getSentBytes ("24-2").size(); };
    const auto sentShare = [&] { return (double) sentBytes() / total; };
    std::vector<double> shown;

    for (;;)
    {
        // Once the bar shows what has left, it is never ahead of it.
        ASSERT_TRUE (MessageLoop::runUntil (
            [&]
            {
                const auto value = job.getShownProgress();
                EXPECT_LE (value, sentShare());
                return value == sentShare();
            }))
            << "the bar shows " << job.getShownProgress() << " with " << sentShare() << " sent";

        shown.push_back (job.getShownProgress());

        if (sentBytes() == upload.size())
            break;

        // Room in the port's buffers for one more chunk.
        const auto before = sentBytes();
        now = now + pacing.chunkSize * 1000.0 / pacing.bytesPerSecond;
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return sentBytes() > before; }));
    }

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return job.getShownProgress() == 1.0; }));
    EXPECT_GE (std::set<double> (shown.begin(), shown.end()).size(), (size_t) 10) << "the bar moved in few steps";
    EXPECT_LT (shown.front(), 0.2);

    controller.sendActionMessage ("Ack");
    EXPECT_TRUE (waitUntilFinished());
}

TEST_F (PresetUpload, WithoutASendStepTheJobEndsAtOnceAndSendsNothing)
{
    StderrCapture capture;
    job.run();

    controller.sendActionMessage ("Ack");
    MessageLoop::run (50);
    EXPECT_TRUE (applicationTraces (capture).isEmpty());
}

namespace
{
// The device controller on the in-memory ports, with the simulated controller
// ready to be plugged in.
class PresetUploadThroughTheDeviceController : public ::testing::Test
{
protected:
    void TearDown() override { controller.close(); }

    void connect()
    {
        sim.plug();
        controller.timerCallback();
    }

    // The application's side of an upload, as it wires the job: the worker only
    // posts the send. Returns what was written to standard error meanwhile.
    juce::String uploadBehindTheWindow (const juce::File& file)
    {
        PresetLoader job (file);
        controller.addActionListener (&job);
        job.sendPreset = [this] (juce::File toSend, PresetLoader::BytesSent bytesSent)
        { juce::MessageManager::callAsync ([this, toSend, bytesSent] { controller.sendPreset (toSend, bytesSent); }); };

        // A job that waits for an answer that cannot come fails the test, not hangs it.
        struct Watchdog : juce::Timer
        {
            explicit Watchdog (PresetLoader& jobToStop) : stopped (jobToStop) { startTimer (20000); }
            void timerCallback() override { stopped.signalThreadShouldExit(); }
            PresetLoader& stopped;
        } watchdog (job);

        StderrCapture capture;
        EXPECT_TRUE (job.runThread (juce::Thread::Priority::normal));
        job.sendPreset = nullptr;
        controller.removeActionListener (&job);
        return capture.text();
    }

    InMemoryMidiPorts ports;
    const MidiPortAccess::ScopedUse use{ ports };
    SimulatedController sim{ ports };
    Device device{ juce::ValueTree (ID::DEVICE) };
    DeviceController controller{ device, DeviceController::Supervision::byCaller };
};
} // namespace

TEST_F (PresetUploadThroughTheDeviceController, ControllersAnswerClosesTheWindowWithItsTrace)
{
    connect();

    const auto file = juce::File::createTempFile (".qpr");
    ASSERT_TRUE (file.replaceWithText (R"({"name": "Uploaded"})"));

    struct Case
    {
        ControllerProtocol::UploadAnswer answer;
        const char* trace;
    };

    for (const auto& c : { Case{ ControllerProtocol::UploadAnswer::Ack, "Preset sent" },
                           Case{ ControllerProtocol::UploadAnswer::Nack, "Failed to send preset" } })
    {
        SCOPED_TRACE (c.trace);
        sim.protocol().setUploadAnswer (c.answer);
        sim.protocol().clearReceivedFrames();

        const auto written = uploadBehindTheWindow (file);

        EXPECT_EQ (sim.protocol().countRequests (0x01, 0x01), 1);
        EXPECT_TRUE (applicationTraces (written).contains (c.trace));
        EXPECT_FALSE (written.contains ("Assertion failure"));
    }

    file.deleteFile();
}

TEST_F (PresetUploadThroughTheDeviceController, ALongPresetWithNamesOutsideAsciiArrivesWholeAsItsEscapedText)
{
    connect();

    std::string json = "{\"name\":\"Caf\xc3\xa9 \xe2\x99\xab\",\"controls\":[";
    for (int i = 0; i < 400; ++i)
        json += (i > 0 ? "," : "") + ("{\"id\":" + std::to_string (i + 1))
            + ",\"name\":\"\xd0\x9a\xd0\xbe\xd0\xbd\xd1\x82\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xf0\x9f\x8e\x9b\"}";
    json += "]}";
    const auto text = juce::String::fromUTF8 (json.data(), (int) json.size());

    const auto file = juce::File::createTempFile (".qpr");
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    sim.protocol().setUploadAnswer (ControllerProtocol::UploadAnswer::Ack);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return sim.protocol().countRequests (0x02, 0x01) == 1; }));
    sim.protocol().clearReceivedFrames();

    EXPECT_TRUE (applicationTraces (uploadBehindTheWindow (file)).contains ("Preset sent"));

    const auto escaped = JsonAsciiEscaper::escape (text).toStdString();
    ControllerProtocol::Bytes upload{ 0xF0, 0x00, 0x21, 0x45, 0x01, 0x01 };
    upload.insert (upload.end(), escaped.begin(), escaped.end());
    upload.push_back (0xF7);

    ASSERT_FALSE (sim.protocol().getReceivedFrames().empty());
    EXPECT_EQ (sim.protocol().getReceivedFrames().front(), upload);
    EXPECT_EQ (sim.protocol().presetJson, escaped);

    controller.close();
    file.deleteFile();
}

TEST_F (PresetUploadThroughTheDeviceController, WithTheControlOutputClosedTheWindowClosesAtOnceAsAFailure)
{
    const auto file = juce::File::createTempFile (".qpr");
    ASSERT_TRUE (file.replaceWithText (R"({"name": "Nowhere"})"));

    const auto traces = applicationTraces (uploadBehindTheWindow (file));
    EXPECT_TRUE (traces.contains ("Failed to send preset")) << traces.joinIntoString ("\n");
    EXPECT_FALSE (traces.contains ("Preset sent"));

    file.deleteFile();
}
