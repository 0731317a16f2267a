/*
 * Checks the actions that replace whole curves: loading a preset, copying to the other slot and
 * linking the bands. The processor holds the curves as rows by slots: rows 0 to 3 are ducking for
 * FULL, LOW, MID and HIGH, rows 4 to 7 the ring in the same order. The editor's module, band, slot
 * and link choose which entries an action writes. The tests therefore compare the curves after an
 * action with known ones, using exact equality, and some also count what the host was told.
 */
#include "editor_TestSupport.h"

#include <array>

using EditorCurveActions = edtest::EditorTest;

namespace
{
using Table = std::array<std::array<vs::Curve, 2>, 8>;

// Counts the host notifications that say only "state other than parameters changed".
struct HostWatch : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        // A notice that carries another flag as well, such as a latency change, is left out of the
        // count.
        if (d.nonParameterStateChanged && ! d.latencyChanged && ! d.parameterInfoChanged && ! d.programChanged)
            ++stateChanges;
    }
    int stateChanges = 0, parameterChanges = 0;
};

bool same (const vs::Curve& a, const vs::Curve& b)
{
    if (a.points.size() != b.points.size())
        return false;
    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y || a.points[i].bend != b.points[i].bend)
            return false;
    return true;
}

vs::Curve curveOf (std::initializer_list<vs::CurvePoint> points)
{
    vs::Curve c;
    c.points = points;
    return c;
}

// One row of the preset test: what is selected, which preset is picked, and which curves may
// change. Module 0 is the ring and 1 the ducking; band 0 is FULL; slot 0 is A and 1 is B. The
// expected curve applies to each listed entry, and the rest must keep their earlier values.
struct PresetCase
{
    const char* name;
    bool multiband;
    int module, band, slot;
    bool link;
    int presetId;
    std::vector<std::pair<int, int>> written; // (row, slot)
    vs::Curve expected;
};
} // namespace

TEST_F (EditorCurveActions, PresetsLandInTheEditedCurvesOnly)
{
    const auto flatOn = curveOf ({ { 0, 1, 0 }, { 1, 1, 0 } });
    const auto flatOff = curveOf ({ { 0, 0, 0 }, { 1, 0, 0 } });
    // The ring gets a preset upside down, y becoming 1 - y with x and bend kept: Classic Pump's {
    // 0.5, 1, 0.6 } turns into { 0.5, 0, 0.6 }. Flat, at 1 for ducking, is therefore 0 for the
    // ring.
    const auto pumpRing = curveOf ({ { 0, 1, 0 }, { 0.5f, 0, 0.6f }, { 1, 0, 0 } });
    const auto hardCut = curveOf ({ { 0, 0, 0 }, { 0.3f, 0, 0 }, { 0.36f, 1, 0 }, { 1, 1, 0 } });

    // The ring's row is 4 plus the band, so HIGH lands in row 7. Link widens the write to the
    // three bands of the same module and slot, but not when FULL is selected.
    const PresetCase cases[] = {
        { "flat, ducking, full band", false, 1, 0, 0, false, 10, { { 0, 0 } }, flatOn },
        { "flat, ring, full band", false, 0, 0, 0, false, 10, { { 4, 0 } }, flatOff },
        { "pump, ring, high", true, 0, 3, 0, false, 1, { { 7, 0 } }, pumpRing },
        { "linked MID slot B", true, 1, 2, 1, true, 2, { { 1, 1 }, { 2, 1 }, { 3, 1 } }, hardCut },
        { "linked ring LOW", true, 0, 1, 0, true, 10, { { 5, 0 }, { 6, 0 }, { 7, 0 } }, flatOff },
        { "link without effect on FULL", false, 1, 0, 1, true, 2, { { 0, 1 } }, hardCut },
        { "unlinked LOW slot B", true, 1, 1, 1, false, 10, { { 1, 1 } }, flatOn },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Known, distinct curves everywhere, so any stray write shows.
        resetTo (c.multiband, [] (int row, int s)
                 { return curveOf ({ { 0, 0.1f * (float) row, 0 }, { 1, 0.05f * (float) s, 0 } }); });
        const Table before = processor.curves;

        auto& e = open();
        e.selectModule (c.module);
        e.selectBand (c.band);
        e.selectSlot (c.slot);
        e.linkToggle.setToggleState (c.link, juce::sendNotificationSync);

        HostWatch host;
        // Added only after the selections are made, so that just the preset load is counted, and
        // removed before host goes out of scope.
        processor.addListener (&host);
        e.presetBox.setSelectedId (c.presetId, juce::sendNotificationSync);
        processor.removeListener (&host);

        EXPECT_EQ (e.presetBox.getSelectedId(), 0);
        // One notice is expected even when link makes the load write three curves.
        EXPECT_EQ (host.stateChanges, 1);
        EXPECT_EQ (host.parameterChanges, 0);
        for (int row = 0; row < 8; ++row)
            for (int s = 0; s < 2; ++s)
            {
                SCOPED_TRACE (juce::String (row) + "/" + juce::String (s));
                const bool written = std::find (c.written.begin(), c.written.end(), std::make_pair (row, s))
                                     != c.written.end();
                EXPECT_TRUE (same (processor.curves[(size_t) row][(size_t) s],
                                   written ? c.expected : before[(size_t) row][(size_t) s]));
            }
        close();
    }
}

