/*
 * Checks what a host can read from the loaded plug-in, and which bus layouts it can impose, in
 * both formats. Each test loads its own instance, and the layout test loads one per table row, so
 * a layout accepted in one row cannot affect the next. A row holds a separate expectation for each
 * format, and an accepted layout must also pass audio.
 */
#include "HostFixture.h"

using vhost::Format;
using Set = juce::AudioChannelSet;

class HostIdentity : public HostTest {};
VEXLO_HOST_TEST_FORMATS (HostIdentity);

TEST_P (HostIdentity, NameBusesAndMidiAreWhatTheHostSees)
{
    auto plugin = vhost::load (format());
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Vexlo Sidechain");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (plugin->getBus (true, 1)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (plugin->getBus (true, 1)->isEnabled());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 4);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    // The LV2 wrapper adds a host bypass of its own under the same name.
    juce::StringArray names;
    // Collecting distinct names keeps a second "Bypass" from raising the count above 41; two
    // parameters sharing a name would lower it.
    for (auto* p : plugin->getParameters())
        if (vhost::isOwnParameter (*p))
            names.addIfNotAlreadyThere (p->getName (256));
    EXPECT_EQ (names.size(), 41);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (64), "Bypass");
}

TEST_P (HostIdentity, ReportsTheDefaultLookaheadAsLatency)
{
    auto plugin = vhost::load (format());
    ASSERT_NE (plugin, nullptr);

    // 2.8 ms of lookahead: 134 samples at 48 kHz, 123 at 44.1 kHz.
    EXPECT_EQ (vhost::latencyAfterPrepare (*plugin, 48000.0, 512, 134), 134);
    // The same instance is prepared again at another rate, so a latency kept from the first run
    // would still read 134 and fail: 0.0028 x 44100 = 123.48, which gives 123.
    plugin->releaseResources();
    EXPECT_EQ (vhost::latencyAfterPrepare (*plugin, 44100.0, 256, 123), 123);
}

namespace
{
struct LayoutCase
{
    const char* name;
    Set mainIn, mainOut, sidechain;
    bool vst3Accepts;
    bool lv2Accepts; // LV2 ports are fixed and always connected: only the declared layout exists
};

// In the VST3 rows, main input and output must match and be mono or stereo, while the sidechain
// may be stereo or off, or mono beside a stereo main.
const LayoutCase layoutCases[] {
    { "stereo with sidechain", Set::stereo(), Set::stereo(), Set::stereo(), true, true },
    { "stereo without sidechain", Set::stereo(), Set::stereo(), Set::disabled(), true, false },
    { "mono with sidechain", Set::mono(), Set::mono(), Set::stereo(), true, false },
    { "mono without sidechain", Set::mono(), Set::mono(), Set::disabled(), true, false },
    { "stereo with mono sidechain", Set::stereo(), Set::stereo(), Set::mono(), true, false },
    { "mono in, stereo out", Set::mono(), Set::stereo(), Set::stereo(), false, false },
    { "stereo in, mono out", Set::stereo(), Set::mono(), Set::stereo(), false, false },
    { "quadraphonic main", Set::quadraphonic(), Set::quadraphonic(), Set::stereo(), false, false },
    { "5.1 sidechain", Set::stereo(), Set::stereo(), Set::create5point1(), false, false },
};

juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    // Order matters: main is input bus 0 and the sidechain input bus 1, as the plug-in declares
    // them.
    layout.inputBuses.add (c.mainIn);
    layout.inputBuses.add (c.sidechain);
    layout.outputBuses.add (c.mainOut);
    return layout;
}
} // namespace

TEST_P (HostIdentity, AcceptsExactlyTheSupportedBusLayouts)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = vhost::load (format());
        ASSERT_NE (plugin, nullptr);
        // Read before the request, so that a refusal can be shown to have changed nothing.
        const auto before = plugin->getBusesLayout();
        const auto layout = makeLayout (c);
        // "stereo without sidechain", for example, must succeed as VST3 and be refused as LV2.
        const bool expected = format() == Format::vst3 ? c.vst3Accepts : c.lv2Accepts;

        EXPECT_EQ (plugin->setBusesLayout (layout), expected);
        if (expected)
        {
            EXPECT_TRUE (plugin->getBusesLayout() == layout);

            // The accepted layout also processes: finite output, and sound gets through.
            plugin->prepareToPlay (48000.0, 256);
            vhost::SignalSource music;
            const auto result = vhost::process (*plugin, music, nullptr, { 256 }, 48000);
            EXPECT_TRUE (result.finite);
            // Silence is finite too, so only this check catches a layout that is accepted but
            // mutes the signal.
            EXPECT_GT (result.nonZero, 0);
            plugin->releaseResources();
        }
        else
        {
            EXPECT_TRUE (plugin->getBusesLayout() == before) << "a refused layout must leave the old one in place";
        }
    }
}
