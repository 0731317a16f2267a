#include "Parameters.h"
#include <algorithm>

namespace Choices
{
const juce::StringArray& sources()
{
    static const juce::StringArray list { "Sidechain", "MIDI", "Tempo", "SC + MIDI" };
    return list;
}

const juce::StringArray& detModes()
{
    static const juce::StringArray list { "Transient", "Sustained" };
    return list;
}

const juce::StringArray& lenModes()
{
    static const juce::StringArray list { "Fine 50ms", "Med 200ms", "Wide 600ms", "Free", "Sync" };
    return list;
}

const juce::StringArray& divisions()
{
    static const juce::StringArray list { "1/1",  "1/1.",  "1/1T",  "1/2",  "1/2.",  "1/2T",
                                          "1/4",  "1/4.",  "1/4T",  "1/8",  "1/8.",  "1/8T",
                                          "1/16", "1/16.", "1/16T", "1/32", "1/32.", "1/32T" };
    return list;
}

const juce::StringArray& carriers()
{
    static const juce::StringArray list { "Sidechain", "SC Rectified" };
    return list;
}

const juce::StringArray& soloModes()
{
    static const juce::StringArray list { "Off", "Low", "Mid", "High" };
    return list;
}

const juce::StringArray& stereoModes()
{
    static const juce::StringArray list { "Stereo", "Mid", "Side" };
    return list;
}

const juce::StringArray& bandNames()
{
    static const juce::StringArray list { "FULL", "LOW", "MID", "HIGH" };
    return list;
}

double divisionBeats (int index)
{
    static constexpr double bases[] { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125 };
    index = std::clamp (index, 0, 17);
    const double base = bases[index / 3];
    switch (index % 3)
    {
        case 1:  return base * 1.5;
        case 2:  return base * 2.0 / 3.0;
        default: return base;
    }
}
} // namespace Choices

void RawParams::bind (juce::AudioProcessorValueTreeState& state)
{
    auto get = [&state] (const juce::String& id) { return state.getRawParameterValue (id); };
    bypass = get ("bypass");
    source = get ("source");
    detMode = get ("detMode");
    scGain = get ("scGain");
    sens = get ("sens");
    thresh = get ("thresh");
    detHpf = get ("detHpf");
    hold = get ("hold");
    lenMode = get ("lenMode");
    lenMs = get ("lenMs");
    lenSync = get ("lenSync");
    rate = get ("rate");
    multiband = get ("multiband");
    xLow = get ("xLow");
    xHigh = get ("xHigh");
    lookahead = get ("lookahead");
    preDuck = get ("preDuck");
    smooth = get ("smooth");
    stereo = get ("stereo");
    mix = get ("mix");
    outGain = get ("outGain");
    solo = get ("solo");
    listen = get ("listen");
    duckOn = get ("duckOn");
    ringOn = get ("ringOn");
    ringCarrier = get ("ringCarrier");
    ringEnv = get ("ringEnv");
    ringBias = get ("ringBias");
    ringTone = get ("ringTone");
    for (int b = 0; b < 4; ++b)
    {
        depth[b] = get ("depth" + juce::String (b));
        morph[b] = get ("morph" + juce::String (b));
        ringDepth[b] = get (vs::ringDepthId (b));
    }
}

namespace vs
{
juce::String ringDepthId (int band)
{
    return band == 0 ? juce::String ("ringDepth") : "ringDepth" + juce::String (band);
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Attributes = juce::AudioParameterFloatAttributes;

Attributes textStyle (std::function<juce::String (float)> toText)
{
    return Attributes().withStringFromValueFunction ([toText] (float v, int) { return toText (v); });
}

juce::String percentText (float v) { return juce::String (juce::roundToInt (v)) + " %"; }
juce::String decibelText (float v) { return juce::String ((double) v, 1) + " dB"; }

juce::String millisecondText (float v)
{
    return v < 10.0f ? juce::String ((double) v, 2) + " ms" : juce::String (juce::roundToInt (v)) + " ms";
}

juce::String hertzText (float v)
{
    return v >= 1000.0f ? juce::String ((double) v / 1000.0, 2) + " kHz" : juce::String (juce::roundToInt (v)) + " Hz";
}

void addFloat (Layout& layout, const juce::String& id, const juce::String& name, float start, float end,
               float step, float skew, float def, const Attributes& attributes)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                             juce::NormalisableRange<float> (start, end, step, skew),
                                                             def, attributes));
}

