/*
 * Drives the editor's selection logic from three sides: stored "UI" properties read at
 * construction, direct calls such as selectBand(), and parameter changes picked up by
 * timerCallback(). The tests then read the editor's fields, component flags, bounds and pixels.
 * The fixture owns the processor, and the "UI" tree and parameters live there, so they outlast an
 * editor. That is why table tests set up the processor first, call open(), check, and close()
 * before the next row. No message loop runs here, so timerCallback() is called by hand.
 */
#include "editor_TestSupport.h"

using EditorSelection = edtest::EditorTest;

namespace
{
// One opening of the editor: the view state and switches put in place beforehand, then the
// selection expected right after construction.
struct OpenCase
{
    const char* name;
    // Values are juce::var so that a row can store text as well as integers, as the last case
    // does.
    std::vector<std::pair<const char*, juce::var>> stored;
    bool multiband, ringOn;
    // Expected results, not inputs. Band runs 0 FULL, 1 LOW, 2 MID, 3 HIGH; module is 0 for ring
    // and 1 for ducking.
    int band, slot, module, page;
};
} // namespace

TEST_F (EditorSelection, SelectionIsRestoredClampedAndAdjusted)
{
    // The band is clamped before it is adjusted to the switch. With multiband on, -2 clamps to 0,
    // which is FULL, and FULL then becomes 2; 7 clamps to 3 and stays. With multiband off a stored
    // 2 ends as 0. A missing module follows ringOn, and a missing page follows the module.
    const OpenCase cases[] = {
        { "nothing stored", {}, false, false, 0, 0, 1, 1 },
        { "nothing stored, ring on", {}, false, true, 0, 0, 0, 0 },
        { "band kept to FULL without multiband", { { "band", 2 } }, false, false, 0, 0, 1, 1 },
        { "FULL becomes MID with multiband", { { "band", 0 } }, true, false, 2, 0, 1, 1 },
        { "band above range", { { "band", 7 } }, true, false, 3, 0, 1, 1 },
        { "band below range", { { "band", -2 } }, true, false, 2, 0, 1, 1 },
        { "slot above one", { { "slot", 5 } }, false, false, 0, 1, 1, 1 },
        { "negative slot", { { "slot", -1 } }, false, false, 0, 0, 1, 1 },
        { "page above range", { { "page", 5 } }, false, false, 0, 0, 1, 2 },
        { "module stored wins over ringOn", { { "module", 1 } }, false, true, 0, 0, 1, 1 },
        { "module 3 counts as ducking", { { "module", 3 }, { "page", 0 } }, false, false, 0, 0, 1, 0 },
        { "values saved as text", { { "band", "1" }, { "slot", "1" }, { "page", "2" } }, true, false, 1, 1, 1, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Drops what the previous case left, including the slot and page its editor wrote back.
        // ui() creates the child when it is absent, so there is something to remove even on the
        // first pass, and the next ui() call starts from an empty one.
        processor.apvts.state.removeChild (ui(), nullptr);
        for (const auto& [key, value] : c.stored)
            ui().setProperty (key, value, nullptr);
        // Both switches must be set before open(), because the expectations are read straight
        // after construction with no timerCallback() in between.
        setParam ("multiband", c.multiband ? 1.0f : 0.0f);
        setParam ("ringOn", c.ringOn ? 1.0f : 0.0f);

        auto& e = open();
        EXPECT_EQ (e.band, c.band);
        EXPECT_EQ (e.slot, c.slot);
        EXPECT_EQ (e.module, c.module);
        EXPECT_EQ (e.page, c.page);
        EXPECT_EQ (e.lastMultiband, c.multiband);
        // Slot and page are written back clamped; the adjusted band is not.
        EXPECT_EQ ((int) ui()["slot"], c.slot);
        EXPECT_EQ ((int) ui()["page"], c.page);
        // The editor goes before the next case removes the tree and flips the switches, so it
        // cannot react to either.
        close();
    }
}

TEST_F (EditorSelection, PagesShowTheirOwnControls)
{
    auto& e = open();
    // These three lists hold the controls that belong to a single right-hand page, while the
    // fourth holds the ones that stay up on all pages. A control moved to another page has to move
    // between the lists too.
    const std::vector<juce::Component*> ringPage { &e.carrierBox, &e.ringDepthKnob, &e.envFollowKnob, &e.biasKnob,
                                                   &e.toneKnob };
    const std::vector<juce::Component*> duckPage { &e.depthKnob, &e.stereoBox };
    const std::vector<juce::Component*> finePage { &e.detHpfKnob, &e.holdKnob,   &e.lookaheadKnob, &e.preDuckKnob,
                                                   &e.smoothKnob, &e.xLowKnob,   &e.xHighKnob,     &e.soloBox };
    const std::vector<juce::Component*> always { &e.threshKnob, &e.scGainKnob, &e.sensKnob, &e.lengthKnob,
                                                 &e.sourceBox,  &e.rateBox };
    // 7 and -3 lie outside the page range and check the clamping inside setRightPage().
    for (int p : { 0, 1, 2, 7, -3 })
    {
        SCOPED_TRACE (p);
        e.setRightPage (p);
        // Clamped the same way as the editor is expected to: 7 gives 2 and -3 gives 0. The clamped
        // number is also what must reach the stored property.
        const int page = juce::jlimit (0, 2, p);
        EXPECT_EQ (e.page, page);
        EXPECT_EQ ((int) ui()["page"], page);
        // isVisible() reads the component's own flag, so the check works although the editor is
        // not on a desktop window.
        for (auto* c : ringPage)
            EXPECT_EQ (c->isVisible(), page == 0);
        for (auto* c : duckPage)
            EXPECT_EQ (c->isVisible(), page == 1);
        for (auto* c : finePage)
            EXPECT_EQ (c->isVisible(), page == 2);
        for (auto* c : always)
            EXPECT_TRUE (c->isVisible());
        EXPECT_EQ (e.fineButton.getToggleState(), page == 2);
    }
}

TEST_F (EditorSelection, ModuleSelectsPageAndHeaderPieces)
{
    auto& e = open();
    // Choosing a module also moves the right-hand panel to that module's page, so page is checked
    // without a call to setRightPage().
    e.selectModule (0);
    EXPECT_EQ (e.page, 0);
    EXPECT_EQ ((int) ui()["module"], 0);
    // Ring curves are played from slot A alone, so the slot buttons, the morph knob and the copy
    // button have no use while ring is selected.
    for (auto* c : std::initializer_list<juce::Component*> { &e.slotAButton, &e.slotBButton, &e.morphKnob, &e.copyButton })
        EXPECT_FALSE (c->isVisible());
    EXPECT_TRUE (e.ringTab.getToggleState());

    // Any module number above 1 ends as 1, in line with the stored module 3 in the opening cases.
    e.selectModule (5);
    EXPECT_EQ (e.module, 1);
    EXPECT_EQ (e.page, 1);
    for (auto* c : std::initializer_list<juce::Component*> { &e.slotAButton, &e.slotBButton, &e.morphKnob, &e.copyButton })
        EXPECT_TRUE (c->isVisible());
    EXPECT_TRUE (e.duckTab.getToggleState());
}

TEST_F (EditorSelection, SlotSelectionNamesTheCopyDirection)
{
    auto& e = open();
    e.selectSlot (1);
    // The text reads from the selected slot to the other one, so slot 1 must give "B>A" and slot 0
    // "A>B".
    EXPECT_EQ (e.copyButton.getButtonText(), "B>A");
    EXPECT_TRUE (e.slotBButton.getToggleState());
    EXPECT_FALSE (e.slotAButton.getToggleState());
    EXPECT_EQ ((int) ui()["slot"], 1);
    e.selectSlot (0);
    EXPECT_EQ (e.copyButton.getButtonText(), "A>B");
    EXPECT_TRUE (e.slotAButton.getToggleState());
}

TEST_F (EditorSelection, PerBandKnobsFollowTheSelectedBand)
{
    // Set before open(), since without multiband the editor keeps the band at FULL.
    setParam ("multiband", 1.0f);
    auto& e = open();
    // Indexed by band number, so the order must stay FULL, LOW, MID, HIGH.
    const juce::Colour bandColours[] = { cc::neon, cc::layerC, cc::amber, cc::layerA };
    for (int b = 0; b < 4; ++b)
    {
        SCOPED_TRACE (b);
        e.selectBand (b);
        EXPECT_EQ ((int) ui()["band"], b);
        EXPECT_EQ (e.depthKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), bandColours[b]);
        // There are three buttons for bands 1 to 3 and none for FULL. Band 2 lights index 1, and
        // band 0 leaves all three dark.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (e.bandButtons[(size_t) i].getToggleState(), b == i + 1);

        // Parameter ids carry the band as a suffix, except that the FULL ring depth has none. Band
        // 2 gives "depth2", "morph2" and "ringDepth2"; band 0 gives "depth0", "morph0" and plain
        // "ringDepth".
        const std::pair<cc::Knob*, juce::String> perBand[] = {
            { &e.depthKnob, "depth" + juce::String (b) },
            { &e.morphKnob, "morph" + juce::String (b) },
            { &e.ringDepthKnob, b == 0 ? juce::String ("ringDepth") : "ringDepth" + juce::String (b) },
        };
        for (const auto& [knob, id] : perBand)
        {
            SCOPED_TRACE (id);
            auto* p = processor.apvts.getParameter (id);
            // Normalised values of 0.3, 0.4, 0.5 and 0.6 for bands 0 to 3. A knob still attached
            // to the previous band would sit at the 0.9 left there and fail the comparison. No
            // messages are pumped, so the slider has to follow within this call.
            p->setValueNotifyingHost (0.3f + 0.1f * (float) b);
            EXPECT_NEAR ((float) knob->slider.getValue(), param (id), 1.0e-3f);
            // The opposite direction. The slider works in plain units, hence the conversion, and
            // the synchronous notification lets the parameter be read on the next line.
            knob->slider.setValue (p->convertFrom0to1 (0.9f), juce::sendNotificationSync);
            EXPECT_NEAR (p->getValue(), 0.9f, 0.02f);
        }
    }
    e.selectBand (9);
    EXPECT_EQ (e.band, 3);
}