TEST_F (EditorCurveActions, EveryPresetIdGivesAUsableShape)
{
    for (int id = 0; id <= 12; ++id)
    {
        SCOPED_TRACE (id);
        const auto shape = VexloSidechainEditor::presetShape (id);
        ASSERT_GE (shape.points.size(), 2u);
        EXPECT_EQ (shape.points.front().x, 0.0f);
        EXPECT_EQ (shape.points.back().x, 1.0f);
        for (size_t i = 1; i < shape.points.size(); ++i)
            EXPECT_GE (shape.points[i].x, shape.points[i - 1].x);
        // Ids 0, 11 and 12 name no preset and fall back to the same shape as id 1.
        if (id < 2 || id > 10)
        {
            EXPECT_TRUE (same (shape, vs::Curve::defaultDuckA()));
        }
    }
    EXPECT_EQ (VexloSidechainEditor::presetShape (7).points.size(), 8u);
}

// Each item of the presets box loads its published shape into the curve being edited.
TEST_F (EditorCurveActions, EveryPresetLoadsItsPublishedShape)
{
    const std::pair<const char*, vs::Curve> presets[] = {
        { "Classic Pump", curveOf ({ { 0, 0, 0 }, { 0.5f, 1, 0.6f }, { 1, 1, 0 } }) },
        { "Hard Cut", curveOf ({ { 0, 0, 0 }, { 0.3f, 0, 0 }, { 0.36f, 1, 0 }, { 1, 1, 0 } }) },
        { "Soft Duck", curveOf ({ { 0, 0.35f, 0 }, { 0.7f, 1, 0.3f }, { 1, 1, 0 } }) },
        { "Pluck", curveOf ({ { 0, 0, 0 }, { 0.15f, 1, 0.8f }, { 1, 1, 0 } }) },
        { "Long Swell", curveOf ({ { 0, 0, 0 }, { 0.95f, 1, -0.5f }, { 1, 1, 0 } }) },
        { "Double Tap", curveOf ({ { 0, 0, 0 }, { 0.2f, 1, 0.7f }, { 0.26f, 0.15f, 0 }, { 0.55f, 1, 0.7f }, { 1, 1, 0 } }) },
        { "Stutter 1/4", curveOf ({ { 0, 0, 0 }, { 0.12f, 0, 0 }, { 0.125f, 1, 0 }, { 0.25f, 1, 0 }, { 0.255f, 0, 0 },
                                    { 0.37f, 0, 0 }, { 0.375f, 1, 0 }, { 1, 1, 0 } }) },
        { "Trance Gate", curveOf ({ { 0, 0, 0 }, { 0.03f, 1, 0 }, { 0.55f, 1, 0 }, { 0.6f, 0, 0 }, { 1, 0, 0 } }) },
        { "Reverse Pump", curveOf ({ { 0, 1, 0 }, { 0.85f, 0, -0.6f }, { 0.9f, 1, 0 }, { 1, 1, 0 } }) },
        { "Flat (off)", curveOf ({ { 0, 1, 0 }, { 1, 1, 0 } }) },
    };
    // With the ring off the editor opens on ducking, so the shapes arrive as listed and not
    // flipped for the ring.
    setParam ("ringOn", 0.0f);
    auto& e = open();
    ASSERT_EQ (e.module, 1);
    ASSERT_EQ (e.presetBox.getNumItems(), 10);
    for (int id = 1; id <= 10; ++id)
    {
        const auto& [text, shape] = presets[id - 1];
        SCOPED_TRACE (text);
        EXPECT_EQ (e.presetBox.getItemText (id - 1), text);
        EXPECT_EQ (e.presetBox.getItemId (id - 1), id);
        // Overwrites the previous result, so a load that writes nothing cannot pass on a curve
        // left there earlier.
        processor.setCurve (0, 0, vs::Curve::defaultDuckB());
        e.presetBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_TRUE (same (processor.curves[0][0], shape));
    }
}

