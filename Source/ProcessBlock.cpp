#include "PluginProcessor.h"

// Placeholder until the engine frame lands: audio passes through unchanged.
void VexloSidechainProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    engine.sampleRate = newSampleRate;
    pushAllCurves();
}

void VexloSidechainProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
