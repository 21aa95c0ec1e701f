/*
 * Simulates the system's MIDI ports in memory behind the MidiPortAccess interface: tests register
 * devices by identifier, the code under test opens inputs and outputs, tests inject incoming
 * events, and a single delivery thread hands them to the started inputs' callbacks, while every
 * open, send and close is logged for reading back. Two mutexes cooperate: `lock` guards the device
 * lists, the queue, the log and the flags, and `deliveryLock` is held for a whole delivery, so
 * that stopping or destroying an input waits for callbacks in flight. Where both are taken,
 * `deliveryLock` always comes first. Open ports unregister themselves on destruction, so each must
 * be destroyed before the InMemoryMidiPorts that made it.
 */
#include "doubles/InMemoryMidiPorts.h"

#include <algorithm>
#include <chrono>

// An open input; it holds the callback the delivery thread calls, and the delivery thread reads
// `started` while start() may be writing it.
class InMemoryMidiPorts::MemoryInput : public MidiPortAccess::Input
{
public:
    MemoryInput (InMemoryMidiPorts& ownerToUse, juce::MidiDeviceInfo infoToUse, InputCallback* callbackToUse)
        : owner (ownerToUse), info (std::move (infoToUse)), callback (callbackToUse)
    {
    }

    // forget takes deliveryLock, so destruction blocks until a delivery under way has finished;
    // afterwards the delivery thread can no longer find this input.
    ~MemoryInput() override { owner.forget (this); }

    void start() override
    {
        // Until this is set the delivery loop skips the input, and events popped from the queue
        // meanwhile are not kept for it.
        started = true;
        owner.log ("start " + info.identifier);
    }

    void stop() override
    {
        // Waits for a delivery under way, as the system's inputs do.
        const std::lock_guard<std::mutex> delivery (owner.deliveryLock);
        started = false;
        owner.log ("stop " + info.identifier);
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    InMemoryMidiPorts& owner;
    const juce::MidiDeviceInfo info;
    InputCallback* const callback;
    std::atomic<bool> started{ false };
    bool gone = false; // under the owner's lock: its port was replugged
};

class InMemoryMidiPorts::MemoryOutput : public MidiPortAccess::Output
{
public:
    MemoryOutput (InMemoryMidiPorts& ownerToUse, juce::MidiDeviceInfo infoToUse)
        : owner (ownerToUse), info (std::move (infoToUse))
    {
    }

    // Outputs take only `lock`: the delivery thread never touches them.
    ~MemoryOutput() override { owner.forget (this); }

    bool sendSysex (const juce::uint8* bytes, int numBytes) override { return owner.send (*this, bytes, numBytes); }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    InMemoryMidiPorts& owner;
    const juce::MidiDeviceInfo info;
    bool refusing = false; // under the owner's lock
};

//==============================================================================
InMemoryMidiPorts::InMemoryMidiPorts() : deliveryThread ([this] { deliveryLoop(); }) {}

// `quitting` is set under the lock so the delivery thread's wait predicate sees it; anything still
// queued is never delivered.
InMemoryMidiPorts::~InMemoryMidiPorts()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        quitting = true;
    }

    queueChanged.notify_all();
    deliveryThread.join();

    // Ports still open must not outlive the ports they came from.
    jassert (openInputs.empty() && openOutputs.empty());
}

void InMemoryMidiPorts::addInput (const juce::String& name, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    inputs.add ({ name, identifier });
}

void InMemoryMidiPorts::addOutput (const juce::String& name, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    outputs.add ({ name, identifier });
}

void InMemoryMidiPorts::addPort (const juce::String& name, const juce::String& identifier)
{
    addInput (name, identifier);
    addOutput (name, identifier);
}

// Only the available lists change: ports already open stay open and still receive injected events.
void InMemoryMidiPorts::removeDevice (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto* list : { &inputs, &outputs })
        list->removeIf ([&] (const juce::MidiDeviceInfo& device) { return device.identifier == identifier; });
}

// The mark is never cleared: every later openInput for this identifier logs a failure and returns
// nullptr.
void InMemoryMidiPorts::failToOpenInput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    inputFailures.addIfNotAlreadyThere (identifier);
}

void InMemoryMidiPorts::failToOpenOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    outputFailures.addIfNotAlreadyThere (identifier);
}

// Only outputs open now start refusing; one opened later for the same identifier sends normally.
void InMemoryMidiPorts::refuseSends (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto* output : openOutputs)
        if (output->info.identifier == identifier)
            output->refusing = true;
}

// Open inputs become gone, so ordinary events for this identifier, including ones already queued,
// no longer reach them; the queued replugged event goes only to those gone inputs, as
// handleInputPortGone.
void InMemoryMidiPorts::replug (const juce::String& identifier)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        for (auto* input : openInputs)
            if (input->info.identifier == identifier)
                input->gone = true;

        for (auto* output : openOutputs)
            if (output->info.identifier == identifier)
                output->refusing = true;

        queue.push_back ({ identifier, {}, Injected::Kind::replugged });
    }

    queueChanged.notify_all();
}