TEST_F (EditorSelection, TimerFollowsTheMultibandSwitch)
{
    auto& e = open();
    // The rest of the test relies on starting at FULL, so a different start ends it here.
    ASSERT_EQ (e.band, 0);
    for (auto& b : e.bandButtons)
        EXPECT_FALSE (b.isVisible());
    EXPECT_FALSE (e.linkToggle.isVisible());

    setParam ("multiband", 1.0f);
    e.timerCallback();
    EXPECT_EQ (e.band, 2);
    // Here the adjusted band is written to the tree, unlike at construction, where it is left
    // unwritten.
    EXPECT_EQ ((int) ui()["band"], 2);
    for (auto& b : e.bandButtons)
        EXPECT_TRUE (b.isVisible());
    EXPECT_TRUE (e.linkToggle.isVisible());
    EXPECT_TRUE (e.xLowKnob.isEnabled());
    EXPECT_TRUE (e.soloBox.isEnabled());

    e.selectBand (3);
    e.timerCallback(); // no change of the switch: the selection stays
    EXPECT_EQ (e.band, 3);

    setParam ("multiband", 0.0f);
    e.timerCallback();
    // HIGH was selected, but with the switch off only FULL remains, and the crossover and solo
    // controls lose their use.
    EXPECT_EQ (e.band, 0);
    EXPECT_FALSE (e.xHighKnob.isEnabled());
    EXPECT_FALSE (e.soloBox.isEnabled());
}

