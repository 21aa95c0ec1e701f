/*
 * Acts as a controller that is either a USB MIDI device or a bootloader, by keeping two configfs
 * gadgets and plugging at most one of them at a time. setUp() builds both gadgets, starts the
 * bootloader's functionfs server, makes the MIDI port objects and starts the switcher thread.
 * Callers queue mode changes through request(), which hands back a ticket; runSwitches() takes
 * requests in order, applies each and counts it in done, which switchTo() waits on. lock guards
 * the queue, mode, the counters and quitting, and changed is notified whenever any of them moves.
 */
#include "rig/ControllerGadget.h"

namespace
{
// ALSA card id of the gadget's raw MIDI card, and also the midi function's instance name.
const juce::String midiCardId ("QuorvelGadget");
// Used both as the ffs function's instance and as the name the bootloader mounts, so the two refer
// to the same functionfs.
const juce::String bootloaderInstance ("bootloader");
const juce::File functionFsMountPoint ("/dev/quorvel-bootloader");

void trace (const juce::String& text) { juce::Logger::outputDebugString ("controller gadget: " + text); }

// The final return only runs for a value outside the enum.
const char* describe (ControllerGadget::Mode mode)
{
    switch (mode)
    {
        case ControllerGadget::Mode::unplugged: return "unplugged";
        case ControllerGadget::Mode::midi: return "MIDI device";
        case ControllerGadget::Mode::bootloader: return "bootloader";
    }

    return "?";
}
} // namespace

ControllerGadget::ControllerGadget() : bootloader (bootloaderInstance, functionFsMountPoint) {}

// quitting is set under the lock so the switcher cannot miss it between testing its wait condition
// and sleeping; requests still queued are dropped. Only after the join does this thread call
// apply(), so two applies never overlap.
ControllerGadget::~ControllerGadget()
{
    if (switcher.joinable())
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            quitting = true;
        }

        changed.notify_all();
        switcher.join();
    }

    apply (Mode::unplugged);
    bootloader.stop();
}

// Returns false at the first failure and leaves whatever was built to the destructors.
bool ControllerGadget::setUp()
{
    midiGadget =
        ConfigFsGadget::create ("quorvel-controller", { 0x1234, 0x5678, "Quorvel", "Quorvel Controller", "VM0001" });
    bootloaderGadget =
        ConfigFsGadget::create ("quorvel-bootloader", { 0x16C0, 0x0478, "Quorvel", "Quorvel Bootloader", "VM0001" });

    if (midiGadget == nullptr || bootloaderGadget == nullptr
        || ! midiGadget->addMidiFunction (numPorts, numPorts, midiCardId)
        || ! bootloaderGadget->addFunctionFsFunction (bootloaderInstance))
        return false;

    // Runs on the bootloader's server thread; it only queues the switch back to MIDI with the
    // reboot delay and does not wait for it, so serving ep0 carries on.
    bootloader.onRebootReport = [this]
    {
        if (returnToMidiOnReboot)
            request (Mode::midi, rebootMilliseconds);
    };

    // start() writes the function's descriptors, which must be in place before the bootloader
    // gadget can be plugged.
    if (! bootloader.start())
        return false;

    // Each port's callbacks capture its index, so the handler learns which pair the data came on.
    for (int i = 0; i < numPorts; ++i)
    {
        ports[i] = std::make_unique<GadgetMidiPort> (midiCardId, i);
        ports[i]->onMessage = [this, i] (const juce::MidiMessage& message)
        {
            if (onMidiMessage != nullptr)
                onMidiMessage (i, message);
        };
        ports[i]->onBytes = [this, i] (const juce::uint8* data, size_t size)
        {
            if (onMidiBytes != nullptr)
                onMidiBytes (i, data, size);
        };
    }

    // Started last, so the switcher only runs once every part it uses exists.
    switcher = std::thread ([this] { runSwitches(); });
    return true;
}

