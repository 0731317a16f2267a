#pragma once
#include <memory>
#include <vector>
#include "PluginProcessor.h"
#include "support/FakePlayHead.h"

namespace vstest
{
// Drives the real processor the way a host does: stereo main bus, stereo sidechain, MIDI
// and a fake play head. Signals are given per sample by functions of the absolute sample index.
struct ProcessorDriver
{
    std::unique_ptr<VexloSidechainProcessor> proc;
    FakePlayHead playHead;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int64_t samplesDone = 0;

    // Output of the last blocks run, channels 0 and 1, appended in order.
    std::vector<float> outL, outR;

    // The processor as a plug-in format creates it: its wrapper type is fixed at construction.
    static std::unique_ptr<VexloSidechainProcessor> create (juce::AudioProcessor::WrapperType wrapper)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        auto p = std::make_unique<VexloSidechainProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }

    explicit ProcessorDriver (double sr = 48000.0, int block = 512, bool sidechain = true, int mainChannels = 2,
                              juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
        : proc (create (wrapper)), sampleRate (sr), blockSize (block)
    {
        auto layout = proc->getBusesLayout();
        const auto mainSet = mainChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        layout.inputBuses.getReference (0) = mainSet;
        layout.outputBuses.getReference (0) = mainSet;
        layout.inputBuses.getReference (1) = sidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
        proc->setBusesLayout (layout);
        proc->setPlayHead (&playHead);
        playHead.reportsPosition = false;
        proc->prepareToPlay (sr, block);
    }

    ~ProcessorDriver() { proc->setPlayHead (nullptr); }

    // Sets a parameter to a real (denormalised) value, as a host automation would.
    void set (const char* id, float value)
    {
        auto* p = proc->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void set (vs::param::Index i, float value) { set (vs::param::id (i), value); }

    // Writes a raw value straight into the parameter's atomic (for values no host range allows).
    void setRaw (const char* id, float value) { proc->apvts.getRawParameterValue (id)->store (value); }
    void setRaw (vs::param::Index i, float value) { setRaw (vs::param::id (i), value); }

    template <typename MainFn, typename ScFn>
    void run (int numSamples, MainFn&& mainAt, ScFn&& scAt, const juce::MidiBuffer& midi = {})
    {
        const int mainCh = proc->getTotalNumInputChannels() - (proc->getBus (true, 1)->isEnabled() ? proc->getChannelCountOfBus (true, 1) : 0);
        juce::AudioBuffer<float> buffer (std::max (proc->getTotalNumInputChannels(), proc->getTotalNumOutputChannels()), numSamples);
        buffer.clear();
        for (int i = 0; i < numSamples; ++i)
        {
            for (int ch = 0; ch < mainCh; ++ch)
                buffer.setSample (ch, i, mainAt (samplesDone + i, ch));
            if (proc->getBus (true, 1)->isEnabled())
                for (int ch = 0; ch < proc->getChannelCountOfBus (true, 1); ++ch)
                    buffer.setSample (mainCh + ch, i, scAt (samplesDone + i, ch));
        }
        juce::MidiBuffer m (midi);
        proc->processBlock (buffer, m);
        for (int i = 0; i < numSamples; ++i)
        {
            outL.push_back (buffer.getSample (0, i));
            outR.push_back (buffer.getSample (std::min (1, buffer.getNumChannels() - 1), i));
        }
        samplesDone += numSamples;
        if (playHead.reportsPosition && playHead.info.getIsPlaying())
            playHead.advance (numSamples, sampleRate);
    }

    // Runs `total` samples in blocks of blockSize.
    template <typename MainFn, typename ScFn>
    void runBlocks (int total, MainFn&& mainAt, ScFn&& scAt)
    {
        while (total > 0)
        {
            const int n = std::min (total, blockSize);
            run (n, mainAt, scAt);
            total -= n;
        }
    }

    void runSilence (int total)
    {
        runBlocks (total, [] (int64_t, int) { return 0.0f; }, [] (int64_t, int) { return 0.0f; });
    }

    static juce::MidiBuffer noteOnAt (int offset, int channel = 1, int note = 60)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), offset);
        return m;
    }
};

inline float dcOne (int64_t, int) { return 1.0f; }
inline float silence (int64_t, int) { return 0.0f; }
} // namespace vstest
