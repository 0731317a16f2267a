// Restores arbitrary bytes as a state block into a fresh processor, then checks that the processor
// still works and that its own state survives a second save and restore.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include "FuzzCheck.h"
#include "PluginProcessor.h"

namespace
{
// The saved text with the restore counter taken out: every restore counts it on by one.
juce::String comparable (const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    VEXLO_FUZZ_CHECK (xml != nullptr);
    // The framework's tag lookup ignores case; the state tree does not, so "Ui" is not the counter's.
    for (auto* ui : xml->getChildIterator())
    {
        if (ui->getTagName() != "UI")
            continue;
        ui->removeAttribute ("curvesVersion");
        if (ui->getNumAttributes() == 0 && ui->getNumChildElements() == 0)
            xml->removeChildElement (ui, true);
        break;
    }
    return xml->toString (juce::XmlElement::TextFormat().singleLine());
}

void processSomeAudio (VexloSidechainProcessor& proc)
{
    proc.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, std::sin ((float) (i + 17 * ch + 256 * block) * 0.05f));
        proc.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                VEXLO_FUZZ_CHECK (std::isfinite (buffer.getSample (ch, i)));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor's timer wants the framework running; it stays up until the process ends, as
    // tearing it down from a static destructor would race the framework's own statics.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    VexloSidechainProcessor proc;
    proc.setStateInformation (data, (int) size);
    juce::MemoryBlock first;
    proc.getStateInformation (first);
    processSomeAudio (proc);

    VexloSidechainProcessor again;
    again.setStateInformation (first.getData(), (int) first.getSize());
    juce::MemoryBlock second;
    again.getStateInformation (second);
    const auto firstText = comparable (first);
    const auto secondText = comparable (second);
    if (firstText != secondText)
        std::fprintf (stderr, "saved:\n%s\nsaved again:\n%s\n", firstText.toRawUTF8(), secondText.toRawUTF8());
    VEXLO_FUZZ_CHECK (firstText == secondText);
    return 0;
}
