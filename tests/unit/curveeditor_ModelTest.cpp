/*
 * Drives a curve editor with made-up mouse events and engine values, and compares the stored
 * curve, the drag and hover state, the cursor and the repainted areas with tables of cases. A case
 * usually sets a curve with edit(), sends presses, drags and releases, and reads the outcome from
 * the edited curve and the probe. host.count shows when the host is told of an edit, and changes
 * counts commits. The expected numbers rest on a component of 424 x 234 whose plot runs from x 12
 * to 412 and from y 210 up to 10.
 */
#include "curveeditor_TestSupport.h"
#include "support/ScreenProbe.h"

using namespace cetest;

namespace
{
constexpr int alt = Mods::altModifier;
constexpr int ctrl = Mods::ctrlModifier;
constexpr int cmd = Mods::commandModifier;
constexpr int shift = Mods::shiftModifier;
constexpr int right = Mods::rightButtonModifier;

// The third value of a point is the bend of the segment that ends at it, so the 0.2 belongs to the
// segment from 0 to 0.3. As it is not 0, a drag that lost the bend would show.
const vs::Curve fourPoints = curve ({ { 0, 0, 0 }, { 0.3f, 0.5f, 0.2f }, { 0.6f, 0.8f, 0 }, { 1, 1, 0 } });
} // namespace

TEST_F (CurveEditorTest, HitTests)
{
    // Two coincident inner points: on equal distance the earlier one wins.
    edit (curve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }));
    // point is the expected index, -1 for a miss. For handles it is the index of the point that
    // ends the segment, so handle 1 lies between points 0 and 1.
    struct Case { const char* name; juce::Point<float> at; int point; };
    const Case points[] {
        { "on the first point", screen (0, 0), 0 },
        { "8 units away", screen (0, 0) + juce::Point<float> (8, 0), 0 },
        { "9 units away is outside", screen (0, 0) + juce::Point<float> (9, 0), -1 },
        { "coincident points: the earlier", screen (0.5f, 0.5f) + juce::Point<float> (3, 0), 1 },
        { "on the last point", screen (1, 1) + juce::Point<float> (-2, 3), 3 },
        { "empty space", screen (0.25f, 0.9f), -1 },
    };
    for (const auto& c : points)
        EXPECT_EQ (probe.hitPoint (c.at), c.point) << c.name;

    // The handle of a straight segment sits on its middle; a zero-width segment has none.
    edit (curve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 0.5f, 1, 0 }, { 1, 1, 0.5f } }));
    EXPECT_EQ (probe.handlePos (1), screen (0.25f, 0.25f));
    const float mid = edited().valueAt (0.75f);
    EXPECT_EQ (probe.handlePos (3), screen (0.75f, mid)); // bend included
    const Case handles[] {
        { "on handle 1", screen (0.25f, 0.25f), 1 },
        { "9.9 units from handle 1", screen (0.25f, 0.25f) + juce::Point<float> (0, 9.9f), 1 },
        { "10 units from handle 1", screen (0.25f, 0.25f) + juce::Point<float> (0, 10), -1 },
        { "zero-width segment 2 has none", screen (0.5f, 0.75f), -1 },
        { "on handle 3", screen (0.75f, mid), 3 },
    };
    for (const auto& c : handles)
        EXPECT_EQ (probe.hitHandle (c.at), c.point) << c.name;
}

