// The editor in a real window, driven by the X server's own pointer: the paths that only a real
// window and real mouse input take. Each case skips itself without a display, or unless
// VEXLO_DRIVE_POINTER=1 says the display's pointer is the test's to move.
#include "unit/editor_TestSupport.h"
#include "support/TextRecorder.h"
#include "support/XSession.h"

#include <thread>

namespace
{
class EditorOnScreen : public edtest::EditorTest
{
protected:
    void SetUp() override
    {
        if (! testsupport::hasDisplay())
            GTEST_SKIP() << "needs an X display; no DISPLAY is set";
        // These cases move the display's one pointer: never a user's desktop by accident.
        if (! testsupport::pointerMayBeDriven())
            GTEST_SKIP() << "drives the X pointer: set VEXLO_DRIVE_POINTER=1 on a display of its own "
                            "(scripts/test.sh runs them under xvfb-run)";
        ASSERT_TRUE (testsupport::ignoreXErrors()) << "cannot install an X error handler";
        ASSERT_TRUE (pointer.available()) << "cannot drive the X pointer (XTest)";
    }

    // The editor in a window of its own, as a host shows it.
    VexloSidechainEditor& show()
    {
        auto& e = open();
        e.addToDesktop (0);
        e.setVisible (true);
        EXPECT_TRUE (pumpUntil ([&e] { return e.isShowing(); }));
        return e;
    }

    // Runs the message loop (timers, posted calls, X events) until done() holds; the deadline
    // (generous, for a loaded machine) only ends a wait for what never comes.
    template <typename Done>
    static bool pumpUntil (Done&& done, int maxMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxMs);
        while (! done() && std::chrono::steady_clock::now() < deadline)
        {
            edtest::runPendingMessages();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return done();
    }

    // The pointer over c, as the window has been told.
    void pointAt (juce::Component& c)
    {
        const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (c.getScreenBounds().getCentre());
        pointer.moveTo (physical.x, physical.y);
        EXPECT_TRUE (pumpUntil ([&c] { return c.isMouseOver (true); })) << "the pointer never reached the component";
    }

    void press (juce::Component& c)
    {
        pointAt (c);
        pointer.press();
        EXPECT_TRUE (pumpUntil ([&c] { return c.isMouseButtonDown (true); })) << "the press never arrived";
    }

    void release()
    {
        pointer.release();
        EXPECT_TRUE (pumpUntil ([] { return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }))
            << "the release never arrived";
    }

    testsupport::ServerInput pointer;
};

std::vector<testsupport::DrawnText> textsOf (const std::vector<testsupport::DrawnText>& all, const juce::String& text)
{
    std::vector<testsupport::DrawnText> found;
    std::copy_if (all.begin(), all.end(), std::back_inserter (found), [&] (const auto& t) { return t.text == text; });
    return found;
}
} // namespace

// A real click on the top bar's RING switches the edited module; automation of "ringOn" does not.
TEST_F (EditorOnScreen, RingToggleClickSelectsTheModule)
{
    setParam ("ringOn", 0.0f);
    auto& e = show();
    ASSERT_EQ (e.module, 1);

    struct Step
    {
        const char* name;
        bool click;
        bool ringOn;
        int module, page;
    };
    const Step steps[] = {
        { "click switches the ring on", true, true, 0, 0 },
        { "click switches it off", true, false, 1, 1 },
        { "automation switches it on", false, true, 1, 1 },
        { "click switches it off again", true, false, 1, 1 },
        { "automation switches it off", false, false, 1, 1 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        if (s.click)
        {
            press (e.ringToggle);
            release();
        }
        else
        {
            setParam ("ringOn", s.ringOn ? 1.0f : 0.0f);
        }
        // The switch follows the parameter through the message loop.
        pumpUntil ([&] { return e.ringToggle.getToggleState() == s.ringOn && e.module == s.module && e.page == s.page; });
        EXPECT_EQ (param ("ringOn") > 0.5f, s.ringOn);
        EXPECT_EQ (e.ringToggle.getToggleState(), s.ringOn);
        EXPECT_EQ (e.module, s.module);
        EXPECT_EQ (e.page, s.page);
    }
}

// A knob held with the mouse shows its value in a glowing tag instead of its label (value twice in
// the default form), or its value in white (inline form); the screen follows at once.
TEST_F (EditorOnScreen, HeldKnobShowsItsValueTag)
{
    setParam ("ringOn", 0.0f);
    auto& e = show();
    ASSERT_EQ (e.module, 1); // the MORPH knob shows in the ducking module
    auto& screen = testsupport::ScreenProbe::attach (e.content);
    screen.show();

    struct Case
    {
        cc::Knob* knob;
        int valueCountHeld;
        bool labelWhileHeld;
        juce::uint32 heldValueColour;
    };
    const Case cases[] = { { &e.mixKnob, 2, false, cc::text.getARGB() }, { &e.morphKnob, 1, true, 0xffffffff } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knob->label);
        const auto value = [&] { return c.knob->slider.getTextFromValue (c.knob->slider.getValue()); };

        press (c.knob->slider);
        ASSERT_TRUE (c.knob->slider.isMouseButtonDown());
        auto texts = testsupport::TextRecorder::texts (*c.knob);
        const auto held = textsOf (texts, value());
        EXPECT_EQ ((int) held.size(), c.valueCountHeld);
        EXPECT_EQ (textsOf (texts, c.knob->label).size(), c.labelWhileHeld ? 1u : 0u);
        EXPECT_TRUE (std::any_of (held.begin(), held.end(), [&] (const auto& t) { return t.colour.getARGB() == c.heldValueColour; }));
        EXPECT_TRUE (edtest::shownAsDrawn (screen, e.content, { c.knob }));

        release();
        texts = testsupport::TextRecorder::texts (*c.knob);
        const auto released = textsOf (texts, value());
        ASSERT_EQ (released.size(), 1u);
        EXPECT_EQ (released[0].colour, cc::text);
        EXPECT_EQ (textsOf (texts, c.knob->label).size(), 1u);
        EXPECT_TRUE (edtest::shownAsDrawn (screen, e.content, { c.knob }));
    }
}

