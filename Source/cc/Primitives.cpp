/*
 * Draws the fixed parts of a panel: zones, titles, value tags, screws, screen frames and the logo.
 * Zones and titles have two styles, picked from getSkin() at the time of the call. Under caldra,
 * drawZone cuts holes for the nearby case bolts into the clip and leaves the surface to
 * drawMetalPlate, which uses an embedded picture or, without one, draws the metal itself.
 * drawValueTag takes its geometry from valueTagLayout, so a caller can learn the box without
 * drawing it. Colours, bolts and clearance are read from the palette's globals, so these must be
 * set before drawing.
 */
#include "cc/Primitives.h"
#include "cc/KeptUntilShutdown.h"
#include "cc/Fonts.h"
#include "cc/Lamps.h"
#include "cc/Palette.h"

#include "BinaryData.h"

#include <array>

namespace cc
{
namespace
{
// Replaces the colour's alpha instead of multiplying it. The byte is meant to be 0 to 255, as the
// cast keeps the low eight bits.
juce::Colour alpha (juce::Colour c, int byte)
{
    return c.withAlpha ((juce::uint8) byte);
}

// Moves each side in by d, with the size held at 0 or more: a width of 3 reduced by 2 becomes 0,
// not -1, while the left edge still moves by 2.
juce::Rectangle<float> reducedBy (juce::Rectangle<float> r, float d)
{
    return { r.getX() + d, r.getY() + d, juce::jmax (r.getWidth() - 2 * d, 0.0f), juce::jmax (r.getHeight() - 2 * d, 0.0f) };
}

juce::Rectangle<float> circle (juce::Point<float> c, float radius)
{
    return { c.x - radius, c.y - radius, 2 * radius, 2 * radius };
}

const juce::Image& platePhoto()
{
    // Looked up on the first call and kept. A missing resource leaves an invalid image, which
    // sends drawMetalPlate to its hand-drawn metal.
    static const juce::Image photo = []
    {
        int size = 0;
        if (const auto* data = BinaryData::getNamedResource ("plate_caldra_png", size))
            return juce::ImageCache::getFromMemory (data, size);
        return juce::Image();
    }();
    return photo;
}

// Metal plate of a caldra zone, drawn inside the zone's clip.
void drawMetalPlate (juce::Graphics& g, juce::Rectangle<float> area, float k,
                     const juce::Array<juce::Point<float>>& nearBolts)
{
    const float c = caseBoltClearance;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (platePhoto().isValid())
    {
        drawNine (g, platePhoto(), area, 0.16f, 22.0f);
        // The ring is centred on the hole's edge and the caller's clip hides its inner half, so
        // 1.2 of the 2.4 shows.
        g.setColour (juce::Colours::black);
        for (auto b : nearBolts)
            g.drawEllipse (circle (b, c), 2.4f);
        return;
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d2125), 0.0f, y, juce::Colour (0xff0f1215), 0.0f, y + h, false));
    g.fillRect (area);

    // Hair lines seeded by the zone's position, so a zone repaints identically.
    juce::Random rng ((juce::int64) (31.0f * x + y));
    for (float yy = y; yy < y + h; yy += 2.0f)
    {
        // The alpha stays below 0.018, less than 5 of 255, so the lines barely tint the gradient.
        g.setColour (juce::Colours::white.withAlpha (0.018f * rng.nextFloat()));
        g.fillRect (juce::Rectangle<float> (x, yy, w, 1.0f));
    }

