// Feeds an arbitrary MIDI byte stream through processBlock, in every trigger source, with the
// curve-upload timer running between blocks as the message thread would.
#include <cmath>
#include <cstdint>
#include "FuzzCheck.h"
#include "PluginProcessor.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI(); // kept up until the process ends, see fuzz_state.cpp
    return 0;
}

// Input layout: one byte of settings (trigger source, multiband, ring, sample rate, and whether the
// processor is prepared again at another rate and block size after its first block), then events
// of [sample offset][length][bytes...]. An offset lower than the one before starts a new block.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    constexpr int blockSize = 256;
    VexloSidechainProcessor proc;
    const auto settings = data[0];
    if (auto* source = proc.apvts.getParameter (vs::param::id (vs::param::source)))
        source->setValueNotifyingHost ((float) (settings & 3) / 3.0f);
    if (auto* multiband = proc.apvts.getParameter (vs::param::id (vs::param::multiband)))
        multiband->setValueNotifyingHost ((settings & 4) != 0 ? 1.0f : 0.0f);
    if (auto* ring = proc.apvts.getParameter (vs::param::id (vs::param::ringOn)))
        ring->setValueNotifyingHost ((settings & 8) != 0 ? 1.0f : 0.0f);
    static constexpr double rates[] { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    const double rate = rates[(settings >> 4) & 7];
    const bool prepareAgain = (settings & 0x80) != 0;
    proc.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;
    int lastOffset = -1;
    int blocks = 0;

    const auto runBlock = [&]
    {
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin ((float) (i + blocks * blockSize) * 0.03f * (float) (ch + 1)));
        proc.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                VEXLO_FUZZ_CHECK (std::isfinite (buffer.getSample (ch, i)));
        proc.timerCallback();
        midi.clear();
        ++blocks;
        if (prepareAgain && blocks == 1)
        {
            proc.releaseResources();
            proc.prepareToPlay (rates[(size_t) (blocks + (settings >> 4)) & 7], 2 * blockSize);
        }
    };

    size_t pos = 1;
    while (pos + 2 <= size && blocks < 64)
    {
        const int offset = data[pos] % blockSize;
        const int length = data[pos + 1] % 8;
        pos += 2;
        if (offset < lastOffset)
            runBlock();
        lastOffset = offset;
        const int available = (int) std::min<size_t> ((size_t) length, size - pos);
        if (available > 0)
            midi.addEvent (data + pos, available, offset);
        pos += (size_t) available;
    }
    runBlock();
    return 0;
}