// Resizing a showing editor: the first size change hides the content behind a stretched snapshot and
// stops the scope; the scale is stored only at the commit, which waits while a mouse button is held.
TEST_F (EditorOnScreen, ResizeGestureShowsASnapshotUntilTheSizeSettles)
{
    auto& e = show();
    // As within 600 ms of opening (a slow start may have taken one already): no snapshot yet, so the
    // gesture takes one at once.
    e.gestureShot = {};
    e.shotSettle.startTimer (600);
    ASSERT_TRUE (e.scope.isTimerRunning());
    const auto storedScale = ui()["uiScale"];

    // A host (or the resize corner) sets a new size while a mouse button is held off the window.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto offWindow = display->totalArea.getBottomRight() - juce::Point<int> (5, 5);
    ASSERT_FALSE (e.getScreenBounds().contains (offWindow));
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (offWindow);
    pointer.moveTo (physical.x, physical.y);
    pointer.press();
    e.setSize (930, 614);
    // Each try of the commit while the button is held puts it off by 150 ms.
    int commitTries = 0;
    const auto commit = e.commitSettle.callback;
    e.commitSettle.callback = [&] { ++commitTries; commit(); };
    EXPECT_TRUE (e.gestureActive);
    EXPECT_FALSE (e.content.isVisible());
    EXPECT_FALSE (e.scope.isTimerRunning());
    EXPECT_FALSE (e.shotSettle.isTimerRunning());
    EXPECT_TRUE (e.commitSettle.isTimerRunning());
    ASSERT_TRUE (e.gestureShot.isValid());
    EXPECT_EQ (e.gestureShot.getWidth(), 1240); // taken at the old scale
    EXPECT_EQ (ui()["uiScale"], storedScale);

    // The window shows the snapshot stretched over it, not a plain fill.
    const auto painted = edtest::snapshot (e).rescaled (62, 41, juce::Graphics::highResamplingQuality);
    const auto expected = e.gestureShot.rescaled (62, 41, juce::Graphics::highResamplingQuality);
    int off = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 62; ++x)
        {
            const auto a = painted.getPixelAt (x, y), b = expected.getPixelAt (x, y);
            if (std::abs (a.getRed() - b.getRed()) > 16 || std::abs (a.getGreen() - b.getGreen()) > 16
                || std::abs (a.getBlue() - b.getBlue()) > 16)
                ++off;
        }
    EXPECT_LT (off, 62 * 41 / 50) << "pixels unlike the snapshot";

    // Held: the commit is tried again and again, and waits.
    EXPECT_TRUE (pumpUntil ([&] { return commitTries >= 3; }));
    EXPECT_TRUE (e.gestureActive);
    EXPECT_FALSE (e.content.isVisible());
    EXPECT_EQ (ui()["uiScale"], storedScale);

    // Released: the size settles and is committed.
    pointer.release();
    EXPECT_TRUE (pumpUntil ([&e] { return ! e.gestureActive; }));
    EXPECT_TRUE (e.content.isVisible());
    EXPECT_TRUE (e.scope.isTimerRunning());
    EXPECT_FLOAT_EQ (e.content.getTransform().mat00, 0.75f);
    EXPECT_DOUBLE_EQ ((double) ui()["uiScale"], (double) (930.0f / 1240.0f));
    EXPECT_TRUE (e.gestureShot.isNull());
    EXPECT_TRUE (e.shotSettle.isTimerRunning());
}

// Pressing or releasing ctrl with the pointer resting near the curve shows or hides the segment's bend
// drag at once (its cursor), without moving the pointer.
TEST_F (EditorOnScreen, ControlKeyNearTheCurveOffersTheBendDrag)
{
    setParam ("ringOn", 0.0f);
    vs::Curve rising;
    rising.points = { { 0, 0, 0 }, { 1, 1, 0 } };
    processor.setCurve (0, 0, rising);
    auto& e = show();
    ASSERT_EQ (e.module, 1);
    auto& ce = e.curveEditor;
    ce.refresh();

    // On the curve at a fifth of the plot: no point or handle there.
    const float plotW = (float) ce.getWidth() - 24.0f, plotH = (float) ce.getHeight() - 34.0f;
    const juce::Point<float> onCurve (12.0f + 0.2f * plotW, 10.0f + plotH - 0.2f * plotH);
    const auto screenPos = ce.localPointToGlobal (onCurve).roundToInt();
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (screenPos);
    pointer.moveTo (physical.x, physical.y);
    ASSERT_TRUE (pumpUntil ([&] { return ce.isMouseOver (false); }));
    const juce::MouseCursor plain, bend (juce::MouseCursor::UpDownResizeCursor);
    EXPECT_TRUE (ce.getMouseCursor() == plain);

    pointer.control (true);
    EXPECT_TRUE (pumpUntil ([&] { return ce.getMouseCursor() == bend; }));
    pointer.control (false);
    EXPECT_TRUE (pumpUntil ([&] { return ce.getMouseCursor() == plain; }));

    // The framework also sends a moved event after a key change, later; the editor's own answer to the
    // change itself comes at once.
    ce.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (ce.getMouseCursor() == bend);
    ce.modifierKeysChanged (juce::ModifierKeys());
    EXPECT_TRUE (ce.getMouseCursor() == plain);
}
