/*
 * Creates the editor's controls: each gets its place in the content component and, where it stands
 * for a parameter, an attachment that keeps both in step. Small helpers cover the repeated cases,
 * and setupControls works through them zone by zone. Clicks that change only the view, such as
 * tabs, bands and slots, go to select methods through onClick instead. Controls added with
 * addChildComponent start hidden. The setup is meant to run once, as a second call would append
 * the combo items again.
 */
#include "editor/PluginEditor.h"

namespace
{
// Width of one line of text as the union of its glyph boxes (JUCE 7 has no getStringBounds).
float glyphRunWidth (const juce::Font& f, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, text, 0.0f, 0.0f);
    // Starting at glyph 0, -1 takes all that remain, and true counts white space too, so a
    // trailing blank adds to the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace

VexloSidechainEditor::PressWatch::~PressWatch() = default;

// Marks the time between a press and its release on the watched button. JUCE calls a button's own
// mouseUp before its listeners, so down is still true while the button's onClick runs.
void VexloSidechainEditor::PressWatch::mouseDown (const juce::MouseEvent&) { down = true; }

void VexloSidechainEditor::PressWatch::mouseUp (const juce::MouseEvent&) { down = false; }

void VexloSidechainEditor::setupToggle (juce::TextButton& button, const juce::String& text, juce::Colour colour,
                                        const juce::String& tip)
{
    button.setButtonText (text);
    // Without this a click would not flip the state, and an attached parameter would keep its
    // value.
    button.setClickingTogglesState (true);
    // Stored as 64 bits because an opaque ARGB value does not fit a signed 32-bit int: 0xffff8a2a
    // is 4294937130.
    button.getProperties().set ("colour", juce::var ((juce::int64) colour.getARGB()));
    button.setTooltip (tip);
    content.addAndMakeVisible (button);
}

// Fills the box before attaching it, because the attachment selects the current parameter value on
// creation and spreads the normalised range over the number of items. With 4 items a value of 2/3
// selects index 2, so the list must match the parameter's choices in count and order. Ids start at
// 1 because 0 means nothing selected.
void VexloSidechainEditor::setupCombo (juce::ComboBox& box, const juce::StringArray& items, const char* parameterId,
                                       std::unique_ptr<ComboBoxAttachment>& attachment, const juce::String& tip)
{
    box.addItemList (items, 1);
    auto made = std::make_unique<ComboBoxAttachment> (processorRef.apvts, parameterId, box);
    std::swap (attachment, made); // the old attachment goes after the new one is stored
    made.reset();
    box.setTooltip (tip); // the box passes it on to its text label
    content.addAndMakeVisible (box);
}

// The link lasts as long as the returned object, so the caller has to keep it, and must drop it
// before the knob goes, since its destructor still touches the slider.
std::unique_ptr<VexloSidechainEditor::SliderAttachment> VexloSidechainEditor::attach (cc::Knob& knob,
                                                                                      const juce::String& parameterId)
{
    return std::make_unique<SliderAttachment> (processorRef.apvts, parameterId, knob.slider);
}

void VexloSidechainEditor::setupControls()
{
    auto& state = processorRef.apvts;

    // Top bar.
    setupToggle (ringToggle, "RING", cc::vexlo,
                 "Ring modulator on the sidechain, first in the chain. Its amount follows its own curve.");
    setupToggle (duckToggle, "DUCK", cc::neon,
                 "Volume ducking (default), after the ring mod: it can clean up or shape the ring.");
    ringAttachment = std::make_unique<ButtonAttachment> (state, vs::param::id (vs::param::ringOn), ringToggle);
    // The false limits the watch to the button itself. A click from the keyboard does not set
    // down, so it toggles the ring without switching the module.
    ringToggle.addMouseListener (&pressWatch, false);
    // Only a real press switches the edited module; automation and state loads leave it alone.
    ringToggle.onClick = [this]
    {
        // The state has already flipped when this runs: turning the ring on opens its curve,
        // turning it off goes to the ducking curve.
        if (pressWatch.down)
            selectModule (ringToggle.getToggleState() ? 0 : 1);
    };
    duckAttachment = std::make_unique<ButtonAttachment> (state, vs::param::id (vs::param::duckOn), duckToggle);
    setupToggle (multibandToggle, "MULTIBAND", cc::accent,
                 "Split into 3 bands (LOW / MID / HIGH). Each band has its own ring and ducking curves and depths.");
    setupToggle (bypassToggle, "BYPASS", cc::layerC, "Bypass the effect (latency is kept, 10 ms crossfade).");
    multibandAttachment = std::make_unique<ButtonAttachment> (state, vs::param::id (vs::param::multiband), multibandToggle);
    bypassAttachment = std::make_unique<ButtonAttachment> (state, vs::param::id (vs::param::bypass), bypassToggle);

    // Scope and tube.
    content.addAndMakeVisible (scope);
    content.addChildComponent (tube);
    tube.setTooltip ("Gain reduction.");

    // Curve header.
    ringTab.getProperties().set ("vexlo", true);
    ringTab.setTooltip ("Edit the ring curve: how much ring mod after each hit (up = more ring). "
                        "The ducking curve is shown dashed.");
    ringTab.setRadioGroupId (100);
    // A click does not flip the tab by itself; it only calls onClick, and the state changes where
    // code sets it. Within the radio group, switching one tab on switches the other off.
    ringTab.setClickingTogglesState (false);
    content.addAndMakeVisible (ringTab);
    duckTab.setTooltip ("Edit the ducking curve: the volume after each hit (down = quieter).");
    duckTab.setRadioGroupId (100);
    duckTab.setClickingTogglesState (false);
    content.addAndMakeVisible (duckTab);
    ringTab.onClick = [this] { selectModule (0); };
    duckTab.onClick = [this] { selectModule (1); };

    // Button 0 takes name 1 and selects band 1, since band 0 has no button in this row.
    for (int i = 0; i < 3; ++i)
    {
        auto& b = bandButtons[(size_t) i];
        const auto name = Choices::bandNames()[i + 1];
        b.setButtonText (name);
        b.setTooltip ("Edit the " + name.toLowerCase() + " band.");
        b.setRadioGroupId (101);
        b.setClickingTogglesState (false);
        content.addAndMakeVisible (b);
        b.onClick = [this, i] { selectBand (i + 1); };
    }

    slotAButton.onClick = [this] { selectSlot (0); };
    slotBButton.onClick = [this] { selectSlot (1); };
    slotAButton.setTooltip ("Ducking curve A (morph = 0 %).");
    slotBButton.setTooltip ("Ducking curve B (morph = 100 %).");
    content.addAndMakeVisible (slotAButton);
    content.addAndMakeVisible (slotBButton);

    copyButton.setTooltip ("Copy the ducking curve being edited to the other slot.");
    copyButton.onClick = [this] { copyToOtherSlot(); };
    content.addAndMakeVisible (copyButton);

    setupToggle (linkToggle, "LINK", cc::accent, "Link bands: edits and presets apply to the three bands at once.");
    linkToggle.onClick = [this] { setLinked (linkToggle.getToggleState()); };
    // Restored without a notification, so setLinked does not write the same value back; that is
    // why the next line hands the flag to the curve editor itself. A state without the property
    // counts as not linked.
    linkToggle.setToggleState ((bool) uiState().getProperty ("linkBands", false), juce::dontSendNotification);
    curveEditor.link = linkToggle.getToggleState();

    presetBox.setTextWhenNothingSelected ("PRESETS");
    // Ids run from 1 in this order and presetShape switches on them, so an entry moved here has to
    // move there too. Id 1, Classic Pump, is served by the default case.
    presetBox.addItemList ({ "Classic Pump", "Hard Cut", "Soft Duck", "Pluck", "Long Swell", "Double Tap",
                             "Stutter 1/4", "Trance Gate", "Reverse Pump", "Flat (off)" },
                           1);
    // loadPreset clears the selection without a notification, so it does not call itself again
    // through onChange.
    presetBox.onChange = [this] { loadPreset(); };
    presetBox.setTooltip ("Load a shape into the curve being edited (the length is set separately).");
    content.addAndMakeVisible (presetBox);

    content.addAndMakeVisible (curveEditor);

    fineButton.setClickingTogglesState (false);
    // Works as a switch: from page 2 it returns to the page of the current module, 0 or 1, and
    // from either of those it opens page 2.
    fineButton.onClick = [this] { setRightPage (page == 2 ? module : 2); };
    fineButton.setTooltip ("Set-and-forget settings: detector, timing and band split. Click again to go back.");
    content.addAndMakeVisible (fineButton);

    // Ring page.
    setupCombo (carrierBox, Choices::carriers(), vs::param::id (vs::param::ringCarrier), carrierAttachment,
                "Carrier: SC Rectified carves the kick out of the sound (default); Sidechain multiplies by the "
                "sidechain audio itself (metallic intermod).");
    envFollowAttachment = attach (envFollowKnob, vs::param::id (vs::param::ringEnv));
    envFollowKnob.slider.setTooltip ("100 %: the ring follows its curve on each hit. 0 %: always on, no curve.");
    content.addChildComponent (envFollowKnob);
    biasAttachment = attach (biasKnob, vs::param::id (vs::param::ringBias));
    biasKnob.slider.setTooltip (
        "0 % = true ring modulation (bipolar, metallic), 100 % = amplitude modulation (tremolo-like).");
    content.addChildComponent (biasKnob);
    toneAttachment = attach (toneKnob, vs::param::id (vs::param::ringTone));
    toneKnob.slider.setTooltip ("Low-pass on the ring signal to tame harsh sidebands.");
    content.addChildComponent (toneKnob);
    // Gets no attachment in this method, and neither do depthKnob and morphKnob below.
    ringDepthKnob.slider.setTooltip (
        "How much ring-modulated signal replaces the dry signal (per band in multiband).");
    content.addChildComponent (ringDepthKnob);

    // Ducking page and the header's MORPH knob.
    depthKnob.slider.setTooltip ("How far the ducking curve pulls the volume down (per band in multiband).");
    morphKnob.slider.setTooltip ("Morph between ducking curve A and B. Automate it for evolving pumps.");
    morphKnob.inlineLabel = true;
    // Rounds the measured text and adds 6 of room: a width of 41.6 gives 42 + 6 = 48.
    morphKnob.labelWidth = juce::roundToInt (glyphRunWidth (cc::font (13.0f, true), morphKnob.label)) + 6;
    // Writing a field does not start a layout, so resized is called by hand to apply the new label
    // width before the repaint.
    morphKnob.resized();
    morphKnob.repaint();
    content.addChildComponent (depthKnob);
    content.addChildComponent (morphKnob);
    setupCombo (stereoBox, Choices::stereoModes(), vs::param::id (vs::param::stereo), stereoAttachment,
                "Duck the whole stereo image, only the mid, or only the sides.");
    // setupCombo makes the box visible, so this one, which belongs to the ducking page, is hidden
    // again afterwards.
    stereoBox.setVisible (false);

    // Fine page.
    soloBox.addItemList (Choices::soloModes(), 1);
    // Attached by hand and not through setupCombo, which would show the box. The items are already
    // in, as the attachment needs them when it is made.
    soloAttachment = std::make_unique<ComboBoxAttachment> (state, "solo", soloBox);
    soloBox.setTooltip ("Listen to one band only (multiband).");
    content.addChildComponent (soloBox);
    xLowAttachment = attach (xLowKnob, vs::param::id (vs::param::xLow));
    xHighAttachment = attach (xHighKnob, vs::param::id (vs::param::xHigh));
    xLowKnob.slider.setTooltip ("Low / mid crossover (LR4, 24 dB/oct).");
    xHighKnob.slider.setTooltip ("Mid / high crossover (LR4, 24 dB/oct).");
    content.addChildComponent (xLowKnob);
    content.addChildComponent (xHighKnob);

    // Trigger zone.
    setupCombo (sourceBox, Choices::sources(), vs::param::id (vs::param::source), sourceAttachment,
                "What starts the curve: the sidechain input, MIDI notes, the host tempo, or sidechain + MIDI.");
    setupCombo (detModeBox, Choices::detModes(), vs::param::id (vs::param::detMode), detModeAttachment,
                "Transient: one curve per hit. Sustained: the curve holds while the source stays loud "
                "(or a MIDI note is held).");
    setupToggle (listenToggle, "LISTEN SC", cc::layerA, "Monitor the sidechain input.");
    listenAttachment = std::make_unique<ButtonAttachment> (state, vs::param::id (vs::param::listen), listenToggle);

    content.addAndMakeVisible (scGainKnob);
    content.addAndMakeVisible (sensKnob);
    content.addAndMakeVisible (threshKnob);
    // This knob and the next belong to the fine page, where the background draws a TRIGGER caption
    // over them, so they start hidden while the three above show at once.
    content.addChildComponent (detHpfKnob);
    content.addChildComponent (holdKnob);
    // The attachment also gives the slider its range and value text from the parameter, so neither
    // is set here.
    scGainAttachment = attach (scGainKnob, vs::param::id (vs::param::scGain));
    sensAttachment = attach (sensKnob, vs::param::id (vs::param::sens));
    threshAttachment = attach (threshKnob, vs::param::id (vs::param::thresh));
    detHpfAttachment = attach (detHpfKnob, vs::param::id (vs::param::detHpf));
    holdAttachment = attach (holdKnob, vs::param::id (vs::param::hold));
    scGainKnob.slider.setTooltip ("Sidechain level into the detector.");
    sensKnob.slider.setTooltip ("Lower = fewer false hits (longer detector release / higher sustained threshold).");
    threshKnob.slider.setTooltip ("Transient threshold: how many dB a hit must jump above the recent level.");
    detHpfKnob.slider.setTooltip ("High-pass on the detector only, so bass rumble does not trigger.");
    holdKnob.slider.setTooltip ("Minimum time between two triggers.");

    // Time zone.
    setupCombo (lenModeBox, Choices::lenModes(), vs::param::id (vs::param::lenMode), lenModeAttachment,
                "Curve length. Changing it never overwrites the drawn curve.");
    setupCombo (lenSyncBox, Choices::divisions(), vs::param::id (vs::param::lenSync), lenSyncAttachment,
                "Length in Sync mode (note value at the host tempo).");
    setupCombo (rateBox, Choices::divisions(), vs::param::id (vs::param::rate), rateAttachment, "Trigger interval when the source is Tempo.");

    content.addAndMakeVisible (lengthKnob);
    // Hidden at first like the detector pair; the fine page draws its TIME caption from this knob
    // to smoothKnob.
    content.addChildComponent (lookaheadKnob);
    content.addChildComponent (preDuckKnob);
    content.addChildComponent (smoothKnob);
    lengthAttachment = attach (lengthKnob, vs::param::id (vs::param::lenMs));
    lookaheadAttachment = attach (lookaheadKnob, vs::param::id (vs::param::lookahead));
    preDuckAttachment = attach (preDuckKnob, vs::param::id (vs::param::preDuck));
    smoothAttachment = attach (smoothKnob, vs::param::id (vs::param::smooth));
    lengthKnob.slider.setTooltip ("Curve length in Free mode.");
    lookaheadKnob.slider.setTooltip (
        "Delays the audio so the curve starts exactly on the heard hit (reported to the host as latency).");
    preDuckKnob.slider.setTooltip ("Ducks this long BEFORE the hit is heard, so the start of the transient is "
                                   "already down (no click). Adds to the latency.");
    smoothKnob.slider.setTooltip ("Gain smoothing against clicks.");

    // Output zone.
    content.addAndMakeVisible (mixKnob);
    content.addAndMakeVisible (outputKnob);
    mixAttachment = attach (mixKnob, vs::param::id (vs::param::mix));
    outputAttachment = attach (outputKnob, vs::param::id (vs::param::outGain));
}