TEST_F (CurveEditorTest, NearCurve)
{
    edit (straight()); // screen y at x is 210 - 200 * u
    struct Case { juce::Point<float> at; bool near; };
    // x 212 is (212 - 12) / 400 = 0.5 along the curve, where its screen y is 110. 123.9 is 13.9
    // away and near, 124 is 14 away and not; 96.1 and 96 mirror this above. Sideways the reach is
    // 4 units past the plot, from 8 to 416, both included.
    const Case cases[] {
        { { 212, 123.9f }, true }, { { 212, 124 }, false }, { { 212, 96.1f }, true }, { { 212, 96 }, false },
        { { 7.9f, 210 }, false }, { { 8, 210 }, true }, // left of the plot the value at 0 counts
        { { 416, 10 }, true }, { { 416.1f, 10 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (probe.nearCurve (c.at), c.near) << c.at.toString();
}

TEST_F (CurveEditorTest, PressWithDeleteModifiers)
{
    struct Case { const char* name; vs::Curve start; int point; int mods; int pointsAfter; int dragPoint; };
    // The first and last points cannot be deleted, and a press on them with a deleting modifier
    // starts no drag either. With two points both are ends, so nothing goes.
    const Case cases[] {
        { "plain press starts a drag", fourPoints, 1, 0, 4, 1 },
        { "alt deletes an inner point", fourPoints, 1, alt, 3, -1 },
        { "ctrl deletes an inner point", fourPoints, 2, ctrl, 3, -1 },
        { "right button deletes an inner point", fourPoints, 2, right, 3, -1 },
        { "alt on the first point", fourPoints, 0, alt, 4, -1 },
        { "right button on the last point", fourPoints, 3, right, 4, -1 },
        { "two points: nothing", straight(), 1, alt, 2, -1 },
        { "three points: the middle one goes", vs::Curve(), 1, alt, 2, -1 },
    };
    for (const auto& c : cases)
    {
        edit (c.start);
        host.count = 0;
        const auto p = c.start.points[(size_t) c.point];
        press (screen (p.x, p.y), c.mods);
        const bool deleted = c.pointsAfter < (int) c.start.points.size();
        EXPECT_EQ ((int) edited().points.size(), c.pointsAfter) << c.name;
        EXPECT_EQ (probe.dragPoint(), c.dragPoint) << c.name;
        EXPECT_EQ (probe.dragHandle(), -1) << c.name;
        EXPECT_EQ (host.count, deleted ? 1 : 0) << c.name << ": a deletion tells the host at once";
        if (deleted)
        {
            // The count alone would not tell which point went, so the pressed position must be
            // gone from the curve.
            for (const auto& q : edited().points)
                EXPECT_FALSE (q.x == p.x && q.y == p.y) << c.name;
        }
        release (screen (p.x, p.y));
    }
}

TEST_F (CurveEditorTest, ClickOnEmptySpaceDoesNothing)
{
    edit (fourPoints);
    press (screen (0.2f, 0.9f));
    release (screen (0.2f, 0.9f));
    EXPECT_TRUE (samePoints (edited(), fourPoints));
    EXPECT_EQ (host.count, 0);
    EXPECT_EQ (changes, 0);
}

TEST_F (CurveEditorTest, DoubleClick)
{
    struct Case { const char* name; vs::Curve start; juce::Point<float> at; vs::Curve expected; };
    const auto bent = curve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0.7f }, { 1, 1, -0.4f } });
    const auto bentHandle2 = screen (0.75f, bent.valueAt (0.75f));
    // A double click on a point clears the bend of the segment ending there and leaves the next
    // one alone: 0.7 goes to 0 while -0.4 stays. The click outside the plot lands at (300 - 12) /
    // 400 = 0.72 with its height clamped to 1. At an equal x the new point goes after the old one,
    // which fixes the direction of the vertical step.
    const Case cases[] {
        { "on a point straightens its segment", bent, screen (0.5f, 0.5f), curve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, -0.4f } }) },
        { "on a handle straightens it", bent, bentHandle2, curve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0.7f }, { 1, 1, 0 } }) },
        { "empty space adds a point", straight(), screen (0.25f, 0.75f), curve ({ { 0, 0, 0 }, { 0.25f, 0.75f, 0 }, { 1, 1, 0 } }) },
        { "outside the plot adds a clamped point", straight(), { 300, -40 }, curve ({ { 0, 0, 0 }, { 0.72f, 1, 0 }, { 1, 1, 0 } }) },
        { "at an existing x the new point follows it", curve ({ { 0, 0, 0 }, { 0.5f, 0.2f, 0 }, { 1, 1, 0 } }), screen (0.5f, 0.9f),
          curve ({ { 0, 0, 0 }, { 0.5f, 0.2f, 0 }, { 0.5f, 0.9f, 0 }, { 1, 1, 0 } }) },
    };
    for (const auto& c : cases)
    {
        edit (c.start);
        host.count = 0;
        doubleClick (c.at);
        EXPECT_TRUE (samePoints (edited(), c.expected, 1e-5f)) << c.name << ": " << edited().toString();
        EXPECT_EQ (host.count, 1) << c.name;
    }
}

