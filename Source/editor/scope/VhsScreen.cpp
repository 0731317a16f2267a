/*
 * Turns mouse gestures into view settings and steps the animation. A drag or double-click changes
 * the bar shift and a plain click switches the layout; both values go into the UI child of the
 * processor's state. A 33 ms timer updates the animation values from the engine's display values
 * and asks for a repaint, and painting then reads them. The host hears of a shift once, when the
 * gesture ends.
 */
#include "VhsScreen.h"
#include <cmath>
#include "PluginProcessor.h"

namespace
{
constexpr int screenInset = scope::screenInset;
constexpr int deadZone = 4;
}

VhsScreen::VhsScreen (VexloSidechainProcessor& p) : processor (p)
{
    setOpaque (false);
    splitView = static_cast<bool> (uiTree().getProperty ("scSplitView", false));
    setView (1.0f, 0.0f);

    // Kept as stored; only a value that is no number at all falls back to no shift.
    const double stored = static_cast<double> (uiTree().getProperty ("barShiftMs", 0.0));
    shiftMs = std::isfinite (stored) ? stored : 0.0;

    // Set after setView, which picks a cursor of its own.
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setTooltip ("One bar across the screen, looping: the bright line is the play position. If beat 1 is not on the "
                "left edge (delay compensation in the DAW), drag sideways to shift the bar, or double-click on your "
                "beat 1. Click: switch between OVERLAY (kick on top of the ducked sound) and SPLIT (sidechain lane "
                "above, output lane below).");
    startTimer (33);
}

VhsScreen::~VhsScreen()
{
    stopTimer();
}

juce::ValueTree VhsScreen::uiTree()
{
    // Looked up at each call, so a write lands in the tree the state holds at that moment.
    return processor.apvts.state.getOrCreateChildWithName ("UI", nullptr);
}

double VhsScreen::barMs() const noexcept
{
    const auto& d = processor.engine.display;
    // beatsPerBar counts quarter notes: 4 at 120 BPM gives 2000 ms. The floor of 1 BPM prevents a
    // division by zero.
    return d.beatsPerBar.load() * 60000.0 / std::max (d.bpm.load(), 1.0);
}

void VhsScreen::setShiftMs (double ms)
{
    const double bar = barMs();
    double r = std::isfinite (ms) && bar > 0.0 ? std::fmod (ms, bar) : 0.0;
    // fmod keeps the sign: with a 2000 ms bar, -2300 leaves -300, which becomes 1700.
    if (r < 0.0)
        r += bar;
    shiftMs = r;
    uiTree().setProperty ("barShiftMs", shiftMs, nullptr);
    repaint();
}

void VhsScreen::setView (float newZoom, float start)
{
    zoom = juce::jlimit (1.0f, 32.0f, newZoom);
    // The last start that still fills the screen: 2048 at zoom 2, and 0 at zoom 1.
    view = juce::jlimit (0.0f, 4096.0f - 4096.0f / zoom, start);
    auto ui = uiTree();
    ui.setProperty ("scopeZoom", static_cast<double> (zoom), nullptr);
    ui.setProperty ("scopeView", static_cast<double> (view), nullptr);
    setMouseCursor (zoom > 1.0f ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void VhsScreen::setBackdrop (std::function<void (juce::Graphics&)> painter)
{
    composition.setBackdrop (std::move (painter));
    setOpaque (composition.hasBackdrop());
    repaint();
}

void VhsScreen::toggleSplitView()
{
    splitView = ! splitView;
    uiTree().setProperty ("scSplitView", splitView, nullptr);
}

void VhsScreen::notifyHost()
{
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void VhsScreen::mouseDown (const juce::MouseEvent&)
{
    dragMoved = false;
    shiftAtPress = shiftMs;
}

void VhsScreen::mouseDrag (const juce::MouseEvent& e)
{
    const int dx = juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    if (dx == 0)
        return;
    if (! dragMoved && std::abs (dx) < deadZone)
        return;

    // A screen narrower than its frame has no bar to drag across.
    const int width = std::max (0, getWidth() - 2 * screenInset);
    if (width == 0)
        return;

    dragMoved = true;
    // Counted from the shift at the press, so drag steps do not add up. With a 2000 ms bar, 100
    // pixels to the right on a 400 pixel screen take off 500 ms.
    setShiftMs (shiftAtPress - static_cast<double> (dx) / width * barMs());
}

void VhsScreen::mouseUp (const juce::MouseEvent& e)
{
    if (dragMoved)
    {
        notifyHost();
        return;
    }
    // The second release of a double-click counts 2, so it does not toggle again.
    if (e.getNumberOfClicks() == 1 && ! e.mods.isRightButtonDown() && ! e.mods.isCtrlDown())
    {
        toggleSplitView();
        repaint();
    }
}

void VhsScreen::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int width = std::max (0, getWidth() - 2 * screenInset);
    const double f = width > 0 ? juce::jlimit (0.0, 1.0, (e.position.x - screenInset) / static_cast<double> (width)) : 0.0;
    // Brings the clicked place to the left edge: a quarter of the way across a 2000 ms bar adds
    // 500 ms.
    setShiftMs (shiftMs + f * barMs());

    // The first click's release already toggled the layout; put it back.
    toggleSplitView();
    shiftAtPress = shiftMs;
    notifyHost();
}

void VhsScreen::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Component::mouseWheelMove (e, wheel);
}

void VhsScreen::mouseMagnify (const juce::MouseEvent&, float)
{
    // Swallowed: the scope does not zoom.
}

void VhsScreen::timerCallback()
{
    // Nothing steps while hidden; triggers counted meanwhile show as a single flash afterwards.
    if (! showing (*this))
        return;
    advanceFrame();
}

void VhsScreen::advanceFrame()
{
    const auto& d = processor.engine.display;
    animTime += 1.0f / 30.0f;

    const auto count = d.triggerCount.load();
    if (count != lastTriggerCount)
    {
        lastTriggerCount = count;
        activity = 1.0f;
    }
    // Applied in the trigger's own frame too, so a flash starts at about 0.81 and is near 0.11
    // after ten frames.
    activity *= 0.805178f;

    const float gr = d.gainReductionDb.load();
    // A reduction of -8 dB gives 0.3; from -20 dB on it stays at 0.6.
    noise = std::isfinite (gr) ? juce::jlimit (0.1f, 0.6f, gr / -40.0f + 0.1f) : 0.1f;

    // A new glitch can start only when the last has run out. It falls from 1.1 by 0.8 a second,
    // about 1.4 seconds in all.
    if (glitch < 0.0f && rng.randomFloat() < (noise * 0.01f + 0.004f) * 4.0f / 3.0f)
        glitch = 1.1f;
    if (glitch >= 0.0f)
        glitch -= 0.8f / 30.0f;

    // The frame around the screen never moves: only the screen, with its glass edge, is redrawn.
    repaint (getLocalBounds().reduced (screenInset - 1));
}
