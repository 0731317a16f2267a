#include "PluginProcessor.h"

// Placeholder until state save and restore land.
void VexloSidechainProcessor::getStateInformation (juce::MemoryBlock&) {}
void VexloSidechainProcessor::setStateInformation (const void*, int) {}