TEST_F (CurveEditorTest, DoubleClickAddsUpTo32Points)
{
    edit (withPoints (31));
    doubleClick (screen (0.37f, 0.9f));
    EXPECT_EQ (edited().points.size(), 32u);
    host.count = 0;
    // At 32 points the double click is dropped, and the host is not told since nothing changed.
    doubleClick (screen (0.61f, 0.1f));
    EXPECT_EQ (edited().points.size(), 32u);
    EXPECT_EQ (host.count, 0);
}

TEST_F (CurveEditorTest, PointDrag)
{
    struct Case { const char* name; int point; juce::Point<float> to; int mods; vs::CurvePoint expected; };
    // An inner point may share its neighbour's x but not pass it, and the bend is kept in each
    // case. Snapping: 0.40 * 16 = 6.4 rounds to 6 / 16 = 0.375, and 0.33 * 20 = 6.6 to 7 / 20 =
    // 0.35. The order matters in the last case: 0.28 snaps to 0.25 and is then clamped to 0.3,
    // whereas clamping first would end at 5 / 16 = 0.3125.
    const Case cases[] {
        { "first point moves only vertically", 0, screen (0.4f, 0.3f), 0, { 0, 0.3f, 0 } },
        { "last point moves only vertically", 3, screen (0.2f, 0.6f), 0, { 1, 0.6f, 0 } },
        { "inner point moves freely between neighbours", 1, screen (0.4f, 0.1f), 0, { 0.4f, 0.1f, 0.2f } },
        { "inner point stops at the right neighbour", 1, screen (0.9f, 0.5f), 0, { 0.6f, 0.5f, 0.2f } },
        { "inner point stops at the left neighbour", 2, screen (0.1f, 0.5f), 0, { 0.3f, 0.5f, 0 } },
        { "outside the plot clamps to 0..1", 1, { 150, 400 }, 0, { 0.345f, 0, 0.2f } },
        { "cmd snaps to 1/16 and 1/20", 1, screen (0.40f, 0.33f), cmd, { 0.375f, 0.35f, 0.2f } },
        { "cmd snaps first, then clamps", 2, screen (0.28f, 0.7f), cmd, { 0.3f, 0.7f, 0 } },
    };
    for (const auto& c : cases)
    {
        edit (fourPoints);
        host.count = 0;
        changes = 0;
        const auto p = fourPoints.points[(size_t) c.point];
        press (screen (p.x, p.y));
        ASSERT_EQ (probe.dragPoint(), c.point) << c.name;
        // Stops halfway first, so a drag is two events: the result must depend on the last
        // position alone, and changes must reach 2.
        dragTo ((screen (p.x, p.y) + c.to) / 2, c.mods);
        dragTo (c.to, c.mods);
        const auto q = edited().points[(size_t) c.point];
        EXPECT_NEAR (q.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR (q.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_EQ (q.bend, c.expected.bend) << c.name;
        EXPECT_EQ (edited().points.size(), 4u) << c.name;
        EXPECT_EQ (changes, 2) << c.name << ": every drag event commits";
        EXPECT_EQ (host.count, 0) << c.name << ": the host hears of a drag only at the release";
        release (c.to, c.mods);
        EXPECT_EQ (host.count, 1) << c.name;
        EXPECT_EQ (probe.dragPoint(), -1) << c.name;
    }
}

TEST_F (CurveEditorTest, CmdSnapLandsOffGridAtCloseNeighbours)
{
    // The three inner points lie within 0.02, less than a grid step of 1/16, and no multiple of
    // 1/16 falls between them. Their heights differ by 20 screen units, beyond the reach of a hit,
    // so the press finds the middle one.
    edit (curve ({ { 0, 0, 0 }, { 0.51f, 0.2f, 0 }, { 0.52f, 0.3f, 0 }, { 0.53f, 0.4f, 0 }, { 1, 1, 0 } }));
    press (screen (0.52f, 0.3f));
    ASSERT_EQ (probe.dragPoint(), 2);
    dragTo (screen (0.56f, 0.3f), cmd); // snaps to 0.5625, clamped back to 0.53
    EXPECT_NEAR (edited().points[2].x, 0.53f, 1e-6f);
    dragTo (screen (0.48f, 0.3f), cmd); // snaps to 0.5, clamped up to 0.51
    EXPECT_NEAR (edited().points[2].x, 0.51f, 1e-6f);
}

TEST_F (CurveEditorTest, BendDrag)
{
    struct Case { const char* name; vs::Curve start; juce::Point<float> pressAt; int mods; float dy; int segment; float bend; };
    const auto rising = curve ({ { 0, 0, 0 }, { 1, 1, 0.2f } });
    const auto falling = curve ({ { 0, 1, 0 }, { 1, 0, 0.2f } });
    const auto level = curve ({ { 0, 0.5f, 0 }, { 1, 0.5f, 0 } });
    const auto three = curve ({ { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } });
    // A drag of 120 units changes the bend by 1, added to the bend at the press: 60 up on the
    // rising segment gives 0.2 + 0.5 = 0.7. On a falling segment the sign turns, 0.2 - 0.5 = -0.3.
    // The result is limited to -1..1.
    const Case cases[] {
        { "up on a rising segment bends it up", rising, screen (0.5f, rising.valueAt (0.5f)), 0, -60, 1, 0.7f },
        { "down on a rising segment", rising, screen (0.5f, rising.valueAt (0.5f)), 0, 60, 1, -0.3f },
        { "up on a falling segment bends negative", falling, screen (0.5f, falling.valueAt (0.5f)), 0, -60, 1, -0.3f },
        { "level counts as rising", level, screen (0.5f, 0.5f), 0, -24, 1, 0.2f },
        { "never above 1", rising, screen (0.5f, rising.valueAt (0.5f)), 0, -1000, 1, 1 },
        { "never below -1", rising, screen (0.5f, rising.valueAt (0.5f)), 0, 1000, 1, -1 },
        { "shift far from the curve: segment under x", three, screen (0.8f, 0.95f), shift, -12, 2, -0.1f },
        { "ctrl within 14 of the curve: segment under x", three, screen (0.1f, 0.2f) + juce::Point<float> (0, 13), ctrl, -12, 1, 0.1f },
        { "ctrl 14 away from the curve: nothing", three, screen (0.1f, 0.2f) + juce::Point<float> (0, 14), ctrl, -12, -1, 0 },
        { "no modifier on empty space: nothing", three, screen (0.8f, 0.95f), 0, -12, -1, 0 },
    };
    for (const auto& c : cases)
    {
        edit (c.start);
        host.count = 0;
        press (c.pressAt, c.mods);
        EXPECT_EQ (probe.dragPoint(), -1) << c.name;
        EXPECT_EQ (probe.dragHandle(), c.segment) << c.name;
        // The steps lie one, two and three thirds of dy from the press. Adding the whole offset at
        // each event would count dy twice, 1/3 + 2/3 + 1, and miss the expected bend. The 5 units
        // sideways must have no effect.
        for (int step = 1; step <= 3; ++step)
            dragTo (c.pressAt + juce::Point<float> (5, c.dy * (float) step / 3), c.mods);
        if (c.segment > 0)
        {
            auto expected = c.start;
            expected.points[(size_t) c.segment].bend = c.bend;
            EXPECT_TRUE (samePoints (edited(), expected, 1e-5f)) << c.name << ": " << edited().toString();
        }
        else
        {
            EXPECT_TRUE (samePoints (edited(), c.start)) << c.name;
        }
        release (c.pressAt + juce::Point<float> (5, c.dy), c.mods);
        EXPECT_EQ (host.count, c.segment > 0 ? 1 : 0) << c.name;
        EXPECT_EQ (probe.dragHandle(), -1) << c.name;
    }
}

TEST_F (CurveEditorTest, LinkWritesTheThreeBandRows)
{
    struct Case { const char* name; int row; int slot; bool link; std::vector<int> written; };
    // Rows 0 to 3 are the ducking curves of FULL, LOW, MID and HIGH, rows 4 to 7 the ring curves
    // in the same order. A linked edit of a band row writes the three band rows of its group in
    // the same slot; the FULL rows stay on their own even when linked.
    const Case cases[] {
        { "LOW ducking B, linked", 1, 1, true, { 1, 2, 3 } },
        { "HIGH ring, linked", 7, 0, true, { 5, 6, 7 } },
        { "FULL ducking, linked", 0, 0, true, { 0 } },
        { "FULL ring, linked", 4, 0, true, { 4 } },
        { "MID ducking, unlinked", 2, 0, false, { 2 } },
    };
    for (const auto& c : cases)
    {
        // Each case gets its own processor and editor, since an edit stays in the processor's
        // curves and would reach the next case.
        VexloSidechainProcessor fresh;
        CurveEditor editor (fresh);
        editor.setSize (424, 234);
        editor.setTarget (c.row, c.slot);
        editor.link = c.link;
        const auto before = fresh.curves;
        editor.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), screen (0.8f, 0.3f), {},
                                                   0, 0, 0, 0, 0, &editor, &editor, {}, {}, {}, 2, false));
        // Linked rows take over the whole curve of the edited row, not just the new point, so one
        // expected curve stands for them all. push_back leaves the point at 0.8 behind the end
        // point at 1, and sanitise() puts it in order.
        vs::Curve expected = before[(size_t) c.row][(size_t) c.slot];
        expected.points.push_back ({ 0.8f, 0.3f, 0 });
        expected.sanitise();
        for (int row = 0; row < 8; ++row)
            for (int s = 0; s < 2; ++s)
            {
                // All 16 curves are checked, so a write to the other slot or group shows.
                const bool written = s == c.slot && std::find (c.written.begin(), c.written.end(), row) != c.written.end();
                EXPECT_TRUE (samePoints (fresh.curves[(size_t) row][(size_t) s], written ? expected : before[(size_t) row][(size_t) s], 1e-5f))
                    << c.name << ": row " << row << " slot " << s;
            }
    }
}

