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

// The music peaks at 0.3 and the output gain reaches +24 dB (x 15.85). Bands that are ducked and
// ring-modulated by amounts of their own can add up to more than the input: the three band filters'
// impulse responses add up in absolute value to about 6.62 at most (crossovers at 30 Hz and 1.6 kHz),
// and nothing else in the chain adds gain, so no setting passes 15.85 x 0.3 x 6.62 = 31.5.
constexpr float reachablePeak = 32.0f;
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
    EXPECT_LT (result.peak, reachablePeak);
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
    // Crossovers that jump every block glide from where they are, so the output stays within what a
    // steady setting can reach: 12 runs peaked between 3.0 and 7.3 (filter states left behind by
    // the old frequencies rang up to 2.8e3 here).
    EXPECT_LT (result.peak, reachablePeak);
}