namespace
{
// Three parameter choices, followed by the enabled state expected of each control, in the order in
// which the loop checks them.
struct EnableCase
{
    const char* name;
    // As the case names use them: source 0 sidechain, 1 midi, 2 tempo, 3 both sidechain and midi;
    // detMode 0 transient, 1 sustained; lenMode 3 free, 4 sync, with 0 to 2 as fixed ranges.
    int source, detMode, lenMode;
    bool detModeBox, scGain, sens, listen, thresh, detHpf, hold, rate, length, lenSync;
};
} // namespace

TEST_F (EditorSelection, EnablementFollowsSourceDetectionAndLength)
{
    auto& e = open();
    // The rows follow a few rules. Sources 0 and 3 enable gain, sensitivity and listen; threshold,
    // detector high-pass and hold also need detMode 0. The rate box needs source 2, which in turn
    // disables the detection mode box. Length needs lenMode 3 and its sync box lenMode 4, whatever
    // the source.
    const EnableCase cases[] = {
        { "sidechain transient med", 0, 0, 1, true, true, true, true, true, true, true, false, false, false },
        { "sidechain sustained", 0, 1, 1, true, true, true, true, false, false, false, false, false, false },
        { "midi", 1, 0, 1, true, false, false, false, false, false, false, false, false, false },
        { "tempo", 2, 0, 1, false, false, false, false, false, false, false, true, false, false },
        { "sc + midi transient, free", 3, 0, 3, true, true, true, true, true, true, true, false, true, false },
        { "sc + midi sustained, sync", 3, 1, 4, true, true, true, true, false, false, false, false, false, true },
        { "fine 50ms", 0, 0, 0, true, true, true, true, true, true, true, false, false, false },
        { "wide 600ms", 0, 0, 2, true, true, true, true, true, true, true, false, false, false },
    };
    // What the user sees: each change shows at once, without any other repaint.
    auto& screen = testsupport::ScreenProbe::attach (e.content);
    screen.show();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParam ("source", (float) c.source);
        setParam ("detMode", (float) c.detMode);
        setParam ("lenMode", (float) c.lenMode);
        e.timerCallback();
        // A flag can be right while the old pixels remain, so the picture is compared as well.
        // detHpfKnob and holdKnob are left out because they sit on the fine page, which a fresh
        // editor does not open on; their flags are still checked below.
        EXPECT_TRUE (edtest::shownAsDrawn (screen, e.content, { &e.detModeBox, &e.scGainKnob, &e.sensKnob, &e.listenToggle,
                                                                 &e.threshKnob, &e.rateBox, &e.lengthKnob, &e.lenSyncBox }));
        EXPECT_EQ (e.detModeBox.isEnabled(), c.detModeBox);
        EXPECT_EQ (e.scGainKnob.isEnabled(), c.scGain);
        EXPECT_EQ (e.sensKnob.isEnabled(), c.sens);
        EXPECT_EQ (e.listenToggle.isEnabled(), c.listen);
        EXPECT_EQ (e.threshKnob.isEnabled(), c.thresh);
        EXPECT_EQ (e.detHpfKnob.isEnabled(), c.detHpf);
        EXPECT_EQ (e.holdKnob.isEnabled(), c.hold);
        EXPECT_EQ (e.rateBox.isEnabled(), c.rate);
        EXPECT_EQ (e.lengthKnob.isEnabled(), c.length);
        EXPECT_EQ (e.lenSyncBox.isEnabled(), c.lenSync);
    }
}

