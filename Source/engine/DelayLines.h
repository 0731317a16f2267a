#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace vs
{
// Delays the main pair and the mono sidechain by lookahead + pre-duck samples; a change of the
// delay crossfades linearly from the old tap to the new one over 10 ms.
struct DelayLines
{
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> sidechain;
    int32_t size = 1;
    int32_t writePos = 0;
    int32_t delay = -1;          // -1 until the first sample after a prepare
    int32_t fadeFrom = -1;
    int32_t fadeRemaining = 0;
    int32_t fadeLength = 480;

    // Delayed signals of one sample.
    struct Output
    {
        float dry[2] { 0.0f, 0.0f };
        float scDelayed = 0.0f;
    };

    void prepare (double sampleRate, int samplesPerBlock);

    // Stage g. `in` holds numMainChannels (0..2) input samples; non-finite samples enter as 0.
    Output step (int targetDelay, const float* in, int numMainChannels, float scMono) noexcept;

    static float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
};

inline DelayLines::Output DelayLines::step (int targetDelay, const float* in, int numMainChannels, float scMono) noexcept
{
    if (delay < 0)
    {
        delay = targetDelay;
    }
    else if (targetDelay != delay)
    {
        // Past the first half of a running fade, the old tap is still the louder one: keep it.
        if (! (fadeRemaining > 0 && 2 * fadeRemaining > fadeLength))
            fadeFrom = delay;
        delay = targetDelay;
        fadeRemaining = fadeLength;
    }

    int32_t readNew = writePos - delay;
    if (readNew < 0)
        readNew += size;
    int32_t readOld = readNew;
    float frac = 0.0f;
    const bool fading = fadeRemaining > 0;
    if (fading)
    {
        readOld = writePos - fadeFrom;
        if (readOld < 0)
            readOld += size;
        frac = (float) fadeRemaining / (float) fadeLength;
        --fadeRemaining;
    }

    // Without a fade both taps are the same and the blend is the new tap itself.
    auto tap = [&] (const std::vector<float>& line)
    {
        const float n = line[(size_t) readNew];
        return fading ? n + (line[(size_t) readOld] - n) * frac : n;
    };

    Output out;
    if (numMainChannels >= 1)
    {
        left[(size_t) writePos] = finiteOrZero (in[0]);
        out.dry[0] = tap (left);
    }
    if (numMainChannels >= 2)
    {
        right[(size_t) writePos] = finiteOrZero (in[1]);
        out.dry[1] = tap (right);
    }

    sidechain[(size_t) writePos] = scMono;
    if (++writePos >= size)
        writePos = 0;
    out.scDelayed = tap (sidechain);

    if (numMainChannels == 1)
        out.dry[1] = out.dry[0];
    return out;
}
} // namespace vs