//==============================================================================
juce::StringArray InMemoryMidiPorts::getLog() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return logLines;
}

// Also empties the sent chunks, so the getSent* readers start again from nothing.
void InMemoryMidiPorts::clearLog()
{
    const std::lock_guard<std::mutex> guard (lock);
    logLines.clear();
    sent.clear();
}

std::vector<std::vector<juce::uint8>> InMemoryMidiPorts::getSentChunks (const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<std::vector<juce::uint8>> chunks;

    for (const auto& [id, bytes] : sent)
        if (id == identifier)
            chunks.push_back (bytes);

    return chunks;
}

// Each chunk, the bytes of one sendSysex call, becomes one message.
std::vector<juce::MidiMessage> InMemoryMidiPorts::getSentMessages (const juce::String& identifier) const
{
    std::vector<juce::MidiMessage> messages;

    for (const auto& bytes : getSentChunks (identifier))
        messages.emplace_back (bytes.data(), (int) bytes.size());

    return messages;
}

std::vector<juce::uint8> InMemoryMidiPorts::getSentBytes (const juce::String& identifier) const
{
    std::vector<juce::uint8> all;

    for (const auto& bytes : getSentChunks (identifier))
        all.insert (all.end(), bytes.begin(), bytes.end());

    return all;
}

int InMemoryMidiPorts::getNumOpenPorts() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) (openInputs.size() + openOutputs.size());
}

// Ids count up from nextObserverId and are never reused, so removing one observer never removes
// another.
int InMemoryMidiPorts::addSendObserver (SendObserver observer)
{
    const std::lock_guard<std::mutex> guard (lock);
    sendObservers[nextObserverId] = std::move (observer);
    return nextObserverId++;
}

void InMemoryMidiPorts::removeSendObserver (int observerId)
{
    const std::lock_guard<std::mutex> guard (lock);
    sendObservers.erase (observerId);
}

//==============================================================================
void InMemoryMidiPorts::inject (const juce::String& identifier, const juce::MidiMessage& message)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.push_back ({ identifier, message, Injected::Kind::message });
    }

    queueChanged.notify_all();
}

void InMemoryMidiPorts::injectEventsLost (const juce::String& identifier)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.push_back ({ identifier, {}, Injected::Kind::eventsLost });
    }

    queueChanged.notify_all();
}

void InMemoryMidiPorts::injectPortGone (const juce::String& identifier)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.push_back ({ identifier, {}, Injected::Kind::portGone });
    }

    queueChanged.notify_all();
}

// Every queued message is dropped while other kinds keep their order; the single overflow event
// then reaches every started, not-gone input whatever its identifier, as handleIncomingEventsLost.
void InMemoryMidiPorts::overflow()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.erase (std::remove_if (queue.begin(),
                                     queue.end(),
                                     [] (const Injected& injected)
                                     { return injected.kind == Injected::Kind::message; }),
                     queue.end());
        queue.push_back ({ {}, {}, Injected::Kind::overflow });
    }

    queueChanged.notify_all();
}

// While held, the queue only grows, so waitUntilDelivered with anything queued runs into its
// timeout and returns false.
void InMemoryMidiPorts::holdDelivery()
{
    const std::lock_guard<std::mutex> guard (lock);
    held = true;
}

void InMemoryMidiPorts::releaseDelivery()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        held = false;
    }

    queueChanged.notify_all();
}

// The predicate is checked before any waiting, so a timeout of 0 is a single poll: true only if
// the queue is empty and no delivery is under way.
bool InMemoryMidiPorts::waitUntilDelivered (int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> guard (lock);
    return queueChanged.wait_for (guard,
                                  std::chrono::milliseconds (timeoutMilliseconds),
                                  [this] { return queue.empty() && ! delivering; });
}

