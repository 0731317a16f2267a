// The scope's gestures and the view state it keeps in the "UI" tree.
#include "vhs_TestSupport.h"

using namespace vhstest;

namespace
{
constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int right = juce::ModifierKeys::rightButtonModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
// Screen width of the editor's scope: 1132 less the 8-unit frame on both sides.
constexpr float screenW = 1116.0f;
}

// Drives a scope with made-up mouse events. The helpers keep the press position, as the framework
// would, so a drag or release always reports where its press began.
class VhsInteraction : public ScopeTest
{
protected:
    std::unique_ptr<VhsScreen> scope = makeScope();
    juce::Point<float> pressAt;

    void press (juce::Point<float> p, int mods = left)
    {
        pressAt = p;
        scope->mouseDown (event (*scope, p, p, mods, 1));
    }
    // A drag keeps the height of its press, so just the horizontal movement varies.
    void dragTo (float x) { scope->mouseDrag (event (*scope, { x, pressAt.y }, pressAt, left, 1)); }
    void release (juce::Point<float> p, int mods = left, int clicks = 1) { scope->mouseUp (event (*scope, p, pressAt, mods, clicks)); }
    void click (juce::Point<float> p, int mods = left, int clicks = 1)
    {
        press (p, mods);
        release (p, mods, clicks);
    }
    // What the framework delivers for a double-click: two presses and releases, then the double-click.
    void doubleClick (juce::Point<float> p)
    {
        click (p, left, 1);
        click (p, left, 2);
        // The first release counts one click and the second two; the scope has to cope with both
        // before the double-click itself arrives.
        scope->mouseDoubleClick (event (*scope, p, p, left, 2));
    }
    // A property that was never written reads as false, the overlay layout.
    bool storedSplit() { return static_cast<bool> (ui().getProperty ("scSplitView", false)); }
};