    // This outline lies on the zone's edge, where the body clip hides its outer half. The
    // highlight after it is moved in by 1.2 to stay visible beside it.
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area, k, 1.2f);
    g.setGradientFill (juce::ColourGradient (alpha (juce::Colours::white, 0x38), area.getTopLeft(),
                                             alpha (juce::Colours::white, 0x05), area.getBottomRight(), false));
    g.drawRoundedRectangle (reducedBy (area, 1.2f), k - 1.0f, 1.0f);

    for (auto b : nearBolts)
    {
        g.setColour (juce::Colours::black);
        g.drawEllipse (circle (b, c), 2.4f);
        // The light runs from faint at the top left to stronger at the bottom right, the reverse
        // of the zone's own highlight, which makes the hole look sunk.
        g.setGradientFill (juce::ColourGradient (alpha (juce::Colours::white, 0x08), b.x - c, b.y - c,
                                                 alpha (juce::Colours::white, 0x42), b.x + c, b.y + c, false));
        g.drawEllipse (circle (b, c + 1.6f), 1.0f);
    }

    const juce::Point<float> screws[] = { { x + 5.5f, y + 5.5f }, { x + w - 5.5f, y + 5.5f },
                                          { x + 5.5f, y + h - 5.5f }, { x + w - 5.5f, y + h - 5.5f } };
    for (auto s : screws)
    {
        bool blocked = false;
        // A corner screw is left out when its centre is nearer to a bolt than the hole's radius
        // plus 5, which is 34 at the initial clearance of 29. With a screw radius of 2.8, at least
        // 2.2 of metal remains between screw and hole.
        for (auto b : nearBolts)
            blocked = blocked || s.getDistanceFrom (b) < c + 5.0f;
        if (! blocked)
            drawScrew (g, s, 2.8f);
    }
}
} // namespace

void drawZone (juce::Graphics& g, juce::Rectangle<float> area, bool alt, float radius)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (getSkin() == Skin::caldra)
    {
        // In this style the corner radius is at most 5, and `alt` has no effect.
        const float c = caseBoltClearance;
        const float k = juce::jmin (radius, 5.0f);

        juce::Array<juce::Point<float>> nearBolts;
        // A hole of radius c can reach the zone only if its centre lies within c of it. Near a
        // corner this rectangle also takes in bolts whose circle misses the zone, and those cut
        // nothing from it.
        const auto reach = area.expanded (c);
        for (auto b : caseBolts)
            if (reach.contains (b))
                nearBolts.add (b);

        juce::Graphics::ScopedSaveState state (g);
        if (! nearBolts.isEmpty())
        {
            juce::Path clip;
            // Even-odd filling turns the circles inside the rectangle into holes. The rectangle is
            // 8 larger than the zone so that the drop shadow, shifted by 1 and 2, is not cut off
            // at its edges.
            clip.setUsingNonZeroWinding (false);
            clip.addRectangle (area.expanded (8.0f));
            for (auto b : nearBolts)
                clip.addEllipse (circle (b, c));
            g.reduceClipRegion (clip);
        }

        // The shadow must come before the clip to the body, since the part of it that shows lies
        // outside the body.
        g.setColour (alpha (juce::Colours::black, 0xb2));
        g.fillRoundedRectangle ({ x + 1, y + 2, w, h }, k);

        juce::Path body;
        body.addRoundedRectangle (area, k);
        // Adds to the bolt clip instead of replacing it, so the metal stays inside the rounded
        // body and out of the holes. The saved state brings back the caller's clip on return.
        g.reduceClipRegion (body);
        drawMetalPlate (g, area, k, nearBolts);
        return;
    }

    const auto p = alt ? plateAlt : plate;
    // Two translucent shadows overlap, the wider one first, so the darkness fades outwards.
    g.setColour (alpha (juce::Colours::black, 0x47));
    g.fillRoundedRectangle ({ x + 2, y + 3, w, h }, radius);
    g.setColour (alpha (juce::Colours::black, 0x26));
    g.fillRoundedRectangle ({ x + 1, y + 1.5f, w, h }, radius);

    g.setGradientFill (juce::ColourGradient (p.brighter (0.06f), 0.0f, y, p.darker (0.06f), 0.0f, y + h, false));
    g.fillRoundedRectangle (area, radius);

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (area, radius);
        g.reduceClipRegion (clip);
        // Both outlines are shifted by one unit and the clip drops what leaves the zone. The dark
        // one, moved up and left, remains along the bottom and right; the light one, moved down
        // and right, remains along the top and left.
        g.setColour (alpha (juce::Colours::black, 0x40));
        g.drawRoundedRectangle (reducedBy (area.translated (-1.0f, -1.0f), 0.5f), radius, 1.0f);
        g.setColour (alpha (juce::Colours::white, 0x38));
        g.drawRoundedRectangle (reducedBy (area.translated (1.0f, 1.0f), 0.5f), radius, 1.0f);
    }

    // Covers the outermost unit of the zone, from 0 to 1, which the bevel above leaves free as it
    // lies from 1 to 2.
    g.setColour (alpha (edge, 0x8c));
    g.drawRoundedRectangle (reducedBy (area, 0.5f), radius, 1.0f);
}

void drawSectionTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, juce::Colour colour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth();
    const auto upper = title.toUpperCase();
    const auto f = font (14.0f, true);
    g.setFont (f);

    if (getSkin() == Skin::caldra)
    {
        // Halo and dot share the centre (x + 30, y + 14), which is also the middle line of the
        // text box, 18 high from y + 5.
        g.setColour (alpha (colour, 0x4c));
        g.fillEllipse (x + 24, y + 8, 12, 12);
        g.setColour (colour);
        g.fillEllipse (x + 26.5f, y + 10.5f, 7, 7);
        g.setColour (alpha (juce::Colours::white, 0xb2));
        g.fillEllipse (x + 28, y + 11.5f, 2.5f, 2);
        g.setColour (colour);
        g.drawText (upper, juce::Rectangle<float> (x + 40, y + 5, juce::jmax (w - 50, 0.0f), 18),
                    juce::Justification::centredLeft, false);
        return;
    }

    g.setColour (strip);
    g.fillRoundedRectangle ({ x + 6, y + 5, w - 12, 22 }, 4.0f);
    // The strip spans y + 5 to y + 27. The dark line falls just inside its top and the light line
    // just below its bottom, so the strip looks recessed.
    g.setColour (alpha (juce::Colours::black, 0x4c));
    g.drawLine (x + 9, y + 5.5f, x + w - 9, y + 5.5f, 1.0f);
    g.setColour (alpha (juce::Colours::white, 0x2e));
    g.drawLine (x + 9, y + 27.5f, x + w - 9, y + 27.5f, 1.0f);

    g.setColour (ink);
    g.drawText (upper, juce::Rectangle<float> (x + 14, y + 5, juce::jmax (0.0f, w - 20), 22),
                juce::Justification::centredLeft, false);

    // Measured on the upper-cased text in the font it was drawn with, or the lamp would not keep
    // its distance. A title 80 wide puts the lamp's centre at x + 14 + 80 + 14 = x + 108, and y +
    // 16 is the middle of the strip.
    const float tw = f.getStringWidthFloat (upper);
    drawLed (g, { x + 14 + tw + 14, y + 16 }, 8.0f, colour, 1.0f);
}

ValueTagLayout valueTagLayout (juce::Rectangle<float> area, const juce::String& label)
{
    // Tries the larger font first and falls back to the smaller one when the label plus 14 of
    // padding exceeds the area's width less 6. In an area 60 wide the limit is 54: a label
    // measuring 45 needs 59, so height 11 is taken, and if it then measures 39 the box is 53 wide.
    float height = 12.5f;
    float b = font (height, true).getStringWidthFloat (label) + 14.0f;
    if (b > area.getWidth() - 6.0f)
    {
        height = 11.0f;
        b = font (height, true).getStringWidthFloat (label) + 14.0f;
    }
    // A label too long even for the small font gets a box cut to the limit, and an area narrower
    // than 6 gives width 0.
    const float bw = juce::jmax (juce::jmin (b, area.getWidth() - 6.0f), 0.0f);
    // An area 20 high gives a box of 14, one 10 high gives 8 instead of 4.
    const float bh = juce::jmax (area.getHeight() - 6.0f, 8.0f);
    return { juce::Rectangle<float> (bw, bh).withCentre (area.getCentre()), height };
}

