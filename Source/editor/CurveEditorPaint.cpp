/*
 * Draws the curve screen in two parts: a cached image of what stays still between edits, and the
 * playhead laid over it at each paint. paint rebuilds the image through paintStatic when dirty is
 * set or its size in physical pixels has changed, so code that alters a curve, the hover, the row
 * or the morph must set dirty as well as call repaint. paintStatic works from back to front:
 * screen and grid, reference curve, morph mix, edited curve, handles, points, labels. Curves
 * become polylines through the same toScreen mapping that the mouse code hit-tests with.
 */
#include "editor/CurveEditor.h"
#include "PluginProcessor.h"
#include "cc/SkinKit.h"

#include <cmath>

namespace
{
// plotLeft and plotTop repeat the values in CurveEditor.cpp and must change with them; otherwise
// the grid and playhead drawn here would part from the curves, which go through toScreen.
constexpr float plotLeft = 12.0f;
constexpr float plotTop = 10.0f;

// X at alpha A: the colour with its alpha byte replaced.
juce::Colour at (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

juce::PathStrokeType miteredStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}

juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

void ringCircle (juce::Graphics& g, juce::Point<float> centre, float diameter, float thickness)
{
    g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre), thickness);
}

int polylineSegments (float plotWidth)
{
    // About one segment per unit of width. The minimum of 64 keeps a narrow plot's curve smooth
    // and the divisor in i / n above zero.
    return juce::jmax (64, (int) plotWidth);
}

float morphOf (VexloSidechainProcessor& processor, int row)
{
    const auto* raw = processor.apvts.getRawParameterValue (vs::param::morphId (row));
    // The parameter runs in percent, so 25 becomes a mix of 0.25. An unknown parameter gives 0,
    // which draws no morph curve.
    return raw != nullptr ? raw->load() / 100.0f : 0.0f;
}

juce::String bendText (float bend)
{
    // A negative number brings its own minus sign, so only the plus is added: 0.25 reads "CURVE
    // +0.25".
    return "CURVE " + juce::String (bend >= 0.0f ? "+" : "") + juce::String (bend, 2);
}
} // namespace

void CurveEditor::paint (juce::Graphics& g)
{
    cc::useSkinOf (*this);

    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixW = juce::roundToInt ((float) getWidth() * s);
    const int pixH = juce::roundToInt ((float) getHeight() * s);

    // The size test catches a resize and also a change of display scale, where the component's own
    // size stays the same.
    if (dirty || staticLayer.isNull() || staticLayer.getWidth() != pixW || staticLayer.getHeight() != pixH)
    {
        dirty = false;
        staticLayer = juce::Image (juce::Image::ARGB, juce::jmax (1, pixW), juce::jmax (1, pixH), true);
        juce::Graphics lg (staticLayer);
        // Lets paintStatic draw in component units while lines and text are rendered at full
        // physical resolution.
        lg.addTransform (juce::AffineTransform::scale (s, s));
        paintStatic (lg);
    }

    // Images are drawn with the context's current opacity, so it is set to full first.
    g.setOpacity (1.0f);
    // The layer's size was rounded to whole pixels, so this is only nearly 1 / s. A width of 301
    // at scale 1.25 gives 376 pixels, and scaleX * s is about 1.0007, still within the tolerance
    // below.
    const float scaleX = (float) getWidth() / (float) staticLayer.getWidth();
    const float scaleY = (float) getHeight() / (float) staticLayer.getHeight();
    // At the layer's own scale one image pixel is one physical pixel: a plain copy, no resampling.
    if (std::abs (scaleX * s - 1.0f) < 0.001f && std::abs (scaleY * s - 1.0f) < 0.001f)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (staticLayer, juce::AffineTransform::scale (scaleX, scaleY));
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    const float ph = processor.engine.display.playheadPhase.load();
    // Written as a negation so that NaN also draws no playhead. The limit matches the one in
    // pollEngine, which requests no strip for positions past it.
    if (! (ph < 0.995f))
        return;

    const float x = plotLeft + plotW() * ph;
    g.setColour (at (juce::Colours::white, 0x59));
    if (plotH() > 0.0f)
        g.drawVerticalLine (juce::roundToInt (x), plotTop, plotBottom());

    // The dot rides on the edited curve, not on the morph mix.
    const float v = editedCurve().valueAt (ph);
    g.setColour (juce::Colours::white);
    fillCircle (g, { x, plotBottom() - v * plotH() }, 7.0f);
}

