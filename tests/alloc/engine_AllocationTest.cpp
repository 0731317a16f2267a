#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include "support/ProcessorDriver.h"

// Every heap allocation of the process passes here; the test counts those the test's own
// thread makes while armed (timer and message threads of the framework are not the audio path).
namespace
{
thread_local bool counting = false;
std::atomic<long> allocations { 0 };

void* countedAlloc (std::size_t size)
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (EngineAllocation, ProcessBlockNeverAllocates)
{
    vstest::ProcessorDriver d (48000.0, 256);
    d.playHead.reportsPosition = true;
    d.playHead.play (128.0, 0.0);

    // Everything the loop needs is made before counting starts.
    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;
    for (int k = 0; k < 300; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1 + k % 16, k % 128, (juce::uint8) (1 + k % 127)), k % 256);
    midi.addEvent (juce::MidiMessage::noteOff (2, 60), 100);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 200);
    juce::MidiBuffer empty;
    auto& p = *d.proc;

    // The counter itself must see an allocation, or a zero below proves nothing.
    counting = true;
    delete new int (1);
    counting = false;
    ASSERT_EQ (allocations.exchange (0), 1);

    counting = true;
    long blocks = 0;
    for (int source = 0; source < 4; ++source)
        for (int detMode = 0; detMode < 2; ++detMode)
            for (int stereo = 0; stereo < 3; ++stereo)
                for (int variant = 0; variant < 8; ++variant)
                {
                    d.setRaw (vs::param::source, (float) source);
                    d.setRaw (vs::param::detMode, (float) detMode);
                    d.setRaw (vs::param::stereo, (float) stereo);
                    d.setRaw (vs::param::multiband, (float) (variant & 1));
                    d.setRaw (vs::param::ringOn, (float) ((variant >> 1) & 1));
                    d.setRaw (vs::param::listen, (float) (variant == 4));
                    d.setRaw (vs::param::bypass, (float) (variant == 6));
                    d.setRaw (vs::param::lenMode, (float) (variant % 5));
                    d.setRaw (vs::param::morph0, variant * 10.0f);
                    d.setRaw (vs::param::solo, (float) (variant % 4));
                    d.setRaw (vs::param::lookahead, (float) variant);   // moves the delay and the latency report
                    d.setRaw (vs::param::ringTone, variant > 3 ? 1000.0f : 20000.0f);
                    d.setRaw (vs::param::ringCarrier, (float) (stereo & 1));
                    d.setRaw (vs::param::ringEnv, variant * 12.0f);
                    d.setRaw (vs::param::ringBias, stereo * 40.0f);
                    d.setRaw (vs::param::xLow, 80.0f + variant * 60.0f);   // crossover coefficients recomputed
                    d.setRaw (vs::param::smooth, variant * 0.5f);          // band and ring smoother coefficients
                    for (int k = 0; k < 60; ++k)   // long enough for each latency to be reported
                    {
                        for (int ch = 0; ch < 4; ++ch)
                            for (int i = 0; i < 256; ++i)
                                buffer.setSample (ch, i, ((i * 7 + ch + k) % 50) * 0.02f - 0.5f);
                        p.processBlock (buffer, k % 3 == 0 ? midi : empty);
                        d.playHead.advance (256, 48000.0);
                        ++blocks;
                    }
                }
    counting = false;

    EXPECT_GT (blocks, 10000);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (p.getLatencySamples(), 336);   // the reports to the host happened inside the loop
}

// As an LV2 the processor carries the host's position through the blocks that report none, and
// counts beats from the frame when the host sends no beat position: none of it may allocate.
TEST (EngineAllocation, Lv2PositionHoldNeverAllocates)
{
    vstest::ProcessorDriver d (48000.0, 256, true, 2, juce::AudioProcessor::wrapperType_LV2);
    d.setRaw (vs::param::source, 2.0f);   // Tempo
    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;
    auto& p = *d.proc;
    auto& info = d.playHead.info;

    counting = true;
    for (int k = 0; k < 3000; ++k)
    {
        const auto frame = (juce::int64) k * 256;
        d.playHead.reportsPosition = k % 40 == 0;   // a position only now and then, as LV2 hosts send it
        info = {};
        info.setBpm (120.0);
        info.setIsPlaying (k < 2500);               // and a stop near the end
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (frame);
        info.setBarCount (frame / 96000);
        if (k % 80 == 0)                            // every other report carries a beat position
            info.setPpqPosition ((double) frame / 24000.0);
        buffer.clear();
        p.processBlock (buffer, midi);
    }
    counting = false;

    EXPECT_EQ (allocations.load(), 0);
}
