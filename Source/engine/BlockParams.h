#pragma once

struct RawParams;

namespace vs
{
// Detector settings of one block.
struct DetectorParams
{
    int detMode = 0;         // 0 Transient, 1 Sustained
    float scGain = 0.0f;     // dB
    float sens = 1.0f;       // 0..1
    float thresh = 1.09f;    // dB
    float detHpf = 1000.0f;  // Hz
    float hold = 50.0f;      // ms
};

// One snapshot of every parameter, taken at the start of a block and read-only afterwards.
struct BlockParams
{
    bool bypass = false;
    int source = 0;          // 0 Sidechain, 1 MIDI, 2 Tempo, 3 SC + MIDI
    DetectorParams detector;
    double lengthMs = 200.0;
    double rateBeats = 1.0;
    bool multiband = false;
    float xLow = 120.0f;
    float xHigh = 3000.0f;
    float depth[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float morph[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    int lookaheadSamples = 134;
    int preDuckSamples = 0;
    float smooth = 1.25f;    // ms
    int stereo = 0;          // 0 Stereo, 1 Mid, 2 Side
    float mix = 1.0f;
    float outGain = 0.0f;    // dB
    int solo = 0;            // 0 Off, 1 Low, 2 Mid, 3 High
    bool listen = false;
    bool duckOn = true;
    bool ringOn = false;
    int ringCarrier = 1;     // 0 Sidechain, 1 SC Rectified
    float ringDepth[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float ringEnv = 1.0f;
    float ringBias = 0.0f;
    float ringTone = 20000.0f;

    int totalDelaySamples() const noexcept { return lookaheadSamples + preDuckSamples; }
};

// Reads every parameter once. A value the host automated to NaN or infinity counts as the
// parameter's default. `bpm` is the block's tempo, used by the Sync length.
BlockParams takeSnapshot (const RawParams& raw, double sampleRate, double bpm) noexcept;

// Curve length in ms for a length mode (choices of "lenMode").
double curveLengthFor (int lenMode, float lenMs, int lenSync, double bpm) noexcept;

// Lookahead or pre-duck (0..10 ms) in whole samples; never more than 10 ms, so the delay
// lines can always hold the sum.
int msToDelaySamples (float ms, double sampleRate) noexcept;
} // namespace vs
