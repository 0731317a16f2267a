/*
 * Turns mouse gestures on a plot into edits of one curve in the processor's table, and decides
 * when the plot is redrawn. A gesture copies the curve under the lock, hit-tests the copy in
 * screen units, changes its points and hands them to commit, which sanitises them, writes them
 * with setCurve and marks the cached picture dirty. mouseDown deletes a point at once or records
 * what a drag will move; mouseDrag works from that record, and mouseUp tells the host and then
 * clears it. A 30 Hz timer polls morph, curve length and playhead, so their changes show without a
 * call from the engine.
 */
#include "editor/CurveEditor.h"
#include "PluginProcessor.h"

#include <cmath>
#include <mutex>

namespace
{
constexpr float plotLeft = 12.0f;
constexpr float plotTop = 10.0f;
constexpr float pointHitRadius = 9.0f;
constexpr float handleHitRadius = 10.0f;
constexpr float nearCurveDistance = 14.0f;
constexpr float minSegmentWidth = 0.0001f;
// A vertical drag of 120 units changes the bend by 1, so the full range from -1 to 1 takes 240
// units.
constexpr float bendPerUnit = 1.0f / 120.0f;
// Limits only the points added by double-click; commit does not check it, so a longer curve can
// still be edited.
constexpr size_t maxDrawnPoints = 32;

// Host notification for edits that are no parameter.
juce::AudioProcessorListener::ChangeDetails nonParameterChange()
{
    return juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true);
}

long long wholeMs (double ms)
{
    // llround has no defined result for NaN or infinity, so those count as 0.
    return std::isfinite (ms) ? std::llround (ms) : 0;
}
} // namespace

CurveEditor::CurveEditor (VexloSidechainProcessor& p) : processor (p)
{
    startTimerHz (30);
}

CurveEditor::~CurveEditor()
{
    stopTimer();
    staticLayer = {};
    onChange = nullptr;
}

void CurveEditor::setTarget (int row, int newSlot)
{
    // setCurve does not check its indices, so they are bounded here.
    target = juce::jlimit (0, 7, row);
    slot = juce::jlimit (0, 1, newSlot);
    // Ring rows share the band of the ducking row four below: row 6 gives band 2, and rows 0 and 4
    // both give band 0.
    band = target % 4;
    // These are indices into the previous curve's points and mean nothing for the new one.
    dragPoint = dragHandle = hoverPoint = hoverHandle = -1;
    dirty = true;
    repaint();
}

void CurveEditor::refresh()
{
    dirty = true;
    repaint();
}

//==============================================================================
float CurveEditor::plotW() const { return juce::jmax (0.0f, (float) getWidth() - 24.0f); }
float CurveEditor::plotH() const { return juce::jmax (0.0f, (float) getHeight() - 34.0f); }
float CurveEditor::plotRight() const { return plotLeft + plotW(); }
float CurveEditor::plotBottom() const { return plotTop + plotH(); }

juce::Point<float> CurveEditor::toScreen (float x, float y) const
{
    // Curve values grow upwards while screen y grows downwards. With a height of 234, plotH is 200
    // and plotBottom 210, so a value of 0.25 lands at y = 160.
    return { plotLeft + x * plotW(), plotBottom() - y * plotH() };
}

juce::Point<float> CurveEditor::toCurve (juce::Point<float> pos) const
{
    // A plot of no size maps every pointer to 0 rather than to a division by zero.
    const float w = plotW(), h = plotH();
    const float x = w > 0.0f ? (pos.x - plotLeft) / w : 0.0f;
    const float y = h > 0.0f ? (plotBottom() - pos.y) / h : 0.0f;
    return { juce::jlimit (0.0f, 1.0f, x), juce::jlimit (0.0f, 1.0f, y) };
}

vs::Curve CurveEditor::curveAt (int row, int curveSlot) const
{
    const std::lock_guard<std::mutex> lock (processor.curveLock);
    return processor.curves[(size_t) row][(size_t) curveSlot];
}

vs::Curve CurveEditor::editedCurve() const
{
    return curveAt (target, slot);
}

//==============================================================================
int CurveEditor::hitPoint (juce::Point<float> pos) const { return hitPoint (editedCurve(), pos); }
juce::Point<float> CurveEditor::handlePos (int segment) const { return handlePos (editedCurve(), segment); }
bool CurveEditor::nearCurve (juce::Point<float> pos) const { return nearCurve (editedCurve(), pos); }

int CurveEditor::hitPoint (const vs::Curve& curve, juce::Point<float> pos) const
{
    int best = -1;
    // The best distance starts at the hit radius, so one variable both rejects far points and
    // finds the nearest. On a tie the lower index stays.
    float bestDistance = pointHitRadius;
    for (size_t i = 0; i < curve.points.size(); ++i)
    {
        const auto& pt = curve.points[i];
        const float d = toScreen (pt.x, pt.y).getDistanceFrom (pos);
        if (d < bestDistance)
        {
            best = (int) i;
            bestDistance = d;
        }
    }
    return best;
}

