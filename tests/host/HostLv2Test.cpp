// What LV2 hosts read from the bundle's Turtle files and what they send: the sidechain inputs,
// the scale points of the choice parameters, the validator, and a transport that hosts report only
// when it changes.
#include <map>
#include "HostFixture.h"
#include "LilvHost.h"

namespace
{
// The choice parameters: name, ID and number of entries.
struct Choice
{
    juce::String name, id;
    int entries;
};
const std::vector<Choice> choices {
    { "Ring On", "ringOn", 2 }, { "Duck On", "duckOn", 2 }, { "Trigger Source", "source", 4 },
    { "Detection Mode", "detMode", 2 }, { "Length Mode", "lenMode", 5 }, { "Length Sync", "lenSync", 18 },
    { "Ring Carrier", "ringCarrier", 2 }, { "Tempo Rate", "rate", 18 }, { "Multiband", "multiband", 2 },
    { "Band Solo", "solo", 4 }, { "Stereo Mode", "stereo", 3 }, { "Listen Sidechain", "listen", 2 },
    { "Bypass", "bypass", 2 },
};

const Choice* findChoice (const juce::String& name)
{
    for (const auto& c : choices)
        if (c.name == name)
            return &c;
    return nullptr;
}
} // namespace

TEST (HostLv2Bundle, SidechainInputsAreMarkedAndPortsKeepTheirPlaces)
{
    Lv2Bundle b;
    ASSERT_NE (b.plugin, nullptr);
    const char* symbols[] { "audio_in_1", "audio_in_2", "audio_in_3", "audio_in_4", "audio_out_1", "audio_out_2",
                            "in", "out", "latency", "freeWheeling", "enabled", "position" };
    ASSERT_EQ (lilv_plugin_get_num_ports (b.plugin), std::size (symbols));
    for (uint32_t i = 0; i < std::size (symbols); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (b.plugin, i);
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (b.plugin, port)), symbols[i]);
        const bool sidechain = lilv_port_has_property (b.plugin, port, b.uri (LILV_NS_LV2 "isSideChain"));
        EXPECT_EQ (sidechain, i == 2 || i == 3) << symbols[i];
    }

    // Hosts show a port's own name, not its group's.
    for (const auto& [index, name] : { std::pair { 2u, "Sidechain L" }, std::pair { 3u, "Sidechain R" } })
    {
        LilvNode* shown = lilv_port_get_name (b.plugin, lilv_plugin_get_port_by_index (b.plugin, index));
        EXPECT_STREQ (shown != nullptr ? lilv_node_as_string (shown) : "", name);
        lilv_node_free (shown);
    }
}

// The plug-in has one program without a name: a preset selecting it would show as an empty entry.
TEST (HostLv2Bundle, NoUnnamedPreset)
{
    Lv2Bundle b;
    ASSERT_NE (b.plugin, nullptr);
    LilvNodes* presets = lilv_plugin_get_related (b.plugin, b.uri ("http://lv2plug.in/ns/ext/presets#Preset"));
    EXPECT_EQ (lilv_nodes_size (presets), 0u);
    lilv_nodes_free (presets);
}

TEST (HostLv2Bundle, ScalePointsCarryTheValueThatSelectsTheirEntry)
{
    Lv2Bundle b;
    ASSERT_NE (b.plugin, nullptr);
    // The VST3 names the entries of each step itself: the labels must match it step by step.
    auto vst3 = vhost::load (vhost::Format::vst3);
    ASSERT_NE (vst3, nullptr);

    const auto parameters = b.parameters();
    EXPECT_EQ (parameters.size(), 41u);
    int withScalePoints = 0;
    for (const auto& [name, p] : parameters)
    {
        if (p.scalePoints.empty())
            continue;
        ++withScalePoints;
        SCOPED_TRACE (name);
        const auto* choice = findChoice (name);
        ASSERT_NE (choice, nullptr);
        const int n = choice->entries;
        EXPECT_EQ (p.range, "http://lv2plug.in/ns/ext/atom#Int");
        EXPECT_EQ (p.minimum, 0.0f);
        EXPECT_EQ (p.maximum, (float) (n - 1));
        ASSERT_EQ ((int) p.scalePoints.size(), n);
        auto* reference = vhost::parameter (*vst3, name);
        ASSERT_NE (reference, nullptr);
        for (int k = 0; k < n; ++k)
        {
            ASSERT_EQ (p.scalePoints.count ((float) k), 1u) << "no scale point of value " << k;
            EXPECT_EQ (p.scalePoints.at ((float) k), reference->getText ((float) k / (float) (n - 1), 256));
        }
    }
    EXPECT_EQ (withScalePoints, (int) choices.size());
}

