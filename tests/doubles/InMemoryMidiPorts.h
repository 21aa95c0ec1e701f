#pragma once

#include "device/MidiPortAccess.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// MIDI ports in memory, for tests: put them in place with
// MidiPortAccess::ScopedUse. Device lists are edited by the test; opening can
// be made to fail per identifier; opens, starts, stops, closes and sends are
// logged; messages injected into an input reach its receiver from a delivery
// thread of the ports' own, as a system input thread would deliver them.
//
// Log lines: "open in <id>", "start <id>", "stop <id>", "close in <id>",
// "open out <id>", "close out <id>", "send <id> <hex bytes>" (one line per
// send: a whole SysEx or one chunk of a long one), "send <id> <hex bytes>
// REFUSED" for a send that an output refused, and "open in <id> FAILED" /
// "open out <id> FAILED" for a refused open.
class InMemoryMidiPorts : public MidiPortAccess
{
public:
    InMemoryMidiPorts();
    ~InMemoryMidiPorts() override;

    //==========================================================================
    // The lists, in the order they are reported.
    void addInput (const juce::String& name, const juce::String& identifier);
    void addOutput (const juce::String& name, const juce::String& identifier);
    void addPort (const juce::String& name, const juce::String& identifier); // an input and an output
    void removeDevice (const juce::String& identifier);                      // from both lists

    // Opening the identifier fails from now on, whether it is listed or not.
    void failToOpenInput (const juce::String& identifier);
    void failToOpenOutput (const juce::String& identifier);

    // The outputs open under `identifier` refuse every send from now on (as a
    // send to a device port that has gone fails); a refused send is logged but
    // neither kept among the sent bytes nor shown to the send observers.
    void refuseSends (const juce::String& identifier);

    // The device's port under `identifier` is unplugged and plugged in again
    // at once, and comes back under the same identifier: the lists do not
    // change, but the inputs and outputs open on it now went with the old
    // port. Those inputs receive nothing more and are told, behind the
    // messages injected before, that their port went away; those outputs
    // refuse every send. Ports opened afterwards work as usual.
    void replug (const juce::String& identifier);

    //==========================================================================
    juce::StringArray getLog() const;
    void clearLog();

    // Every send on an output with that identifier, in order, as its bytes.
    std::vector<std::vector<juce::uint8>> getSentChunks (const juce::String& identifier) const;

    // The same as messages: fine for whole messages and for the chunks of a
    // long one, unless a chunk without F0 is shorter than four bytes.
    std::vector<juce::MidiMessage> getSentMessages (const juce::String& identifier) const;

    // Every byte sent on an output with that identifier, in order.
    std::vector<juce::uint8> getSentBytes (const juce::String& identifier) const;

    int getNumOpenPorts() const;

    // Called on the sending thread for every send, after it is logged.
    using SendObserver = std::function<void (const juce::String& identifier, const juce::uint8* bytes, int numBytes)>;
    int addSendObserver (SendObserver observer);
    void removeSendObserver (int observerId);

    //==========================================================================
    // Queues `message` for the inputs open under `identifier`; the delivery
    // thread hands it to each of them that is started when its turn comes.
    void inject (const juce::String& identifier, const juce::MidiMessage& message);

    // Queue, behind the messages injected before, the report that events on
    // their way in on `identifier` were lost (as an input overflow reports
    // it), or that the device's port behind `identifier` went away.
    void injectEventsLost (const juce::String& identifier);
    void injectPortGone (const juce::String& identifier);

    // The system's input overflows: every message injected and not yet handed
    // on, whatever its identifier, is thrown away, and every started input is
    // told that events were lost.
    void overflow();

    // While held, the delivery thread hands nothing on: injected messages
    // wait in the queue (where an overflow can throw them away).
    void holdDelivery();
    void releaseDelivery();

    // Waits until every injected message has been handed on (or dropped).
    bool waitUntilDelivered (int timeoutMilliseconds = 5000);

    //==========================================================================
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<Input> openInput (const juce::String& identifier, InputCallback* callback) override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;

private:
    class MemoryInput;
    class MemoryOutput;

    void log (const juce::String& line);
    void deliveryLoop();
    bool send (const MemoryOutput& output, const juce::uint8* bytes, int numBytes);
    void forget (MemoryInput* input);
    void forget (MemoryOutput* output);

    mutable std::mutex lock; // lists, log, open ports, queue, observers
    std::condition_variable queueChanged;
    std::mutex deliveryLock; // held while a message is handed to a receiver

    juce::Array<juce::MidiDeviceInfo> inputs, outputs;
    juce::StringArray inputFailures, outputFailures;
    juce::StringArray logLines;
    std::vector<std::pair<juce::String, std::vector<juce::uint8>>> sent;
    std::vector<MemoryInput*> openInputs;
    std::vector<MemoryOutput*> openOutputs;
    std::map<int, SendObserver> sendObservers;
    int nextObserverId = 1;

    struct Injected
    {
        juce::String identifier;
        juce::MidiMessage message;
        enum class Kind
        {
            message,
            eventsLost,
            portGone,  // to the inputs under the identifier
            replugged, // to the inputs under the identifier that went with the old port
            overflow   // to every input, whatever its identifier
        };

        Kind kind = Kind::message;
    };

    std::deque<Injected> queue;
    bool held = false;
    bool delivering = false;
    bool quitting = false;
    std::thread deliveryThread;

    JUCE_DECLARE_NON_COPYABLE (InMemoryMidiPorts)
};
