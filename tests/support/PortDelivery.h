#pragma once

#include "doubles/InMemoryMidiPorts.h"

// Hands on every message injected into `ports`, then runs everything posted to
// the message thread before that, `rounds` times over: what a round's messages
// have a controller answer is delivered and handled in the next round. Returns
// false when a round does not finish within the usual wait.
bool deliverAndRunPosted (InMemoryMidiPorts& ports, int rounds = 1);
