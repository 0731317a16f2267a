/*
 * Draws the gain reduction as a tube whose glow grows with it. While visible, a timer reads the
 * engine's value in dB about 30 times a second, turns it into a level from 0 to 1 and repaints
 * when that level moves. paint uses the embedded photograph if it loads and a tube drawn from
 * shapes if not. Both put a halo behind and a sine-shaped filament on top; the level changes their
 * colours, not their geometry.
 */
#include "GrTube.h"
#include <cmath>
#include "BinaryData.h"
#include "../PluginProcessor.h"
#include "../cc/SkinKit.h"

namespace
{
// A colour with its alpha set from 0..1, rounded, clamped at both ends.
juce::Colour withOpacity (juce::Colour c, float a)
{
    // The cast picks the 0..255 overload of withAlpha, not the 0..1 one. An opacity of 0.5 gives
    // 127.5 and so alpha 128.
    return c.withAlpha (static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (a * 255.0f))));
}

// Loaded on first use and kept. A missing resource is remembered too, as an invalid image, which
// sends paint to the drawn tube.
const juce::Image& tubePhotograph()
{
    static const juce::Image photo = []
    {
        int size = 0;
        if (const auto* data = BinaryData::getNamedResource ("tube_caldra_png", size))
            return juce::ImageCache::getFromMemory (data, size);
        return juce::Image();
    }();
    return photo;
}

// Nine (or eleven) sine cycles down a filament, one line segment per step.
juce::Path filamentPath (float centreX, float top, float width, float height, int segments, int cycles)
{
    juce::Path p;
    p.startNewSubPath (centreX, top);
    for (int k = 1; k <= segments; ++k)
    {
        // The callers pass 16 segments per cycle (144 / 9 and 176 / 11). With 144 and 9, step 4
        // has t = 1/36, a quarter cycle, so its point lies half the width right of centre. The
        // cast avoids an integer division.
        const double t = static_cast<double> (k) / segments;
        const auto x = centreX + static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * cycles * t)) * width * 0.5f;
        p.lineTo (x, top + static_cast<float> (t) * height);
    }
    return p;
}

void fillMetal (juce::Graphics& g, juce::Rectangle<float> r)
{
    // Both ends share y = 0, so the shading runs purely from left to right.
    juce::ColourGradient grad (juce::Colour (0xffd9dfe4), r.getX(), 0.0f, juce::Colour (0xff2c3237), r.getRight(), 0.0f, false);
    grad.addColour (0.4, juce::Colour (0xff8a939b));
    g.setGradientFill (grad);
    g.fillRoundedRectangle (r, 2.0f);
}
} // namespace

GrTube::GrTube (VexloSidechainProcessor& p) : processor (p) {}

GrTube::~GrTube()
{
    stopTimer();
}

void GrTube::visibilityChanged()
{
    if (isVisible())
        startTimer (33);
    else
        stopTimer();
}

void GrTube::timerCallback()
{
    const float db = processor.engine.display.gainReductionDb.load();
    // -6 dB gives 0.5, -12 dB or lower gives 1, and a positive value clamps to 0. A NaN let
    // through would stay in level for good.
    const float target = std::isfinite (db) ? juce::jlimit (0.0f, 1.0f, db / -12.0f) : 0.0f;
    const float before = level;
    // Rises at once but falls by 15 % of the distance per tick: from 1 towards 0 it goes 0.85,
    // 0.7225 and is near 0.1 after 14 ticks, about 460 ms.
    if (level < target)
        level = target;
    else
        level += 0.15f * (target - level);
    // The picture depends on the level alone: an unchanged level needs no new one.
    if (level != before)
        repaint();
}

void GrTube::paint (juce::Graphics& g)
{
    // The caps and pins keep a fixed size; an empty tube must not spill them outside itself.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto& photo = tubePhotograph();
    if (photo.isValid())
        paintPhotograph (g, photo);
    else
        paintDrawnTube (g);
}