juce::Path CurveEditor::curvePath (const vs::Curve& curve) const
{
    juce::Path path;
    // n segments need n + 1 samples, so the loop includes both i = 0 and i = n and the line spans
    // the plot's full width.
    const int n = polylineSegments (plotW());
    for (int i = 0; i <= n; ++i)
    {
        const float u = (float) i / (float) n;
        const auto p = toScreen (u, curve.valueAt (u));
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

// Draws in whatever colour the caller has set. Only inner lines are drawn, at eighths of the width
// and quarters of the height; the callers add the frame.
void CurveEditor::paintGrid (juce::Graphics& g)
{
    const float pw = plotW(), ph = plotH();
    if (ph > 0.0f)
        for (int k = 1; k <= 7; ++k)
            g.drawVerticalLine (juce::roundToInt (plotLeft + pw * (float) k / 8.0f), plotTop, plotBottom());
    if (pw > 0.0f)
        for (int k = 1; k <= 3; ++k)
            g.drawHorizontalLine (juce::roundToInt (plotTop + ph * (float) k / 4.0f), plotLeft, plotRight());
}

void CurveEditor::paintScreen (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float pw = plotW(), ph = plotH();

    g.setColour (at (cc::crt, 0xd9));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    g.setColour (juce::Colour (0x2ecfe8ffu));
    // Inset by half a unit, because a stroke is centred on its outline and would otherwise be cut
    // off at the component's edge.
    g.drawRoundedRectangle ({ 0.5f, 0.5f, juce::jmax (0.0f, W - 1.0f), juce::jmax (0.0f, H - 1.0f) }, 8.0f, 1.0f);

    g.setColour (at (cc::panelEdge, 0x73));
    paintGrid (g);

    g.setColour (cc::panelEdge);
    g.drawRect (juce::Rectangle<float> (plotLeft, plotTop, pw, ph), 1.0f);
}

void CurveEditor::paintScreenCaldra (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float pw = plotW(), ph = plotH();
    const auto bounds = getLocalBounds().toFloat();

    cc::drawScreenBezel (g, bounds, 8.0f);

    const juce::Rectangle<float> inner (8.0f, 8.0f, W - 16.0f, H - 16.0f);
    // A radial gradient whose second point is the inner area's corner, so the dark colour is
    // reached just at the corners.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff062a12u), inner.getCentre(),
                                             juce::Colour (0xff010603u), { 8.0f, 8.0f }, true));
    g.fillRoundedRectangle (inner, 8.0f);

    g.setColour (juce::Colour (0x592f9a4eu));
    paintGrid (g);

    const juce::Rectangle<float> plot (plotLeft, plotTop, pw, ph);
    {
        // The clip set here must end with this block, or it would also cut the frame and
        // everything paintStatic draws afterwards.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (plot.toNearestInt());
        g.setColour (juce::Colour (0x292f9a4eu));
        const auto centre = plot.getCentre();
        // Radii go from 0.2 to 1.0 of the plot height. With a height of 200 the largest is 200,
        // while the plot reaches only 100 above and below its centre, so the clip trims it.
        for (int k = 1; k <= 5; ++k)
            ringCircle (g, centre, 2.0f * ph * 0.2f * (float) k, 1.0f);
        for (int k = 0; k < 12; ++k)
        {
            const float angle = juce::MathConstants<float>::pi * (float) k / 6.0f;
            g.drawLine ({ centre, centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * pw }, 0.8f);
        }
    }

    g.setColour (juce::Colour (0x992f9a4eu));
    g.drawRect (plot, 1.0f);
}

