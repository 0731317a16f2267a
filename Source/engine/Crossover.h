#pragma once
#include "BlockParams.h"

namespace vs
{
// The cutoff of one crossover as the trapezoidal integrator gain g = tan (pi f / rate) (the
// bilinear transform pre-warped to f), with r = sqrt2 + g and h = 1 / (1 + sqrt2 g + g^2) for the
// Butterworth damping. A new frequency at the same rate is reached by a glide that ends on exactly
// the values a fixed setting has: geometric in g above about 500 Hz, even in 1 / g (about the cutoff's
// period) below.
struct CrossoverCutoff
{
    double g = 0.0, r = 1.41421356237309504880, h = 1.0;  // in use; g = 0 passes all to the high-pass side
    double targetG = 0.0, targetR = 1.41421356237309504880, targetH = 1.0;
    double ratio = 1.0;       // per-sample factor of g in the glide's geometric part
    double inverseStep = 0.0; // per-sample change of 1 / g in its low part
    int glideLeft = 0;        // samples until g is the target
    int switchLeft = 0;       // glideLeft where the glide turns from its first part to its second
    bool falling = false;     // a falling glide takes the geometric part first
    double keyFreq = -1.0; // frequency value the target was made for, before clamping
    double keyRate = 0.0;  // sample rate it was made for

    // New target when key or rate differ from the stored ones: glides at the same rate, jumps when
    // the rate changed or nothing was set before.
    void update (double key, double freq, double rate) noexcept;

    // One sample of the glide; only while glideLeft > 0.
    void step() noexcept;

    void finishGlide() noexcept;
};

// One trapezoidal state-variable stage of a second-order Butterworth filter for one channel. Its
// two integrator states carry the filter's energy in the same form whatever the cutoff, so a cutoff
// that moves leaves them meaningful.
struct SvfStage
{
    double s1 = 0.0, s2 = 0.0;

    void reset() noexcept { s1 = s2 = 0.0; }
};

// One fourth-order Linkwitz-Riley crossover for one channel: the first stage's low-pass runs through
// the second stage for LP4; the first stage's all-pass (low - sqrt2 x band + high) is LP4 + HP4 of
// these sections, so HP4 is that all-pass minus LP4.
struct Crossover
{
    SvfStage first, second;

    void reset() noexcept
    {
        first.reset();
        second.reset();
    }
};

// Crossover frequencies of one block. The high crossover sits at least 1.5 x the low one
// (taken before clamping); both stay between 5 Hz and 0.49 x the sample rate.
struct CrossoverFrequencies
{
    double keyLow = 0.0, fLow = 0.0;
    double keyHigh = 0.0, fHigh = 0.0;
};

CrossoverFrequencies crossoverFrequencies (float xLow, float xHigh, double sampleRate) noexcept;

// The three-band split of the delayed main pair. The low band also runs through the high
// crossover's all-pass, so low + mid + high is an all-pass of the input.
struct BandSplit
{
    CrossoverCutoff lowCutoff;  // fLow, for splitLow
    CrossoverCutoff highCutoff; // fHigh, for splitHigh and lowAllpass
    Crossover splitLow[2];      // fed with the input
    Crossover splitHigh[2];     // fed with splitLow's high-pass output
    SvfStage lowAllpass[2];     // fed with splitLow's low-pass output

    // Once per block, whether or not the split runs; cheap while nothing changed.
    void updateCoefficients (const SplitParams& p, double sampleRate) noexcept;

    // n samples in a row, channel pairs interleaved: writes the low, mid and high bands and
    // mixDry = (low + mid) + high. Both channels run side by side in double precision from the
    // input to the bands, which are single precision; a gliding cutoff steps once per sample.
    void processRun (const float (*dry)[2], int n, float (*low)[2], float (*mid)[2], float (*high)[2],
                     float (*mixDry)[2]) noexcept;

    // Clears the states and ends any glide; keys stay.
    void reset() noexcept;
};
} // namespace vs
