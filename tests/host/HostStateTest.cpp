#include <atomic>
#include <thread>
#include "HostFixture.h"

using vhost::Format;

namespace
{
// Choices and switches get exact steps: the LV2 wrapper reports a value back to the host only when
// the plug-in's value changes, so an off-step value that a restore maps onto the same step would stay.
void randomiseAll (juce::AudioPluginInstance& plugin, juce::Random& random)
{
    for (auto* p : plugin.getParameters())
    {
        if (! vhost::isOwnParameter (*p))
            continue;
        if (p->isDiscrete())
            p->setValue ((float) random.nextInt (p->getNumSteps()) / (float) (p->getNumSteps() - 1));
        else
            p->setValue (random.nextFloat());
    }
}

juce::MemoryBlock save (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> pluginXml (Format format, const juce::MemoryBlock& hostBlock)
{
    const auto state = vhost::pluginStateOf (format, hostBlock);
    if (! state)
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (state->getData(), (int) state->getSize());
}

// The count of curve changes the plug-in keeps in its state (each installed upload and restore
// adds one).
int curvesVersion (Format format, juce::AudioPluginInstance& plugin)
{
    const auto xml = pluginXml (format, save (plugin));
    const auto* ui = xml != nullptr ? xml->getChildByName ("UI") : nullptr;
    return ui != nullptr ? ui->getIntAttribute ("curvesVersion", 0) : 0;
}

// Sends a 128-value curve over the MIDI upload channels (14 reset/commit, 15 high, 16 low parts),
// a few events per block as a host would deliver them, then waits until the plug-in's timer has
// installed it.
void uploadCurve (Format format, juce::AudioPluginInstance& plugin, const std::function<float (int)>& valueAt)
{
    const int before = curvesVersion (format, plugin);
    std::vector<juce::MidiMessage> events { juce::MidiMessage::noteOn (14, 0, (juce::uint8) 1) };
    for (int n = 0; n < 128; ++n)
    {
        const int total = juce::jlimit (0, 15875, juce::roundToInt (valueAt (n) * 15875.0f));
        events.push_back (juce::MidiMessage::noteOn (15, n, (juce::uint8) (total / 126 + 1)));
        events.push_back (juce::MidiMessage::noteOn (16, n, (juce::uint8) (total % 126 + 1)));
    }
    events.push_back (juce::MidiMessage::noteOn (14, 1, (juce::uint8) 1));

    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 256);
    for (size_t first = 0; first < events.size(); first += 32)
    {
        juce::MidiBuffer midi;
        for (size_t i = first; i < std::min (events.size(), first + 32); ++i)
            midi.addEvent (events[i], (int) (i - first));
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
    EXPECT_TRUE (vhost::pumpUntil ([&] { return curvesVersion (format, plugin) > before; }))
        << "the upload was never installed";
}

// Hosts keep processing around a restore; the LV2 wrapper reports the restored parameter values
// to the host only from its next run.
void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    plugin.setStateInformation (block.getData(), (int) block.getSize());
    vhost::SignalSource silence;
    silence.kind = vhost::SignalSource::Kind::silence;
    vhost::process (plugin, silence, nullptr, { 64 }, 64);
    vhost::dispatchPendingMessages();
}

void expectSameValues (const std::vector<float>& expected, juce::AudioPluginInstance& plugin)
{
    const auto actual = vhost::parameterValues (plugin);
    ASSERT_EQ (expected.size(), actual.size());
    juce::StringArray names;
    for (auto* p : plugin.getParameters())
        if (vhost::isOwnParameter (*p))
            names.add (p->getName (256));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (expected[i], actual[i], 1.0e-4f) << "parameter " << names[(int) i];
}
} // namespace

class HostState : public HostTest {};
VEXLO_HOST_TEST_FORMATS (HostState);

TEST_P (HostState, SavedBlockIsThePluginsOwnState)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    const auto xml = pluginXml (format(), save (*plugin));
    ASSERT_NE (xml, nullptr) << "the host block carries no readable state of the plug-in";
    EXPECT_TRUE (xml->hasTagName ("VEXLO_SIDECHAIN"));
    ASSERT_NE (xml->getChildByName ("CURVES"), nullptr);
    EXPECT_EQ (xml->getChildByName ("CURVES")->getStringAttribute ("b0s0"),
               "0.00000,0.00000,0.0000;0.50000,1.00000,0.6000;1.00000,1.00000,0.0000;");
}

