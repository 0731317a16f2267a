#pragma once

struct RawParams;

namespace vs
{
// Each stage's settings of one block, as the snapshot leaves them (fractions 0..1 where the
// host shows percent). Their defaults come from the parameter declarations: see defaultBlockParams.

struct DetectorParams
{
    int detMode = 0;         // 0 Transient, 1 Sustained
    float scGain = 0.0f;     // dB
    float sens = 0.0f;       // 0..1
    float thresh = 0.0f;     // dB
    float detHpf = 0.0f;     // Hz
    float hold = 0.0f;       // ms
};

struct EnvelopeParams
{
    double lengthMs = 0.0;
    float depth[4] {};       // per band, 0..1
    float morph[4] {};       // per band, 0..1
    int lookaheadSamples = 0;
    int preDuckSamples = 0;
};

struct SplitParams
{
    float xLow = 0.0f;       // Hz
    float xHigh = 0.0f;      // Hz
};

struct RingParams
{
    bool on = false;
    int carrier = 0;         // 0 Sidechain, 1 SC Rectified
    float env = 0.0f;        // 0..1
    float bias = 0.0f;       // 0..1
    float depth[4] {};       // per band, 0..1
    float tone = 0.0f;       // Hz
};

struct OutputParams
{
    bool bypass = false;
    float mix = 0.0f;        // 0..1
    float outGain = 0.0f;    // dB
    bool listen = false;
};

// One snapshot of every parameter, taken at the start of a block and read-only afterwards: the
// stages' settings and the sample loop's own switches.
struct BlockParams
{
    int source = 0;          // 0 Sidechain, 1 MIDI, 2 Tempo, 3 SC + MIDI
    double rateBeats = 0.0;  // tempo trigger interval
    bool multiband = false;
    bool duckOn = false;
    int stereo = 0;          // 0 Stereo, 1 Mid, 2 Side
    int solo = 0;            // 0 Off, 1 Low, 2 Mid, 3 High
    float smooth = 0.0f;     // ms, for the band and ring smoothers
    DetectorParams detector;
    EnvelopeParams envelope;
    SplitParams split;
    RingParams ring;
    OutputParams output;

    int totalDelaySamples() const noexcept { return envelope.lookaheadSamples + envelope.preDuckSamples; }
};

// Reads every parameter once. A value the host automated to NaN or infinity counts as the
// parameter's default. `bpm` is the block's tempo, used by the Sync length.
BlockParams takeSnapshot (const RawParams& raw, double sampleRate, double bpm) noexcept;

// The snapshot of parameters that all sit at their defaults.
BlockParams defaultBlockParams (double sampleRate = 48000.0, double bpm = 120.0) noexcept;

// Curve length in ms for a length mode (choices of "lenMode").
double curveLengthFor (int lenMode, float lenMs, int lenSync, double bpm) noexcept;

// Lookahead or pre-duck (0..10 ms) in whole samples; never more than 10 ms, so the delay
// lines can always hold the sum.
int msToDelaySamples (float ms, double sampleRate) noexcept;
} // namespace vs
