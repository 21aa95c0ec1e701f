// The preset upload job: its bar, which follows the bytes that the paced writer
// has sent; its wait for the controller's answer, with the job's body run on a
// worker thread of the test's own while the message loop turns; the whole
// upload behind its window through the device controller to the simulated
// controller; and Cancel, overflows and a closing link on a paced link whose
// clock the test moves.

#include "device/DeviceController.h"
#include "device/JsonAsciiEscaper.h"
#include "device/PresetLoader.h"
#include "device/SysexWriter.h"
#include "doubles/InMemoryMidiPorts.h"
#include "sim/SimulatedController.h"
#include "support/ComponentImage.h"
#include "support/JucePrinters.h"
#include "support/MessageLoop.h"
#include "support/PortDelivery.h"
#include "support/Traces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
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

            if (send)
                send (sent, bytesSent);

            ++sends;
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
        { { "AnswerMayBeLost", "Ack" }, "Preset sent" },   // a warning ends nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::StringArray (c.answers.data(), (int) c.answers.size()).joinIntoString (" "));
        PresetLoader loader (file);
        controller.addActionListener (&loader);
        std::atomic<bool> done{ false };

        loader.sendPreset = [this, &c] (juce::File, PresetLoader::BytesSent upload)
        {
            upload->lastBytesLeave(); // as the writer marks them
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

TEST_F (PresetUpload, AnAnswerBeforeTheUploadsLastBytesHaveLeftIsNotItsAnswer)
{
    controller.sendActionMessage ("Ack");
    ASSERT_TRUE (MessageLoop::runPosted());

    StderrCapture capture;
    PresetLoader::BytesSent upload;
    start ([&upload] (juce::File, PresetLoader::BytesSent sent) { upload = sent; });
    ASSERT_TRUE (MessageLoop::runUntil ([this] { return sends == 1; }));

    // Sent, but not all of it has left: an answer now answers something else
    // (an upload cancelled just before, say), and so does a warning.
    controller.sendActionMessage ("Ack");
    controller.sendActionMessage ("AnswerMayBeLost");
    MessageLoop::run (400); // well past a few ticks
    EXPECT_FALSE (finished);
    EXPECT_EQ (sends, 1);
    EXPECT_TRUE (job.getShownStatus().isEmpty());

    upload->lastBytesLeave();
    controller.sendActionMessage ("Nack");
    EXPECT_TRUE (waitUntilFinished());
    EXPECT_EQ (applicationTraces (capture), juce::StringArray ("Failed to send preset"));
}

TEST_F (PresetUpload, AnAnswerThatMayBeLostIsShownInTheWindowWhileTheJobStillWaits)
{
    StderrCapture capture;
    start ([] (juce::File, PresetLoader::BytesSent upload) { upload->lastBytesLeave(); });
    ASSERT_TRUE (MessageLoop::runUntil ([this] { return sends == 1; }));
    EXPECT_TRUE (job.getShownStatus().isEmpty());

    controller.sendActionMessage ("AnswerMayBeLost");
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (job.getShownStatus(), juce::String (PresetLoader::answerMayBeLostStatus));

    MessageLoop::run (300);
    EXPECT_FALSE (finished) << "it still waits for an answer that does come, or for Cancel";

    controller.sendActionMessage ("Ack");
    EXPECT_TRUE (waitUntilFinished());
    EXPECT_EQ (applicationTraces (capture), juce::StringArray ("Preset sent"));
}

TEST_F (PresetUpload, CancelEndsTheWaitWithoutATraceAndStopsTheUploadAtOnce)
{
    StderrCapture capture;
    PresetLoader::BytesSent upload;
    start ([&upload] (juce::File, PresetLoader::BytesSent sent) { upload = sent; });
    ASSERT_TRUE (MessageLoop::runUntil ([this] { return sends == 1; }));
    ASSERT_NE (upload, nullptr);
    EXPECT_FALSE (upload->isCancelled());

    // What the window's Cancel and a quit do: the upload is stopped before the
    // worker has even seen it.
    job.signalThreadShouldExit();
    EXPECT_TRUE (upload->isCancelled());

    EXPECT_TRUE (waitUntilFinished());
    EXPECT_TRUE (applicationTraces (capture).isEmpty());
}

TEST_F (PresetUpload, HoweverTheJobEndsItsUploadIsStopped)
{
    PresetLoader::BytesSent upload;
    start ([&upload] (juce::File, PresetLoader::BytesSent sent) { upload = sent; });
    ASSERT_TRUE (MessageLoop::runUntil ([this] { return sends == 1; }));

    controller.sendActionMessage ("NotSent");
    EXPECT_TRUE (waitUntilFinished());
    EXPECT_TRUE (upload->isCancelled()) << "a send step still to come would send it after all";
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

namespace
{
// One upload as the application wires it, its job's body on a worker thread of
// the test's own: the worker only posts the send, which the device controller
// makes when the message loop turns.
class UploadJob
{
public:
    UploadJob (const juce::File& file, DeviceController& controllerToUse) : job (file), controller (controllerToUse)
    {
        controller.addActionListener (&job);
        job.sendPreset = [this] (juce::File toSend, PresetLoader::BytesSent sent)
        {
            upload = sent;
            juce::MessageManager::callAsync ([c = &controller, toSend, sent] { c->sendPreset (toSend, sent); });
            posted = true;
        };

        worker = std::thread (
            [this]
            {
                job.run();
                finished = true;
            });
    }

    ~UploadJob()
    {
        job.signalThreadShouldExit();
        worker.join();
        controller.removeActionListener (&job);
    }

    // Waits without turning the message loop: the posted send stays where it is.
    bool waitUntilPosted()
    {
        for (int i = 0; i < 5000 && ! posted; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return posted;
    }

    bool waitUntilFinished()
    {
        return MessageLoop::runUntil ([this] { return finished.load(); });
    }

    PresetLoader job;
    DeviceController& controller;
    PresetLoader::BytesSent upload; // set on the worker before `posted`
    std::atomic<bool> posted{ false };
    std::atomic<bool> finished{ false };
    std::thread worker;
};

// The device controller connected to the simulated controller on the in-memory
// ports, its link paced as for the controller's USB port on a clock that moves
// only when the test moves it.
class PresetUploadOnThePacedLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.setSysexPacing (SysexWriter::Pacing::forUsbMidi(), [this] { return now.load(); });
        sim.plug();
        controller.timerCallback();
        ASSERT_TRUE (deliverAndRunPosted (ports, 3));
        ASSERT_EQ (device.getConnectionStatus(), Device::ConnectionStatus::NormalMode);
        sim.protocol().clearReceivedFrames();
        ports.clearLog();
    }

    void TearDown() override
    {
        controller.close();
        MessageLoop::runPosted();

        for (auto& file : files)
            file.deleteFile();
    }

    // A preset file of about `size` bytes.
    juce::File presetOf (int size)
    {
        files.push_back (juce::File::createTempFile (".qpr"));
        EXPECT_TRUE (files.back().replaceWithText ("{\"name\":\"" + juce::String::repeatedString ("x", size) + "\"}"));
        return files.back();
    }

    std::vector<std::vector<juce::uint8>> sentChunks() const
    {
        return ports.getSentChunks (sim.getControlIdentifier());
    }

    // Moves the clock on at every turn of the message loop until `condition` holds.
    bool runClockUntil (const std::function<bool()>& condition)
    {
        return MessageLoop::runUntil (
            [&]
            {
                now = now + 5.0;
                return condition();
            });
    }

    std::atomic<double> now{ 0.0 };
    InMemoryMidiPorts ports;
    const MidiPortAccess::ScopedUse use{ ports };
    SimulatedController sim{ ports };
    Device device{ juce::ValueTree (ID::DEVICE) };
    DeviceController controller{ device, DeviceController::Supervision::byCaller };
    std::vector<juce::File> files;
};
} // namespace

TEST_F (PresetUploadOnThePacedLink, CancelStopsTheUploadAtOnceWithAnF7AndTheNextUploadTakesOnlyItsOwnAnswer)
{
    const auto first = presetOf (20000);
    const auto second = presetOf (6000);
    StderrCapture capture;

    // A few chunks of the first upload leave, then the clock stands still.
    auto cancelled = std::make_unique<UploadJob> (first, controller);
    ASSERT_TRUE (runClockUntil ([&] { return sentChunks().size() >= 4; }));
    MessageLoop::run (50);
    const auto sentBefore = sentChunks().size();

    // Whatever the controller answers to what it got waits on its way in.
    sim.protocol().setUploadAnswer (ControllerProtocol::UploadAnswer::Nack);
    ports.holdDelivery();

    // The window's Cancel, or a quit: the upload stops at once, ended with an F7.
    cancelled->job.signalThreadShouldExit();
    EXPECT_TRUE (cancelled->upload->isCancelled());
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return sentChunks().size() > sentBefore; }));
    ASSERT_TRUE (cancelled->waitUntilFinished());
    cancelled = nullptr;

    now = now + 60000.0; // time enough for the whole upload
    MessageLoop::run (100);
    const auto afterCancel = sentChunks();
    ASSERT_EQ (afterCancel.size(), sentBefore + 1) << "no chunk after the Cancel but the F7";
    EXPECT_EQ (afterCancel.back(), std::vector<juce::uint8>{ 0xF7 });

    const auto frames = sim.protocol().getReceivedFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (frames[0][5], 0x01);
    EXPECT_LT (frames[0].size(), (size_t) first.getSize()) << "the controller got it cut short";

    // The next upload starts at once; the controller's answer to the one
    // cancelled arrives while its bytes are still leaving.
    sim.protocol().setUploadAnswer (ControllerProtocol::UploadAnswer::Ack);
    UploadJob next (second, controller);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return sentChunks().size() > afterCancel.size(); }));
    ports.releaseDelivery();
    ASSERT_TRUE (deliverAndRunPosted (ports, 2));
    MessageLoop::run (300); // a few of the job's ticks
    EXPECT_FALSE (next.finished) << "it took the cancelled upload's answer as its own";

    // Its own bytes leave, and its own answer ends it.
    ASSERT_TRUE (runClockUntil ([&] { return next.finished.load(); }));
    const auto traces = applicationTraces (capture);
    EXPECT_TRUE (traces.contains ("Preset sent")) << traces.joinIntoString ("\n");
    EXPECT_FALSE (traces.contains ("Failed to send preset"));
    EXPECT_TRUE (traces.joinIntoString ("\n").contains (" received NACK")) << "the cancelled upload's answer came";

    const auto all = sim.protocol().getReceivedFrames();
    ASSERT_GE (all.size(), 2u);
    EXPECT_EQ (all[1].size(), (size_t) second.getSize() + 7) << "the second upload arrived whole";
}

