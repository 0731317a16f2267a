/*
 * Allocates zeroed delay rings and resets taps and fade, so the first sample adopts its delay
 * without fading.
 */
#include "DelayLines.h"
#include <algorithm>

namespace vs
{
void DelayLines::prepare (double sampleRate, int samplesPerBlock)
{
    // Room for 20 ms, the largest lookahead plus pre-duck, and a block more.
    size = std::max (samplesPerBlock, 0) + (int32_t) std::ceil (0.02 * sampleRate) + 5;
    left.assign ((size_t) size, 0.0f);
    right.assign ((size_t) size, 0.0f);
    sidechain.assign ((size_t) size, 0.0f);
    writePos = 0;
    delay = -1;
    fadeFrom = -1;
    fadeRemaining = 0;
    fadeLength = std::max (1, (int32_t) std::lround (0.01 * sampleRate));
}
} // namespace vs
