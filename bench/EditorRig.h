#pragma once
// A processor fed as a host would while its editor is open: 256-sample blocks at 48 kHz, a pad on
// the main input, a kick every 0.5 s on the sidechain and a rolling 120 BPM transport, so the
// scope, the play line and the gain reduction all move. Every run produces the same blocks.
#include <cmath>
#include <cstdint>
#include <memory>
#include "PluginProcessor.h"
#include "support/FakePlayHead.h"

namespace vbench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct EditorRig
{
    std::unique_ptr<VexloSidechainProcessor> proc = std::make_unique<VexloSidechainProcessor>();
    vstest::FakePlayHead playHead;
    juce::AudioBuffer<float> buffer { 4, blockSize };
    juce::MidiBuffer midi;
    long sample = 0;

    EditorRig()
    {
        auto layout = proc->getBusesLayout();
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
        proc->setBusesLayout (layout);
        playHead.play (120.0, 0.0);
        playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        playHead.info.setPpqPositionOfLastBarStart (0.0);
        proc->setPlayHead (&playHead);
        proc->prepareToPlay (sampleRate, blockSize);
    }

    ~EditorRig() { proc->setPlayHead (nullptr); }

    static float pad (long n)
    {
        const double t = (double) n / sampleRate;
        const double swell = 0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.25 * t);
        double v = 0.0;
        for (const double f : { 110.0, 164.8, 220.7, 277.2 })
            v += std::sin (2.0 * juce::MathConstants<double>::pi * f * t);
        return (float) (0.12 * swell * v);
    }

    static float kick (long n)
    {
        const long k = n % 24000; // every 0.5 s
        if (k >= 4800)
            return 0.0f;
        const double t = (double) k / sampleRate;
        const double phase = 2.0 * juce::MathConstants<double>::pi * (50.0 * t + 1.5 * (1.0 - std::exp (-t * 30.0)));
        return (float) (0.9 * std::exp (-t * 18.0) * std::sin (phase));
    }

    void processOne()
    {
        fill();
        process();
    }

    // The next block's input and play-head position.
    void fill()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float p = pad (sample + i), k = kick (sample + i);
            buffer.setSample (0, i, p);
            buffer.setSample (1, i, 0.9f * p);
            buffer.setSample (2, i, k);
            buffer.setSample (3, i, k);
        }
        // Bar start follows the position, as a host reports it.
        const double ppq = playHead.info.getPpqPosition().orFallback (0.0);
        playHead.info.setPpqPositionOfLastBarStart (4.0 * std::floor (ppq / 4.0));
    }

    void process()
    {
        proc->processBlock (buffer, midi);
        sample += blockSize;
        playHead.advance (blockSize, sampleRate);
    }
};
// Folds every byte of an image's pixels into an FNV-1a hash.
inline std::uint64_t hashPixels (std::uint64_t h, const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
    {
        const auto* row = data.getLinePointer (y);
        for (int i = 0; i < data.width * data.pixelStride; ++i)
            h = (h ^ row[i]) * 0x100000001b3ull;
    }
    return h;
}
constexpr std::uint64_t hashStart = 0xcbf29ce484222325ull;
} // namespace vbench