TEST_F (CurveEditorTest, HoverAndCursor)
{
    edit (curve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }));
    struct Case { const char* name; juce::Point<float> at; int mods; int point; int handle; juce::MouseCursor::StandardCursorType cursor; };
    // 12 units off is near the curve but on no handle. Without ctrl nothing is hovered; with ctrl
    // the whole segment counts, so handle 2 is reported at x 0.6 although it sits at 0.75.
    const Case cases[] {
        { "over a point", screen (0.5f, 0.5f), 0, 1, -1, juce::MouseCursor::DraggingHandCursor },
        { "over a handle", screen (0.25f, 0.25f), 0, -1, 1, juce::MouseCursor::UpDownResizeCursor },
        { "near the curve", screen (0.6f, 0.6f) + juce::Point<float> (0, 12), 0, -1, -1, juce::MouseCursor::NormalCursor },
        { "near the curve with ctrl", screen (0.6f, 0.6f) + juce::Point<float> (0, 12), ctrl, -1, 2, juce::MouseCursor::UpDownResizeCursor },
        { "far from the curve with ctrl", screen (0.6f, 0.2f), ctrl, -1, -1, juce::MouseCursor::NormalCursor },
        { "a point wins over ctrl", screen (0.5f, 0.5f), ctrl, 1, -1, juce::MouseCursor::DraggingHandCursor },
    };
    for (const auto& c : cases)
    {
        move (c.at, c.mods);
        EXPECT_EQ (probe.hoverPoint(), c.point) << c.name;
        EXPECT_EQ (probe.hoverHandle(), c.handle) << c.name;
        EXPECT_TRUE (ed.getMouseCursor() == c.cursor) << c.name;
    }

    // Leaving clears the hover, except during a bend drag.
    move (screen (0.5f, 0.5f));
    ed.mouseExit (event ({ 500, 500 }));
    EXPECT_EQ (probe.hoverPoint(), -1);
    move (screen (0.25f, 0.25f));
    press (screen (0.25f, 0.25f));
    ASSERT_EQ (probe.dragHandle(), 1);
    // The pointer may leave the component in the middle of a bend drag. The handle stays hovered
    // until the button is released, and a release outside clears it.
    ed.mouseExit (event ({ 500, 500 }));
    EXPECT_EQ (probe.hoverHandle(), 1);
    release ({ 500, 500 });
    EXPECT_EQ (probe.hoverHandle(), -1);
    EXPECT_TRUE (ed.getMouseCursor() == juce::MouseCursor::NormalCursor);
}