bool CurveEditor::hasHandle (const vs::Curve& curve, int segment) const
{
    // Segment i runs from point i - 1 to point i, so valid segments are 1 to n - 1 and 0 can stand
    // for none.
    const int n = (int) curve.points.size();
    if (segment < 1 || segment >= n)
        return false;
    return curve.points[(size_t) segment].x - curve.points[(size_t) segment - 1].x >= minSegmentWidth;
}

juce::Point<float> CurveEditor::handlePos (const vs::Curve& curve, int segment) const
{
    const int n = (int) curve.points.size();
    if (segment < 1 || segment >= n)
        return {};
    // The handle sits on the curve at the segment's middle in x, so it follows the line as the
    // bend changes.
    const float xm = (curve.points[(size_t) segment - 1].x + curve.points[(size_t) segment].x) * 0.5f;
    return toScreen (xm, curve.valueAt (xm));
}

int CurveEditor::hitHandle (const vs::Curve& curve, juce::Point<float> pos) const
{
    int best = -1;
    float bestDistance = handleHitRadius;
    for (int i = 1; i < (int) curve.points.size(); ++i)
    {
        if (! hasHandle (curve, i))
            continue;
        const float d = handlePos (curve, i).getDistanceFrom (pos);
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool CurveEditor::nearCurve (const vs::Curve& curve, juce::Point<float> pos) const
{
    // toCurve clamps x, so without this test a pointer far outside the plot would be measured
    // against the curve's end. Four units of slack are left on either side.
    if (pos.x < 8.0f || pos.x > plotRight() + 4.0f)
        return false;
    const float u = toCurve (pos).x;
    return std::abs (pos.y - toScreen (u, curve.valueAt (u)).y) < nearCurveDistance;
}

int CurveEditor::segmentUnder (const vs::Curve& curve, juce::Point<float> pos) const
{
    const float u = toCurve (pos).x;
    for (int i = 1; i < (int) curve.points.size(); ++i)
    {
        const float x0 = curve.points[(size_t) i - 1].x, x1 = curve.points[(size_t) i].x;
        // Where two segments meet, the left one is returned, because the search stops at the first
        // match.
        if (x0 <= u && u <= x1 && x1 - x0 > minSegmentWidth)
            return i;
    }
    return -1;
}

//==============================================================================
void CurveEditor::updateHover (juce::Point<float> pos, juce::ModifierKeys mods)
{
    const auto curve = editedCurve();
    const int p = hitPoint (curve, pos);
    int h = p < 0 ? hitHandle (curve, pos) : -1;
    if (p < 0 && h < 0 && (mods.isCtrlDown() || mods.isCommandDown()) && nearCurve (curve, pos))
        h = segmentUnder (curve, pos);

    // Setting dirty rebuilds the whole cached layer, so it is done only when the hover really
    // changed.
    if (p != hoverPoint || h != hoverHandle)
    {
        hoverPoint = p;
        hoverHandle = h;
        dirty = true;
        repaint();
    }

    if (dragHandle > 0 || hoverHandle > 0)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else if (hoverPoint >= 0)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor());
}

void CurveEditor::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position, e.mods);
}

void CurveEditor::mouseExit (const juce::MouseEvent&)
{
    // A bend drag that leaves the component keeps its highlight. A point drag needs no such guard,
    // since the painting also highlights dragPoint.
    if (dragHandle >= 0)
        return;
    hoverPoint = hoverHandle = -1;
    dirty = true;
    repaint();
}

void CurveEditor::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    if (! isMouseOver (false) || dragInProgress())
        return;
    updateHover (getMouseXYRelative().toFloat(), modifiers);
}

void CurveEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto curve = editedCurve();
    const auto& mods = e.mods;
    const int p = hitPoint (curve, e.position);
    dragPoint = dragHandle = -1;
    pressPos = e.position;

    const bool deleteGesture = mods.isRightButtonDown() || mods.isCtrlDown() || mods.isAltDown();
    const int n = (int) curve.points.size();

    if (p >= 0)
    {
        if (! deleteGesture)
        {
            dragPoint = p;
            return;
        }
        // Only inner points can be deleted; the first and last hold the ends of the curve.
        if (p > 0 && p < n - 1 && n >= 3)
        {
            auto points = curve.points;
            points.erase (points.begin() + p);
            commit (std::move (points));
        }
        // A refused deletion ends here too, so pressing an end point with a modifier never starts
        // a bend.
        return;
    }

    const int handle = hitHandle (curve, e.position);
    const bool bend = handle > 0 || mods.isShiftDown()
                      || ((mods.isCtrlDown() || mods.isCommandDown()) && nearCurve (curve, e.position));
    if (! bend)
        return;

    dragHandle = handle > 0 ? handle : (n >= 2 ? segmentUnder (curve, e.position) : -1);
    if (dragHandle > 0)
        bendAtPress = curve.points[(size_t) dragHandle].bend;
}

void CurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    // The curve is read afresh on each move and may have changed since the press, hence the index
    // checks against n below.
    auto points = editedCurve().points;
    const int n = (int) points.size();

    if (dragHandle > 0 && dragHandle < n)
    {
        const auto h = (size_t) dragHandle;
        const float dir = points[h - 1].y <= points[h].y ? 1.0f : -1.0f;
        // Measured from the press rather than the last move, so clamping loses nothing when the
        // pointer comes back. From a bend of 0.25, dragging up 30 units gives 0.5 on a rising
        // segment and 0 on a falling one.
        points[h].bend = juce::jlimit (-1.0f, 1.0f, bendAtPress + dir * (pressPos.y - e.position.y) * bendPerUnit);
        commit (std::move (points));
        return;
    }

    if (dragPoint >= 0 && dragPoint < n)
    {
        auto v = toCurve (e.position);
        if (e.mods.isCommandDown())
            v = { std::round (v.x * 16.0f) / 16.0f, std::round (v.y * 20.0f) / 20.0f };

        const auto i = (size_t) dragPoint;
        // Runs after the snapping, so a snapped x can neither move an end point off 0 or 1 nor
        // carry an inner point past its neighbours.
        if (dragPoint == 0)
            v.x = 0.0f;
        else if (dragPoint == n - 1)
            v.x = 1.0f;
        else
            v.x = juce::jlimit (points[i - 1].x, points[i + 1].x, v.x);

        points[i].x = v.x;
        points[i].y = v.y;
        commit (std::move (points));
    }
}

void CurveEditor::mouseUp (const juce::MouseEvent& e)
{
    // Must come before the indices are cleared, since dragInProgress reads them. commit stays
    // silent towards the host during a drag, and this is the one notification for it.
    if (dragInProgress())
        notifyHost();
    dragPoint = dragHandle = -1;
    updateHover (e.position, e.mods);
    dirty = true;
    repaint();
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto curve = editedCurve();
    auto points = curve.points;

    const int p = hitPoint (curve, e.position);
    if (p >= 0)
    {
        points[(size_t) p].bend = 0.0f;
        commit (std::move (points));
        return;
    }

    const int h = hitHandle (curve, e.position);
    if (h > 0)
    {
        points[(size_t) h].bend = 0.0f;
        commit (std::move (points));
        return;
    }

    if (points.size() < maxDrawnPoints)
    {
        const auto v = toCurve (e.position);
        // Appended without regard to x order; commit runs sanitise on the list before it reaches
        // the table.
        points.push_back ({ v.x, v.y, 0.0f });
        commit (std::move (points));
    }
}

void CurveEditor::commit (std::vector<vs::CurvePoint> points)
{
    vs::Curve curve;
    curve.points = std::move (points);
    curve.sanitise();

    // With link on, target 6 has base 4 and writes rows 5, 6 and 7. Rows 0 and 4 are band 0 and
    // are written alone.
    if (link && band != 0)
    {
        const int base = target >= 4 ? 4 : 0;
        for (int row = base + 1; row <= base + 3; ++row)
            processor.setCurve (row, slot, curve);
    }
    else
    {
        processor.setCurve (target, slot, curve);
    }

    dirty = true;
    repaint();

    if (onChange)
        onChange();

    if (! dragInProgress())
        notifyHost();
}

void CurveEditor::notifyHost()
{
    processor.updateHostDisplay (nonParameterChange());
}

//==============================================================================
void CurveEditor::timerCallback()
{
    if (! showing (*this))
        return;
    pollEngine();
}

void CurveEditor::pollEngine()
{
    const auto* morphValue = processor.apvts.getRawParameterValue (vs::param::morphId (band));
    const float m = morphValue != nullptr ? morphValue->load() : 0.0f;
    const double lengthMs = processor.curveLengthMs.load();

    // The cached layer shows both values, so it must be rebuilt. Lengths are compared as the label
    // rounds them: 250.2 to 250.4 changes nothing, 250.4 to 250.6 redraws.
    if (m != lastMorph || wholeMs (lengthMs) != wholeMs (lastLengthMs))
    {
        lastMorph = m;
        lastLengthMs = lengthMs;
        dirty = true;
        repaint();
    }

    const float ph = processor.engine.display.playheadPhase.load();
    if (std::abs (ph - lastPlayhead) > 0.0001f)
    {
        // The old strip is repainted to wipe the line and the new one to draw it. dirty stays
        // unset, so the cached layer is reused.
        for (const float position : { lastPlayhead, ph })
            if (position < 0.995f)
                repaint (playStrip (position));
        lastPlayhead = ph;
    }
}

juce::Rectangle<int> CurveEditor::playStrip (float position) const
{
    const float x = plotLeft + position * plotW();
    // Wide enough for the playhead's dot of diameter 7, and reaching 5 units above and below the
    // plot for when the dot sits on its edge.
    const juce::Rectangle<float> strip (x - 5.0f, 5.0f, 10.0f, plotBottom());
    return strip.getSmallestIntegerContainer().getIntersection (getLocalBounds());
}
