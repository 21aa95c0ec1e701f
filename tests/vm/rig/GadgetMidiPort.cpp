#include "rig/GadgetMidiPort.h"

#include <alsa/asoundlib.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
void trace (const juce::String& text) { juce::Logger::outputDebugString ("gadget MIDI: " + text); }
} // namespace

GadgetMidiPort::GadgetMidiPort (const juce::String& c, int i) : cardId (c), index (i) {}

GadgetMidiPort::~GadgetMidiPort() { close(); }

bool GadgetMidiPort::open()
{
    const auto name = "hw:CARD=" + cardId + ",DEV=0,SUBDEV=" + juce::String (index);

    {
        const std::lock_guard<std::mutex> guard (outputLock);

        // Input without blocking, so that the reader can be stopped; output too,
        // so that a host that does not read cannot hold a sender for ever.
        if (const int error = snd_rawmidi_open (&input, &output, name.toRawUTF8(), SND_RAWMIDI_NONBLOCK); error < 0)
        {
            trace ("cannot open " + name + ": " + snd_strerror (error));
            input = output = nullptr;
            return false;
        }

        snd_rawmidi_params_t* params = nullptr;
        snd_rawmidi_params_alloca (&params);
        bufferSize =
            snd_rawmidi_params_current (output, params) == 0 ? snd_rawmidi_params_get_buffer_size (params) : 4096;
    }

    parser = {};
    parser.onMessage = onMessage;
    stopEvent = ::eventfd (0, EFD_CLOEXEC);
    reader = std::thread ([this] { read(); });
    return true;
}

void GadgetMidiPort::close()
{
    if (reader.joinable())
    {
        const juce::uint64 one = 1;
        [[maybe_unused]] const auto written = ::write (stopEvent, &one, sizeof (one));
        reader.join();
    }

    if (stopEvent >= 0)
        ::close (std::exchange (stopEvent, -1));

    const std::lock_guard<std::mutex> guard (outputLock);

    if (input != nullptr)
        snd_rawmidi_close (std::exchange (input, nullptr));

    if (output != nullptr)
        snd_rawmidi_close (std::exchange (output, nullptr));
}

bool GadgetMidiPort::send (const void* data, size_t size, int timeoutMilliseconds)
{
    const std::lock_guard<std::mutex> guard (outputLock);

    if (output == nullptr)
        return false;

    // A full-speed USB MIDI port carries one 64-byte packet a millisecond:
    // sixteen events of up to three MIDI bytes, so 48 bytes a millisecond.
    constexpr double bytesPerMillisecond = 48.0;
    const auto startTime = juce::Time::getMillisecondCounterHiRes();

    if (nextSendTime > startTime)
        std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (nextSendTime - startTime));

    nextSendTime = juce::jmax (nextSendTime, startTime) + (double) size / bytesPerMillisecond;

    // The gadget's MIDI function can miss the wake-up of a write that lands just
    // as its transmit finds the buffer empty (its trigger and its transmit race
    // on more than one CPU); the bytes then wait in the buffer for the next
    // write. So a send lasts until the buffer has drained, and when the buffer
    // stops moving it is woken with one undefined real-time byte (FD): USB MIDI
    // carries it, in or between messages, and the host's sequencer drops it.
    // One byte of the buffer is always left free for that.
    snd_rawmidi_status_t* status = nullptr;
    snd_rawmidi_status_alloca (&status);

    auto available = [&]() -> size_t
    { return snd_rawmidi_status (output, status) == 0 ? snd_rawmidi_status_get_avail (status) : 0; };

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    auto* bytes = static_cast<const juce::uint8*> (data);
    size_t lastAvailable = available();
    auto lastMove = juce::Time::getMillisecondCounter();

    for (;;)
    {
        const auto free = available();

        if (size == 0 && free >= bufferSize)
            return true;

        if (size > 0 && free > 1)
        {
            const auto written = snd_rawmidi_write (output, bytes, juce::jmin (size, free - 1));

            if (written < 0 && written != -EAGAIN)
            {
                trace ("port " + juce::String (index) + ": write failed: " + snd_strerror ((int) written));
                return false;
            }

            if (written > 0)
            {
                bytes += written;
                size -= (size_t) written;
                lastAvailable = available();
                lastMove = juce::Time::getMillisecondCounter();
                continue;
            }
        }

        const auto now = juce::Time::getMillisecondCounter();

        if (free != lastAvailable)
        {
            lastAvailable = free;
            lastMove = now;
        }
        else if (now - lastMove >= 20)
        {
            const juce::uint8 wakeUp = 0xFD;
            [[maybe_unused]] const auto written = snd_rawmidi_write (output, &wakeUp, 1);
            trace ("port " + juce::String (index) + ": woke the stalled transmit");
            lastMove = now;
        }

        if (now >= deadline)
        {
            trace ("port " + juce::String (index) + ": the host took no more bytes, "
                   + juce::String ((juce::int64) size) + " not yet written");
            return false;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void GadgetMidiPort::read()
{
    pollfd fds[8];
    const int count = snd_rawmidi_poll_descriptors (input, fds, 7);
    fds[count] = { stopEvent, POLLIN, 0 };

    for (;;)
    {
        if (::poll (fds, (nfds_t) count + 1, -1) < 0)
        {
            if (errno == EINTR)
                continue;

            break;
        }

        if ((fds[count].revents & POLLIN) != 0)
            return;

        unsigned short events = 0;
        snd_rawmidi_poll_descriptors_revents (input, fds, (unsigned int) count, &events);

        if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            break;

        juce::uint8 buffer[1024];
        const auto received = snd_rawmidi_read (input, buffer, sizeof (buffer));

        if (received > 0)
        {
            if (onBytes != nullptr)
                onBytes (buffer, (size_t) received);

            parser.push (buffer, (size_t) received);
        }
        else if (received != -EAGAIN)
            break;
    }

    trace ("port " + juce::String (index) + ": the card went away (gadget unplugged)");

    // Stay until close() so that it can join as usual.
    pollfd stop{ stopEvent, POLLIN, 0 };
    while (::poll (&stop, 1, -1) < 0 && errno == EINTR)
    {
    }
}