TEST_F (CurveEditorTest, SetTargetEndsDragAndHover)
{
    edit (fourPoints);
    move (screen (0.3f, 0.5f));
    press (screen (0.3f, 0.5f));
    ASSERT_EQ (probe.dragPoint(), 1);
    probe.setDirty (false);

    struct Case { int row, slot; int target, expectedSlot, band; };
    // Row and slot are clamped to 0..7 and 0..1, so 9, 2 becomes 7, 1 and -1, -1 becomes 0, 0. The
    // band is the row modulo 4: 6 gives 2 and 7 gives 3.
    const Case cases[] { { 6, 0, 6, 0, 2 }, { 3, 1, 3, 1, 3 }, { 9, 2, 7, 1, 3 }, { -1, -1, 0, 0, 0 } };
    for (const auto& c : cases)
    {
        ed.setTarget (c.row, c.slot);
        EXPECT_EQ (probe.target(), c.target);
        EXPECT_EQ (probe.slot(), c.expectedSlot);
        EXPECT_EQ (probe.band(), c.band);
    }
    EXPECT_EQ (probe.dragPoint(), -1);
    EXPECT_EQ (probe.hoverPoint(), -1);
    EXPECT_TRUE (probe.dirty());

    // A drag event after retargeting edits nothing, and the release does not notify.
    const auto before = proc.curves;
    dragTo (screen (0.4f, 0.2f));
    release (screen (0.4f, 0.2f));
    EXPECT_EQ (host.count, 0);
    for (int row = 0; row < 8; ++row)
        for (int s = 0; s < 2; ++s)
            EXPECT_TRUE (samePoints (stored (row, s), before[(size_t) row][(size_t) s]));
}

