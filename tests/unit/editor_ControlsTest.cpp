/*
 * Checks that the editor's controls and the processor's parameters drive each other, and that
 * texts, tooltips and clicks behave as expected. Tables pair controls with their parameter id or
 * text, and a loop walks each table, with SCOPED_TRACE naming the row that failed. Control changes
 * are sent synchronously, so the result can be read on the next line; triggered clicks are queued
 * instead and need the message queue run first. The last two tests follow the selection itself:
 * module and page 0 are the ring, module and page 1 the ducking, and page 2 holds the fine
 * settings.
 */
#include "editor_TestSupport.h"

using EditorControls = edtest::EditorTest;
using Editor = VexloSidechainEditor;

namespace
{
// Returns the tooltip of the first Label among the box's direct children. The fallback text
// matches none of the expected tooltips, so a box without a label fails the comparison instead of
// passing on an empty string.
juce::String labelTooltip (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getTooltip();
    return "<no label>";
}
} // namespace

// Each knob is tested both ways with two different positions, 0.71 from the slider and 0.23 from
// the parameter, so the second check cannot pass on the value left by the first.
TEST_F (EditorControls, KnobsMoveTheirParametersAndFollowThem)
{
    auto& e = open();
    const std::pair<cc::Knob Editor::*, const char*> bound[] = {
        { &Editor::envFollowKnob, "ringEnv" }, { &Editor::biasKnob, "ringBias" },   { &Editor::toneKnob, "ringTone" },
        { &Editor::xLowKnob, "xLow" },         { &Editor::xHighKnob, "xHigh" },     { &Editor::scGainKnob, "scGain" },
        { &Editor::sensKnob, "sens" },         { &Editor::threshKnob, "thresh" },   { &Editor::detHpfKnob, "detHpf" },
        { &Editor::holdKnob, "hold" },         { &Editor::lengthKnob, "lenMs" },    { &Editor::lookaheadKnob, "lookahead" },
        { &Editor::preDuckKnob, "preDuck" },   { &Editor::smoothKnob, "smooth" },   { &Editor::mixKnob, "mix" },
        { &Editor::outputKnob, "outGain" },    { &Editor::depthKnob, "depth0" },    { &Editor::morphKnob, "morph0" },
        { &Editor::ringDepthKnob, "ringDepth" },
    };
    for (const auto& [member, id] : bound)
    {
        SCOPED_TRACE (id);
        auto& slider = (e.*member).slider;
        auto* p = processor.apvts.getParameter (id);

        // The slider works in the parameter's real units, so the normalised 0.71 is converted
        // through the parameter's range first. The synchronous notification makes the parameter
        // change before the next line.
        slider.setValue (p->convertFrom0to1 (0.71f), juce::sendNotificationSync);
        EXPECT_NEAR (p->getValue(), 0.71f, 0.02f);
        EXPECT_NEAR (param (id), (float) slider.getValue(), 1.0e-3f);

        // setValueNotifyingHost takes a normalised value, while param() gives real units, as the
        // slider does.
        p->setValueNotifyingHost (0.23f);
        EXPECT_NEAR ((float) slider.getValue(), param (id), 1.0e-3f);
        EXPECT_NEAR (p->getValue(), 0.23f, 0.02f);
    }
}