void InMemoryMidiPorts::deliveryLoop()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        // Quitting wins over a non-empty queue.
        queueChanged.wait (guard, [this] { return quitting || (! held && ! queue.empty()); });

        if (quitting)
            return;

        const auto injected = queue.front();
        queue.pop_front();
        // Set before unlocking, so waitUntilDelivered cannot report done while the popped event is
        // still being delivered.
        delivering = true;
        // Callbacks run without `lock`, so they may call log, send or inject on this object;
        // std::mutex is not recursive and would deadlock otherwise.
        guard.unlock();

        {
            // An input is taken out of openInputs under both locks, so while the
            // delivery lock is held the receivers found here stay alive.
            const std::lock_guard<std::mutex> delivery (deliveryLock);
            std::vector<MemoryInput*> receivers;

            {
                // `lock` is held only for choosing the receivers; deliveryLock keeps them alive
                // after it is released.
                const std::lock_guard<std::mutex> lists (lock);

                for (auto* input : openInputs)
                {
                    const auto sameIdentifier = input->info.identifier == injected.identifier;
                    // Messages, lost events and port-gone events reach inputs with the same
                    // identifier that are not gone; overflow reaches every input that is not gone;
                    // replugged reaches only the gone inputs of its identifier.
                    auto receives = ! input->gone && sameIdentifier;

                    if (injected.kind == Injected::Kind::overflow)
                        receives = ! input->gone;
                    else if (injected.kind == Injected::Kind::replugged)
                        receives = input->gone && sameIdentifier;

                    // An input that is open but not started is skipped.
                    if (input->started && receives)
                        receivers.push_back (input);
                }
            }

            for (auto* input : receivers)
            {
                switch (injected.kind)
                {
                    case Injected::Kind::message:
                        input->callback->handleIncomingMidiMessage (input, injected.message);
                        break;
                    case Injected::Kind::eventsLost:
                    case Injected::Kind::overflow: input->callback->handleIncomingEventsLost (input); break;
                    case Injected::Kind::portGone:
                    case Injected::Kind::replugged: input->callback->handleInputPortGone (input); break;
                }
            }
        }

        // Clears the flag and wakes waiters in waitUntilDelivered, which may now see the work
        // done.
        guard.lock();
        delivering = false;
        queueChanged.notify_all();
    }
}

//==============================================================================
juce::Array<juce::MidiDeviceInfo> InMemoryMidiPorts::getAvailableInputs()
{
    const std::lock_guard<std::mutex> guard (lock);
    return inputs;
}

juce::Array<juce::MidiDeviceInfo> InMemoryMidiPorts::getAvailableOutputs()
{
    const std::lock_guard<std::mutex> guard (lock);
    return outputs;
}

std::unique_ptr<MidiPortAccess::Input> InMemoryMidiPorts::openInput (const juce::String& identifier,
                                                                     InputCallback* callback)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto* device =
        std::find_if (inputs.begin(), inputs.end(), [&] (const auto& d) { return d.identifier == identifier; });

    // An unknown identifier and a marked failure both log "FAILED" and return nullptr.
    if (device == inputs.end() || inputFailures.contains (identifier))
    {
        logLines.add ("open in " + identifier + " FAILED");
        return nullptr;
    }

    // The new input is registered but not started: it receives nothing until start().
    auto input = std::make_unique<MemoryInput> (*this, *device, callback);
    openInputs.push_back (input.get());
    logLines.add ("open in " + identifier);
    return input;
}

std::unique_ptr<MidiPortAccess::Output> InMemoryMidiPorts::openOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto* device =
        std::find_if (outputs.begin(), outputs.end(), [&] (const auto& d) { return d.identifier == identifier; });

    if (device == outputs.end() || outputFailures.contains (identifier))
    {
        logLines.add ("open out " + identifier + " FAILED");
        return nullptr;
    }

    auto output = std::make_unique<MemoryOutput> (*this, *device);
    openOutputs.push_back (output.get());
    logLines.add ("open out " + identifier);
    return output;
}

//==============================================================================
void InMemoryMidiPorts::log (const juce::String& line)
{
    const std::lock_guard<std::mutex> guard (lock);
    logLines.add (line);
}

bool InMemoryMidiPorts::send (const MemoryOutput& output, const juce::uint8* bytes, int numBytes)
{
    const auto& identifier = output.info.identifier;
    std::vector<SendObserver> observers;

    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto line = "send " + identifier + " " + juce::String::toHexString (bytes, numBytes, 1);

        // A refused send records no bytes, calls no observer and returns false.
        if (output.refusing)
        {
            logLines.add (line + " REFUSED");
            return false;
        }

        logLines.add (line);
        sent.emplace_back (identifier, std::vector<juce::uint8> (bytes, bytes + numBytes));

        // Observers are copied under the lock and called after it is released, so an observer may
        // send or change the observers; one removed meanwhile may still get this call.
        for (const auto& entry : sendObservers)
            observers.push_back (entry.second);
    }

    for (const auto& observer : observers)
        observer (identifier, bytes, numBytes);

    return true;
}

void InMemoryMidiPorts::forget (MemoryInput* input)
{
    // Same lock order as the delivery loop, deliveryLock then lock; the reverse order could
    // deadlock against a delivery.
    const std::lock_guard<std::mutex> delivery (deliveryLock);
    const std::lock_guard<std::mutex> guard (lock);
    openInputs.erase (std::remove (openInputs.begin(), openInputs.end(), input), openInputs.end());
    logLines.add ("close in " + input->info.identifier);
}

void InMemoryMidiPorts::forget (MemoryOutput* output)
{
    const std::lock_guard<std::mutex> guard (lock);
    openOutputs.erase (std::remove (openOutputs.begin(), openOutputs.end(), output), openOutputs.end());
    logLines.add ("close out " + output->info.identifier);
}