TEST_F (CurveEditorTest, DragSurvivesACurveShrunkBehindIt)
{
    edit (fourPoints);
    press (screen (0.6f, 0.8f));
    ASSERT_EQ (probe.dragPoint(), 2);
    // Leaves two points while the drag still holds index 2. The next drag event must check the
    // index against the current curve, or it would write past its end.
    edit (straight()); // e.g. a MIDI upload during the drag
    dragTo (screen (0.5f, 0.5f));
    EXPECT_TRUE (samePoints (edited(), straight()));
    release (screen (0.5f, 0.5f));
}

TEST_F (CurveEditorTest, TimerWatchesMorphLengthAndPlayPosition)
{
    probe.pollEngine();
    probe.setDirty (false);

    struct Case { const char* name; float morph; double lengthMs; bool dirty; };
    // The cases build on each other, each compared with what the last poll kept. Lengths count as
    // rounded whole milliseconds: 200.4 is still 200, 200.6 becomes 201.
    const Case cases[] {
        { "nothing changed", 0, 200.0, false },
        { "morph moved", 25, 200.0, true },
        { "length within the same whole ms", 25, 200.4, false },
        { "length to the next whole ms", 25, 200.6, true },
    };
    auto* morph = proc.apvts.getParameter ("morph0");
    for (const auto& c : cases)
    {
        morph->setValueNotifyingHost (morph->convertTo0to1 (c.morph));
        proc.curveLengthMs.store (c.lengthMs);
        probe.pollEngine();
        EXPECT_EQ (probe.dirty(), c.dirty) << c.name;
        probe.setDirty (false);
    }

    // The morph of the edited band is watched, not band 0's.
    ed.setTarget (6, 0);
    // Retargeting marks the editor dirty by itself, so that is polled and cleared away first.
    probe.pollEngine();
    probe.setDirty (false);
    morph->setValueNotifyingHost (morph->convertTo0to1 (80));
    probe.pollEngine();
    EXPECT_FALSE (probe.dirty());
    auto* morph2 = proc.apvts.getParameter ("morph2");
    morph2->setValueNotifyingHost (morph2->convertTo0to1 (10));
    probe.pollEngine();
    EXPECT_TRUE (probe.dirty());

    auto& phase = proc.engine.display.playheadPhase;
    EXPECT_EQ (probe.lastPlayhead(), 1.0f);
    phase.store (0.5f);
    probe.pollEngine();
    EXPECT_EQ (probe.lastPlayhead(), 0.5f);
    phase.store (0.50005f); // too small a step to redraw
    probe.pollEngine();
    // The kept position stays 0.5 rather than moving to 0.50005, so small steps add up against it
    // until they are large enough to count.
    EXPECT_EQ (probe.lastPlayhead(), 0.5f);
}