TEST (HostLv2Bundle, AuthorIsNamedWithoutAnEmptyMailbox)
{
    Lv2Bundle b;
    ASSERT_NE (b.plugin, nullptr);
    LilvNode* name = lilv_plugin_get_author_name (b.plugin);
    LilvNode* homepage = lilv_plugin_get_author_homepage (b.plugin);
    LilvNode* email = lilv_plugin_get_author_email (b.plugin);
    EXPECT_STREQ (name != nullptr ? lilv_node_as_string (name) : "", "Vexlo");
    EXPECT_STREQ (homepage != nullptr ? lilv_node_as_uri (homepage) : "", "https://vexlo.audio");
    EXPECT_EQ (email, nullptr);
    lilv_node_free (name);
    lilv_node_free (homepage);
    lilv_node_free (email);
}

TEST (HostLv2Bundle, ValidatorReportsNoErrors)
{
    const juce::File validator ("/usr/bin/lv2_validate");
    if (! validator.existsAsFile() || ! juce::File ("/usr/bin/sord_validate").existsAsFile())
        GTEST_SKIP() << "lv2_validate (lv2-dev) or sord_validate (sordi) is not installed";

    // Debian's lv2_validate splits its arguments at spaces, and the bundle's name has one: it runs
    // inside the bundle on the bare file names.
    juce::StringArray command { "/bin/sh", "-c", "cd \"$1\" && exec lv2_validate *.ttl", "sh", VEXLO_LV2_PATH };
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (command));
    const auto output = process.readAllProcessOutput();
    for (const auto* file : { "dsp.ttl", "manifest.ttl", "ui.ttl" })
        EXPECT_FALSE (output.contains (juce::String ("Skipping file ") + file)) << output;
    EXPECT_TRUE (output.contains ("Found 0 errors")) << output;
    EXPECT_EQ (process.getExitCode(), 0u) << output;
}

namespace
{
// A host that sends its position when playback starts and then only when it changes: the plug-in
// hears it in the first block only. It starts at bar 3 (quarter note 8) of 4/4 at 120 bpm and
// counts `bar` bars before it; without `sendsBeat` it sends no time:beat, as Ardour and jalv.
struct StartOnlyPlayHead : juce::AudioPlayHead
{
    bool sendsBeat = true;
    juce::int64 bar = 2;
    bool first = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! first)
            return {};
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        if (sendsBeat)
            info.setPpqPosition (8.0);
        info.setTimeInSamples (8 * 24000);
        info.setBarCount (bar);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        return info;
    }
};

// Out of `beats` beats at 120 bpm and 48 kHz, how many ducked a steady main signal below half.
int duckedBeats (juce::AudioPluginInstance& plugin, int beats, StartOnlyPlayHead playHead)
{
    constexpr int block = 512, beat = 24000;
    plugin.setPlayHead (&playHead);
    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int done = 0; done < beats * beat; done += block)
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, block);
        plugin.processBlock (buffer, midi);
        playHead.first = false;
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    plugin.setPlayHead (nullptr);
    return countDucks (out, beats);
}
} // namespace

// Through the host's own menu: the "Tempo" entry's scale point, sent as the host sends it.
TEST (HostLv2Transport, TempoEntryDucksOnEveryBeatWhenTheHostSendsItsPositionOnce)
{
    Lv2Bundle b;
    ASSERT_NE (b.plugin, nullptr);
    const auto source = b.parameters()["Trigger Source"];
    float tempoValue = -1.0f;
    for (const auto& [value, label] : source.scalePoints)
        if (label == "Tempo")
            tempoValue = value;
    ASSERT_GE (tempoValue, 0.0f);

    struct Case { const char* what; bool sendsBeat; juce::int64 bar; int expectedDucks; };
    const Case cases[] {
        { "with time:beat", true, 2, 20 },
        { "frame and bar only", false, 2, 20 },
        { "frame and a bar count it contradicts", false, 3, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = vhost::load (vhost::Format::lv2);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 512);
        auto* p = vhost::parameter (*plugin, "Trigger Source");
        ASSERT_NE (p, nullptr);
        p->setValue ((tempoValue - source.minimum) / (source.maximum - source.minimum));

        StartOnlyPlayHead playHead;
        playHead.sendsBeat = c.sendsBeat;
        playHead.bar = c.bar;
        EXPECT_EQ (duckedBeats (*plugin, 20, playHead), c.expectedDucks);
    }
}

