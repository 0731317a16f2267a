/*
 * Saves and restores the processor's state and checks what comes through: parameters, the sixteen
 * curves, the view properties under UI and the reported latency. Several tests follow one path:
 * save gives the binary block, treeOf opens it as a ValueTree to be edited, blockOf packs it again
 * and restore hands it to a processor. Blocks that don't hold this plugin's state must leave the
 * processor untouched, while single bad values inside a good block are replaced or dropped one by
 * one.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <random>
#include "PluginProcessor.h"

namespace
{
// Each point is x,y,bend with five, five and four decimals, which is the resolution at which a
// curve survives a save.
const std::string duckAText = "0.00000,0.00000,0.0000;0.50000,1.00000,0.6000;1.00000,1.00000,0.0000;";
const std::string duckBText = "0.00000,0.35000,0.0000;0.70000,1.00000,0.3000;1.00000,1.00000,0.0000;";
const std::string ringText = "0.00000,1.00000,0.0000;0.50000,0.00000,0.6000;1.00000,0.00000,0.0000;";

juce::MemoryBlock save (VexloSidechainProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (VexloSidechainProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// A block that doesn't parse gives an invalid tree, which a caller can detect with hasType or
// isValid.
juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// The tree must be valid: createXml returns a null pointer for an invalid one, and the result is
// dereferenced here.
juce::MemoryBlock blockOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

// The copy is made while curveLock is held, so the caller can read it without the lock.
vs::Curve storedCurve (VexloSidechainProcessor& p, int row, int slot)
{
    const std::lock_guard<std::mutex> lock (p.curveLock);
    return p.curves[(size_t) row][(size_t) slot];
}

// A curve's index in the result is row * 2 + slot, so row 2 slot 1 is 5; tests that pick out
// single curves depend on this order.
std::vector<std::string> allCurveTexts (VexloSidechainProcessor& p)
{
    std::vector<std::string> texts;
    for (int row = 0; row < 8; ++row)
        for (int slot = 0; slot < 2; ++slot)
            texts.push_back (storedCurve (p, row, slot).toString());
    return texts;
}

std::vector<float> allParameterValues (VexloSidechainProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}

// A missing UI child or property gives a void var, which reads as 0 when cast to a number.
juce::var uiProperty (VexloSidechainProcessor& p, const char* name)
{
    return p.apvts.state.getChildWithName ("UI").getProperty (name);
}

// A curve that differs in every slot, with bends, so a lost or swapped curve shows.
vs::Curve distinctCurve (int index)
{
    vs::Curve c;
    // k runs from 0 to 15 / 16 and is also the first point's y, so each index starts at its own
    // height.
    const float k = (float) index / 16.0f;
    // 0.123456 has one digit more than the text keeps: it is saved as 0.12346, 0.000004 off and
    // still within the round trip's tolerance.
    c.points = { { 0.0f, k, 0.0f }, { 0.3f + 0.01f * k, 1.0f - k, -0.7f + k }, { 0.61234f, 0.123456f, 0.33333f },
                 { 1.0f, 0.5f * k, 0.98765f } };
    c.sanitise();
    return c;
}

struct StateFixture : ::testing::Test
{
    std::unique_ptr<VexloSidechainProcessor> proc = std::make_unique<VexloSidechainProcessor>();
};
} // namespace

TEST_F (StateFixture, FreshProcessorSavesTheDefaultCurveTexts)
{
    const auto tree = treeOf (save (*proc));
    ASSERT_TRUE (tree.hasType ("VEXLO_SIDECHAIN"));
    const auto curves = tree.getChildWithName ("CURVES");
    ASSERT_TRUE (curves.isValid());
    EXPECT_EQ (curves.getNumProperties(), 16);
    EXPECT_EQ (curves.getProperty ("b0s0").toString().toStdString(), duckAText);
    EXPECT_EQ (curves.getProperty ("b0s1").toString().toStdString(), duckBText);
    EXPECT_EQ (curves.getProperty ("b3s1").toString().toStdString(), duckBText);
    EXPECT_EQ (curves.getProperty ("b4s0").toString().toStdString(), ringText);
    EXPECT_EQ (curves.getProperty ("b4s1").toString().toStdString(), ringText);
    EXPECT_EQ (curves.getProperty ("b7s1").toString().toStdString(), ringText);

    // Only the saved copy gets the curves; the live tree is left alone.
    EXPECT_FALSE (proc->apvts.state.getChildWithName ("CURVES").isValid());
}

TEST_F (StateFixture, BlockIsVersionedXmlAndRepeatable)
{
    const auto first = save (*proc);
    const auto second = save (*proc);
    EXPECT_EQ (first, second);

    ASSERT_GT (first.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (first.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // The block is four bytes of magic, a little-endian length, the XML text and a closing zero,
    // so 4 + 4 + 1 = 9 bytes are not text. The cast to uint8 keeps a byte above 127 from spreading
    // its sign into the higher bits.
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= (std::uint32_t) (std::uint8_t) bytes[4 + i] << (8 * i);
    EXPECT_EQ (length, first.getSize() - 9);
    EXPECT_EQ (bytes[first.getSize() - 1], 0);
    EXPECT_EQ (std::string (bytes + 8, 5), "<?xml");
}

TEST_F (StateFixture, RoundTripRestoresParametersCurvesAndView)
{
    // The values 0.37, 0.66, 0.95, 0.24 and so on stay below 1 and differ between neighbours, so a
    // parameter restored in its neighbour's place shows.
    auto params = proc->getParameters();
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (std::fmod (0.37f + 0.29f * (float) i, 1.0f));
    for (int i = 0; i < 16; ++i)
        proc->setCurve (i / 2, i % 2, distinctCurve (i));
    auto ui = proc->apvts.state.getOrCreateChildWithName ("UI", nullptr);
    ui.setProperty ("uiScale", 1.3, nullptr);
    ui.setProperty ("band", 2, nullptr);
    ui.setProperty ("barShiftMs", 123.5, nullptr);
    ui.setProperty ("linkBands", true, nullptr);

    const auto block = save (*proc);
    // Starts at its defaults, so the values compared below must have come through the block.
    auto other = std::make_unique<VexloSidechainProcessor>();
    restore (*other, block);

    const auto expected = allParameterValues (*proc);
    const auto restored = allParameterValues (*other);
    ASSERT_EQ (restored.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (restored[i], expected[i], 1e-6f) << other->getParameters()[(int) i]->getName (64);

    for (int row = 0; row < 8; ++row)
        for (int slot = 0; slot < 2; ++slot)
        {
            const auto a = storedCurve (*proc, row, slot);
            const auto b = storedCurve (*other, row, slot);
            ASSERT_EQ (a.points.size(), b.points.size());
            for (size_t i = 0; i < a.points.size(); ++i)
            {
                // Half a unit of the last saved decimal, for x and y as well as for the coarser
                // bend.
                EXPECT_NEAR (b.points[i].x, a.points[i].x, 0.000005f);
                EXPECT_NEAR (b.points[i].y, a.points[i].y, 0.000005f);
                EXPECT_NEAR (b.points[i].bend, a.points[i].bend, 0.00005f);
            }
        }

    EXPECT_DOUBLE_EQ ((double) uiProperty (*other, "uiScale"), 1.3);
    EXPECT_EQ ((int) uiProperty (*other, "band"), 2);
    EXPECT_DOUBLE_EQ ((double) uiProperty (*other, "barShiftMs"), 123.5);
    EXPECT_TRUE ((bool) uiProperty (*other, "linkBands"));

    // The restored tables are published: row 3 slot B starts at its curve's first value.
    auto& lut = other->engine.luts[3][1];
    // published picks the buffer in use, and its first entry is the curve's first y, here 7 / 16 =
    // 0.4375. A restore that changed the stored curves alone would leave the old table in place.
    EXPECT_FLOAT_EQ (lut.buffers[(size_t) lut.published.load()][0], distinctCurve (7).points[0].y);
}

TEST_F (StateFixture, PartialCurvesChildKeepsTheMissingAndEmptyCurves)
{
    auto source = std::make_unique<VexloSidechainProcessor>();
    for (int i = 0; i < 16; ++i)
        source->setCurve (i / 2, i % 2, distinctCurve (i));
    auto tree = treeOf (save (*source));
    auto curves = tree.getChildWithName ("CURVES");
    curves.removeProperty ("b2s1", nullptr);
    curves.setProperty ("b3s0", "", nullptr);

    // proc still has its three-point defaults while source's curves have four points, so a kept
    // curve can't be mistaken for a restored one.
    const auto before = allCurveTexts (*proc);
    restore (*proc, blockOf (tree));
    const auto after = allCurveTexts (*proc);
    const auto sourceTexts = allCurveTexts (*source);
    for (int i = 0; i < 16; ++i)
    {
        if (i == 5 || i == 6) // b2s1, b3s0
            EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << i;
        else
            EXPECT_EQ (after[(size_t) i], sourceTexts[(size_t) i]) << i;
    }
}

TEST_F (StateFixture, UnreadableCurveTextBecomesTheDefaultDuckingCurve)
{
    auto tree = treeOf (save (*proc));
    // Text that can't be read is not treated like a missing curve: the slot doesn't keep what it
    // had but takes the ducking default, even in a row past the ducking ones.
    tree.getChildWithName ("CURVES").setProperty ("b5s0", "garbage", nullptr);
    restore (*proc, blockOf (tree));
    EXPECT_EQ (storedCurve (*proc, 5, 0).toString(), duckAText);
}

TEST_F (StateFixture, RestoreCountsCurvesVersionOn)
{
    auto tree = treeOf (save (*proc));
    // The count goes on from the number in the block, 5 to 6; a block without a UI child counts
    // from 0 and gives 1.
    tree.getOrCreateChildWithName ("UI", nullptr).setProperty ("curvesVersion", 5, nullptr);
    restore (*proc, blockOf (tree));
    EXPECT_EQ ((int) uiProperty (*proc, "curvesVersion"), 6);

    auto fresh = std::make_unique<VexloSidechainProcessor>();
    auto withoutUi = treeOf (save (*fresh));
    ASSERT_FALSE (withoutUi.getChildWithName ("UI").isValid());
    restore (*fresh, blockOf (withoutUi));
    EXPECT_EQ ((int) uiProperty (*fresh, "curvesVersion"), 1);
}

TEST_F (StateFixture, ListenersHearTheRestoreAtOnce)
{
    struct Counter : juce::ValueTree::Listener
    {
        int count = 0;
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
        {
            if (t.hasType ("UI") && id.toString() == "curvesVersion")
                ++count;
        }
    } counter;

    // JUCE ties listeners to the ValueTree object, not to the data behind it, so this one stays
    // attached if the restore assigns another tree. No message loop runs before the check, so the
    // change must arrive inside restore. counter is a local and has to be removed before the test
    // ends, because proc outlives it.
    proc->apvts.state.addListener (&counter);
    restore (*proc, save (*proc));
    proc->apvts.state.removeListener (&counter);
    EXPECT_EQ (counter.count, 1);
}

struct LatencyCase
{
    float lookaheadMs, preDuckMs;
    double sampleRate;
    int latency;
};

void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.lookaheadMs << "ms_" << c.preDuckMs << "ms_at_" << c.sampleRate;
}

class StateLatencyTest : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (StateLatencyTest, ReportedAtOnce)
{
    const auto& c = GetParam();
    auto source = std::make_unique<VexloSidechainProcessor>();
    auto set = [&] (vs::param::Index i, float v)
    {
        // setValueNotifyingHost takes a normalised value, so the milliseconds go through the
        // parameter's own range first.
        auto* p = source->apvts.getParameter (vs::param::id (i));
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    };
    set (vs::param::lookahead, c.lookaheadMs);
    set (vs::param::preDuck, c.preDuckMs);

    auto proc = std::make_unique<VexloSidechainProcessor>();
    // Set directly, without a prepare, so the latency must come from the restore itself: (2.8 +
    // 1.0) ms at 48000 Hz is 182.4 samples, reported as 182.
    proc->sampleRate = c.sampleRate;
    restore (*proc, save (*source));
    EXPECT_EQ (proc->getLatencySamples(), c.latency);
    EXPECT_EQ (proc->pendingLatency.load(), c.latency);
    EXPECT_EQ (proc->reportedLatency.load(), c.latency);
}

INSTANTIATE_TEST_SUITE_P (State, StateLatencyTest, ::testing::Values (
    LatencyCase { 2.8f, 0.0f, 48000.0, 134 },   // 134.4, also the rate before any prepare
    LatencyCase { 2.8f, 0.0f, 44100.0, 123 },
    LatencyCase { 2.8f, 1.0f, 48000.0, 182 },
    LatencyCase { 10.0f, 10.0f, 96000.0, 1920 }));

namespace
{
// Curves are held as text and the live tree as XML, so both compare with ==; the XML also covers
// the UI properties.
struct Snapshot
{
    std::vector<float> params;
    std::vector<std::string> curves;
    int latency;
    int reported;
    juce::String tree;
};

Snapshot snapshotOf (VexloSidechainProcessor& p)
{
    return { allParameterValues (p), allCurveTexts (p), p.getLatencySamples(), p.reportedLatency.load(),
             p.apvts.state.toXmlString() };
}

void expectUnchanged (const Snapshot& a, const Snapshot& b)
{
    EXPECT_EQ (a.params, b.params);
    EXPECT_EQ (a.curves, b.curves);
    EXPECT_EQ (a.latency, b.latency);
    EXPECT_EQ (a.reported, b.reported);
    EXPECT_EQ (a.tree, b.tree);
}
} // namespace

TEST_F (StateFixture, RejectedBlocksChangeNothing)
{
    // Mix and one curve differ from the defaults, so a rejected block that was applied in part
    // would show.
    auto source = std::make_unique<VexloSidechainProcessor>();
    source->apvts.getParameter (vs::param::id (vs::param::mix))->setValueNotifyingHost (0.25f);
    source->setCurve (0, 0, distinctCurve (3));
    const auto good = save (*source);

    std::vector<std::pair<const char*, juce::MemoryBlock>> blocks;
    // Eight bytes are just the magic and the length, with no text behind them.
    blocks.emplace_back ("eightBytes", juce::MemoryBlock (good.getData(), 8));
    blocks.emplace_back ("truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2));
    {
        // The fixed seed gives the same noise on every run. The second block puts the right magic
        // in front of it, so the first four bytes no longer give it away.
        std::mt19937 rng (1234);
        juce::MemoryBlock noise (4096);
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) (rng() & 0xff);
        blocks.emplace_back ("randomBytes", noise);
        auto headed = noise;
        std::memcpy (headed.getData(), "VC2!", 4);
        blocks.emplace_back ("randomAfterHeader", headed);
    }
    {
        // The same children and properties under another root, so the root's type is what sets it
        // apart from a good block.
        auto other = treeOf (good);
        juce::ValueTree foreign ("OTHER_PLUGIN");
        foreign.copyPropertiesAndChildrenFrom (other, nullptr);
        blocks.emplace_back ("otherRootType", blockOf (foreign));
    }
    {
        juce::MemoryBlock noXml;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("VEXLO_SIDECHAIN"), noXml);
        noXml.setSize (noXml.getSize() - 3); // cut into the XML text
        blocks.emplace_back ("cutText", noXml);
    }

    // One snapshot serves the whole list. The blocks go into the same processor in turn, so a
    // change made by one still shows unless a later one undoes it.
    const auto before = snapshotOf (*proc);
    for (const auto& [name, block] : blocks)
    {
        SCOPED_TRACE (name);
        restore (*proc, block);
        expectUnchanged (before, snapshotOf (*proc));
    }
    // A null pointer with a positive size, then good data with a negative one: neither may be
    // read.
    proc->setStateInformation (nullptr, 100);
    proc->setStateInformation (good.getData(), -5);
    expectUnchanged (before, snapshotOf (*proc));
}

TEST_F (StateFixture, NonFiniteNumbersTakeTheirDefaults)
{
    auto tree = treeOf (save (*proc));
    auto setParam = [&] (vs::param::Index i, const char* text)
    {
        // A parameter is saved as a PARAM child with an id and a value; the text goes in
        // unconverted and so reaches the XML as written.
        for (auto child : tree)
            if (child.hasType ("PARAM") && child.getProperty ("id").toString() == vs::param::id (i))
                child.setProperty ("value", text, nullptr);
    };
    setParam (vs::param::lookahead, "nan");
    setParam (vs::param::mix, "inf");
    setParam (vs::param::ringCarrier, "-inf");
    // A well-formed number, but beyond the range of a double, so it reads as infinity.
    setParam (vs::param::xLow, "1e999");
    auto ui = tree.getOrCreateChildWithName ("UI", nullptr);
    ui.setProperty ("uiScale", "nan", nullptr);
    ui.setProperty ("barShiftMs", "-inf", nullptr);
    ui.setProperty ("band", 3, nullptr);
    ui.setProperty ("curvesVersion", "inf", nullptr);

    // Start from other values, so a default is seen to be set rather than kept.
    const vs::param::Index changed[] { vs::param::lookahead, vs::param::mix, vs::param::ringCarrier, vs::param::xLow };
    for (auto i : changed)
        proc->apvts.getParameter (vs::param::id (i))->setValueNotifyingHost (0.9f);

    restore (*proc, blockOf (tree));
    for (auto i : changed)
    {
        const auto* id = vs::param::id (i);
        auto* p = proc->apvts.getParameter (id);
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << id;
        EXPECT_TRUE (std::isfinite (proc->apvts.getRawParameterValue (id)->load())) << id;
    }
    // 134 samples is a 2.8 ms lookahead at 48000 Hz with no pre-duck, so the latency follows from
    // the default and not from the "nan" in the block or the 0.9 set before.
    EXPECT_EQ (proc->getLatencySamples(), 134);

    // Non-finite view numbers are removed and the finite one beside them stays. A non-finite
    // version counts as 0, so the restore makes it 1.
    const auto restoredUi = proc->apvts.state.getChildWithName ("UI");
    EXPECT_FALSE (restoredUi.hasProperty ("uiScale"));
    EXPECT_FALSE (restoredUi.hasProperty ("barShiftMs"));
    EXPECT_EQ ((int) restoredUi.getProperty ("band"), 3);
    EXPECT_EQ ((int) restoredUi.getProperty ("curvesVersion"), 1);
}

TEST_F (StateFixture, HugeCurveTextIsReadOnlyUpToItsBound)
{
    auto tree = treeOf (save (*proc));
    // Grows to 200000 points of ten characters, two million in all, far more than a curve may
    // hold.
    std::string huge;
    for (int i = 0; i < 200000; ++i)
        huge += "0.5,0.5,0;";
    tree.getChildWithName ("CURVES").setProperty ("b1s0", juce::String (huge), nullptr);
    restore (*proc, blockOf (tree));
    // The point count is checked against the limit alone; how many of these identical points
    // remain is left open.
    EXPECT_LE (storedCurve (*proc, 1, 0).points.size(), vs::Curve::maxPoints);
}