TEST_F (EditorControls, CombosAndTogglesAreBoundByParameterId)
{
    auto& e = open();
    const std::pair<juce::ComboBox Editor::*, const char*> combos[] = {
        { &Editor::carrierBox, "ringCarrier" }, { &Editor::stereoBox, "stereo" },   { &Editor::soloBox, "solo" },
        { &Editor::sourceBox, "source" },       { &Editor::detModeBox, "detMode" }, { &Editor::lenModeBox, "lenMode" },
        { &Editor::lenSyncBox, "lenSync" },     { &Editor::rateBox, "rate" },
    };
    for (const auto& [member, id] : combos)
    {
        SCOPED_TRACE (id);
        auto& box = e.*member;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id));
        // A wrong id or a parameter of another type makes the cast null, so the test has to stop
        // here before choice is used.
        ASSERT_NE (choice, nullptr);
        ASSERT_EQ (box.getNumItems(), choice->choices.size());
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            EXPECT_EQ (box.getItemText (i), choice->choices[i]);
            // Combo box ids start at 1 because JUCE uses 0 for no selection, so choice index i
            // sits at id i + 1: selecting id 2 below must give index 1, and parameter value 0 must
            // give id 1.
            EXPECT_EQ (box.getItemId (i), i + 1);
        }

        box.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (choice->getIndex(), 1);
        setParam (id, 0.0f);
        EXPECT_EQ (box.getSelectedId(), 1);
    }

    const std::pair<juce::TextButton Editor::*, const char*> toggles[] = {
        { &Editor::duckToggle, "duckOn" },  { &Editor::multibandToggle, "multiband" }, { &Editor::bypassToggle, "bypass" },
        { &Editor::listenToggle, "listen" }, { &Editor::ringToggle, "ringOn" },
    };
    for (const auto& [member, id] : toggles)
    {
        SCOPED_TRACE (id);
        auto& button = e.*member;
        EXPECT_TRUE (button.getClickingTogglesState());
        // Starting from the current value makes the test independent of each parameter's default.
        // The button flips it, then setParam restores it and the button has to follow.
        const bool before = param (id) > 0.5f;
        button.setToggleState (! before, juce::sendNotificationSync);
        EXPECT_EQ (param (id) > 0.5f, ! before);
        setParam (id, before ? 1.0f : 0.0f);
        EXPECT_EQ (button.getToggleState(), before);
    }
}

TEST_F (EditorControls, ToggleTextsAndLampColours)
{
    auto& e = open();
    const std::tuple<juce::TextButton*, const char*, juce::Colour> toggles[] = {
        { &e.ringToggle, "RING", cc::vexlo },         { &e.duckToggle, "DUCK", cc::neon },
        { &e.multibandToggle, "MULTIBAND", cc::accent }, { &e.bypassToggle, "BYPASS", cc::layerC },
        { &e.linkToggle, "LINK", cc::accent },         { &e.listenToggle, "LISTEN SC", cc::layerA },
    };
    for (const auto& [button, text, colour] : toggles)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (button->getButtonText(), text);
        // An opaque colour's ARGB value, such as 0xff000000 = 4278190080, is over the 32-bit int
        // limit of 2147483647. Stored as int64 it stays positive and converts back unchanged.
        const auto& stored = button->getProperties()["colour"];
        EXPECT_TRUE (stored.isInt64());
        EXPECT_EQ ((juce::int64) stored, (juce::int64) colour.getARGB());
    }
    EXPECT_TRUE ((bool) e.ringTab.getProperties()["vexlo"]);
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "PRESETS");
    EXPECT_EQ (e.presetBox.getNumItems(), 10);
    // Item indices start at 0 and ids at 1, so index 9 is the preset with id 10.
    EXPECT_EQ (e.presetBox.getItemText (9), "Flat (off)");
}

