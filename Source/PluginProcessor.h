#pragma once
#include <array>
#include <atomic>
#include <mutex>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>
#include "Curve.h"
#include "MessageThreadTeardown.h"
#include "Parameters.h"
#include "engine/Engine.h"
#include "engine/HostPositionHold.h"

class VexloSidechainProcessor : public juce::AudioProcessor,
                                private juce::Timer
{
    // First member: destroyed after all the others.
    MessageThreadTeardown teardown;

public:
    VexloSidechainProcessor();
    ~VexloSidechainProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Stores one curve (row 0..7, slot 0..1) and publishes its lookup table. Message thread or host thread.
    void setCurve (int row, int slot, const vs::Curve& curve);
    // Renders and publishes all sixteen lookup tables from `curves`.
    void pushAllCurves();

    juce::AudioProcessorValueTreeState apvts;
    vs::Engine engine;
    std::array<std::array<vs::Curve, 2>, 8> curves;
    juce::RangedAudioParameter* bypassParam = nullptr;

    int heldNotes = 0;
    std::atomic<int> reportedLatency { -1 };
    std::atomic<int> pendingLatency { -1 };
    int latencyStableSamples = 0;
    std::mutex curveLock;
    std::atomic<double> curveLengthMs { 200.0 };
    double sampleRate = 48000.0;
    std::vector<int> noteOnPositions;
    vs::HostPositionHold lv2Position;   // used only when running as an LV2

    // MIDI curve upload (channels 14 to 16).
    float uploadValues[128];
    float uploadSnapshot[128];
    int uploadHigh[128];
    std::atomic<bool> uploadReady { false };

    RawParams raw;

    // Decodes one note-on (velocity > 0) on channel 14, 15 or 16; audio thread.
    void handleUploadNote (int channel, int note, int velocity) noexcept;
    // Installs a committed curve upload; message thread, every 66 ms.
    void timerCallback() override;

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexloSidechainProcessor)
};
