#include "PluginProcessor.h"

// Placeholder until the MIDI curve upload lands.
void VexloSidechainProcessor::handleUploadNote (int, int, int) noexcept {}
void VexloSidechainProcessor::timerCallback() {}
