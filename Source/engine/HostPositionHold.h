#pragma once
#include "Transport.h"

namespace vs
{
// LV2 hosts send a musical position when it changes (start, stop, locate, tempo change), not every
// cycle, and the LV2 wrapper reports no position in the runs between. This carries a playing
// position through those runs, as the host's transport would have moved it.
struct HostPositionHold
{
    // The transport a block uses, given what the play head reported for it and the block's length.
    Transport next (const Transport& reported, int numSamples, double sampleRate) noexcept;
    void reset() noexcept { running = false; }

private:
    Transport last;             // the position of the previous block
    int lastSamples = 0;        // that block's length
    bool running = false;       // a playing position with ppq was seen and no stop since
};
} // namespace vs