// SettableTooltipClient is a base that buttons, boxes and sliders share, so one table can hold
// them all. For knobs the tip is read from the inner slider. Mix and output are expected to have
// none.
TEST_F (EditorControls, TooltipsReadAsWritten)
{
    auto& e = open();
    const std::pair<juce::SettableTooltipClient*, const char*> tips[] = {
        { &e.ringToggle, "Ring modulator on the sidechain, first in the chain. Its amount follows its own curve." },
        { &e.duckToggle, "Volume ducking (default), after the ring mod: it can clean up or shape the ring." },
        { &e.multibandToggle,
          "Split into 3 bands (LOW / MID / HIGH). Each band has its own ring and ducking curves and depths." },
        { &e.bypassToggle, "Bypass the effect (latency is kept, 10 ms crossfade)." },
        { &e.tube, "Gain reduction." },
        { &e.ringTab, "Edit the ring curve: how much ring mod after each hit (up = more ring). The ducking curve is "
                      "shown dashed." },
        { &e.duckTab, "Edit the ducking curve: the volume after each hit (down = quieter)." },
        { &e.bandButtons[0], "Edit the low band." },
        { &e.bandButtons[1], "Edit the mid band." },
        { &e.bandButtons[2], "Edit the high band." },
        { &e.slotAButton, "Ducking curve A (morph = 0 %)." },
        { &e.slotBButton, "Ducking curve B (morph = 100 %)." },
        { &e.copyButton, "Copy the ducking curve being edited to the other slot." },
        { &e.linkToggle, "Link bands: edits and presets apply to the three bands at once." },
        { &e.presetBox, "Load a shape into the curve being edited (the length is set separately)." },
        { &e.fineButton, "Set-and-forget settings: detector, timing and band split. Click again to go back." },
        { &e.carrierBox, "Carrier: SC Rectified carves the kick out of the sound (default); Sidechain multiplies by "
                         "the sidechain audio itself (metallic intermod)." },
        { &e.envFollowKnob.slider, "100 %: the ring follows its curve on each hit. 0 %: always on, no curve." },
        { &e.biasKnob.slider,
          "0 % = true ring modulation (bipolar, metallic), 100 % = amplitude modulation (tremolo-like)." },
        { &e.toneKnob.slider, "Low-pass on the ring signal to tame harsh sidebands." },
        { &e.ringDepthKnob.slider, "How much ring-modulated signal replaces the dry signal (per band in multiband)." },
        { &e.depthKnob.slider, "How far the ducking curve pulls the volume down (per band in multiband)." },
        { &e.morphKnob.slider, "Morph between ducking curve A and B. Automate it for evolving pumps." },
        { &e.stereoBox, "Duck the whole stereo image, only the mid, or only the sides." },
        { &e.soloBox, "Listen to one band only (multiband)." },
        { &e.xLowKnob.slider, "Low / mid crossover (LR4, 24 dB/oct)." },
        { &e.xHighKnob.slider, "Mid / high crossover (LR4, 24 dB/oct)." },
        { &e.sourceBox,
          "What starts the curve: the sidechain input, MIDI notes, the host tempo, or sidechain + MIDI." },
        { &e.detModeBox, "Transient: one curve per hit. Sustained: the curve holds while the source stays loud (or "
                         "a MIDI note is held)." },
        { &e.listenToggle, "Monitor the sidechain input." },
        { &e.scGainKnob.slider, "Sidechain level into the detector." },
        { &e.sensKnob.slider, "Lower = fewer false hits (longer detector release / higher sustained threshold)." },
        { &e.threshKnob.slider, "Transient threshold: how many dB a hit must jump above the recent level." },
        { &e.detHpfKnob.slider, "High-pass on the detector only, so bass rumble does not trigger." },
        { &e.holdKnob.slider, "Minimum time between two triggers." },
        { &e.lenModeBox, "Curve length. Changing it never overwrites the drawn curve." },
        { &e.lenSyncBox, "Length in Sync mode (note value at the host tempo)." },
        { &e.rateBox, "Trigger interval when the source is Tempo." },
        { &e.lengthKnob.slider, "Curve length in Free mode." },
        { &e.lookaheadKnob.slider,
          "Delays the audio so the curve starts exactly on the heard hit (reported to the host as latency)." },
        { &e.preDuckKnob.slider, "Ducks this long BEFORE the hit is heard, so the start of the transient is already "
                                 "down (no click). Adds to the latency." },
        { &e.smoothKnob.slider, "Gain smoothing against clicks." },
        { &e.mixKnob.slider, "" },
        { &e.outputKnob.slider, "" },
    };
    for (const auto& [client, text] : tips)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (client->getTooltip(), text);
    }
    // Only the opening words of the scope's tooltip are pinned, so its later text can change
    // without failing here.
    EXPECT_TRUE (e.scope.getTooltip().startsWith ("One bar across the screen"));

    // A combo box shows its tip over its text label too.
    for (auto* box : { &e.presetBox, &e.carrierBox, &e.stereoBox, &e.soloBox, &e.sourceBox, &e.detModeBox,
                       &e.lenModeBox, &e.lenSyncBox, &e.rateBox })
        EXPECT_EQ (labelTooltip (*box), box->getTooltip());
}