void drawValueTag (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, juce::Colour colour)
{
    const auto layout = valueTagLayout (area, label);
    // The caller may pass a colour of either skin; `glass` already holds the current skin's value.
    const auto c = skinned (colour);

    // The glow must be drawn before the glass. Its stroke reaches from 1.5 inside the box to 1
    // outside, and the nearly opaque fill then covers the inner part.
    g.setColour (alpha (c, 0x40));
    g.drawRoundedRectangle (reducedBy (layout.box, 0.25f), 4.0f, 2.5f);
    g.setColour (alpha (glass, 0xeb));
    g.fillRoundedRectangle (layout.box, 4.0f);
    g.setColour (alpha (c, 0xcc));
    g.drawRoundedRectangle (layout.box, 4.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (font (layout.fontHeight, true));
    g.drawText (label, layout.box, juce::Justification::centred, false);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float r)
{
    const float cx = centre.x, cy = centre.y;
    g.setColour (alpha (juce::Colours::black, 0x99));
    g.fillEllipse (cx - r + 0.6f, cy - r + 1.0f, 2 * r, 2 * r);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe9eef2), cx - 0.6f * r, cy - 0.6f * r,
                                             juce::Colour (0xff3a4046), cx + 0.7f * r, cy + 0.7f * r, false));
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
    g.setColour (juce::Colour (0xff1c2024));
    // The slots stay at least 1 thick: a radius of 2.8 would give 0.78, and the factor takes over
    // from a radius of about 3.6.
    const float t = juce::jmax (0.28f * r, 1.0f);
    g.drawLine (cx - 0.6f * r, cy, cx + 0.6f * r, cy, t);
    g.drawLine (cx, cy - 0.6f * r, cx, cy + 0.6f * r, t);
}

void drawScreenBezel (juce::Graphics& g, juce::Rectangle<float> area, float radius)
{
    // Looked up once, on the first call. If it is not valid, the frame is drawn by hand from then
    // on.
    static const juce::Image photo = caldraPart ("bezel_caldra_png");
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (alpha (juce::Colours::black, 0xb2));
    g.fillRoundedRectangle ({ x, y + 2, w, h }, radius + 2);

    if (photo.isValid())
    {
        // The dark screen goes down first so that the frame picture lies over its edges.
        g.setColour (juce::Colour (0xff050607));
        g.fillRoundedRectangle (reducedBy (area, 4.0f), radius);
        drawNine (g, photo, area, 0.12f, 9.0f);
        return;
    }

    juce::ColourGradient metal (juce::Colour (0xffdfe5ea), x, y, juce::Colour (0xff2a3036), x + w, y + h, false);
    // The two close stops make the metal darken quickly around the middle of the diagonal, like a
    // reflection.
    metal.addColour (0.45, juce::Colour (0xff7d868f));
    metal.addColour (0.55, juce::Colour (0xff4a5258));
    g.setGradientFill (metal);
    g.fillRoundedRectangle (area, radius + 2);
    g.setColour (juce::Colour (0xff050607));
    // Opaque, and it leaves a frame 4 wide, so the screen's contents have to be drawn after the
    // bezel.
    g.fillRoundedRectangle (reducedBy (area, 4.0f), radius);
    g.setColour (alpha (juce::Colours::white, 0x40));
    g.drawRoundedRectangle (reducedBy (area, 0.5f), radius + 2, 1.0f);
}

