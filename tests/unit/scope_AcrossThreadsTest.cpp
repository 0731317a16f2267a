// The scope paints from the history while the audio thread writes it. Run under ThreadSanitizer
// (the sanitizer stage), every access the two threads share must be one it accepts.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <gtest/gtest.h>
#include "support/ProcessorDriver.h"
#include "editor/scope/VhsScreen.h"

TEST (ScopeAcrossThreads, PaintsWhileTheAudioThreadWritesTheHistory)
{
    vstest::ProcessorDriver d (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    // Kicks on the sidechain and a tone on the main bus, so that every column gets new values.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (4, d.blockSize);
        juce::MidiBuffer midi;
        for (int64_t done = 0; ! stop.load(); done += d.blockSize)
        {
            for (int i = 0; i < d.blockSize; ++i)
            {
                const auto n = done + i;
                const float tone = 0.5f * std::sin ((float) n * 0.05f);
                const float kick = n % 12000 < 600 ? 0.9f : 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                {
                    buffer.setSample (ch, i, tone);
                    buffer.setSample (2 + ch, i, kick);
                }
            }
            d.proc->processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    VhsScreen scope (*d.proc);
    scope.setSize (566, 93);
    juce::Image picture (juce::Image::ARGB, scope.getWidth(), scope.getHeight(), true);
    // Frames go on until both threads have overlapped for a while; the deadline only ends a hung run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    int frames = 0;
    const int blocksBefore = blocks.load();
    while ((frames < 10 || blocks.load() < blocksBefore + 40) && std::chrono::steady_clock::now() < deadline)
    {
        scope.advanceFrame();
        juce::Graphics g (picture);
        scope.paintEntireComponent (g, true);
        ++frames;
    }
    const int blocksDuring = blocks.load() - blocksBefore;
    stop.store (true);
    audio.join();

    EXPECT_GE (frames, 10);
    EXPECT_GE (blocksDuring, 40);
}
