/*
 * Turns the host's raw parameter values into the BlockParams that the stages read for one block.
 * Each value goes through a small helper that replaces a null pointer or a non-finite number by
 * the default, then becomes a fraction, an int, a switch, or a time in milliseconds or samples.
 * takeSnapshot fills the stages' structs in turn, and defaultBlockParams sends an empty RawParams
 * down the same path, so defaults get the same conversions as live values.
 */
#include "BlockParams.h"
#include "MusicTime.h"
#include "Parameters.h"
#include <algorithm>
#include <cmath>

namespace vs
{
namespace
{
// A value the host automated to NaN or infinity (or an unbound parameter) reads as its default.
// Inlined, so each default is a constant.
inline __attribute__ ((always_inline)) float read (const RawParams& raw, param::Index i) noexcept
{
    const float fallback = param::defaultOf (i);
    const auto* p = raw[i];
    if (p == nullptr)
        return fallback;
    // Relaxed order is enough because each value stands alone. A snapshot may therefore pair one
    // parameter's new value with another's old one.
    const float v = p->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : fallback;
}

inline __attribute__ ((always_inline)) bool isOn (const RawParams& raw, param::Index i) noexcept
{
    return read (raw, i) > 0.5f;
}

// Choice values are indices; anything beyond int range is clamped before truncation.
inline __attribute__ ((always_inline)) int choice (const RawParams& raw, param::Index i) noexcept
{
    // The cast truncates toward zero: 2.9 gives 2 and -0.5 gives 0. The result is not checked
    // against the number of choices.
    return (int) std::clamp (read (raw, i), -1000.0f, 1000.0f);
}

inline __attribute__ ((always_inline)) float fraction (const RawParams& raw, param::Index i) noexcept
{
    return read (raw, i) / 100.0f;
}
} // namespace

int msToDelaySamples (float ms, double sampleRate) noexcept
{
    // The cap is 10 ms in samples: at 48000 Hz it is 480, so 2.5 ms gives 120, 12 ms (576) is cut
    // to 480 and a negative time gives 0.
    const long limit = std::lround (0.01 * sampleRate);
    const long n = std::lround ((double) ms * 0.001 * sampleRate);
    return (int) std::clamp (n, 0L, limit);
}

double curveLengthFor (int lenMode, float lenMs, int lenSync, double bpm) noexcept
{
    switch (lenMode)
    {
        case 0: return 50.0;
        case 1: return 200.0;
        case 2: return 600.0;
        case 3: return (double) lenMs;
        // Any other mode, negative ones included, is Sync: beats times the length of a beat, 500
        // ms at 120 bpm. The floor of 1 bpm keeps a zero or negative tempo from giving an infinite
        // or negative length.
        default: return divisionBeats (lenSync) * 60000.0 / std::max (bpm, 1.0);
    }
}

BlockParams takeSnapshot (const RawParams& raw, double sampleRate, double bpm) noexcept
{
    using namespace param;
    BlockParams p;
    p.source = choice (raw, source);
    p.rateBeats = divisionBeats (choice (raw, rate));
    p.multiband = isOn (raw, multiband);
    p.duckOn = isOn (raw, duckOn);
    p.stereo = choice (raw, stereo);
    p.solo = choice (raw, solo);
    p.smooth = read (raw, smooth);

    auto& d = p.detector;
    d.detMode = choice (raw, detMode);
    d.scGain = read (raw, scGain);
    d.sens = fraction (raw, sens);
    d.thresh = read (raw, thresh);
    d.detHpf = read (raw, detHpf);
    d.hold = read (raw, hold);

    auto& e = p.envelope;
    e.lengthMs = curveLengthFor (choice (raw, lenMode), read (raw, lenMs), choice (raw, lenSync), bpm);
    e.lookaheadSamples = msToDelaySamples (read (raw, lookahead), sampleRate);
    e.preDuckSamples = msToDelaySamples (read (raw, preDuck), sampleRate);

    p.split.xLow = read (raw, xLow);
    p.split.xHigh = read (raw, xHigh);

    auto& r = p.ring;
    r.on = isOn (raw, ringOn);
    r.carrier = choice (raw, ringCarrier);
    r.env = fraction (raw, ringEnv);
    r.bias = fraction (raw, ringBias);
    r.tone = read (raw, ringTone);

#pragma GCC unroll 4
    for (int b = 0; b < 4; ++b)
    {
        e.depth[b] = fraction (raw, depthOfBand[b]);
        e.morph[b] = fraction (raw, morphOfBand[b]);
        r.depth[b] = fraction (raw, ringDepthOfBand[b]);
    }

    auto& o = p.output;
    o.bypass = isOn (raw, bypass);
    o.mix = fraction (raw, mix);
    o.outGain = read (raw, outGain);
    o.listen = isOn (raw, listen);
    return p;
}

BlockParams defaultBlockParams (double sampleRate, double bpm) noexcept
{
    return takeSnapshot (RawParams {}, sampleRate, bpm);
}
} // namespace vs