void drawLogo (juce::Graphics& g, juce::Rectangle<float> area)
{
    using Images = KeptUntilShutdown<std::array<juce::Image, 2>>;
    static Images* kept = nullptr;
    auto& images = Images::get (kept, [] { return std::array<juce::Image, 2>(); });
    // One slot for each style, because the rendered picture has that skin's neon baked in. A slot
    // is filled when its skin first draws the logo, and going back to a skin needs no new
    // rendering.
    auto& image = images[getSkin() == Skin::caldra ? 1 : 0];

    if (! image.isValid())
    {
        int size = 0;
        if (const auto* data = BinaryData::getNamedResource ("kebb_logo_sphere_svg", size))
            if (auto drawable = juce::Drawable::createFromImageData (data, (size_t) size))
            {
                drawable->replaceColour (juce::Colours::white, neon);
                juce::Image rendered (juce::Image::ARGB, 256, 256, true);
                juce::Graphics rg (rendered);
                juce::AffineTransform t;
                const auto b = drawable->getDrawableBounds();
                // Scales the drawing to fit 256 by 256 and centres it, taking out the origin of
                // its bounds. Bounds of 100 by 50 at (10, 0) give s = 2.56 and a shift of (-25.6,
                // 64). Empty bounds would divide by zero, so they keep the identity transform.
                if (! b.isEmpty())
                {
                    const float s = juce::jmin (256.0f / b.getWidth(), 256.0f / b.getHeight());
                    t = juce::AffineTransform::scale (s).translated ((256.0f - b.getWidth() * s) / 2 - s * b.getX(),
                                                                     (256.0f - b.getHeight() * s) / 2 - s * b.getY());
                }
                drawable->draw (rg, 1.0f, t);
                image = rendered;
            }
    }

    if (image.isValid())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Images are drawn with the context's current opacity, so a translucent colour set earlier
        // would otherwise fade the logo.
        g.setOpacity (1.0f);
        g.drawImage (image, area, juce::RectanglePlacement::centred);
        return;
    }

    // Wire sphere in place of the missing drawing.
    const auto C = area.getCentre();
    const float S = area.getWidth(), r = 0.42f * S;
    juce::Path p;
    p.addEllipse (circle (C, r));
    p.addEllipse (C.x - 0.45f * r, C.y - r, 0.9f * r, 2 * r);
    p.addEllipse (C.x - 0.85f * r, C.y - r, 1.7f * r, 2 * r);
    // The outer lines sit 0.4 r from the centre, where a circle's half width is sqrt(1 - 0.16),
    // about 0.92 r, so their ends meet the outline.
    for (const auto& [dy, half] : { std::pair<float, float> { -0.4f, 0.92f }, { 0.0f, 1.0f }, { 0.4f, 0.92f } })
    {
        p.startNewSubPath (C.x - half * r, C.y + dy * r);
        p.lineTo (C.x + half * r, C.y + dy * r);
    }
    const juce::Point<float> tip (C.x + 0.72f * r, C.y + 0.5f * r);
    // A curve below the sphere ends at `tip`, and two short strokes from there form an arrow head.
    p.startNewSubPath (C.x - 0.6f * r, C.y + 0.62f * r);
    p.quadraticTo (C.x, C.y + 1.18f * r, tip.x, tip.y);
    p.startNewSubPath (tip);
    p.lineTo (C.x + 0.42f * r, C.y + 0.52f * r);
    p.startNewSubPath (tip);
    p.lineTo (C.x + 0.68f * r, C.y + 0.8f * r);

    g.setColour (alpha (neon, 0x29));
    const juce::PathStrokeType glow (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // Four faint copies, shifted by 1.2 each way, build a glow. They go under the solid stroke,
    // which would otherwise be tinted by them.
    for (const auto offset : { juce::Point<float> (0, -1.2f), { 0, 1.2f }, { -1.2f, 0 }, { 1.2f, 0 } })
        g.strokePath (p, glow, juce::AffineTransform::translation (offset));

    g.setColour (neon);
    g.strokePath (p, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (alpha (juce::Colours::white, 0xe6));
    g.fillEllipse (C.x - 0.22f * S, C.y - 0.24f * S, 0.13f * S, 0.09f * S);
}
} // namespace cc
