/*
 * Pins down the processor's parameter set: ids, names, ranges, defaults, steps, skews, value texts
 * and the choice lists. The tests that read parameters each build a fresh VexloSidechainProcessor,
 * so values start at their defaults and nothing carries over from one test to the next. Expected
 * values sit in tables, and a loop compares them with what the processor reports and names the row
 * on failure. The first table also fixes the host order, so adding, removing or moving a parameter
 * has to be matched there.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"

namespace
{
// Returns the text shown for a plain value, limited to 64 characters. getText expects a normalised
// value, so the plain one is converted first and then raised one float step at a time until
// converting back reaches it. `id` must name an existing parameter.
juce::String textAt (VexloSidechainProcessor& p, const char* id, float value)
{
    // The smallest normalised value that reaches `value`: a plain round trip can land just below a
    // text boundary such as 1000 Hz.
    auto* param = p.apvts.getParameter (id);
    float v = param->convertTo0to1 (value);
    // The bound of 1 ends the search at the top of a range, for example 20000 for ringTone, where
    // rounding could otherwise keep the result just short of the target.
    while (v < 1.0f && param->convertFrom0to1 (v) < value)
        v = std::nextafter (v, 2.0f);
    return param->getText (v, 64);
}

// One expected parameter, in plain units rather than normalised ones. A row's position in the
// table is its index in the host's list.
struct ParamRow
{
    const char* id;
    const char* name;
    float start, end, def;
};
} // namespace

TEST (Parameters, HostOrderIdsNamesRangesDefaults)
{
    VexloSidechainProcessor p;
    const auto& params = p.getParameters();
    // Stops the test on a wrong count, because the loop below indexes both the list and the table
    // up to 41.
    ASSERT_EQ (params.size(), 41);

    // Choice and switch rows give the index range and default index.
    const ParamRow rows[] {
        { "depth0", "Duck Depth", 0, 100, 100 },          { "ringOn", "Ring On", 0, 1, 0 },
        { "duckOn", "Duck On", 0, 1, 1 },                 { "source", "Trigger Source", 0, 3, 0 },
        { "detMode", "Detection Mode", 0, 1, 0 },         { "lenMode", "Length Mode", 0, 4, 1 },
        { "lenMs", "Length", 10, 4000, 200 },             { "lenSync", "Length Sync", 0, 17, 6 },
        { "ringDepth", "Ring Depth", 0, 100, 100 },       { "ringCarrier", "Ring Carrier", 0, 1, 1 },
        { "ringEnv", "Ring Env Follow", 0, 100, 100 },    { "ringBias", "Ring AM/RM", 0, 100, 0 },
        { "ringTone", "Ring Tone", 200, 20000, 20000 },   { "morph0", "Duck Morph A>B", 0, 100, 0 },
        { "scGain", "Sidechain Gain", -24, 24, 0 },       { "sens", "Sensitivity", 0, 100, 100 },
        { "thresh", "Threshold", 0.1f, 12, 1.09f },       { "detHpf", "Detect HPF", 20, 5000, 1000 },
        { "hold", "Retrigger Hold", 5, 500, 50 },         { "rate", "Tempo Rate", 0, 17, 6 },
        { "multiband", "Multiband", 0, 1, 0 },            { "xLow", "Low Crossover", 30, 3000, 120 },
        { "xHigh", "High Crossover", 1000, 16000, 3000 }, { "ringDepth1", "Low Ring Depth", 0, 100, 100 },
        { "depth1", "Low Duck Depth", 0, 100, 100 },      { "morph1", "Low Duck Morph A>B", 0, 100, 0 },
        { "ringDepth2", "Mid Ring Depth", 0, 100, 100 },  { "depth2", "Mid Duck Depth", 0, 100, 100 },
        { "morph2", "Mid Duck Morph A>B", 0, 100, 0 },    { "ringDepth3", "High Ring Depth", 0, 100, 100 },
        { "depth3", "High Duck Depth", 0, 100, 100 },     { "morph3", "High Duck Morph A>B", 0, 100, 0 },
        { "solo", "Band Solo", 0, 3, 0 },                 { "lookahead", "Lookahead", 0, 10, 2.8f },
        { "smooth", "Smooth", 0, 20, 1.25f },             { "stereo", "Stereo Mode", 0, 2, 0 },
        { "mix", "Mix", 0, 100, 100 },                    { "outGain", "Output", -24, 24, 0 },
        { "listen", "Listen Sidechain", 0, 1, 0 },        { "bypass", "Bypass", 0, 1, 0 },
        { "preDuck", "Pre-Duck", 0, 10, 0 },
    };

    for (int i = 0; i < 41; ++i)
    {
        // The host list holds base-class pointers; id, version hint and range are reached through
        // this cast.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        const auto& row = rows[i];
        EXPECT_EQ (param->paramID, row.id) << "position " << i;
        // The argument is a maximum length, well above the longest name here, so names are
        // compared uncut.
        EXPECT_EQ (param->getName (100), row.name) << row.id;
        EXPECT_EQ (param->getVersionHint(), 1) << row.id;
        const auto& range = param->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start) << row.id;
        EXPECT_FLOAT_EQ (range.end, row.end) << row.id;
        // The default is stored normalised and has to go back through the range. That trip rounds,
        // most of all on skewed ranges such as thresh, hence the tolerance.
        EXPECT_NEAR (range.convertFrom0to1 (param->getDefaultValue()), row.def, 1e-4) << row.id;
        // The raw value is in plain units and must already equal the default before anything sets
        // it.
        EXPECT_NEAR (p.apvts.getRawParameterValue (row.id)->load(), row.def, 1e-4) << row.id;
    }
}

TEST (Parameters, StepsAndSkews)
{
    VexloSidechainProcessor p;
    struct Row { const char* id; float step, skew; };
    // A step of 0 means a continuous range. A skew of 1 is linear, and a smaller one gives the low
    // end more of the control's travel.
    const Row rows[] {
        { "lenMs", 0.1f, 0.4f },          { "ringTone", 0.0f, 0.28906482f }, { "thresh", 0.01f, 0.5f },
        { "detHpf", 0.0f, 0.24561775f },  { "hold", 0.1f, 0.5f },            { "xLow", 0.0f, 0.28906482f },
        { "xHigh", 0.0f, 0.43067655f },   { "lookahead", 0.01f, 1.0f },      { "smooth", 0.01f, 0.5f },
        { "preDuck", 0.01f, 0.5f },       { "depth2", 0.1f, 1.0f },          { "scGain", 0.1f, 1.0f },
    };
    for (const auto& r : rows)
    {
        const auto& range = p.apvts.getParameter (r.id)->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.interval, r.step) << r.id;
        EXPECT_FLOAT_EQ (range.skew, r.skew) << r.id;
        EXPECT_FALSE (range.symmetricSkew) << r.id;
    }
    // A centre skew puts the geometric mean of the range in the middle of the control.
    EXPECT_NEAR (p.apvts.getParameter ("ringTone")->getNormalisableRange().convertFrom0to1 (0.5f), 2000.0f, 0.5f);
    // With skew 0.43067655 the middle maps to 0.5 ^ (1 / 0.43067655) = 0.2 of the range: 1000 +
    // 0.2 * 15000 = 4000, which equals sqrt (1000 * 16000).
    EXPECT_NEAR (p.apvts.getParameter ("xHigh")->getNormalisableRange().convertFrom0to1 (0.5f), 4000.0f, 0.5f);
}

TEST (Parameters, ValueTexts)
{
    VexloSidechainProcessor p;
    struct Row { const char* id; float value; const char* text; };
    // Several rows sit on either side of a format change: ms texts lose their decimals at 10, and
    // Hz becomes kHz at 1000. Choice rows pass the index as the value, so 17 for rate is the last
    // of the 18 divisions.
    const Row rows[] {
        { "lookahead", 2.8f, "2.80 ms" }, { "smooth", 9.99f, "9.99 ms" },     { "smooth", 10.0f, "10 ms" },
        { "lenMs", 200.0f, "200 ms" },    { "ringTone", 999.0f, "999 Hz" },   { "ringTone", 1000.0f, "1.00 kHz" },
        { "xHigh", 3000.0f, "3.00 kHz" }, { "thresh", 1.09f, "1.1 dB" },      { "mix", 100.0f, "100 %" },
        { "mix", 0.0f, "0 %" },           { "scGain", -24.0f, "-24.0 dB" },   { "detHpf", 20.0f, "20 Hz" },
        { "ringTone", 20000.0f, "20.00 kHz" },                                { "preDuck", 0.0f, "0.00 ms" },
        { "source", 3.0f, "SC + MIDI" },  { "lenMode", 1.0f, "Med 200ms" },   { "lenSync", 6.0f, "1/4" },
        { "rate", 17.0f, "1/32T" },       { "ringCarrier", 1.0f, "SC Rectified" },
        { "bypass", 0.0f, "OFF" },        { "duckOn", 1.0f, "ON" },            { "stereo", 2.0f, "Side" },
    };
    for (const auto& r : rows)
        EXPECT_EQ (textAt (p, r.id, r.value), r.text) << r.id << " at " << r.value;
}

TEST (Parameters, ChoiceLists)
{
    EXPECT_EQ (Choices::sources(), juce::StringArray ({ "Sidechain", "MIDI", "Tempo", "SC + MIDI" }));
    EXPECT_EQ (Choices::lenModes().size(), 5);
    EXPECT_EQ (Choices::divisions().size(), 18);
    EXPECT_EQ (Choices::divisions()[13], "1/16.");
    EXPECT_EQ (Choices::soloModes()[2], "Mid");
    EXPECT_EQ (Choices::bandNames(), juce::StringArray ({ "FULL", "LOW", "MID", "HIGH" }));
    // Equal addresses show that repeated calls hand out the same list and not a new copy.
    EXPECT_EQ (&Choices::divisions(), &Choices::divisions());
}