TEST_F (PresetUploadOnThePacedLink, ASendPostedBeforeTheCancelNeverStarts)
{
    StderrCapture capture;
    UploadJob job (presetOf (3000), controller);
    ASSERT_TRUE (job.waitUntilPosted());

    job.job.signalThreadShouldExit();
    ASSERT_TRUE (job.waitUntilFinished());
    ASSERT_TRUE (MessageLoop::runPosted());
    now = now + 60000.0;
    MessageLoop::run (50);

    EXPECT_TRUE (sentChunks().empty());
    const auto traces = applicationTraces (capture);
    EXPECT_TRUE (traces.contains ("preset upload cancelled before it was sent")) << traces.joinIntoString ("\n");
    EXPECT_FALSE (traces.contains ("requested preset upload"));
}

TEST_F (PresetUploadOnThePacedLink, AnOverflowWhileTheJobWaitsIsShownInItsWindowAndTheAnswerThatComesEndsIt)
{
    StderrCapture capture;
    UploadJob job (presetOf (3000), controller);

    // The controller's answer is thrown away by an overflow. (It answers as
    // the port takes the last bytes, before they are reported sent.)
    ports.holdDelivery();
    ASSERT_TRUE (runClockUntil ([&] { return job.posted && job.upload->getProgress() == 1.0; }));
    ASSERT_EQ (sim.protocol().countRequests (0x01, 0x01), 1);
    ports.overflow();
    ports.releaseDelivery();

    ASSERT_TRUE (runClockUntil ([&] { return job.job.getShownStatus().isNotEmpty(); }));
    EXPECT_EQ (job.job.getShownStatus(), juce::String (PresetLoader::answerMayBeLostStatus));
    MessageLoop::run (300);
    EXPECT_FALSE (job.finished);

    sim.protocol().sendAck();
    ASSERT_TRUE (job.waitUntilFinished());
    EXPECT_TRUE (applicationTraces (capture).contains ("Preset sent"));
}

