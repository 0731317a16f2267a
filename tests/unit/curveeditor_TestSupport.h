/*
 * Drives a CurveEditor by calling its mouse handlers directly and reads the outcome back through
 * the probe, the processor's stored curves or the counters. Tests build on CurveEditorTest:
 * screen() turns curve coordinates into pixels, then press, dragTo, release or move send the
 * event. A press has to come before dragTo and release, because their events carry the position it
 * recorded. edit() writes to the processor alone, so a picture the editor has already cached stays
 * as it was until refresh().
 */
#pragma once

// Shared fixture of the curve editor's tests: a processor, an editor of 424 x 234
// (a plot of 400 x 200 at (12, 10)), synthetic mouse events and a host-notification counter.
#include <gtest/gtest.h>
#include <mutex>
#include "PluginProcessor.h"
#include "editor/CurveEditor.h"

// Reaches the editor's private state; befriended by CurveEditor.
struct CurveEditorProbe
{
    CurveEditor& e;

    int target() const { return e.target; }
    int slot() const { return e.slot; }
    int band() const { return e.band; }
    int dragPoint() const { return e.dragPoint; }
    int dragHandle() const { return e.dragHandle; }
    int hoverPoint() const { return e.hoverPoint; }
    int hoverHandle() const { return e.hoverHandle; }
    bool dirty() const { return e.dirty; }
    void setDirty (bool d) { e.dirty = d; }
    float lastPlayhead() const { return e.lastPlayhead; }
    const juce::Image& staticLayer() const { return e.staticLayer; }

    int hitPoint (juce::Point<float> p) const { return e.hitPoint (p); }
    int hitHandle (juce::Point<float> p) const { return e.hitHandle (e.editedCurve(), p); }
    juce::Point<float> handlePos (int segment) const { return e.handlePos (segment); }
    bool nearCurve (juce::Point<float> p) const { return e.nearCurve (p); }
    void pollEngine() { e.pollEngine(); }
    juce::Rectangle<int> playStrip (float position) const { return e.playStrip (position); }
    juce::Path curvePath (const vs::Curve& c) const { return e.curvePath (c); }
};

namespace cetest
{
// Counts the host notifications that carry only "non-parameter state changed".
struct HostNotifications : juce::AudioProcessorListener
{
    int count = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        if (d.nonParameterStateChanged && ! d.latencyChanged && ! d.parameterInfoChanged && ! d.programChanged)
            ++count;
    }
};

// Takes the points as given, neither sorted nor clamped, so tests can also build irregular curves.
inline vs::Curve curve (std::vector<vs::CurvePoint> points)
{
    vs::Curve c;
    c.points = std::move (points);
    return c;
}

inline vs::Curve straight() { return curve ({ { 0, 0, 0 }, { 1, 1, 0 } }); }

// Spaces n points evenly over x from 0 to 1: n = 5 gives 0, 0.25, 0.5, 0.75 and 1. n must be at
// least 2, as the step divides by n - 1.
inline vs::Curve withPoints (int n)
{
    vs::Curve c;
    c.points.clear();
    for (int i = 0; i < n; ++i)
        c.points.push_back ({ (float) i / (float) (n - 1), 0.5f, 0.0f });
    return c;
}

inline bool samePoints (const vs::Curve& a, const vs::Curve& b, float tol = 1e-6f)
{
    if (a.points.size() != b.points.size())
        return false;
    for (size_t i = 0; i < a.points.size(); ++i)
        if (std::abs (a.points[i].x - b.points[i].x) > tol || std::abs (a.points[i].y - b.points[i].y) > tol
            || std::abs (a.points[i].bend - b.points[i].bend) > tol)
            return false;
    return true;
}

using Mods = juce::ModifierKeys;
constexpr int left = Mods::leftButtonModifier;

class CurveEditorTest : public ::testing::Test
{
protected:
    // Declaration order matters: ed refers to proc and probe to ed, so each is destroyed before
    // what it refers to.
    VexloSidechainProcessor proc;
    CurveEditor ed { proc };
    CurveEditorProbe probe { ed };
    HostNotifications host;
    int changes = 0;

    void SetUp() override
    {
        // Sized before the listener and callback are attached, so this resize cannot add to either
        // counter.
        ed.setSize (424, 234);
        proc.addListener (&host);
        ed.onChange = [this] { ++changes; };
    }

    // host is destroyed before proc, so it must be detached here; a fixture that overrides
    // TearDown has to call this one.
    void TearDown() override { proc.removeListener (&host); }

    // Returns a copy made while curveLock is still held.
    vs::Curve stored (int row, int slot)
    {
        const std::lock_guard<std::mutex> lock (proc.curveLock);
        return proc.curves[(size_t) row][(size_t) slot];
    }

    // Stores a curve as the edited one without going through the editor.
    void edit (const vs::Curve& c) { proc.setCurve (probe.target(), probe.slot(), c); }
    vs::Curve edited() { return stored (probe.target(), probe.slot()); }

    // Flips y, so (0, 0) lands at (12, 210) and (0.5, 0.5) at (212, 110). The constants fit only
    // the size from SetUp, not a resized editor.
    static juce::Point<float> screen (float x, float y) { return { 12.0f + 400.0f * x, 210.0f - 200.0f * y }; }

    juce::MouseEvent event (juce::Point<float> pos, int mods = 0, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // Press time equals event time and the moved flag is false, even for drags; only pressAt
        // tells how far the mouse went.
        return { juce::Desktop::getInstance().getMainMouseSource(), pos, Mods (mods), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &ed, &ed, now, pressAt, now, clicks, false };
    }

    juce::Point<float> pressAt;

    void press (juce::Point<float> p, int mods = 0)
    {
        pressAt = p;
        // Adds the left button unless the right one is given, so a right press is not sent as
        // both.
        ed.mouseDown (event (p, mods | (mods & Mods::rightButtonModifier ? 0 : left)));
    }
    void dragTo (juce::Point<float> p, int mods = 0) { ed.mouseDrag (event (p, mods | left)); }
    void release (juce::Point<float> p, int mods = 0) { ed.mouseUp (event (p, mods)); }
    // Sends no mouseDown or mouseUp first.
    void doubleClick (juce::Point<float> p) { ed.mouseDoubleClick (event (p, left, 2)); }
    void move (juce::Point<float> p, int mods = 0) { ed.mouseMove (event (p, mods)); }
};
} // namespace cetest
