#pragma once

// What the fuzz targets share around the framework.
namespace FuzzFramework
{
// Initialises the framework once per process, with the calling thread as the
// message thread (every target runs its inputs on one thread).
void initialise();

// Runs everything posted to the message thread so far, and what those messages
// post in turn. Returns false when the queue did not come round within
// `maxRounds` turns of the loop.
bool runPostedMessages (int maxRounds = 1000);
} // namespace FuzzFramework
