#pragma once
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    void prepare (double sampleRate, int samplesPerBlock);

    // Stage g over n samples: in[ch] holds the run's input of channel ch (Channels of them,
    // non-finite samples enter as 0); dry[k] receives the delayed pair (the left copied on a
    // mono bus, 0 without input) and scDelayed[k] the delayed sidechain. Each sample is written
    // before it is read, so a delay of 0 passes the input through.
    template <int Channels>
    void processRun (int targetDelay, const float* const* in, const float* scMono, int n, float (*dry)[2],
                     float* scDelayed) noexcept;

    static float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
    // finiteOrZero of n samples.
    static void finiteOrZeroRun (const float* in, float* out, int n) noexcept;
    // Plain copies of n samples (the ranges do not overlap), and pairs made of two channels.
    static void copyRun (float* dst, const float* src, int n) noexcept;
    static void interleaveRun (const float* l, const float* r, float (*pairs)[2], int n) noexcept;
};

inline void DelayLines::finiteOrZeroRun (const float* in, float* out, int n) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    // |v| <= FLT_MAX is false for NaN and the infinities: those lanes become +0, as above.
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 maxFinite = _mm_set1_ps (FLT_MAX);
    for (; k + 4 <= n; k += 4)
    {
        const __m128 v = _mm_loadu_ps (in + k);
        _mm_storeu_ps (out + k, _mm_and_ps (v, _mm_cmple_ps (_mm_and_ps (v, absMask), maxFinite)));
    }
#endif
    for (; k < n; ++k)
        out[k] = finiteOrZero (in[k]);
}

inline void DelayLines::copyRun (float* dst, const float* src, int n) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps (dst + k, _mm_loadu_ps (src + k));
#endif
    for (; k < n; ++k)
        dst[k] = src[k];
}

inline void DelayLines::interleaveRun (const float* l, const float* r, float (*pairs)[2], int n) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4)
    {
        const __m128 a = _mm_loadu_ps (l + k);
        const __m128 b = _mm_loadu_ps (r + k);
        _mm_storeu_ps (pairs[k], _mm_unpacklo_ps (a, b));
        _mm_storeu_ps (pairs[k + 2], _mm_unpackhi_ps (a, b));
    }
#endif
    for (; k < n; ++k)
    {
        pairs[k][0] = l[k];
        pairs[k][1] = r[k];
    }
}

template <int Channels>
inline void DelayLines::processRun (int targetDelay, const float* const* in, const float* scMono, int n,
                                    float (*dry)[2], float* scDelayed) noexcept
{
    static_assert (Channels >= 0 && Channels <= 2);
    constexpr int maxRun = 64;
    if (delay != targetDelay || fadeRemaining > 0 || n > maxRun)
    {
        // A delay change or a fade: sample by sample.
        for (int k = 0; k < n; ++k)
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

            // Without a fade both taps are the same and the blend is the new tap itself.
            auto writeAndTap = [&] (float* line, float x)
            {
                line[w] = x;
                const float tap = line[readNew];
                return fading ? tap + (line[readOld] - tap) * frac : tap;
            };
            dry[k][0] = dry[k][1] = 0.0f;
            if constexpr (Channels >= 1)
                dry[k][0] = writeAndTap (left.data(), finiteOrZero (in[0][k]));
            if constexpr (Channels >= 2)
                dry[k][1] = writeAndTap (right.data(), finiteOrZero (in[1][k]));
            else if constexpr (Channels == 1)
                dry[k][1] = dry[k][0];
            scDelayed[k] = writeAndTap (sidechain.data(), scMono[k]);
            writePos = w + 1 >= size ? 0 : w + 1;
        }
        return;
    }

    // One tap: each sample is written before the read of the same sample, in segments that
    // neither index wraps inside.
    float x[2][maxRun];
    for (int ch = 0; ch < Channels; ++ch)
        finiteOrZeroRun (in[ch], x[ch], n);
    float* const l = left.data();
    float* const r = right.data();
    float* const sc = sidechain.data();
    int32_t w = writePos;
    int32_t rd = w - delay;
    if (rd < 0)
        rd += size;
    for (int k = 0; k < n;)
    {
        const int m = std::min (n - k, (int) std::min (size - w, size - rd));
        // A read at or behind the write position can only meet samples written earlier in this
        // segment, so the writes go first; a read ahead of it (wrapped) only meets older
        // samples, so the reads go first. Either way each read sees what it would sample by sample.
        auto writes = [&]
        {
            if constexpr (Channels >= 1)
                copyRun (l + w, x[0] + k, m);
            if constexpr (Channels >= 2)
                copyRun (r + w, x[1] + k, m);
            copyRun (sc + w, scMono + k, m);
        };
        auto reads = [&]
        {
            if constexpr (Channels >= 2)
                interleaveRun (l + rd, r + rd, dry + k, m);
            else if constexpr (Channels == 1)
                for (int j = 0; j < m; ++j)
                    dry[k + j][0] = l[rd + j];
            copyRun (scDelayed + k, sc + rd, m);
        };
        if (rd <= w)
        {
            writes();
            reads();
        }
        else
        {
            reads();
            writes();
        }
        k += m;
        w += m;
        rd += m;
        if (w >= size)
            w = 0;
        if (rd >= size)
            rd = 0;
    }
    writePos = w;

    for (int k = 0; k < n; ++k)
    {
        if constexpr (Channels == 0)
            dry[k][0] = dry[k][1] = 0.0f;
        else if constexpr (Channels == 1)
            dry[k][1] = dry[k][0];
    }
}
} // namespace vs