TEST_F (PresetUploadOnThePacedLink, TheLinkClosingWhileTheJobWaitsEndsItAtOnceAsNotSent)
{
    sim.protocol().setUploadAnswer (ControllerProtocol::UploadAnswer::Never);
    StderrCapture capture;
    UploadJob job (presetOf (3000), controller);
    ASSERT_TRUE (runClockUntil ([this] { return sim.protocol().countRequests (0x01, 0x01) == 1; }));
    MessageLoop::run (300);
    ASSERT_FALSE (job.finished);

    sim.unplug();
    controller.timerCallback();

    ASSERT_TRUE (job.waitUntilFinished());
    EXPECT_TRUE (applicationTraces (capture).contains ("Failed to send preset"));
}

// The window as the user sees it when the controller's answer may have been
// lost: a picture for people to look at (test-output/preset-upload-answer-may-be-lost.png).
TEST (PresetUploadWindow, PictureOfTheWindowThatSaysTheAnswerMayBeLost)
{
    const auto file = juce::File::createTempFile (".qpr");
    ASSERT_TRUE (file.replaceWithText ("{}"));
    juce::ActionBroadcaster controller;
    PresetLoader job (file);
    controller.addActionListener (&job);
    job.sendPreset = [] (juce::File, PresetLoader::BytesSent upload)
    {
        upload->bytesSent (1000, 1000);
        upload->lastBytesLeave();
    };

    job.launchThread();
    ASSERT_TRUE (
        MessageLoop::runUntil ([&] { return job.getAlertWindow() != nullptr && job.getAlertWindow()->isShowing(); }));
    controller.sendActionMessage ("AnswerMayBeLost");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return job.getShownStatus().isNotEmpty(); }));
    MessageLoop::run (500); // the window takes its new message and the full bar at its next ticks

    const auto picture = ComponentImage::render (*job.getAlertWindow());
    EXPECT_TRUE (ComponentImage::writePng (
        picture,
        juce::File (QUORVEL_TEST_OUTPUT_DIR).getChildFile ("preset-upload-answer-may-be-lost.png")));

    job.stopThread (10000);
    controller.removeActionListener (&job);
    file.deleteFile();
}