// The label takes the measured text width, rounded, plus 6 pixels, and the slider starts where the
// label ends.
TEST_F (EditorControls, MorphKnobCarriesItsLabelInline)
{
    auto& e = open();
    EXPECT_TRUE (e.morphKnob.inlineLabel);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (cc::font (13.0f, true), "MORPH", 0.0f, 0.0f);
    const int expected = juce::roundToInt (glyphs.getBoundingBox (0, -1, true).getWidth()) + 6;
    EXPECT_EQ (e.morphKnob.labelWidth, expected);
    // If the font measured no width at all, both sides above would be 6 and still agree; this
    // bound catches that.
    EXPECT_GT (e.morphKnob.labelWidth, 30);
    EXPECT_EQ (e.morphKnob.slider.getX(), expected);
}

TEST_F (EditorControls, OnlyARealPressOnTheRingToggleSwitchesTheModule)
{
    // Set before opening, so that the editor starts on the ducking module with the ring off.
    setParam ("ringOn", 0.0f);
    auto& e = open();
    ASSERT_EQ (e.module, 1);

    // Host automation flips the toggle without touching the selection.
    setParam ("ringOn", 1.0f);
    EXPECT_TRUE (e.ringToggle.getToggleState());
    EXPECT_EQ (e.module, 1);
    EXPECT_EQ (e.page, 1);
    setParam ("ringOn", 0.0f);

    // A press held on the toggle while it flips on selects the ring module and page.
    e.pressWatch.down = true;
    // The toggle's state is set directly while pressWatch reports a held press, which is what
    // separates a user's click from the automation case above.
    e.ringToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (e.module, 0);
    EXPECT_EQ (e.page, 0);
    EXPECT_GT (param ("ringOn"), 0.5f);

    // Switching the ring off during a press goes back to ducking, module 1 and page 1.
    e.ringToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (e.module, 1);
    EXPECT_EQ (e.page, 1);
    e.pressWatch.down = false;
}

TEST_F (EditorControls, ClickingTabsBandsAndFineDoesNotFlipThem)
{
    setParam ("multiband", 1.0f);
    auto& e = open();
    ASSERT_EQ (e.module, 1);

    // A click the framework delivers: the same path as a mouse click.
    const auto click = [] (juce::Button& b)
    {
        // triggerClick only posts a message, so the click has no effect until the queue is run.
        b.triggerClick();
        edtest::runPendingMessages();
    };

    // Ducking is already selected here, so this click must leave the tab on instead of toggling it
    // off.
    click (e.duckTab);
    EXPECT_TRUE (e.duckTab.getToggleState());
    click (e.ringTab);
    EXPECT_TRUE (e.ringTab.getToggleState());
    EXPECT_FALSE (e.duckTab.getToggleState());
    EXPECT_EQ (e.module, 0);

    click (e.bandButtons[2]);
    // Button index 2 stands for band 3, since band 0 is the full band.
    EXPECT_EQ (e.band, 3);
    click (e.bandButtons[2]);
    EXPECT_TRUE (e.bandButtons[2].getToggleState());

    click (e.fineButton);
    EXPECT_EQ (e.page, 2);
    EXPECT_TRUE (e.fineButton.getToggleState());
    click (e.fineButton);
    // Closing the fine page returns to the page of the selected module. The ring tab was clicked
    // above, so that is page 0 and not the starting page 1.
    EXPECT_EQ (e.page, 0);
    EXPECT_FALSE (e.fineButton.getToggleState());
}
