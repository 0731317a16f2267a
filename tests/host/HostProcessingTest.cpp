#include <algorithm>
#include <chrono>
#include "HostFixture.h"

namespace
{
const double sampleRates[] { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
constexpr int maxBlock = 4096;

// The fixed block sizes, then a random mix within the prepared maximum (empty blocks included).
std::vector<std::vector<int>> blockPatterns()
{
    std::vector<std::vector<int>> patterns { { 1 }, { 2 }, { 15 }, { 64 }, { 256 }, { 480 }, { 512 }, { 1024 }, { 4096 } };
    juce::Random random (42);
    std::vector<int> mixed;
    for (int i = 0; i < 64; ++i)
        mixed.push_back (i % 16 == 0 ? 0 : 1 + random.nextInt (i % 3 == 0 ? maxBlock : 64));
    patterns.push_back (mixed);
    return patterns;
}

struct Mode
{
    int source;    // 0 Sidechain, 1 MIDI, 2 Tempo, 3 SC + MIDI
    bool multiband;
    bool ring;
    int stereo;    // 0 Stereo, 1 Mid, 2 Side
};

std::vector<Mode> allModes()
{
    std::vector<Mode> modes;
    for (int source = 0; source < 4; ++source)
        for (int band = 0; band < 2; ++band)
            for (int ring = 0; ring < 2; ++ring)
                for (int stereo = 0; stereo < 3; ++stereo)
                    modes.push_back ({ source, band == 1, ring == 1, stereo });
    return modes;
}

std::string describe (const Mode& m)
{
    return "source " + std::to_string (m.source) + (m.multiband ? " multiband" : " full band")
           + (m.ring ? " ring" : "") + " stereo mode " + std::to_string (m.stereo);
}

void apply (juce::AudioPluginInstance& plugin, const Mode& m)
{
    vhost::setChoice (plugin, "Trigger Source", m.source);
    vhost::setSwitch (plugin, "Multiband", m.multiband);
    vhost::setSwitch (plugin, "Ring On", m.ring);
    vhost::setChoice (plugin, "Stereo Mode", m.stereo);
    vhost::setChoice (plugin, "Tempo Rate", 15); // 1/32: several tempo triggers per run
    vhost::setNormalised (plugin, "Mix", 1.0f);
}
} // namespace

class HostProcessing : public HostTest {};
VEXLO_HOST_TEST_FORMATS (HostProcessing);

TEST_P (HostProcessing, EveryRateBlockSizeAndModeGivesFiniteOutput)
{
    const auto patterns = blockPatterns();
    const auto modes = allModes();

    for (double rate : sampleRates)
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        auto plugin = loadPrepared (rate, maxBlock);
        ASSERT_NE (plugin, nullptr);
        vhost::SignalSource music;
        music.sampleRate = rate;
        vhost::RollingPlayHead playHead;
        playHead.playing = true;
        playHead.sampleRate = rate;

        // Every mode at every rate; the block patterns rotate through the modes so that each
        // pattern meets several modes at each rate.
        for (size_t m = 0; m < modes.size(); ++m)
        {
            const auto& pattern = patterns[m % patterns.size()];
            SCOPED_TRACE (describe (modes[m]) + ", pattern " + std::to_string (m % patterns.size()));
            apply (*plugin, modes[m]);
            const auto result = vhost::process (*plugin, music, &playHead, pattern, (juce::int64) (0.05 * rate));
            EXPECT_TRUE (result.finite);
            EXPECT_EQ (result.subnormals, 0);
            EXPECT_LT (result.peak, 100.0f);
        }
        plugin->releaseResources();
    }
}

TEST_P (HostProcessing, SilenceInGivesSilenceOutWhenFullyWet)
{
    for (double rate : sampleRates)
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        auto plugin = loadPrepared (rate, 512);
        ASSERT_NE (plugin, nullptr);
        vhost::SignalSource silence;
        silence.kind = vhost::SignalSource::Kind::silence;
        silence.sampleRate = rate;

        // No play head: the tempo source has no transport to trigger on, and no MIDI arrives.
        for (const auto& mode : allModes())
        {
            SCOPED_TRACE (describe (mode));
            apply (*plugin, mode);
            const auto result = vhost::process (*plugin, silence, nullptr, { 512, 15, 480 }, (juce::int64) (0.02 * rate));
            EXPECT_EQ (result.nonZero, 0);
        }
        plugin->releaseResources();
    }
}

TEST_P (HostProcessing, DecayingTailsDoNotTurnIntoDenormals)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    auto plugin = loadPrepared (rate, block);
    ASSERT_NE (plugin, nullptr);
    apply (*plugin, { 0, true, true, 0 });

    // Loud sound, then long silence: filter states, followers and smoothers decay towards zero,
    // the range where unflushed denormals make every operation many times slower.
    vhost::SignalSource source;
    source.kind = vhost::SignalSource::Kind::loud;
    auto timeBlocks = [&] (int blocks)
    {
        std::vector<double> times;
        for (int i = 0; i < blocks; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            const auto r = vhost::process (*plugin, source, nullptr, { block }, block);
            times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
            EXPECT_TRUE (r.finite);
            EXPECT_EQ (r.subnormals, 0);
        }
        // The fastest block: denormals slow every block down, other processes only some of them.
        return *std::min_element (times.begin(), times.end());
    };

    const double loudTime = timeBlocks ((int) (rate / block));
    source.kind = vhost::SignalSource::Kind::silence;
    timeBlocks ((int) (4 * rate / block));
    const double tailTime = timeBlocks ((int) (rate / block));

    // Silence never costs more than sound; the margin is for a busy machine.
    EXPECT_LT (tailTime, 5.0 * loudTime + 20e-6) << "fastest block " << tailTime << " s after silence, "
                                                 << loudTime << " s with sound";
}

TEST_P (HostProcessing, ReleaseAndPrepareAgainAtChangingRates)
{
    auto plugin = vhost::load (format(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const std::pair<double, int> setups[] { { 44100.0, 512 }, { 96000.0, 64 },  { 48000.0, 4096 }, { 192000.0, 1024 },
                                            { 88200.0, 15 },  { 44100.0, 1 },   { 48000.0, 480 },  { 96000.0, 2048 },
                                            { 22050.0, 256 }, { 48000.0, 512 } };
    for (const auto& [rate, block] : setups)
    {
        SCOPED_TRACE ("rate " + std::to_string (rate) + ", block " + std::to_string (block));
        plugin->prepareToPlay (rate, block);

        // Fresh delay lines and envelopes: silence right after the prepare stays silent,
        // whatever the previous run held.
        vhost::SignalSource silence;
        silence.kind = vhost::SignalSource::Kind::silence;
        EXPECT_EQ (vhost::process (*plugin, silence, nullptr, { block }, 4 * block).nonZero, 0);

        const int latency = (int) std::lround (0.0028 * rate);
        EXPECT_EQ (vhost::awaitLatency (*plugin, latency), latency);

        vhost::SignalSource loud;
        loud.kind = vhost::SignalSource::Kind::loud;
        loud.sampleRate = rate;
        const auto result = vhost::process (*plugin, loud, nullptr, { block }, (juce::int64) (0.1 * rate));
        EXPECT_TRUE (result.finite);
        EXPECT_GT (result.nonZero, 0);
        plugin->releaseResources();
    }
}
