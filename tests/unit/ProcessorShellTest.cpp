/*
 * Checks the processor as a host first meets it: accepted bus layouts, fixed answers, and the
 * state left by the constructor. The tests read public members directly, including the engine's
 * lookup tables and the raw parameter pointers, so they also hold the links between those parts.
 * Curves must match the tables rendered from them, and the parameter index enum must match the
 * host order. No audio is processed and prepareToPlay is not called, so the values seen are those
 * from construction.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout from channel sets in bus order: the first input is the main one and the second
// the sidechain. An empty list gives a side with no buses at all, which differs from a bus that is
// present but disabled.
juce::AudioProcessor::BusesLayout layout (std::vector<Set> ins, std::vector<Set> outs)
{
    juce::AudioProcessor::BusesLayout l;
    for (auto& s : ins)
        l.inputBuses.add (s);
    for (auto& s : outs)
        l.outputBuses.add (s);
    return l;
}

struct LayoutCase
{
    const char* name;
    juce::AudioProcessor::BusesLayout layout;
    bool accepted;
};
} // namespace

TEST (ProcessorShell, BusLayouts)
{
    VexloSidechainProcessor p;
    // The cases spell out one rule: main input and output must match and be mono or stereo, while
    // the sidechain may be mono, stereo, disabled or absent. Mono in with stereo out fails on the
    // match, quadraphonic on the channel count.
    const LayoutCase cases[] {
        { "stereo with stereo sidechain", layout ({ Set::stereo(), Set::stereo() }, { Set::stereo() }), true },
        { "stereo, sidechain disabled", layout ({ Set::stereo(), Set::disabled() }, { Set::stereo() }), true },
        { "mono in, mono out", layout ({ Set::mono(), Set::stereo() }, { Set::mono() }), true },
        { "mono sidechain", layout ({ Set::stereo(), Set::mono() }, { Set::stereo() }), true },
        { "no sidechain bus", layout ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono in, stereo out", layout ({ Set::mono(), Set::stereo() }, { Set::stereo() }), false },
        { "quadraphonic out", layout ({ Set::quadraphonic(), Set::stereo() }, { Set::quadraphonic() }), false },
        { "no output bus", layout ({ Set::stereo(), Set::stereo() }, {}), false },
        { "six-channel sidechain", layout ({ Set::stereo(), Set::create5point1() }, { Set::stereo() }), false },
        { "main buses disabled", layout ({ Set::disabled() }, { Set::disabled() }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (c.layout), c.accepted) << c.name;
}

TEST (ProcessorShell, DeclaresBusesAndFixedAnswers)
{
    VexloSidechainProcessor p;
    // The counts are asserted first because the bus pointers below are used without a null check.
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    for (auto* bus : { p.getBus (true, 0), p.getBus (true, 1), p.getBus (false, 0) })
    {
        EXPECT_TRUE (bus->isEnabled());
        EXPECT_EQ (bus->getCurrentLayout(), Set::stereo());
    }

    EXPECT_EQ (p.getName(), "Vexlo Sidechain");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // There is a single program, so asking for number 5 must leave the current one at 0.
    p.setCurrentProgram (5);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getProgramName (3), "");
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());

    // The bypass parameter given to the host is a two-entry choice, not a bool parameter, so a
    // cast to the bool type would give null.
    auto* bypass = dynamic_cast<juce::AudioParameterChoice*> (p.getBypassParameter());
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->paramID, "bypass");
    EXPECT_EQ (bypass->choices, juce::StringArray ({ "OFF", "ON" }));
}

TEST (ProcessorShell, StateRightAfterConstruction)
{
    VexloSidechainProcessor p;
    // Matches the 200 ms default of the lenMs parameter.
    EXPECT_EQ (p.curveLengthMs.load(), 200.0);
    EXPECT_EQ (p.sampleRate, 48000.0);
    EXPECT_EQ (p.engine.sampleRate, 48000.0);
    EXPECT_EQ (p.heldNotes, 0);
    EXPECT_EQ (p.reportedLatency.load(), -1);
    EXPECT_EQ (p.pendingLatency.load(), -1);
    // Room for 256 entries is reserved up front, so adding that many later needs no reallocation.
    EXPECT_GE (p.noteOnPositions.capacity(), 256u);
    EXPECT_EQ (p.uploadValues[0], -1.0f);
    EXPECT_EQ (p.uploadValues[127], -1.0f);
    EXPECT_EQ (p.uploadHigh[64], -1);
    EXPECT_EQ (p.uploadSnapshot[10], 0.0f);
    EXPECT_FALSE (p.uploadReady.load());

    const auto text = [] (const vs::Curve& c) { return c.toString(); };
    // Rows 0 to 3 hold duck curves and rows 4 to 7 ring curves; slot 0 is A and slot 1 is B. Ring
    // rows start with the same curve in both slots, duck rows with two separate defaults.
    for (int row = 0; row < 8; ++row)
    {
        const auto expectA = row < 4 ? vs::Curve::defaultDuckA() : vs::Curve::ringDefault();
        const auto expectB = row < 4 ? vs::Curve::defaultDuckB() : vs::Curve::ringDefault();
        EXPECT_EQ (text (p.curves[(size_t) row][0]), text (expectA)) << "row " << row;
        EXPECT_EQ (text (p.curves[(size_t) row][1]), text (expectB)) << "row " << row;

        for (int slot = 0; slot < 2; ++slot)
        {
            auto& lut = p.engine.luts[row][slot];
            // `published` is the index of the buffer compared below, so the constructor must have
            // filled buffer 2 before this state is reached.
            EXPECT_EQ (lut.published.load(), 2);
            EXPECT_EQ (lut.inUse.load(), 0);
            float expected[vs::CurveLut::size];
            p.curves[(size_t) row][(size_t) slot].renderLUT (expected, vs::CurveLut::size);
            // The comparison is exact, and ASSERT ends the test at the first differing entry
            // instead of reporting the whole table.
            for (int i = 0; i < vs::CurveLut::size; ++i)
                ASSERT_EQ (lut.buffers[2][(size_t) i], expected[i]) << row << "/" << slot << " entry " << i;
        }
    }
}

TEST (ProcessorShell, RawPointersFollowTheParameters)
{
    VexloSidechainProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), vs::param::count);
    for (int i = 0; i < params.size(); ++i)
    {
        // A cast to a reference throws on a wrong type, which fails the test, so no null check is
        // needed.
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*params[i]).paramID;
        const auto index = (vs::param::Index) i;
        EXPECT_EQ (id, vs::param::id (index));
        // Compares addresses, not values: raw must point at the parameter's own atomic so that
        // later changes show through it.
        EXPECT_EQ (p.raw[index], p.apvts.getRawParameterValue (id)) << id;
    }

    EXPECT_FLOAT_EQ (p.raw[vs::param::lookahead]->load(), 2.8f);
    // The argument is normalised. Lookahead runs linearly from 0 to 10, so 0.5 must read back as 5
    // through the pointer.
    p.apvts.getParameter (vs::param::id (vs::param::lookahead))->setValueNotifyingHost (0.5f);
    EXPECT_FLOAT_EQ (p.raw[vs::param::lookahead]->load(), 5.0f);
}
