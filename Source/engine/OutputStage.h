#pragma once
#include <cfloat>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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
    void beginBlock (const OutputParams& p) noexcept;

    // Stage j over n samples, the bypass fade stepping once per sample before the output is
    // formed: per channel, wet = (mixDry + (processed - mixDry) x mix) x output gain, or the
    // delayed sidechain while listening; out = dry + (wet - dry) x fade, 0 if not finite.
    void outputRun (const float (*dry)[2], const float (*mixDry)[2], const float (*processed)[2],
                    const float* scDelayed, int n, float (*out)[2]) noexcept;

private:
    template <bool Listen, bool MixOne, bool GainOne, bool FullyIn>
    void outputRunWith (const float (*dry)[2], const float (*mixDry)[2], const float (*processed)[2],
                        const float* scDelayed, int n, float (*out)[2]) noexcept;
};

// A factor of exactly 1 changes no bit of a product, and a fade that sits at its target stays
// there exactly (target + 0 x c), so those steps can be left out without changing a sample.
template <bool Listen, bool MixOne, bool GainOne, bool FullyIn>
inline void OutputStage::outputRunWith (const float (*dry)[2], const float (*mixDry)[2], const float (*processed)[2],
                                        const float* scDelayed, int n, float (*out)[2]) noexcept
{
    Smoother fade = bypassSmoother;
    const float target = bypassTarget;
    const float mixAmount = mix;
    const float gain = outGainLin;
    int k = 0;
#if defined(__SSE2__)
    if constexpr (FullyIn && ! Listen)
    {
        // Two samples of both channels per step, each lane with the scalar operations below.
        const __m128 mixV = _mm_set1_ps (mixAmount);
        const __m128 gainV = _mm_set1_ps (gain);
        const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 maxFinite = _mm_set1_ps (FLT_MAX);
        for (; k + 2 <= n; k += 2)
        {
            const __m128 md = _mm_loadu_ps (mixDry[k]);
            const __m128 d = _mm_sub_ps (_mm_loadu_ps (processed[k]), md);
            __m128 wet = _mm_add_ps (md, MixOne ? d : _mm_mul_ps (d, mixV));
            if constexpr (! GainOne)
                wet = _mm_mul_ps (wet, gainV);
            const __m128 dr = _mm_loadu_ps (dry[k]);
            const __m128 o = _mm_add_ps (dr, _mm_sub_ps (wet, dr));
            _mm_storeu_ps (out[k], _mm_and_ps (o, _mm_cmple_ps (_mm_and_ps (o, absMask), maxFinite)));
        }
    }
#endif
    for (; k < n; ++k)
    {
        const float v = FullyIn ? 1.0f : fade.step (target);
        for (int ch = 0; ch < 2; ++ch)
        {
            float wet;
            if constexpr (Listen)
            {
                wet = scDelayed[k];
            }
            else
            {
                const float d = processed[k][ch] - mixDry[k][ch];
                wet = mixDry[k][ch] + (MixOne ? d : d * mixAmount);
                if constexpr (! GainOne)
                    wet = wet * gain;
            }
            const float diff = wet - dry[k][ch];
            const float o = dry[k][ch] + (FullyIn ? diff : diff * v);
            out[k][ch] = std::fabs (o) <= FLT_MAX ? o : 0.0f;
        }
    }
    bypassSmoother = fade;
}

inline void OutputStage::outputRun (const float (*dry)[2], const float (*mixDry)[2], const float (*processed)[2],
                                    const float* scDelayed, int n, float (*out)[2]) noexcept
{
    const bool fullyIn = bypassSmoother.value == 1.0f && bypassTarget == 1.0f;
    if (listen)
    {
        if (fullyIn)
            outputRunWith<true, false, false, true> (dry, mixDry, processed, scDelayed, n, out);
        else
            outputRunWith<true, false, false, false> (dry, mixDry, processed, scDelayed, n, out);
        return;
    }
    const bool mixOne = mix == 1.0f;
    const bool gainOne = outGainLin == 1.0f;
    if (fullyIn)
    {
        if (mixOne && gainOne)
            outputRunWith<false, true, true, true> (dry, mixDry, processed, scDelayed, n, out);
        else
            outputRunWith<false, false, false, true> (dry, mixDry, processed, scDelayed, n, out);
    }
    else
    {
        outputRunWith<false, false, false, false> (dry, mixDry, processed, scDelayed, n, out);
    }
}
} // namespace vs
