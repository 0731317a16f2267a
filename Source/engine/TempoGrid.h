#pragma once
#include <cstdint>

namespace vs
{
// Trigger source that fires at every grid line of the host tempo at the "rate" note value.
struct TempoGrid
{
    int64_t lastTempoIndex = -1;   // -1 = not running
    double lastPosition = 0.0;     // position of the last sample seen, in quarter notes

    // Grid index of a position; NaN or an absurd position gives 0 instead of an undefined conversion.
    static int64_t indexAt (double pos, double rateBeats) noexcept;

    // The tempo source is not running in this sample.
    void stop() noexcept { lastTempoIndex = -1; }

    // One sample at position `pos`; returns whether a trigger fires.
    bool step (double pos, double rateBeats, double beatsPerSample) noexcept;
};
} // namespace vs
