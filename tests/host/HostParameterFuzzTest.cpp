#include <atomic>
#include <thread>
#include "HostFixture.h"

namespace
{
// A random normalised value; one in four is an end of the range.
float randomValue (juce::Random& random)
{
    switch (random.nextInt (8))
    {
        case 0:  return 0.0f;
        case 1:  return 1.0f;
        default: return random.nextFloat();
    }
}

// The plug-in's own parameters, and (VST3 only) the wrapper's MIDI controller parameters, which
// reach the plug-in as controller messages; those get one change in ten.
struct ParameterSets
{
    std::vector<juce::AudioProcessorParameter*> own, controllers;

    explicit ParameterSets (juce::AudioPluginInstance& plugin)
    {
        for (auto* p : plugin.getParameters())
            (vhost::isOwnParameter (*p) ? own : controllers).push_back (p);
    }

    void randomise (juce::Random& random, int count) const
    {
        for (int i = 0; i < count; ++i)
        {
            const auto& set = controllers.empty() || random.nextInt (10) != 0 ? own : controllers;
            set[(size_t) random.nextInt ((int) set.size())]->setValue (randomValue (random));
        }
    }

    void randomiseAll (juce::Random& random) const
    {
        for (auto* p : own)
            p->setValue (randomValue (random));
    }
};
} // namespace

class HostParameterFuzz : public HostTest {};
VEXLO_HOST_TEST_FORMATS (HostParameterFuzz);

TEST_P (HostParameterFuzz, RandomValuesBetweenBlocksKeepTheOutputFinite)
{
    auto plugin = loadPrepared (44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    juce::Random random (7);
    vhost::SignalSource music;
    music.sampleRate = 44100.0;
    vhost::RollingPlayHead playHead;
    playHead.playing = true;
    playHead.sampleRate = 44100.0;

    const ParameterSets params (*plugin);
    std::vector<int> sizes;
    for (int i = 0; i < 97; ++i)
        sizes.push_back (random.nextInt (513));

    // Thousands of blocks; every parameter at once now and then, a few otherwise.
    const auto result = vhost::process (*plugin, music, &playHead, sizes, 4000 * 256, [&] (int block)
    {
        if (block % 50 == 0)
            params.randomiseAll (random);
        else
            params.randomise (random, random.nextInt (6));
    });
    EXPECT_TRUE (result.finite);
    EXPECT_EQ (result.subnormals, 0);
    EXPECT_LT (result.peak, 1000.0f); std::printf ("PEAK between %g\n", (double) result.peak);
}

TEST_P (HostParameterFuzz, RandomValuesDuringBlocksKeepTheOutputFinite)
{
    auto plugin = loadPrepared (96000.0, 256);
    ASSERT_NE (plugin, nullptr);

    // The audio thread processes while this (message) thread automates every parameter.
    vhost::SignalSource music;
    music.sampleRate = 96000.0;
    vhost::BackgroundAudio audio (*plugin, music, { 256, 17, 128 }, 96000 / 10);

    juce::Random random (11);
    const ParameterSets params (*plugin);
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        params.randomise (random, 8);
        std::this_thread::yield();
    }
    const auto result = audio.stop();

    EXPECT_GT (result.samples, 0);
    EXPECT_TRUE (result.finite);
    EXPECT_EQ (result.subnormals, 0);
    // Crossover frequencies that jump across their range every block change the split's
    // coefficients under running states, which rings up to about 45 times the input, and jumps
    // in a row compound it: with the output at +24 dB, 24 runs of this test peaked between 70 and
    // 2.1e4, depending on how the two threads interleave. An unstable filter passes 1e6 within a
    // fraction of these 3 seconds on its way to infinity.
    EXPECT_LT (result.peak, 1.0e6f); std::printf ("PEAK during %g\n", (double) result.peak);
}