void CurveEditor::paintStatic (juce::Graphics& g)
{
    const float pw = plotW(), ph = plotH();
    const auto c = cc::rowColour (target);

    if (cc::getSkin() == cc::Skin::caldra)
        paintScreenCaldra (g);
    else
        paintScreen (g);

    // Reference curve: the band's ducking curve A behind a ring curve, else the other slot.
    {
        const bool ring = target >= 4;
        // Row 6 shows band 2's curve A behind it; a ducking row in slot 0 shows slot 1, and the
        // other way round.
        const auto reference = ring ? curveAt (band, 0) : curveAt (target, 1 - slot);
        juce::Path dashes;
        const float dashLengths[] { 4.0f, 4.0f };
        // The dashed stroke comes back as the outline of the dashes, which is why it is filled and
        // not stroked.
        miteredStroke (1.2f).createDashedStroke (dashes, curvePath (reference), dashLengths, 2);
        g.setColour (ring ? at (cc::rowColour (band), 0x66) : at (cc::dim, 0x73));
        g.fillPath (dashes);
    }

    // What the engine plays at the current morph, ducking rows only.
    if (target < 4)
    {
        const float m = morphOf (processor, target);
        // At zero morph the mix equals curve A, so it is not drawn.
        if (m > 0.001f)
        {
            const auto a = curveAt (target, 0), b = curveAt (target, 1);
            const int n = polylineSegments (pw);
            juce::Path morph;
            for (int i = 0; i <= n; ++i)
            {
                const float u = (float) i / (float) n;
                // Mixes the values of the two curves, not their points, so A and B may have
                // different numbers of points. With m = 0.25, values 0.8 and 0.4 give 0.7.
                const auto p = toScreen (u, (1.0f - m) * a.valueAt (u) + m * b.valueAt (u));
                if (i == 0)
                    morph.startNewSubPath (p);
                else
                    morph.lineTo (p);
            }
            g.setColour (at (cc::vexlo, 0xcc));
            g.strokePath (morph, miteredStroke (1.4f));
        }
    }

    const auto curve = editedCurve();
    const auto& pts = curve.points;
    const int n = (int) pts.size();
    const auto path = curvePath (curve);

    {
        // A copy is closed along the plot's bottom for the fill; path itself stays open, so the
        // strokes below do not outline the sides and base.
        auto fill = path;
        fill.lineTo (plotRight(), plotBottom());
        fill.lineTo (plotLeft, plotBottom());
        fill.closeSubPath();
        g.setGradientFill (juce::ColourGradient (at (c, 0x2e), 0.0f, plotTop, at (c, 0x05), 0.0f, plotBottom(), false));
        g.fillPath (fill);
    }

    // Three strokes of the same path, from wide and faint to narrow and bright, build up a glow.
    // Their order matters, as the bright line must end on top.
    g.setColour (at (c, 0x1f));
    g.strokePath (path, roundStroke (7.0f));
    g.setColour (at (c, 0x47));
    g.strokePath (path, roundStroke (3.8f));
    g.setColour (c.brighter (0.2f));
    g.strokePath (path, roundStroke (1.8f));

    // A segment being bent stays highlighted even if the pointer is now over another one.
    const int h = dragHandle > 0 ? dragHandle : hoverHandle;
    if (h > 0 && h < n)
    {
        const float x0 = pts[(size_t) h - 1].x, x1 = pts[(size_t) h].x;
        juce::Path segment;
        for (int i = 0; i <= 48; ++i)
        {
            // Sampled across the segment itself, so the highlight begins and ends exactly on its
            // points, which the samples of curvePath may step over.
            const float x = x0 + (float) i * (x1 - x0) / 48.0f;
            const auto p = toScreen (x, curve.valueAt (x));
            if (i == 0)
                segment.startNewSubPath (p);
            else
                segment.lineTo (p);
        }
        g.setColour (at (juce::Colours::white, 0x2e));
        g.strokePath (segment, roundStroke (8.0f));
        g.setColour (juce::Colours::white);
        g.strokePath (segment, roundStroke (2.2f));

        const auto hp = handlePos (curve, h);
        // The tag goes below a handle in the upper half and above one in the lower half, towards
        // the middle of the plot. With plotTop 10 and a height of 200, a handle at y = 60 gets a
        // tag from 71 to 93.
        const float offset = hp.y <= plotTop + ph / 2.0f ? 22.0f : -22.0f;
        cc::drawValueTag (g, { hp.x - 65.0f, hp.y + offset - 11.0f, 130.0f, 22.0f }, bendText (pts[(size_t) h].bend), cc::neon);
    }

    for (int i = 1; i < n; ++i)
    {
        // The same test as in hitHandle, so a dot appears only where one can be grabbed.
        if (! hasHandle (curve, i))
            continue;
        const auto hp = handlePos (curve, i);
        if (i == h)
        {
            g.setColour (at (juce::Colours::white, 0x40));
            fillCircle (g, hp, 14.0f);
            g.setColour (juce::Colours::white);
            fillCircle (g, hp, 7.0f);
        }
        else
        {
            g.setColour (cc::glass);
            fillCircle (g, hp, 6.0f);
            g.setColour (at (c.brighter (0.3f), 0xcc));
            ringCircle (g, hp, 6.0f, 1.2f);
        }
    }

    // Drawn after the handles so that points lie on top where they overlap, as mouseDown also
    // tries points first.
    for (int i = 0; i < n; ++i)
    {
        const auto p = toScreen (pts[(size_t) i].x, pts[(size_t) i].y);
        g.setColour (at (c, 0x40));
        fillCircle (g, p, 16.0f);
        g.setColour (cc::glass);
        fillCircle (g, p, 9.0f);
        g.setColour (i == hoverPoint || i == dragPoint ? juce::Colours::white : c.brighter (0.3f));
        ringCircle (g, p, 9.0f, 1.6f);
    }

    const float labelY = plotBottom() + 1.0f;
    g.setFont (cc::font (12.0f, false));
    g.setColour (cc::dim);
    g.drawText ("0", juce::Rectangle<float> (plotLeft, labelY, 40.0f, 14.0f), juce::Justification::centredLeft, true);
    const double lengthMs = processor.curveLengthMs.load();
    // Rounds as wholeMs in CurveEditor.cpp does, which decides when a new length needs a redraw;
    // the two must agree or the label could go stale.
    g.drawText (juce::String (std::isfinite (lengthMs) ? std::llround (lengthMs) : 0LL) + " ms",
                juce::Rectangle<float> (plotRight() - 80.0f, labelY, 80.0f, 14.0f), juce::Justification::centredRight, true);
    // Fills the gap between the other two labels: it starts where the 40-unit "0" box ends, at 52,
    // and its width of pw - 120 ends it where the 80-unit length box begins.
    g.drawText ("dbl-click add  alt-click delete  drag the small dot: bend",
                juce::Rectangle<float> (52.0f, labelY, juce::jmax (0.0f, pw - 120.0f), 14.0f), juce::Justification::centred, true);

    g.setFont (cc::font (12.0f, true));
    g.setColour (at (c, 0xe6));
    if (target >= 4)
        g.drawText ("RING AMOUNT", juce::Rectangle<float> (plotRight() - 104.0f, 12.0f, 100.0f, 14.0f), juce::Justification::centredRight, true);
    else
        g.drawText (slot == 0 ? "A" : "B", juce::Rectangle<float> (plotRight() - 18.0f, 12.0f, 14.0f, 14.0f), juce::Justification::centred, true);
}