TEST_P (HostState, RestoreBringsBackEverythingAndSavesTheSameBlock)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    juce::Random random (3);

    const auto saved = save (*plugin);
    const auto savedValues = vhost::parameterValues (*plugin);

    // Change everything a host can reach: every parameter and, over MIDI, a curve.
    randomiseAll (*plugin, random);
    uploadCurve (format(), *plugin, [] (int n) { return (float) n / 127.0f; });
    restore (*plugin, saved);
    expectSameValues (savedValues, *plugin);
    const auto first = save (*plugin);

    randomiseAll (*plugin, random);
    uploadCurve (format(), *plugin, [] (int n) { return n < 64 ? 0.0f : 1.0f; });
    restore (*plugin, saved);
    expectSameValues (savedValues, *plugin);
    const auto second = save (*plugin);

    // A restore leaves nothing of what came before it: both saves after it are the same block.
    EXPECT_TRUE (first == second);
}

TEST_P (HostState, MidiCurveUploadReachesTheSavedState)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    uploadCurve (format(), *plugin, [] (int n) { return (float) n / 127.0f; });
    const auto xml = pluginXml (format(), save (*plugin));
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("CURVES"), nullptr);
    EXPECT_EQ (xml->getChildByName ("CURVES")->getStringAttribute ("b0s0"), "0.00000,0.00000,0.0000;1.00000,1.00000,0.0000;");
}

TEST_P (HostState, GarbageRestoreChangesNothing)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    juce::Random random (5);
    randomiseAll (*plugin, random);
    uploadCurve (format(), *plugin, [] (int n) { return n % 2 == 0 ? 0.25f : 0.75f; });

    // The values as the plug-in holds them (snapped to their steps), not as the host last sent them.
    restore (*plugin, save (*plugin));
    const auto before = save (*plugin);
    const auto values = vhost::parameterValues (*plugin);
    const auto own = vhost::pluginStateOf (format(), before);
    ASSERT_TRUE (own.has_value());
    ASSERT_GT (own->getSize(), 9u);

    // Blocks of the host's own format, each carrying a broken plug-in block.
    juce::MemoryBlock randomBytes;
    for (int i = 0; i < 1000; ++i)
        randomBytes.append (&i, 1);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) random.nextInt (256);

    const auto withHeader = [] (const char* magic, juce::uint32 length, const juce::String& text)
    {
        juce::MemoryBlock b;
        b.append (magic, 4);
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        b.append (&le, 4);
        b.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        return b;
    };
    const juce::String otherTree = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OTHER_PLUGIN><PARAM id=\"mix\" value=\"0\"/></OTHER_PLUGIN>";
    const juce::String brokenXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VEXLO_SIDECHAIN><PARAM id=\"mix\" value=";

    juce::MemoryBlock truncated (own->getData(), own->getSize() / 2);
    juce::MemoryBlock corrupted (*own);
    for (size_t i = 20; i < corrupted.getSize(); i += 37)
        corrupted[i] = '<';

    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock ("VC2!\0\0\0\0", 8) },
        { "random bytes", randomBytes },
        { "length beyond the block", withHeader ("VC2!", 0x7fffffff, otherTree) },
        { "another plug-in's tree", withHeader ("VC2!", (juce::uint32) otherTree.getNumBytesAsUTF8() + 1, otherTree) },
        { "unfinished XML", withHeader ("VC2!", (juce::uint32) brokenXml.getNumBytesAsUTF8() + 1, brokenXml) },
        { "wrong magic", withHeader ("XXXX", (juce::uint32) otherTree.getNumBytesAsUTF8() + 1, otherTree) },
        { "first half of a real block", truncated },
        { "real block with damaged XML", corrupted },
    };

    for (const auto& [name, garbage] : cases)
    {
        SCOPED_TRACE (name);
        restore (*plugin, vhost::withPluginState (format(), before, garbage));
        expectSameValues (values, *plugin);
        const auto after = vhost::pluginStateOf (format(), save (*plugin));
        ASSERT_TRUE (after.has_value());
        EXPECT_TRUE (*after == *own) << "the plug-in's state changed";
    }
}

TEST_P (HostState, RestoreWhileProcessingDoesNotCrash)
{
    auto plugin = loadPrepared (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    juce::Random random (9);

    std::vector<juce::MemoryBlock> blocks;
    for (int i = 0; i < 4; ++i)
    {
        randomiseAll (*plugin, random);
        uploadCurve (format(), *plugin, [i] (int n) { return (float) ((n * (i + 1)) % 128) / 127.0f; });
        blocks.push_back (save (*plugin));
    }

    vhost::BackgroundAudio audio (*plugin, vhost::SignalSource {}, { 256, 64 }, 4800);

    // Hosts restore on the message thread while the audio thread keeps running.
    for (int i = 0; i < 300; ++i)
    {
        const auto& block = blocks[(size_t) random.nextInt ((int) blocks.size())];
        plugin->setStateInformation (block.getData(), (int) block.getSize());
        if (i % 10 == 0)
        {
            save (*plugin);
            vhost::dispatchPendingMessages();
        }
    }
    const auto result = audio.stop();

    EXPECT_GT (result.samples, 0);
    EXPECT_TRUE (result.finite);
}
