#include "support/PortDelivery.h"

#include "support/MessageLoop.h"

// Stops at the first round that fails; zero rounds return true at once.
bool deliverAndRunPosted (InMemoryMidiPorts& ports, int rounds)
{
    for (int round = 0; round < rounds; ++round)
        if (! ports.waitUntilDelivered() || ! MessageLoop::runPosted())
            return false;

    return true;
}
