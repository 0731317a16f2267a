#pragma once
#include <cfloat>
#include <cmath>
#include "BlockParams.h"
#include "Smoother.h"

namespace vs
{
// Ducking of one band pair in the chosen stereo mode (0 Stereo, 1 Mid, 2 Side).
inline void duckPair (int stereoMode, float g, float& l, float& r) noexcept
{
    if (stereoMode == 1 || stereoMode == 2)
    {
        const float m = (l + r) * 0.5f;
        const float s = (l - r) * 0.5f;
        if (stereoMode == 1)
        {
            l = g * m + s;
            r = g * m - s;
        }
        else
        {
            l = m + g * s;
            r = m - g * s;
        }
        return;
    }
    l *= g;
    r *= g;
}

// Mix, output gain, listen and the bypass fade against the delayed input.
struct OutputStage
{
    Smoother bypassSmoother;     // 1 = effect in, 0 = bypassed
    bool firstBlock = true;

    // Per block.
    float outGainLin = 1.0f;
    float bypassTarget = 1.0f;
    float mix = 1.0f;
    bool listen = false;

    void prepare (double sampleRate) noexcept;
    // Takes the block's values; the first block after a prepare starts at the bypass state.
    void beginBlock (const BlockParams& p) noexcept;

    // Advances the bypass fade by one sample; returns its value.
    float stepBypass() noexcept { return bypassSmoother.step (bypassTarget); }

    // One output sample of a channel; always finite.
    float output (float dry, float mixDry, float processed, float scDelayed, float bypassMix) const noexcept
    {
        float wet = (mixDry + (processed - mixDry) * mix) * outGainLin;
        if (listen)
            wet = scDelayed;
        const float out = dry + (wet - dry) * bypassMix;
        return std::fabs (out) <= FLT_MAX ? out : 0.0f;
    }
};
} // namespace vs
