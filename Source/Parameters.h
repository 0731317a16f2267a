#pragma once
#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>

// The shared choice lists of the choice parameters and the editor.
namespace Choices
{
const juce::StringArray& sources();
const juce::StringArray& detModes();
const juce::StringArray& lenModes();
const juce::StringArray& divisions();
const juce::StringArray& carriers();
const juce::StringArray& soloModes();
const juce::StringArray& stereoModes();
const juce::StringArray& bandNames();

// Length of note division `index` (clamped to the list) in quarter-note beats.
double divisionBeats (int index);
} // namespace Choices

// Pointers to the parameters' raw values, filled once so the audio thread never looks up IDs.
struct RawParams
{
    using P = std::atomic<float>*;
    P bypass = nullptr, source = nullptr, detMode = nullptr, scGain = nullptr, sens = nullptr,
      thresh = nullptr, detHpf = nullptr, hold = nullptr, lenMode = nullptr, lenMs = nullptr,
      lenSync = nullptr, rate = nullptr, multiband = nullptr, xLow = nullptr, xHigh = nullptr,
      lookahead = nullptr, preDuck = nullptr, smooth = nullptr, stereo = nullptr, mix = nullptr,
      outGain = nullptr, solo = nullptr, listen = nullptr, duckOn = nullptr, ringOn = nullptr,
      ringCarrier = nullptr, ringEnv = nullptr, ringBias = nullptr, ringTone = nullptr;
    P depth[4] {};
    P morph[4] {};
    P ringDepth[4] {};

    void bind (juce::AudioProcessorValueTreeState& state);
};

namespace vs
{
juce::String ringDepthId (int band);
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace vs
