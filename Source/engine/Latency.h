#pragma once
#include <atomic>

namespace vs
{
// The host hears about a new latency only once it has stayed the same for 0.3 s, so a knob
// being turned does not flood it with reports.
struct LatencyReport
{
    std::atomic<int>& pending;
    std::atomic<int>& reported;
    int& stableSamples;

    // Returns true when `total` is to be reported now (the caller does so and nothing else).
    bool update (int total, int numSamples, double sampleRate) noexcept;
};
} // namespace vs