TEST_F (EditorSelection, ModuleSwitchesGreyTheirControls)
{
    auto& e = open();
    auto& screen = testsupport::ScreenProbe::attach (e.content);
    screen.show();
    // All four combinations are needed to show that each switch greys its own module and leaves
    // the other alone. The trace "01" means ducking off and ring on.
    for (const bool duckOn : { false, true })
        for (const bool ringOn : { false, true })
        {
            SCOPED_TRACE (juce::String ((int) duckOn) + juce::String ((int) ringOn));
            setParam ("duckOn", duckOn ? 1.0f : 0.0f);
            setParam ("ringOn", ringOn ? 1.0f : 0.0f);
            e.updateEnablement();
            EXPECT_TRUE (edtest::shownAsDrawn (screen, e.content, { &e.depthKnob, &e.morphKnob, &e.stereoBox }));
            for (auto* c : std::initializer_list<juce::Component*> { &e.depthKnob, &e.morphKnob, &e.stereoBox })
                EXPECT_EQ (c->isEnabled(), duckOn);
            for (auto* c : std::initializer_list<juce::Component*> { &e.ringDepthKnob, &e.envFollowKnob, &e.biasKnob,
                                                                      &e.toneKnob, &e.carrierBox })
                EXPECT_EQ (c->isEnabled(), ringOn);
        }
}

namespace
{
// Only x and width are stored for a piece, as the whole header row shares one y and one height.
struct HeaderCase
{
    bool multiband;
    int module;
    std::vector<std::pair<int, std::pair<int, int>>> pieces; // piece index, (x, width)
};
} // namespace

