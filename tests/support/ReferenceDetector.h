#pragma once
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "engine/Detector.h"

namespace vstest
{
// The exact sum of a set of finite floats that are never negative. Every such float is a whole
// number of 2^-149 (the smallest subnormal) below 2^277, so the sum is kept as a 320-bit integer
// count of that unit: adding and taking away entries rounds nothing, and the sum is at every moment
// the one recomputed from the entries present. value() rounds it to the nearest double.
struct ExactSum
{
    __extension__ typedef unsigned __int128 Wide;
    uint64_t limbs[5] {};

    void add (float v) { change (v, true); }
    void remove (float v) { change (v, false); }

    double value() const
    {
        int top = 4;
        while (top > 0 && limbs[top] == 0)
            --top;
        if (top == 0)
            return std::ldexp ((double) limbs[0], -149);
        // The top 128 bits, with what lies below them folded into the last bit: that bit is far
        // below the double's rounding position, so it decides only a tie.
        Wide x = ((Wide) limbs[top] << 64) | limbs[top - 1];
        for (int k = 0; k < top - 1; ++k)
            if (limbs[k] != 0)
                x |= 1;
        return std::ldexp ((double) x, 64 * (top - 1) - 149);
    }

private:
    void change (float v, bool adding)
    {
        uint32_t bits;
        std::memcpy (&bits, &v, 4);
        const uint32_t exponent = (bits >> 23) & 0xffu;
        const uint64_t mantissa = exponent == 0 ? (bits & 0x7fffffu) : ((bits & 0x7fffffu) | 0x800000u);
        const int shift = exponent == 0 ? 0 : (int) exponent - 1;
        const int limb = shift / 64, bit = shift % 64;
        uint64_t parts[5] {};
        parts[limb] = mantissa << bit;
        if (bit > 40 && limb < 4)
            parts[limb + 1] = mantissa >> (64 - bit);
        unsigned carry = 0;
        for (int k = 0; k < 5; ++k)
        {
            const uint64_t before = limbs[k];
            if (adding)
            {
                limbs[k] = before + parts[k] + carry;
                carry = (limbs[k] < before || (carry && limbs[k] == before)) ? 1u : 0u;
            }
            else
            {
                limbs[k] = before - parts[k] - carry;
                carry = (before < parts[k] || (carry && before == parts[k])) ? 1u : 0u;
            }
        }
    }
};

// The sidechain detector one sample at a time as its behaviour is described, with both window
// sums exact: x = gain x key; Sustained: the mean of the last sustainLength values |x x 2.818383|
// against the threshold, firing on its rising edge; Transient: y = x x 1.778279 high-passed
// (a non-finite output clears the filter), two followers (instant rise, release), q = (m x shaped
// envelope)^2 with m = x x filtered envelope, the RMS of the last rmsLength q against a slow
// reference that follows drops at once and rises by slowCoef, firing when armed, the hold is over
// and the level is above reference x ratio, re-arming below reference x 1.00115. Window entries
// above FLT_MAX (or NaN) enter as FLT_MAX. Settings and filter coefficients are the real
// detector's, taken after its prepare and block update.
struct ReferenceDetector
{
    vs::Detector::Settings c;
    int detMode = 0;
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
    float envFiltered = 0, envShaped = 0, slowRef = 0;
    std::vector<float> rms, sustain;
    int rmsIndex = 0, sustainIndex = 0;
    ExactSum rmsSum, sustainSum;
    bool armed = true, sustainActive = false;
    int holdCounter = 0;

    explicit ReferenceDetector (const vs::Detector& d)
        : c (d.settings), detMode (d.params.detMode), b0 (d.state.hpf.b0), b1 (d.state.hpf.b1),
          b2 (d.state.hpf.b2), a1 (d.state.hpf.a1), a2 (d.state.hpf.a2),
          rms ((size_t) d.settings.rmsLength, 0.0f), sustain ((size_t) d.settings.sustainLength, 0.0f)
    {
    }

    static float entry (float v) { return v <= FLT_MAX ? v : FLT_MAX; }

    static void replace (std::vector<float>& window, int& index, ExactSum& sum, float v)
    {
        sum.remove (window[(size_t) index]);
        sum.add (v);
        window[(size_t) index] = v;
        index = (index + 1) % (int) window.size();
    }

    bool step (float key)
    {
        const float x = c.scGainLin * key;
        if (holdCounter > 0)
            --holdCounter;

        if (detMode == 1)
        {
            replace (sustain, sustainIndex, sustainSum, entry (std::fabs (x * 2.818383f)));
            const bool active = (float) (sustainSum.value() / c.sustainLength) > c.sustainThreshold;
            const bool fire = active && ! sustainActive;
            sustainActive = active;
            return fire;
        }

        const double y = (double) (x * 1.778279f);
        const double out = b0 * y + s1;
        s1 = b1 * y - a1 * out + s2;
        s2 = b2 * y - a2 * out;
        if (! std::isfinite (out))
            s1 = s2 = 0.0;
        const float h = (float) out;
        const float a = std::isfinite (h) ? std::fabs (h) : 0.0f;
        envFiltered = a > envFiltered ? a : a + (envFiltered - a) * c.releaseCoef;
        const float m = x * envFiltered;
        const float bRaw = std::fabs (m * 1.778279f);
        const float b = std::isfinite (bRaw) ? bRaw : 0.0f;
        envShaped = b > envShaped ? b : b + (envShaped - b) * c.releaseCoef;
        const float p = m * envShaped;
        replace (rms, rmsIndex, rmsSum, entry (p * p));

        const float level = (float) std::sqrt (rmsSum.value() / c.rmsLength);
        slowRef = level <= slowRef ? level : slowRef + (level - slowRef) * c.slowCoef;
        const bool sounding = level > 1e-9f;
        const float compareLevel = sounding ? level + 1e-9f : 1.0f;
        const float compareReference = sounding ? slowRef + 1e-9f : 1.0f;
        bool fire = false;
        if (armed && compareLevel > compareReference * c.threshRatio && holdCounter == 0)
        {
            fire = true;
            armed = false;
            holdCounter = c.holdSamples;
        }
        if (! armed && compareLevel < compareReference * 1.00115f)
            armed = true;
        sustainActive = false;
        return fire;
    }
};
} // namespace vstest