TEST_F (EditorCurveActions, TheSamePresetLoadsTwiceInARow)
{
    auto& e = open();
    e.presetBox.setSelectedId (10, juce::sendNotificationSync);
    processor.setCurve (0, 0, vs::Curve::defaultDuckB());
    // setSelectedId reports nothing when the id is unchanged, so this second load works only
    // because the box went back to no selection after the first.
    e.presetBox.setSelectedId (10, juce::sendNotificationSync);
    EXPECT_TRUE (same (processor.curves[0][0], curveOf ({ { 0, 1, 0 }, { 1, 1, 0 } })));
    EXPECT_EQ (e.presetBox.getText(), "");
}

TEST_F (EditorCurveActions, CopyGoesToTheOtherSlotOfTheSelectedBandOnly)
{
    setParam ("multiband", 1.0f);
    const auto a = curveOf ({ { 0, 0.2f, 0 }, { 1, 1, 0 } });
    const auto b = curveOf ({ { 0, 0.7f, 0.1f }, { 0.4f, 0.3f, -0.2f }, { 1, 1, 0 } });
    for (int row = 0; row < 4; ++row)
    {
        processor.setCurve (row, 0, a);
        processor.setCurve (row, 1, b);
    }
    auto& e = open();
    ASSERT_EQ (e.band, 2);
    // Link is on to show that copying ignores it: rows 1 and 3 keep curve a in slot 0.
    e.linkToggle.setToggleState (true, juce::sendNotificationSync);

    HostWatch host;
    processor.addListener (&host);
    e.selectSlot (1);
    e.copyToOtherSlot(); // B>A
    EXPECT_TRUE (same (processor.curves[2][0], b));
    EXPECT_TRUE (same (processor.curves[2][1], b));
    EXPECT_TRUE (same (processor.curves[1][0], a));
    EXPECT_TRUE (same (processor.curves[3][0], a));
    EXPECT_EQ (host.stateChanges, 1);

    // Makes the two slots differ again; after the first copy both held b, so a second copy could
    // not be seen.
    processor.setCurve (2, 0, a);
    e.selectSlot (0);
    e.copyButton.triggerClick();
    edtest::runPendingMessages();
    EXPECT_TRUE (same (processor.curves[2][1], a));

    // The ring module has no slots: nothing is copied.
    processor.setCurve (2, 1, b);
    e.selectModule (0);
    e.copyToOtherSlot();
    EXPECT_TRUE (same (processor.curves[2][1], b));
    // Two copies gave two notices. The attempt on the ring adds none, and neither do the direct
    // setCurve calls or the changes of selection.
    EXPECT_EQ (host.stateChanges, 2);
    processor.removeListener (&host);
}

TEST_F (EditorCurveActions, LinkTogglePersistsAndReachesTheCurveEditor)
{
    auto& e = open();
    EXPECT_FALSE (e.linkToggle.getToggleState());
    EXPECT_FALSE (e.curveEditor.link);

    e.linkToggle.triggerClick();
    edtest::runPendingMessages();
    EXPECT_TRUE (e.linkToggle.getToggleState());
    EXPECT_TRUE (e.curveEditor.link);
    // The setting is kept outside the editor object, which is why it can outlive close() and be
    // read by the next editor.
    EXPECT_TRUE ((bool) ui()["linkBands"]);
    close();

    auto& reopened = open();
    EXPECT_TRUE (reopened.linkToggle.getToggleState());
    EXPECT_TRUE (reopened.curveEditor.link);
}
