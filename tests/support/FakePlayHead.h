#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

namespace vstest
{
// A play head whose position the test sets; `reportsPosition` false makes it report nothing.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo info;
    bool reportsPosition = true;

    juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override
    {
        if (! reportsPosition)
            return {};
        return info;
    }

    // Playing at `bpm` from quarter note `ppq`, 4/4, bar start at the bar before ppq.
    void play (double bpm, double ppq)
    {
        info = {};
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
    }

    // Moves the position on by one block, as a host does between blocks.
    void advance (int numSamples, double sampleRate)
    {
        const double bpm = info.getBpm().orFallback (120.0);
        info.setPpqPosition (info.getPpqPosition().orFallback (0.0) + numSamples * bpm / 60.0 / sampleRate);
    }
};
} // namespace vstest
