/*
 * Turns the parameter table into framework parameters and supplies the lists and value texts they
 * show. createLayout walks the table and makeParameter builds one parameter per row, with
 * textStyle picking the formatter for its unit. Once the parameter tree exists, RawParams::bind
 * walks the same table to collect the pointers to the live values.
 */
#include "Parameters.h"

namespace Choices
{
const juce::StringArray& sources()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. An entry's position is the parameter's value, so reordering a list changes what saved
    // values mean.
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
    // Each note length comes as plain, dotted, triplet: index 6 is "1/4", 7 is "1/4." and 8 is
    // "1/4T".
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

const juce::StringArray& offOn()
{
    static const juce::StringArray list { "OFF", "ON" };
    return list;
}
} // namespace Choices

void RawParams::bind (juce::AudioProcessorValueTreeState& state)
{
    // The pointers lead into the state's own storage, so the state must outlive their use.
    for (const auto& info : vs::param::table)
        values[info.index] = state.getRawParameterValue (info.id);
}

namespace vs::param
{
namespace
{
using Attributes = juce::AudioParameterFloatAttributes;

juce::String percentText (float v) { return juce::String (juce::roundToInt (v)) + " %"; }
juce::String decibelText (float v) { return juce::String ((double) v, 1) + " dB"; }

juce::String millisecondText (float v)
{
    // Short times keep two decimals: 2.8 shows as "2.80 ms", 200 as "200 ms".
    return v < 10.0f ? juce::String ((double) v, 2) + " ms" : juce::String (juce::roundToInt (v)) + " ms";
}

juce::String hertzText (float v)
{
    return v >= 1000.0f ? juce::String ((double) v / 1000.0, 2) + " kHz" : juce::String (juce::roundToInt (v)) + " Hz";
}

Attributes textStyle (Unit unit)
{
    juce::String (*toText) (float) = nullptr;
    switch (unit)
    {
        case Unit::percent:     toText = percentText; break;
        case Unit::decibel:     toText = decibelText; break;
        case Unit::millisecond: toText = millisecondText; break;
        case Unit::hertz:       toText = hertzText; break;
        case Unit::none:        return {};
    }
    // The lambda copies the function pointer, because toText is gone by the time a text is
    // requested.
    return Attributes().withStringFromValueFunction ([toText] (float v, int) { return toText (v); });
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterInfo& info)
{
    const juce::ParameterID pid { info.id, 1 };
    if (info.kind == Kind::number)
        return std::make_unique<juce::AudioParameterFloat> (
            pid, info.name, juce::NormalisableRange<float> (info.start, info.end, info.step, info.skew),
            info.defaultValue, textStyle (info.unit));
    // On/off switches are built here too, as two-entry choices, and their default of 0 or 1 serves
    // as the index.
    return std::make_unique<juce::AudioParameterChoice> (pid, info.name, info.choices(), (int) info.defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& info : table)
        layout.add (makeParameter (info));
    return layout;
}
} // namespace vs::param
