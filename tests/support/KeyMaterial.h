#pragma once
#include <cmath>
#include <cstdint>

namespace vstest
{
// Sidechain keys for the detector, as functions of the sample index from the material's first
// sample at a given rate. Kicks come every 0.5 s from 0.5 s on, so a material of 20 s holds 39.
struct KeyMaterial
{
    enum Kind
    {
        longKicks,          // 55 Hz kicks decaying over 0.2 s
        kicksAndNoise,      // the same kicks with noise bursts (a snare) on the off-beats
        hotKicks,           // the long kicks at +18 dBFS
        hugeInKickTail,     // the long kicks with one sample of 8.5e34 in the tail of the third
        hugeInBurst,        // 110 Hz bursts of 0.2 s (for Sustained mode), one sample of 8.5e34 inside the third
    };

    Kind kind = longKicks;
    double sampleRate = 48000.0;

    static constexpr double period = 0.5;
    static constexpr float huge = 8.5e34f;

    static const char* name (Kind k)
    {
        switch (k)
        {
            case longKicks: return "long kicks";
            case kicksAndNoise: return "kicks and noise";
            case hotKicks: return "kicks at +18 dBFS";
            case hugeInKickTail: return "huge sample in a kick's tail";
            case hugeInBurst: return "huge sample in a burst";
        }
        return "";
    }

    bool sustained() const { return kind == hugeInBurst; }

    // The sample at which the huge value is written, or -1.
    int64_t hugeSample() const
    {
        if (kind == hugeInKickTail)
            return (int64_t) std::lround ((3 * period + 0.3) * sampleRate);
        if (kind == hugeInBurst)
            return (int64_t) std::lround ((3 * period + 0.1) * sampleRate);
        return -1;
    }

    float operator() (int64_t i) const
    {
        if (i < 0)
            return 0.0f;
        if (i == hugeSample())
            return huge;
        const double t = (double) i / sampleRate;
        const int beat = (int) std::floor (t / period);
        const double sinceBeat = t - beat * period;
        if (beat < 1)
            return 0.0f;
        constexpr double twoPi = 6.283185307179586;

        if (sustained())
            return sinceBeat < 0.2 ? (float) (0.5 * std::sin (twoPi * 110.0 * sinceBeat)) : 0.0f;

        double v = 0.9 * std::sin (twoPi * 55.0 * sinceBeat) * std::exp (-sinceBeat / 0.2);
        if (kind == kicksAndNoise && sinceBeat >= 0.25)
            v += 0.5 * noise (i) * std::exp (-(sinceBeat - 0.25) / 0.03);
        if (kind == hotKicks)
            v *= 7.943282347;   // +18 dB
        return (float) v;
    }

    // White noise in -1..1 from the sample index alone.
    static double noise (int64_t i)
    {
        uint64_t z = (uint64_t) i * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (double) (z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
};
} // namespace vstest