TEST_F (VhsInteraction, ConstructionWritesZoomAndViewAndKeepsStoredShiftUnwrapped)
{
    // The stored state must be in place before the scope is built, since the constructor reads it.
    // 2500 ms is longer than the 2000 ms bar of 120 BPM in 4/4 and is still kept as it stands.
    ui().setProperty ("barShiftMs", 2500.0, nullptr);
    ui().setProperty ("scSplitView", true, nullptr);
    ui().setProperty ("scopeZoom", 4.0, nullptr);
    ui().setProperty ("scopeView", 100.0, nullptr);

    VhsScreen fresh (*proc);
    EXPECT_DOUBLE_EQ (fresh.shiftMs, 2500.0);
    EXPECT_TRUE (fresh.splitView);
    // The stored zoom 4 and view 100 are not taken over: the constructor writes 1 and 0 over them.
    EXPECT_EQ (static_cast<double> (ui()["scopeZoom"]), 1.0);
    EXPECT_EQ (static_cast<double> (ui()["scopeView"]), 0.0);
    EXPECT_EQ (fresh.getZoom(), 1.0f);
    EXPECT_EQ (fresh.getView(), 0.0f);
    EXPECT_TRUE (fresh.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    EXPECT_TRUE (fresh.getTooltip().startsWith ("One bar across the screen, looping"));
    EXPECT_TRUE (fresh.isTimerRunning());
    EXPECT_EQ (fresh.getTimerInterval(), 33);
    EXPECT_FALSE (fresh.isOpaque());
}

TEST_F (VhsInteraction, FreshProcessorStartsUnshiftedInOverlay)
{
    EXPECT_EQ (scope->shiftMs, 0.0);
    EXPECT_FALSE (scope->splitView);
    // Construction leaves the shift out of the tree until something sets it.
    EXPECT_FALSE (ui().hasProperty ("barShiftMs"));
}

TEST_F (VhsInteraction, StoredShiftThatIsNoNumberStartsAtZero)
{
    ui().setProperty ("barShiftMs", std::numeric_limits<double>::quiet_NaN(), nullptr);
    VhsScreen fresh (*proc);
    EXPECT_EQ (fresh.shiftMs, 0.0);
}

TEST_F (VhsInteraction, SetViewClampsAndPicksTheCursor)
{
    // Zoom is held to 1..32. At 32 the screen shows 4096 / 32 = 128 columns, so the view can start
    // no later than 4096 - 128 = 3968.
    scope->setView (64.0f, 5000.0f);
    EXPECT_EQ (scope->getZoom(), 32.0f);
    EXPECT_EQ (scope->getView(), 4096.0f - 128.0f);
    EXPECT_EQ (static_cast<double> (ui()["scopeZoom"]), 32.0);
    EXPECT_TRUE (scope->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    scope->setView (0.5f, -3.0f);
    EXPECT_EQ (scope->getZoom(), 1.0f);
    EXPECT_EQ (scope->getView(), 0.0f);
    EXPECT_TRUE (scope->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (VhsInteraction, SetShiftWrapsIntoOneBar)
{
    // The bar lasts beatsPerBar * 60000 / bpm ms, and the shift is taken modulo that length into 0
    // up to, but not including, one bar: -500 in a 2000 ms bar gives 1500, and 1600 in a 1500 ms
    // bar gives 100.
    struct Case { double bpm, beatsPerBar, ms, expected; };
    const Case cases[] = {
        { 120.0, 4.0, -500.0, 1500.0 },  // 2000 ms bar
        { 120.0, 4.0, 4500.0, 500.0 },
        { 120.0, 4.0, 2000.0, 0.0 },
        { 120.0, 3.0, 1600.0, 100.0 },   // 3/4: 1500 ms bar
        { 0.5, 4.0, 250000.0, 10000.0 }, // tempo below 1 counts as 1 BPM: 240000 ms bar
    };
    for (const auto& c : cases)
    {
        // The transport has to be set first, because the shift is wrapped by the bar length in
        // force at that moment.
        setTransport (false, c.bpm, c.beatsPerBar, 4);
        scope->setShiftMs (c.ms);
        EXPECT_NEAR (scope->shiftMs, c.expected, 1e-9) << c.ms;
        EXPECT_NEAR (static_cast<double> (ui()["barShiftMs"]), c.expected, 1e-9);
    }
}

TEST_F (VhsInteraction, ClicksToggleTheLayoutOnlyWhenPlain)
{
    struct Case { int mods; int clicks; bool toggles; };
    const Case cases[] = {
        { left, 1, true },
        { right, 1, false },
        { left | ctrl, 1, false },
        { left, 2, false }, // second release of a double-click
    };
    for (const auto& c : cases)
    {
        // The layout carries over from case to case, so each one is measured against the state
        // just before it.
        const bool before = scope->splitView;
        click ({ 300.0f, 90.0f }, c.mods, c.clicks);
        EXPECT_EQ (scope->splitView, c.toggles ? ! before : before) << c.mods << " " << c.clicks;
        EXPECT_EQ (storedSplit(), scope->splitView);
    }
    EXPECT_EQ (notes.stateChanges, 0);
}

TEST_F (VhsInteraction, DragWithinTheDeadZoneIsAClick)
{
    press ({ 300.0f, 90.0f });
    // Three units either way do not start a drag, while the four units in the next test do.
    dragTo (303.0f);
    dragTo (297.0f);
    EXPECT_EQ (scope->shiftMs, 0.0);
    release ({ 297.0f, 90.0f });
    EXPECT_TRUE (scope->splitView);
    EXPECT_TRUE (storedSplit());
    EXPECT_EQ (notes.stateChanges, 0);
    EXPECT_FALSE (ui().hasProperty ("barShiftMs"));
}

TEST_F (VhsInteraction, DragsShiftTheBarAgainstThePointer)
{
    // The shift falls by dx / 1116 * 2000 ms and is then wrapped. From 300, a quarter width to the
    // left gives 300 + 500 = 800; four units to the right from 0 give about -7.2, wrapped to
    // 1992.8.
    struct Case { double start; float dx; double expected; };
    const Case cases[] = {
        { 0.0, screenW, 0.0 },           // a whole bar: back where it started
        { 0.0, screenW / 2.0f, 1000.0 }, // right by half the width subtracts 1000 ms, wrapped
        { 300.0, -screenW / 4.0f, 800.0 },
        { 0.0, 4.0f, 2000.0 - 4.0 / screenW * 2000.0 },
    };
    setTransport (true, 120.0, 4.0, 4);
    for (const auto& c : cases)
    {
        scope->setShiftMs (c.start);
        // Cleared after the setup, so that the count covers the gesture alone.
        notes.stateChanges = 0;
        press ({ 200.0f, 90.0f });
        // The stop at a third of the way shows that movement is measured from the press: adding up
        // both positions would shift by 4/3 of dx.
        dragTo (200.0f + c.dx / 3.0f);
        dragTo (200.0f + c.dx);
        EXPECT_EQ (notes.stateChanges, 0) << "no notification during the drag";
        release ({ 200.0f + c.dx, 90.0f });
        EXPECT_NEAR (std::fmod (scope->shiftMs, 2000.0), std::fmod (c.expected, 2000.0), 1e-6) << c.dx;
        EXPECT_GE (scope->shiftMs, 0.0);
        EXPECT_LT (scope->shiftMs, 2000.0);
        EXPECT_EQ (notes.stateChanges, 1);
        EXPECT_FALSE (scope->splitView) << "a drag's release does not toggle";
    }
    EXPECT_EQ (notes.others, 0);
}

TEST_F (VhsInteraction, OnceStartedEveryMovementApplies)
{
    press ({ 200.0f, 90.0f });
    dragTo (220.0f);
    // Measured from the press at 200, dx is now 2, which gives 2000 - 3.58 = 1996.42 ms.
    dragTo (202.0f); // back inside the dead zone: still shifts
    EXPECT_NEAR (scope->shiftMs, 2000.0 - 2.0 / screenW * 2000.0, 1e-6);
    dragTo (200.0f); // dx 0: nothing happens
    EXPECT_NEAR (scope->shiftMs, 2000.0 - 2.0 / screenW * 2000.0, 1e-6);
    release ({ 200.0f, 90.0f });
    EXPECT_EQ (notes.stateChanges, 1);
}

TEST_F (VhsInteraction, DoubleClickPutsBeatOneAtTheLeftEdge)
{
    // The position inside the screen, (x - 8) / 1116 of a bar, is added to the shift and wrapped.
    // From 1500, the middle gives 1500 + 1000 = 2500, so 500.
    struct Case { float x; double start; double expected; };
    const Case cases[] = {
        { 8.0f, 700.0, 700.0 },                 // left edge: unchanged
        { 2.0f, 700.0, 700.0 },                 // left of the screen clamps to the edge
        { 8.0f + screenW / 2.0f, 0.0, 1000.0 }, // middle: half a bar
        { 8.0f + screenW / 2.0f, 1500.0, 500.0 },
        { 1200.0f, 300.0, 300.0 },              // beyond the right edge: one whole bar, wrapped
    };
    for (const auto& c : cases)
    {
        scope->setShiftMs (c.start);
        notes.stateChanges = 0;
        const bool layout = scope->splitView;
        doubleClick ({ c.x, 60.0f });
        EXPECT_NEAR (scope->shiftMs, c.expected, 1e-6) << c.x;
        // The first release toggles the layout and the second does not, so the double-click itself
        // has to undo that one toggle.
        EXPECT_EQ (scope->splitView, layout) << "layout ends where it was";
        EXPECT_EQ (storedSplit(), layout);
        EXPECT_EQ (notes.stateChanges, 1);
    }
}

TEST_F (VhsInteraction, NarrowScopeNeverShiftsByANonNumber)
{
    // A width of 12 less the two 8-unit frames is -4, so there is no screen width to divide a
    // movement by.
    scope->setSize (12, 40);
    scope->setShiftMs (400.0);
    press ({ 2.0f, 10.0f });
    dragTo (11.0f);
    release ({ 11.0f, 10.0f });
    EXPECT_EQ (scope->shiftMs, 400.0);
    scope->mouseDoubleClick (event (*scope, { 10.0f, 10.0f }, { 10.0f, 10.0f }, left, 2));
    EXPECT_EQ (scope->shiftMs, 400.0);
    EXPECT_TRUE (std::isfinite (static_cast<double> (ui()["barShiftMs"])));
}

TEST_F (VhsInteraction, WheelGoesToTheParentAndPinchIsSwallowed)
{
    struct Parent : juce::Component
    {
        int wheels = 0, pinches = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        void mouseMagnify (const juce::MouseEvent&, float) override { ++pinches; }
    } parent;
    parent.addAndMakeVisible (*scope);

    const auto e = event (*scope, { 100.0f, 50.0f }, { 100.0f, 50.0f }, 0, 1);
    scope->mouseWheelMove (e, juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false });
    scope->mouseMagnify (e, 1.2f);
    EXPECT_EQ (parent.wheels, 1);
    // A component passes a pinch on to its parent by default, so a count of 0 shows that the scope
    // keeps it.
    EXPECT_EQ (parent.pinches, 0);
    EXPECT_EQ (scope->shiftMs, 0.0);
    // The fixture owns the scope and outlives the local parent, so the two are parted before the
    // parent is destroyed.
    parent.removeChildComponent (scope.get());
}