void GrTube::paintDrawnTube (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const float L = level;

    // 2 px stay free at each side, and 0.18 + 0.64 + 0.18 = 1 centres the body. At 40 x 186, t is
    // 36, bx 8.48, B 23.04 and bh 158, leaving 14 px above and below for caps and pins.
    const float t = std::max (0.0f, w - 4.0f);
    const float bx = 0.18f * t + 2.0f;
    const float B = std::max (0.0f, 0.64f * t);
    const float by = 14.0f;
    const float bh = std::max (0.0f, h - 28.0f);
    const float R = B / 2.0f;
    const float bottom = by + bh;
    const juce::Rectangle<float> body (bx, by, B, bh);
    const float cx = body.getCentreX();
    const float cy = body.getCentreY();

    g.setColour (withOpacity (cc::neon, 0.08f + 0.22f * L));
    g.fillRoundedRectangle (bx - 5.0f, 9.0f, B + 10.0f, bh + 10.0f, R + 5.0f);

    g.setColour (juce::Colour (0xff020904));
    g.fillRoundedRectangle (body, R);

    g.setGradientFill (juce::ColourGradient (withOpacity (cc::neon, 0.10f + 0.45f * L), cx, cy,
                                             cc::neon.withAlpha (static_cast<juce::uint8> (0x05)), bx, cy, true));
    g.fillRoundedRectangle (body, R);

    const float m = 0.45f * R;
    const float f = std::max (0.0f, B - 2.0f * m);
    const float y0 = by + 1.2f * R;
    const float gh = std::max (0.0f, bh - 2.4f * R);
    const auto filament = filamentPath (cx, y0, f, gh, 144, 9);
    // The same path is stroked twice: wide and faint for the glow, then thin and brighter over it.
    g.setColour (withOpacity (cc::neon, 0.25f + 0.35f * L));
    g.strokePath (filament, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (withOpacity (cc::neon.brighter (0.3f * L), 0.35f + 0.65f * L));
    g.strokePath (filament, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x38)));
    g.fillRoundedRectangle (bx + 0.15f * B, by + R, 0.22f * B, std::max (0.0f, bh - 2.0f * R), 2.0f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x2e)));
    g.drawRoundedRectangle (body, R, 1.0f);

    fillMetal (g, { bx - 2.0f, 6.0f, B + 4.0f, 12.0f });
    fillMetal (g, { bx - 2.0f, bottom - 4.0f, B + 4.0f, 12.0f });
    fillMetal (g, { cx - 1.5f, 0.0f, 3.0f, 6.0f });
    fillMetal (g, { cx - 1.5f, bottom + 8.0f, 3.0f, std::max (0.0f, h - bottom - 8.0f) });
}

void GrTube::paintPhotograph (juce::Graphics& g, const juce::Image& photo)
{
    const float L = level;
    const juce::Rectangle<float> area (1.0f, 2.0f, std::max (0.0f, getWidth() - 2.0f), std::max (0.0f, getHeight() - 4.0f));
    // The smaller ratio fits the whole photograph into the area undistorted.
    const float scale = std::min (area.getWidth() / photo.getWidth(), area.getHeight() / photo.getHeight());
    const auto P = juce::Rectangle<float> (photo.getWidth() * scale, photo.getHeight() * scale).withCentre (area.getCentre());
    const float pw = P.getWidth();
    const float ph = P.getHeight();

    const float haloW = 0.6f * pw > 0.0f ? 0.6f * pw + 8.0f : 8.0f;
    const float haloH = 0.76f * ph > 0.0f ? 0.76f * ph + 8.0f : 8.0f;
    g.setColour (withOpacity (cc::neon, 0.05f + 0.25f * L));
    g.fillRoundedRectangle (P.getX() + 0.2f * pw - 4.0f, P.getY() + 0.12f * ph - 4.0f, haloW, haloH, 0.3f * pw);

    // drawImage uses the current opacity, which the halo's colour has just lowered.
    g.setOpacity (1.0f);
    g.drawImage (photo, P);

    // The shares mirror each other, 0.36 + 0.28 + 0.36 across and 0.2 + 0.6 + 0.2 down, which
    // centres the filament on the photograph.
    const float f = std::max (0.0f, 0.28f * pw);
    const auto filament = filamentPath (P.getX() + 0.36f * pw + f / 2.0f, P.getY() + 0.2f * ph, f,
                                        std::max (0.0f, 0.6f * ph), 176, 11);
    g.setColour (withOpacity (cc::neon, 0.12f + 0.4f * L));
    g.strokePath (filament, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (withOpacity (cc::neon.brighter (0.4f), 0.2f + 0.8f * L));
    g.strokePath (filament, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
