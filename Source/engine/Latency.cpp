/*
 * Delays a latency report: a new total restarts the count at 0, and later blocks with it must
 * reach 14400 samples at 48 kHz.
 */
#include "Latency.h"

namespace vs
{
bool LatencyReport::update (int total, int numSamples, double sampleRate) noexcept
{
    if (total != pending.load())
    {
        pending.store (total);
        stableSamples = 0;
        return false;
    }
    if (total == reported.load())
        return false;

    stableSamples += numSamples;
    if (stableSamples >= (int) (0.3 * sampleRate))
    {
        reported.store (total);
        return true;
    }
    return false;
}
} // namespace vs