TEST_F (EditorSelection, CurveHeaderHasFourLayouts)
{
    auto& e = open();
    juce::Component* const pieces[] = { &e.ringTab,       &e.duckTab,     &e.bandButtons[0], &e.bandButtons[1],
                                        &e.bandButtons[2], &e.slotAButton, &e.slotBButton,    &e.morphKnob,
                                        &e.copyButton,    &e.presetBox,   &e.linkToggle };
    // Each enumerator is an index into pieces[], so both lists must keep the same order; low is 2,
    // which is bandButtons[0].
    enum { ring, duck, low, mid, high, a, b, morph, copy, presets, linkButton };
    // The row ends at x 814 in every layout. With multiband the link button takes 752 to 814, so
    // presets must end at 746. In the last layout the copy button ends at 567 + 48 = 615 and
    // presets start at 625, leaving 746 - 625 = 121 instead of the usual 170.
    const HeaderCase cases[] = {
        { false, 0, { { ring, { 64, 58 } }, { duck, { 126, 84 } }, { presets, { 644, 170 } } } },
        { true, 0,
          { { ring, { 64, 58 } }, { duck, { 126, 84 } }, { low, { 222, 46 } }, { mid, { 270, 46 } },
            { high, { 318, 46 } }, { presets, { 576, 170 } }, { linkButton, { 752, 62 } } } },
        { false, 1,
          { { ring, { 64, 58 } }, { duck, { 126, 84 } }, { a, { 222, 30 } }, { b, { 255, 30 } },
            { morph, { 293, 118 } }, { copy, { 415, 48 } }, { presets, { 644, 170 } } } },
        { true, 1,
          { { ring, { 64, 58 } }, { duck, { 126, 84 } }, { low, { 222, 46 } }, { mid, { 270, 46 } },
            { high, { 318, 46 } }, { a, { 374, 30 } }, { b, { 407, 30 } }, { morph, { 445, 118 } },
            { copy, { 567, 48 } }, { presets, { 625, 121 } }, { linkButton, { 752, 62 } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.multiband ? 1 : 0) + 2 * c.module);
        setParam ("multiband", c.multiband ? 1.0f : 0.0f);
        e.selectModule (c.module);
        e.timerCallback();
        // The key packs both choices into one number from 0 to 3, so each layout has its own;
        // multiband with ducking gives 1 + 2 = 3.
        EXPECT_EQ (e.headerKey, (c.multiband ? 1 : 0) + 2 * c.module);
        // Pieces missing from a row are not checked for that layout.
        for (const auto& [index, xw] : c.pieces)
        {
            SCOPED_TRACE (index);
            EXPECT_EQ (pieces[index]->getBounds(), juce::Rectangle<int> (xw.first, 302, xw.second, 30));
            EXPECT_TRUE (pieces[index]->isVisible());
        }
    }
}

namespace
{
// A sequence of user choices and the one cell of the curve table that an edit must then reach.
struct MappingCase
{
    const char* name;
    bool multiband;
    std::vector<std::pair<char, int>> steps; // 'm' module, 'b' band, 's' slot, in the user's order
    // Ducking uses rows 0 to 3 by band and ring uses rows 4 to 7, so ring HIGH is 4 + 3 = 7. The
    // slot counts only for ducking.
    int row, slot;
};
} // namespace

// What the curve editor edits is a curve the engine plays: ducking rows in the selected slot, ring
// rows always in slot A, whatever slot was selected before or after.
TEST_F (EditorSelection, CurveEditorEditsTheCurveTheEnginePlays)
{
    // Where no 'b' step is given, the band is the one the editor opens with: FULL, or MID with
    // multiband. So "back to ducking keeps B" expects row 2.
    const MappingCase cases[] = {
        { "ducking FULL A", false, { { 'm', 1 }, { 's', 0 } }, 0, 0 },
        { "ducking FULL B", false, { { 'm', 1 }, { 's', 1 } }, 0, 1 },
        { "ring after B was chosen", false, { { 'm', 1 }, { 's', 1 }, { 'm', 0 } }, 4, 0 },
        { "ring HIGH", true, { { 'm', 0 }, { 'b', 3 } }, 7, 0 },
        { "B chosen while on ring LOW", true, { { 'm', 0 }, { 'b', 1 }, { 's', 1 } }, 5, 0 },
        { "back to ducking keeps B", true, { { 'm', 0 }, { 's', 1 }, { 'm', 1 } }, 2, 1 },
        { "ducking LOW B", true, { { 'm', 1 }, { 'b', 1 }, { 's', 1 } }, 1, 1 },
    };
    // Every cell starts as this two-point curve, so a third point marks the cell that was edited.
    vs::Curve level;
    level.points = { { 0, 1, 0 }, { 1, 1, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetTo (c.multiband, [&level] (int, int) { return level; });
        auto& e = open();
        for (const auto& [what, value] : c.steps)
        {
            if (what == 'm')
                e.selectModule (value);
            else if (what == 'b')
                e.selectBand (value);
            else
                e.selectSlot (value);
        }

        // A double-click low on the plot adds a point to the edited curve, and only to it.
        auto& ce = e.curveEditor;
        // The plot is inset by 12 at each side and 10 at the top, with 34 taken from the height in
        // total. At 750 by 236 the click lands at x = 12 + 0.8 * 726 = 592.8 and y = 10 + 0.9 *
        // 202 = 191.8.
        const juce::Point<float> at (12.0f + 0.8f * (float) (ce.getWidth() - 24), 10.0f + 0.9f * (float) (ce.getHeight() - 34));
        const auto now = juce::Time::getCurrentTime();
        // The handler is called directly with a hand-made event; the last two arguments say two
        // clicks and no drag.
        ce.mouseDoubleClick ({ juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                               &ce, &ce, now, at, now, 2, false });
        // All 16 cells are visited, so an edit that also reached a second curve would fail.
        for (int row = 0; row < 8; ++row)
            for (int s = 0; s < 2; ++s)
                EXPECT_EQ (processor.curves[(size_t) row][(size_t) s].points.size(), row == c.row && s == c.slot ? 3u : 2u)
                    << row << "/" << s;
        close();
    }
}