void addSwitch (Layout& layout, const juce::String& id, const juce::String& name, bool on)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name,
                                                              juce::StringArray { "OFF", "ON" }, on ? 1 : 0));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name,
                const juce::StringArray& list, int def)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, list, def));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    const auto pct = textStyle (percentText);
    const auto db = textStyle (decibelText);
    const auto ms = textStyle (millisecondText);
    const auto hz = textStyle (hertzText);

    Layout layout;
    addFloat (layout, "depth0", "Duck Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, pct);
    addSwitch (layout, "ringOn", "Ring On", false);
    addSwitch (layout, "duckOn", "Duck On", true);
    addChoice (layout, "source", "Trigger Source", Choices::sources(), 0);
    addChoice (layout, "detMode", "Detection Mode", Choices::detModes(), 0);
    addChoice (layout, "lenMode", "Length Mode", Choices::lenModes(), 1);
    addFloat (layout, "lenMs", "Length", 10.0f, 4000.0f, 0.1f, 0.4f, 200.0f, ms);
    addChoice (layout, "lenSync", "Length Sync", Choices::divisions(), 6);
    addFloat (layout, "ringDepth", "Ring Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, pct);
    addChoice (layout, "ringCarrier", "Ring Carrier", Choices::carriers(), 1);
    addFloat (layout, "ringEnv", "Ring Env Follow", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, pct);
    addFloat (layout, "ringBias", "Ring AM/RM", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, pct);
    addFloat (layout, "ringTone", "Ring Tone", 200.0f, 20000.0f, 0.0f, 0.28906482f, 20000.0f, hz);
    addFloat (layout, "morph0", "Duck Morph A>B", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, pct);
    addFloat (layout, "scGain", "Sidechain Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, db);
    addFloat (layout, "sens", "Sensitivity", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, pct);
    addFloat (layout, "thresh", "Threshold", 0.1f, 12.0f, 0.01f, 0.5f, 1.09f, db);
    addFloat (layout, "detHpf", "Detect HPF", 20.0f, 5000.0f, 0.0f, 0.24561775f, 1000.0f, hz);
    addFloat (layout, "hold", "Retrigger Hold", 5.0f, 500.0f, 0.1f, 0.5f, 50.0f, ms);
    addChoice (layout, "rate", "Tempo Rate", Choices::divisions(), 6);
    addSwitch (layout, "multiband", "Multiband", false);
    addFloat (layout, "xLow", "Low Crossover", 30.0f, 3000.0f, 0.0f, 0.28906482f, 120.0f, hz);
    addFloat (layout, "xHigh", "High Crossover", 1000.0f, 16000.0f, 0.0f, 0.43067655f, 3000.0f, hz);

    static const char* const bandLabels[] { "Full", "Low", "Mid", "High" };
    for (int b = 1; b <= 3; ++b)
    {
        const juce::String label (bandLabels[b]);
        addFloat (layout, ringDepthId (b), label + " Ring Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, pct);
        addFloat (layout, "depth" + juce::String (b), label + " Duck Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, pct);
        addFloat (layout, "morph" + juce::String (b), label + " Duck Morph A>B", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, pct);
    }

    addChoice (layout, "solo", "Band Solo", Choices::soloModes(), 0);
    addFloat (layout, "lookahead", "Lookahead", 0.0f, 10.0f, 0.01f, 1.0f, 2.8f, ms);
    addFloat (layout, "smooth", "Smooth", 0.0f, 20.0f, 0.01f, 0.5f, 1.25f, ms);
    addChoice (layout, "stereo", "Stereo Mode", Choices::stereoModes(), 0);
    addFloat (layout, "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, pct);
    addFloat (layout, "outGain", "Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, db);
    addSwitch (layout, "listen", "Listen Sidechain", false);
    addSwitch (layout, "bypass", "Bypass", false);
    addFloat (layout, "preDuck", "Pre-Duck", 0.0f, 10.0f, 0.01f, 0.5f, 0.0f, ms);
    return layout;
}
} // namespace vs
