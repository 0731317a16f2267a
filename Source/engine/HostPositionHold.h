#pragma once
#include "Transport.h"

namespace vs
{
// LV2 hosts send the transport when it changes (start, stop, locate, tempo change), not every
// cycle, and the LV2 wrapper reports no position in the runs between. This keeps the last one in
// those runs: a playing position moves on as the host's transport would have moved it, a stopped
// one (or one without a beat position) stays as it was. A playing position without a beat
// position gets one from its frame when that agrees with the host's bar count.
// The position moved on is the last reported one plus the samples counted since it, so that hours
// of blocks add no rounding error.
struct HostPositionHold
{
    // The transport a block uses, given what the play head reported for it and the block's length.
    Transport next (const Transport& reported, int numSamples, double sampleRate) noexcept;
    void reset() noexcept { holding = false; }

private:
    Transport anchor;                // the last reported transport
    int64_t samplesSinceAnchor = 0;  // from the start of its block to the start of this one
    int lastSamples = 0;             // the previous block's length
    bool holding = false;            // a position was reported since the last prepare
};
} // namespace vs
