#pragma once
#include "Biquad.h"
#include "BlockParams.h"

namespace vs
{
// One fourth-order Linkwitz-Riley crossover for one channel: two Butterworth low-pass
// sections in cascade and two Butterworth high-pass sections in cascade.
struct Crossover
{
    Biquad lp1, lp2;
    Biquad hp1, hp2;
    double keyFreq = -1.0; // frequency value the coefficients were made for, before clamping
    double keyRate = 0.0;  // sample rate they were made for

    // Recomputes the four sections when key or rate differ from the stored ones; states are kept.
    void update (double key, double freq, double rate) noexcept;

    void reset() noexcept;
};

// Crossover frequencies of one block. The high crossover sits at least 1.5 x the low one
// (taken before clamping); both stay between 5 Hz and 0.49 x the sample rate.
struct CrossoverFrequencies
{
    double keyLow = 0.0, fLow = 0.0;
    double keyHigh = 0.0, fHigh = 0.0;
};

CrossoverFrequencies crossoverFrequencies (float xLow, float xHigh, double sampleRate) noexcept;

// The three-band split of the delayed main pair. The low band also runs through an all-pass
// made of the high crossover's two halves, so low + mid + high is an all-pass of the input.
struct BandSplit
{
    static constexpr int maxRun = 64;
    Crossover splitLow[2];   // at fLow, fed with the input
    Crossover splitHigh[2];  // at fHigh, fed with splitLow's high-pass output
    Crossover lowAllpass[2]; // at fHigh, fed with splitLow's low-pass output

    // Once per block, whether or not the split runs; cheap while nothing changed.
    void updateCoefficients (const SplitParams& p, double sampleRate) noexcept;

    // n samples in a row, channel pairs interleaved: writes the low, mid and high bands and
    // mixDry = (low + mid) + high. Each crossover runs over the whole run with its states held
    // in registers, both channels side by side; a section works in double precision and the
    // signal between sections is single precision.
    void processRun (const float (*dry)[2], int n, float (*low)[2], float (*mid)[2], float (*high)[2],
                     float (*mixDry)[2]) noexcept;

    // Clears the section states only; coefficients and keys stay.
    void reset() noexcept;
};
} // namespace vs