// Tickets count up from 1 in queue order and the switcher finishes requests in that same order, so
// a request is done once done reaches its ticket. For example, after two earlier requests the
// third gets ticket 3 and is finished when done becomes 3.
juce::int64 ControllerGadget::request (Mode target, int delayMilliseconds)
{
    const std::lock_guard<std::mutex> guard (lock);
    requests.push_back ({ target, delayMilliseconds });
    changed.notify_all();
    return ++requested;
}

// True only if the mode is target when the caller wakes; a failed switch, or a later request that
// already ran, gives false. quitting also ends the wait, so the call returns while the gadget is
// being destroyed.
bool ControllerGadget::switchTo (Mode target)
{
    const auto ticket = request (target, 0);
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [&] { return done >= ticket || quitting; });
    return mode == target;
}

void ControllerGadget::switchToLater (Mode target) { request (target, 0); }

ControllerGadget::Mode ControllerGadget::getMode() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return mode;
}

// The lock is held only while taking a request and counting it; the delay and apply() run unlocked
// so request(), getMode() and the port callbacks are not held up. done goes up even when apply()
// fails, so every waiter wakes.
void ControllerGadget::runSwitches()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changed.wait (guard, [this] { return quitting || ! requests.empty(); });

        if (quitting)
            return;

        const auto next = requests.front();
        requests.pop_front();
        guard.unlock();

        // A delayed request also holds back every request queued behind it, as the thread sleeps
        // before taking the next.
        if (next.delayMilliseconds > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (next.delayMilliseconds));

        apply (next.mode);

        guard.lock();
        ++done;
        changed.notify_all();
    }
}

// Called only from the switcher thread and from the destructor after the join, so reading mode and
// setting it later without holding the lock throughout does not race with another apply.
bool ControllerGadget::apply (Mode target)
{
    Mode current;

    {
        const std::lock_guard<std::mutex> guard (lock);
        current = mode;
    }

    // Asking for the current mode does nothing, unplugged to unplugged included.
    if (current == target)
        return true;

    // The device that is on the bus goes off it first, as a controller that
    // reboots into its other self.
    if (current == Mode::midi)
    {
        closePorts();
        midiGadget->unplug();
    }
    else if (current == Mode::bootloader)
    {
        bootloaderGadget->unplug();
    }

    auto setMode = [this] (Mode m)
    {
        const std::lock_guard<std::mutex> guard (lock);
        mode = m;
    };

    // mode reads unplugged from the moment the old device is off until the new one is on, and
    // stays so if plugging fails.
    setMode (Mode::unplugged);

    if (target != Mode::unplugged)
    {
        // Long enough for the host to see the device leave before the next one comes.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

        // For MIDI the plug only counts once every port has opened as well.
        const bool plugged = target == Mode::midi ? midiGadget->plug() && openPorts() : bootloaderGadget->plug();

        if (! plugged)
        {
            trace (juce::String ("cannot plug the ") + describe (target));
            return false;
        }

        setMode (target);
    }

    trace (juce::String ("now ") + describe (target));
    return true;
}

bool ControllerGadget::openPorts()
{
    // The gadget's raw MIDI card comes with the plug; its device nodes follow
    // a moment later.
    for (auto& port : ports)
    {
        // Each port gets its own 2000 ms from the start of its turn, retried every 20 ms, so with
        // three ports the worst case is about 6 seconds.
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;

        while (! port->open())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    return true;
}

void ControllerGadget::closePorts()
{
    for (auto& port : ports)
        port->close();
}

// Forwards the message's raw bytes unchanged.
bool ControllerGadget::send (int port, const juce::MidiMessage& message)
{
    return send (port, message.getRawData(), (size_t) message.getRawDataSize());
}

bool ControllerGadget::send (int port, const void* data, size_t size)
{
    // The index must lie in 0 to numPorts - 1 and the port must exist; port 3 or -1 returns false
    // without touching anything.
    return juce::isPositiveAndBelow (port, numPorts) && ports[port] != nullptr && ports[port]->send (data, size);
}