// Each scale point's value, sent by the host, lands on that entry in the plug-in (its saved state says so).
TEST (HostLv2Transport, EveryChoiceEntryIsReachable)
{
    Lv2Bundle b;
    ASSERT_NE (b.plugin, nullptr);
    const auto parameters = b.parameters();
    auto plugin = vhost::load (vhost::Format::lv2);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    for (int k = 0; k < 18; ++k)
    {
        // The host sends the value of the entry's scale point (the k-th in order).
        for (const auto& c : choices)
        {
            const auto& lv2 = parameters.at (c.name);
            ASSERT_EQ ((int) lv2.scalePoints.size(), c.entries) << c.name;
            const float value = std::next (lv2.scalePoints.begin(), std::min (k, c.entries - 1))->first;
            vhost::parameter (*plugin, c.name)->setValue ((value - lv2.minimum) / (lv2.maximum - lv2.minimum));
        }
        juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 64);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        juce::MemoryBlock hostBlock;
        plugin->getStateInformation (hostBlock);
        const auto own = vhost::pluginStateOf (vhost::Format::lv2, hostBlock);
        ASSERT_TRUE (own.has_value());
        const auto xml = juce::AudioProcessor::getXmlFromBinary (own->getData(), (int) own->getSize());
        ASSERT_NE (xml, nullptr);
        std::map<juce::String, int> stored;
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            stored[param->getStringAttribute ("id")] = juce::roundToInt (param->getDoubleAttribute ("value"));

        // The wrapper sets bypass from the host's "enabled" port every run, so it is left out.
        for (const auto& c : choices)
        {
            if (c.id == "bypass")
                continue;
            EXPECT_EQ (stored[c.id], std::min (k, c.entries - 1)) << c.name << " at entry " << k;
        }
    }
}

// Ardour on an audio track sends the transport to an input that takes nothing else; the Tempo
// trigger follows it there as it does on JUCE's own input.
TEST (HostLv2Transport, TempoFollowsThePositionOnlyInput)
{
    enum class Where { nowhere, positionInput, controlInput };
    struct Case { const char* what; Where where; int expectedDucks; };
    const Case cases[] {
        { "no position (an audio track before the fix)", Where::nowhere, 0 },
        { "position on its own input (Ardour)", Where::positionInput, 20 },
        { "position on JUCE's input (jalv, or Ardour with a MIDI stream)", Where::controlInput, 20 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Lv2Bundle b;
        ASSERT_NE (b.plugin, nullptr);
        LilvHost host (b);
        ASSERT_NE (host.instance, nullptr);

        constexpr int beat = 24000, beats = 20;
        std::vector<float> out;
        host.writeParameter (host.control, "source", 2.0f);   // Tempo
        if (c.where == Where::positionInput)
            host.writePosition (host.position, 0, 120.0f);
        if (c.where == Where::controlInput)
            host.writePosition (host.control, 0, 120.0f);
        for (int done = 0; done < beats * beat; done += LilvHost::block)
            host.run (out);

        EXPECT_EQ (countDucks (out, beats), c.expectedDucks);
    }
}

// Whatever the host sends (MIDI notes, positions on either input, parameter changes) and however
// it cuts the blocks, every output sample comes from the input: a steady input of 0.5 and -0.25
// never leaves the plug-in larger than 0.5, in any trigger source, stereo mode or band split.
TEST (HostLv2Transport, OutputStaysWithinTheInputWhateverTheHostSends)
{
    Lv2Bundle b;
    ASSERT_NE (b.plugin, nullptr);
    LilvHost host (b);
    ASSERT_NE (host.instance, nullptr);
    const auto midiType = host.map ("http://lv2plug.in/ns/ext/midi#MidiEvent");

    juce::Random random (2311);
    int64_t frame = 0;
    float largest = 0.0f;
    int nonFinite = 0;
    for (int setting = 0; setting < 4 * 3 * 2; ++setting)
    {
        host.writeParameter (host.control, "source", (float) (setting % 4));
        host.writeParameter (host.control, "stereo", (float) ((setting / 4) % 3));
        host.writeParameter (host.control, "multiband", (float) (setting / 12));
        for (int blockIndex = 0; blockIndex < 60; ++blockIndex)
        {
            const int n = 1 + random.nextInt (LilvHost::block);
            for (int k = 0; k < n; ++k)
            {
                host.audio[0][(size_t) k] = 0.5f;
                host.audio[1][(size_t) k] = -0.25f;
                const float kick = (frame + k) % 12000 < 480 ? 0.9f : 0.0f;
                host.audio[2][(size_t) k] = host.audio[3][(size_t) k] = kick;
            }
            if (random.nextInt (4) == 0)
                host.control.midi (random.nextInt (n), midiType, 0x90, 36, 100);
            if (random.nextInt (4) == 0)
                host.control.midi (random.nextInt (n), midiType, 0x80, 36, 0);
            if (random.nextInt (8) == 0)
                host.writePosition (random.nextBool() ? host.position : host.control, frame, 90.0f + (float) random.nextInt (90));
            host.runAsIs (n);
            frame += n;
            for (int ch = 4; ch < 6; ++ch)
                for (int k = 0; k < n; ++k)
                {
                    const float v = host.audio[(size_t) ch][(size_t) k];
                    nonFinite += std::isfinite (v) ? 0 : 1;
                    largest = std::max (largest, std::abs (v));
                }
        }
    }
    EXPECT_EQ (nonFinite, 0);
    EXPECT_LE (largest, 0.5f + 1e-5f);
    EXPECT_GT (largest, 0.4f);   // the input came through
}
