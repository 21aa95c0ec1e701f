#include "MidiPortAccess.h"

#include "device/AlsaMidiPortAccess.h"

namespace
{
// The ports put in place by a ScopedUse; null means the system's.
MidiPortAccess* portsInUse = nullptr;
} // namespace

MidiPortAccess& MidiPortAccess::get()
{
    if (portsInUse != nullptr)
        return *portsInUse;

    static AlsaMidiPortAccess systemPorts;
    return systemPorts;
}

MidiPortAccess::ScopedUse::ScopedUse (MidiPortAccess& ports) : previous (portsInUse) { portsInUse = &ports; }

MidiPortAccess::ScopedUse::~ScopedUse() { portsInUse = previous; }
