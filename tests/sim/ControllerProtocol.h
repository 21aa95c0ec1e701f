#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The controller's side of the SysEx protocol on its control port pair, with
// no transport: bytes in, frames out. Written in plain C++ so that the same
// logic can stand behind the in-memory ports of the tests and behind real USB
// MIDI ports.
//
//   ControllerProtocol controller;
//   controller.sendFrame = [] (const ControllerProtocol::Bytes& frame) { ... }; // F0 ... F7
//   controller.receiveBytes (bytes, size);    // what the host sent on the control output
//   controller.setAnswer (ControllerProtocol::Request::DeviceInfo, ControllerProtocol::Answer::NotJson);
//   controller.sendPresetChange();            // an event on demand
//   controller.getReceivedFrames();           // every complete SysEx received, in order
//
// Requests and what the controller does (data bytes after 00 21 45):
//   02 7F, 02 7E, 02 01, 02 05   answers 01 7F, 01 7E, 01 01, 01 05 with JSON (see Answer)
//   01 01 text                   takes the text as its preset; answers Ack (7E 01) then a preset change
//                                (7E 02), or Nack (7E 00), or nothing (see setUploadAnswer)
//   7E 04 bank                   switches bank and reports it (7E 04 bank)
//   04 06 bank slot json         stores the snapshot's "name" and "color"; reports a snapshot change (7E 03)
//   05 06 bank slot              removes the snapshot; reports a snapshot change
//   06 06 bank slot bank slot    swaps two snapshots; reports a snapshot change
//   7F 7F                        asks for update mode: sets updateModeRequested and calls onUpdateModeRequested
// Anything else is logged and left unanswered. Bytes come in from one thread at a time; what was
// received can be read from any thread meanwhile.
class ControllerProtocol
{
public:
    using Bytes = std::vector<std::uint8_t>;

    enum class Request
    {
        DeviceInfo,
        MemoryInfo,
        Preset,
        SnapshotList
    };

    enum class Answer
    {
        Valid,       // the JSON built from the fields below
        NotJson,     // a plain word
        MissingKeys, // JSON without the keys the host needs
        Never        // no answer at all
    };

    enum class UploadAnswer
    {
        Ack,
        Nack,
        Never
    };

    struct Snapshot
    {
        int bankNumber = 0;
        int slot = 0;
        std::string name;
        std::string colour; // six hexadecimal digits
    };

    ControllerProtocol();

    // Where the controller's frames go: each one a complete SysEx, F0 to F7.
    std::function<void (const Bytes& frame)> sendFrame;

    // Called when the host asks for update mode.
    std::function<void()> onUpdateModeRequested;

    // Bytes from the control input, in any pieces; each complete SysEx is handled
    // as one request, every other byte is ignored.
    void receiveBytes (const std::uint8_t* bytes, std::size_t size);
    void receiveBytes (const Bytes& bytes) { receiveBytes (bytes.data(), bytes.size()); }

    void setAnswer (Request request, Answer answer);
    void setUploadAnswer (UploadAnswer answer) { uploadAnswer = answer; }

    // Events on demand.
    void sendPresetChange();
    void sendSnapshotChange();
    void sendBankSwitch (std::uint8_t bankNumber);
    void sendSystemCall (const std::string& utf8Line);
    void sendAck();
    void sendNack();
    void sendDataBytes (const Bytes& dataBytes); // F0, the bytes, F7
    void sendRawFrame (const Bytes& frame);      // as given, malformed or not

    // Every complete SysEx received, F0 and F7 included, oldest first. A frame
    // is listed before the controller answers it.
    std::vector<Bytes> getReceivedFrames() const;
    int countRequests (std::uint8_t command, std::uint8_t objectOrEvent) const;
    void clearReceivedFrames();

    // The controller's state, free to change between requests.
    std::string serial = "QO1-000042";
    std::string versionText = "1.4.2";
    std::string hwRevision = "C";
    int freePercentage = 63;
    std::string presetJson;
    std::vector<Snapshot> snapshots;
    int currentBank = 0;
    bool updateModeRequested = false;

private:
    void handleFrame (const Bytes& frame);
    void answer (Request request, std::uint8_t object, const std::string& validJson);
    void sendEvent (std::uint8_t event, const Bytes& arguments = {});
    void sendText (std::uint8_t command, std::uint8_t object, const std::string& utf8Text);
    Snapshot* find (int bankNumber, int slot);

    // The JSON texts that the valid answers carry.
    std::string deviceInfoJson() const;
    std::string memoryInfoJson() const;
    std::string snapshotListJson() const;

    Answer answers[4] = { Answer::Valid, Answer::Valid, Answer::Valid, Answer::Valid };
    UploadAnswer uploadAnswer = UploadAnswer::Ack;
    // The frames received, behind a lock of their own; a protocol assigned
    // anew takes the other's frames, not its lock.
    class FrameList
    {
    public:
        FrameList() = default;
        FrameList (const FrameList& other) : frames (other.get()) {}
        FrameList& operator= (const FrameList& other);

        void add (const Bytes& frame);
        std::vector<Bytes> get() const;
        void clear();

    private:
        mutable std::mutex lock;
        std::vector<Bytes> frames;
    };

    FrameList receivedFrames;
    Bytes pending;
    bool inSysEx = false;
};
