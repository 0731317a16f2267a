/*
 * Declares every host parameter once, in a compile-time table from which the layout, the IDs, the
 * defaults and the raw value pointers are all derived. The number, choice and onOff helpers fill
 * the rows, and a static assertion ties each row's position to its Index. Lookups can therefore
 * index the table directly, without a search. The band helpers map a band number to an Index and
 * from there to an ID. RawParams must be bound to a parameter tree before its pointers are read.
 */
#pragma once
#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>

// The shared choice lists of the choice parameters and the editor.
namespace Choices
{
const juce::StringArray& sources();
const juce::StringArray& detModes();
const juce::StringArray& lenModes();
const juce::StringArray& divisions();
const juce::StringArray& carriers();
const juce::StringArray& soloModes();
const juce::StringArray& stereoModes();
const juce::StringArray& bandNames();
const juce::StringArray& offOn();
} // namespace Choices

namespace vs::param
{
// The host parameters in host order (saved states and hosts depend on it); each is the index
// of its declaration in `table`.
enum Index : int
{
    // A new entry needs a table row at the same position; count stays last because it sizes the
    // table and the pointer array.
    depth0, ringOn, duckOn, source, detMode, lenMode, lenMs, lenSync, ringDepth0, ringCarrier, ringEnv,
    ringBias, ringTone, morph0, scGain, sens, thresh, detHpf, hold, rate, multiband, xLow, xHigh,
    ringDepth1, depth1, morph1, ringDepth2, depth2, morph2, ringDepth3, depth3, morph3,
    solo, lookahead, smooth, stereo, mix, outGain, listen, bypass, preDuck,
    count
};

// A number becomes a float parameter, while choice and onOff both become choice parameters.
enum class Kind { number, choice, onOff };
// Picks the text formatter; none leaves the text to the framework.
enum class Unit { none, percent, decibel, millisecond, hertz };

// One parameter as the host sees it. Numbers have a range, step, skew and unit; choices and
// on/off switches count their entries from 0. `defaultValue` is a plain value (an index for
// choices) and also stands in for a value the host automated to NaN or infinity.
struct ParameterInfo
{
    Index index;
    // The key for looking the parameter up in the tree, also stored in saved states, so renaming
    // it orphans saved values.
    const char* id;
    const char* name;
    Kind kind;
    // A step of 0 means continuous. A skew below 1 gives the low end more travel: the middle of
    // lenMs is 10 + 3990 * 0.5^(1 / 0.4), about 715 ms.
    float start, end, step, skew;
    float defaultValue;
    Unit unit;
    // Null for numbers, so check kind before calling it. A function pointer lets the table stay
    // constexpr, which a StringArray would not.
    const juce::StringArray& (*choices)();
};

constexpr ParameterInfo number (Index i, const char* id, const char* name, float start, float end, float step,
                                float skew, float def, Unit unit)
{
    return { i, id, name, Kind::number, start, end, step, skew, def, unit, nullptr };
}

// start and end both stay 0 here; the number of entries comes from the list, not from the range.
constexpr ParameterInfo choice (Index i, const char* id, const char* name, const juce::StringArray& (*list)(), int def)
{
    return { i, id, name, Kind::choice, 0.0f, 0.0f, 1.0f, 1.0f, (float) def, Unit::none, list };
}

// The values are the positions in Choices::offOn: 0 is "OFF", 1 is "ON".
constexpr ParameterInfo onOff (Index i, const char* id, const char* name, bool on)
{
    return { i, id, name, Kind::onOff, 0.0f, 1.0f, 1.0f, 1.0f, on ? 1.0f : 0.0f, Unit::none, Choices::offOn };
}

// The skews of the hertz rows put the geometric mean of the range at mid travel: for ringTone, 200
// + 19800 * 0.5^(1 / 0.28906482) is about 2000 Hz. Choice defaults are list positions, so the 6 of
// lenSync and rate means "1/4".
inline constexpr ParameterInfo table[count] {
    number (depth0, "depth0", "Duck Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    onOff (ringOn, "ringOn", "Ring On", false),
    onOff (duckOn, "duckOn", "Duck On", true),
    choice (source, "source", "Trigger Source", Choices::sources, 0),
    choice (detMode, "detMode", "Detection Mode", Choices::detModes, 0),
    choice (lenMode, "lenMode", "Length Mode", Choices::lenModes, 1),
    number (lenMs, "lenMs", "Length", 10.0f, 4000.0f, 0.1f, 0.4f, 200.0f, Unit::millisecond),
    choice (lenSync, "lenSync", "Length Sync", Choices::divisions, 6),
    number (ringDepth0, "ringDepth", "Ring Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    choice (ringCarrier, "ringCarrier", "Ring Carrier", Choices::carriers, 1),
    number (ringEnv, "ringEnv", "Ring Env Follow", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    number (ringBias, "ringBias", "Ring AM/RM", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, Unit::percent),
    number (ringTone, "ringTone", "Ring Tone", 200.0f, 20000.0f, 0.0f, 0.28906482f, 20000.0f, Unit::hertz),
    number (morph0, "morph0", "Duck Morph A>B", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, Unit::percent),
    number (scGain, "scGain", "Sidechain Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, Unit::decibel),
    number (sens, "sens", "Sensitivity", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    number (thresh, "thresh", "Threshold", 0.1f, 12.0f, 0.01f, 0.5f, 1.09f, Unit::decibel),
    number (detHpf, "detHpf", "Detect HPF", 20.0f, 5000.0f, 0.0f, 0.24561775f, 1000.0f, Unit::hertz),
    number (hold, "hold", "Retrigger Hold", 5.0f, 500.0f, 0.1f, 0.5f, 50.0f, Unit::millisecond),
    choice (rate, "rate", "Tempo Rate", Choices::divisions, 6),
    onOff (multiband, "multiband", "Multiband", false),
    number (xLow, "xLow", "Low Crossover", 30.0f, 3000.0f, 0.0f, 0.28906482f, 120.0f, Unit::hertz),
    number (xHigh, "xHigh", "High Crossover", 1000.0f, 16000.0f, 0.0f, 0.43067655f, 3000.0f, Unit::hertz),
    number (ringDepth1, "ringDepth1", "Low Ring Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    number (depth1, "depth1", "Low Duck Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    number (morph1, "morph1", "Low Duck Morph A>B", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, Unit::percent),
    number (ringDepth2, "ringDepth2", "Mid Ring Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    number (depth2, "depth2", "Mid Duck Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    number (morph2, "morph2", "Mid Duck Morph A>B", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, Unit::percent),
    number (ringDepth3, "ringDepth3", "High Ring Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    number (depth3, "depth3", "High Duck Depth", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    number (morph3, "morph3", "High Duck Morph A>B", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, Unit::percent),
    choice (solo, "solo", "Band Solo", Choices::soloModes, 0),
    number (lookahead, "lookahead", "Lookahead", 0.0f, 10.0f, 0.01f, 1.0f, 2.8f, Unit::millisecond),
    number (smooth, "smooth", "Smooth", 0.0f, 20.0f, 0.01f, 0.5f, 1.25f, Unit::millisecond),
    choice (stereo, "stereo", "Stereo Mode", Choices::stereoModes, 0),
    number (mix, "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, Unit::percent),
    number (outGain, "outGain", "Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, Unit::decibel),
    onOff (listen, "listen", "Listen Sidechain", false),
    onOff (bypass, "bypass", "Bypass", false),
    number (preDuck, "preDuck", "Pre-Duck", 0.0f, 10.0f, 0.01f, 0.5f, 0.0f, Unit::millisecond),
};

// Also catches a forgotten row: the table's last entry is then zero-filled, and its index 0 does
// not match its position. A surplus row already fails to compile against the array size.
constexpr bool declaredInIndexOrder()
{
    for (int i = 0; i < count; ++i)
        if (table[i].index != i)
            return false;
    return true;
}
static_assert (declaredInIndexOrder(), "each declaration sits at its own index");

// Direct indexing relies on the assertion above; i must be below count.
constexpr const char* id (Index i) { return table[i].id; }
constexpr float defaultOf (Index i) { return table[i].defaultValue; }

// The per-band parameters of band 0 (Full) to 3 (High); the band is clamped to that range.
inline constexpr Index depthOfBand[4] { depth0, depth1, depth2, depth3 };
inline constexpr Index morphOfBand[4] { morph0, morph1, morph2, morph3 };
inline constexpr Index ringDepthOfBand[4] { ringDepth0, ringDepth1, ringDepth2, ringDepth3 };
// For example, -1 becomes 0 and 7 becomes 3, so the lookups below stay inside their arrays.
constexpr int clampBand (int band) { return band < 0 ? 0 : (band > 3 ? 3 : band); }
constexpr Index depth (int band) { return depthOfBand[clampBand (band)]; }
constexpr Index morph (int band) { return morphOfBand[clampBand (band)]; }
constexpr Index ringDepth (int band) { return ringDepthOfBand[clampBand (band)]; }

// Their IDs; a band outside 0..3 names no parameter ("").
constexpr bool isBand (int band) { return band >= 0 && band <= 3; }
// The test comes before the lookup because depth() clamps: depth (4) is depth3, yet depthId (4) is
// "".
constexpr const char* depthId (int band) { return isBand (band) ? id (depth (band)) : ""; }
constexpr const char* morphId (int band) { return isBand (band) ? id (morph (band)) : ""; }
// Band 0 yields "ringDepth", without a digit, so build no ID by appending the band number.
constexpr const char* ringDepthId (int band) { return isBand (band) ? id (ringDepth (band)) : ""; }

// The host parameters built from `table`, in its order.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace vs::param

// Pointers to the parameters' raw values, filled once from `table` so the audio thread never
// looks up IDs.
struct RawParams
{
    // All null until bind has run.
    std::atomic<float>* values[vs::param::count] {};

    // Returns the pointer, not the value: the caller loads through it, and so sees the current
    // setting on each read.
    const std::atomic<float>* operator[] (vs::param::Index i) const noexcept { return values[i]; }
    void bind (juce::AudioProcessorValueTreeState& state);
};
