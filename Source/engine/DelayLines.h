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

    // The same for a channel count fixed at compile time (the sample loop's form).
    template <int Channels>
    Output stepChannels (int targetDelay, const float* in, float scMono) noexcept;

    static float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
};

template <int Channels>
inline __attribute__ ((always_inline)) DelayLines::Output
DelayLines::stepChannels (int targetDelay, const float* in, float scMono) noexcept
{
    static_assert (Channels >= 0 && Channels <= 2);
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

    const int32_t w = writePos;
    int32_t readNew = w - delay;
    if (readNew < 0)
        readNew += size;
    int32_t readOld = readNew;
    float frac = 0.0f;
    const bool fading = fadeRemaining > 0;
    if (fading)
    {
        readOld = w - fadeFrom;
        if (readOld < 0)
            readOld += size;
        frac = (float) fadeRemaining / (float) fadeLength;
        --fadeRemaining;
    }

    // Each sample is written before it is read, so a delay of 0 passes the input through.
    // Without a fade both taps are the same and the blend is the new tap itself.
    auto writeAndTap = [&] (float* line, float x)
    {
        line[w] = x;
        const float n = line[readNew];
        return fading ? n + (line[readOld] - n) * frac : n;
    };

    Output out;
    if constexpr (Channels >= 1)
        out.dry[0] = writeAndTap (left.data(), finiteOrZero (in[0]));
    if constexpr (Channels >= 2)
        out.dry[1] = writeAndTap (right.data(), finiteOrZero (in[1]));
    out.scDelayed = writeAndTap (sidechain.data(), scMono);
    writePos = w + 1 >= size ? 0 : w + 1;

    if constexpr (Channels == 1)
        out.dry[1] = out.dry[0];
    return out;
}

inline DelayLines::Output DelayLines::step (int targetDelay, const float* in, int numMainChannels, float scMono) noexcept
{
    if (numMainChannels >= 2)
        return stepChannels<2> (targetDelay, in, scMono);
    if (numMainChannels == 1)
        return stepChannels<1> (targetDelay, in, scMono);
    return stepChannels<0> (targetDelay, in, scMono);
}

} // namespace vs