TEST_F (CurveEditorTest, PlayStrip)
{
    struct Case { float position; juce::Rectangle<int> strip; };
    // The strip is the line's x plus and minus 5, rounded outwards to whole pixels, and the plot's
    // height plus 5 at both ends. 0.1234 gives x 61.36, so 56.36 to 66.36 widens to 56..67, 11
    // pixels; 0.5 gives exactly 212 and 10 pixels.
    const Case cases[] {
        { 0.5f, { 207, 5, 10, 210 } },
        { 0.1234f, { 56, 5, 11, 210 } },
        { 0.0f, { 7, 5, 10, 210 } },
        { 0.999f, { 406, 5, 11, 210 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (probe.playStrip (c.position), c.strip) << c.position;

    // Clipped to the component.
    ed.setSize (20, 12);
    EXPECT_EQ (probe.playStrip (0.0f), juce::Rectangle<int> (7, 5, 10, 7));
}

TEST_F (CurveEditorTest, PlotWithoutSizeEditsFiniteValues)
{
    // A component smaller than its margins has a plot of 0 x 0: pointer values fall to 0, never NaN.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (20, 30), juce::Point<int> (24, 34) })
    {
        // The margins take 24 by 34, so the plot is empty for sizes below them and for the one
        // exactly equal to them.
        ed.setSize (size.x, size.y);
        edit (straight());
        doubleClick ({ 5, 5 });
        press ({ 30, 3 }, shift);
        dragTo ({ 31, -50 }, shift);
        release ({ 31, -50 });
        for (const auto& p : edited().points)
            EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.bend)) << size.toString();
        // Painting such a component works too.
        juce::Image img (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (img);
        ed.paintEntireComponent (g, true);
        // The layer is kept at least 1 pixel wide, since an image cannot have a width of 0.
        EXPECT_EQ (probe.staticLayer().getWidth(), juce::jmax (1, size.x)) << size.toString();
    }
}

// The moving play line repaints only the strips it leaves and enters, and none at or past 0.995.
TEST_F (CurveEditorTest, PlayLineRepaintsOnlyItsStrips)
{
    ed.setVisible (true);
    // From here on screen is the probe that records repaints and hides the helper of that name;
    // positions go through playStrip() instead.
    auto& screen = testsupport::ScreenProbe::attach (ed);
    probe.pollEngine(); // takes in morph and length first
    struct Step
    {
        float phase;
        std::vector<float> strips;
    };
    // Each step starts from the position the previous one left. At 0.995 or more no line is drawn,
    // so entering that range repaints only the old strip, moving inside it nothing, and leaving it
    // only the new strip. After 0.25005 the kept position is still 0.25, whose strip the step to
    // 0.996 clears.
    const Step steps[] {
        { 0.5f, { 0.5f } },            // from idle (1.0)
        { 0.25f, { 0.5f, 0.25f } },
        { 0.25005f, {} },              // too small a step
        { 0.996f, { 0.25f } },
        { 0.999f, {} },
        { 1.0f, {} },
        { 0.994f, { 0.994f } },
        { 0.995f, { 0.994f } },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.phase);
        screen.repainted.clear();
        proc.engine.display.playheadPhase.store (s.phase);
        probe.pollEngine();
        // Taking the expected strips out of a copy leaves what was repainted needlessly, while the
        // full list still serves the containment check.
        auto rest = screen.repainted;
        for (float position : s.strips)
        {
            EXPECT_TRUE (screen.repainted.containsRectangle (probe.playStrip (position))) << position;
            rest.subtract (probe.playStrip (position));
        }
        EXPECT_TRUE (rest.isEmpty()) << "also repainted: " << rest.getBounds().toString();
    }
}
