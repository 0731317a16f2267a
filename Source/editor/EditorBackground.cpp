/*
 * Paints the parts of the editor that stay still: a photograph or a drawn substitute, then panels,
 * titles and captions, all baked into one image that later repaints only copy. paintContent takes
 * the physical pixel scale, lets updateBackgroundCache rebuild the image if page, band, solo state
 * or scale has changed, then calls drawBackgroundCache. That order matters, because drawing
 * divides by the size of the cached image. Captions are placed from the bounds of the controls, so
 * these have to be laid out before a rebuild.
 */
#include "editor/PluginEditor.h"
#include "BinaryData.h"
#include "cc/WindowRenderer.h"

#include <cmath>

namespace
{
// Gives a null image when the name is unknown or the data is empty; the caller tests isValid() and
// falls back to a drawn substitute. ImageCache keeps the decoded picture for a while, so a rebuild
// soon after another does not decode it again.
juce::Image decodeResource (const char* name)
{
    int size = 0;
    if (const char* data = BinaryData::getNamedResource (name, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

// Spans a caption over two controls. A rectangle without area is dropped, so a control not yet
// laid out does not drag the caption towards it. Bounds of (10, 0, 40, 40) and (60, 0, 40, 40)
// give (10, 0, 90, 40).
juce::Rectangle<float> unionOf (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    if (a.isEmpty())
        return b.toFloat();
    if (b.isEmpty())
        return a.toFloat();
    return a.getUnion (b).toFloat();
}

// A caption strip 16 high whose top is 18 above the labelled controls.
void drawCaption (juce::Graphics& g, juce::Rectangle<float> over, const juce::String& text, juce::Colour colour)
{
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (over.getX(), over.getY() - 18.0f, over.getWidth(), 16.0f),
                juce::Justification::centred, true);
}

// Drawn stand-in for the photograph: a dark rack with equipment along the edges.
void drawSubstitute (juce::Graphics& g, float W, float H)
{
    g.fillAll (cc::outside);

    const juce::Rectangle<float> panelArea (4.0f, 4.0f, W - 8.0f, H - 8.0f);
    {
        juce::ColourGradient grad (juce::Colour (0xff1b2540), 4.0f, 4.0f, juce::Colour (0xff0a0f1d), W - 4.0f,
                                   H - 4.0f, false);
        grad.addColour (0.5, juce::Colour (0xff121a2e));
        g.setGradientFill (grad);
        g.fillRoundedRectangle (panelArea, 40.0f);
    }

    // The seed is fixed, so rebuilds at the same size give the same picture. The order of the
    // random calls matters as well: one more or less shifts everything after it.
    juce::Random rng (5756366);
    const float rightLimit = W > 120.0f ? W - 60.0f : 60.0f;
    const float bottomLimit = H > 112.0f ? H - 56.0f : 56.0f;
    for (int i = 0; i < 34; ++i)
    {
        const float x = 18.0f + rng.nextFloat() * (juce::jmax (0.0f, W - 36.0f) - 140.0f);
        const float y = 18.0f + rng.nextFloat() * (juce::jmax (0.0f, H - 36.0f) - 90.0f);
        const float w = 40.0f + rng.nextFloat() * 120.0f;
        const float h = 24.0f + rng.nextFloat() * 70.0f;
        // Skips a block that would lie wholly under the glass drawn later, with a margin of 10: at
        // W = 1000 the glass spans x from 50 to 950 and the test uses 60 to 940. The random values
        // are drawn before the test, so a skipped block does not disturb the later ones.
        if (x >= 60.0f && y >= 56.0f && x + w <= rightLimit && y + h <= bottomLimit)
            continue;
        g.setColour (juce::Colour (i % 3 == 0 ? 0x8c12402fu : 0x8c12284au));
        g.fillRoundedRectangle (x, y, w, h, 3.0f);
        g.setColour (juce::Colour (0x2e6fa8c8u));
        for (int k = 0; k < 4; ++k)
        {
            const float ly = y + 5.0f + (float) k * h / 4.5f;
            g.drawLine (x + 4.0f, ly, x + w - 4.0f, ly, 0.8f);
        }
        g.setColour (juce::Colour (0xcc0b0d12u));
        g.fillRect (juce::Rectangle<float> (16.0f, 12.0f).withCentre ({ x + w / 2.0f, y + h / 2.0f }));
    }

    const juce::uint32 cableColours[] = { 0xffff8a2a, 0xff3a7bff, 0xffe0303a };
    for (int j = 0; j < 8; ++j)
    {
        const float x0 = 18.0f + rng.nextFloat() * juce::jmax (0.0f, W - 36.0f);
        const float y0 = rng.nextBool() ? 26.0f : H - 26.0f;
        const float x1 = 18.0f + rng.nextFloat() * juce::jmax (0.0f, W - 36.0f);
        const float y1 = rng.nextBool() ? 38.0f : H - 38.0f;
        juce::Path cable;
        cable.startNewSubPath (x0, y0);
        cable.cubicTo (x0 + 80.0f, y0 + 0.1f * (y1 - y0), x1 - 80.0f, y1 - 30.0f, x1, y1);
        g.setColour (juce::Colour (cableColours[j % 3]).withAlpha ((juce::uint8) 0x73));
        g.strokePath (cable, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Comes after the blocks and cables, as its nearly opaque fill hides their inner parts and
    // leaves the equipment showing around the border. The jmax keeps the size from going negative
    // in a tiny image.
    const juce::Rectangle<float> glassArea (50.0f, 46.0f, juce::jmax (0.0f, W - 100.0f), juce::jmax (0.0f, H - 92.0f));
    g.setColour (juce::Colour (0xed070b16u));
    g.fillRoundedRectangle (glassArea, 18.0f);
    g.setColour (juce::Colour (0x14cfe8ffu));
    g.drawRoundedRectangle (glassArea, 18.0f, 1.0f);

    g.setColour (juce::Colour (0x47cfe8ffu));
    g.drawRoundedRectangle (panelArea, 40.0f, 1.5f);
    g.setColour (juce::Colour (0x1acfe8ffu));
    g.drawRoundedRectangle ({ 12.0f, 12.0f, W - 24.0f, H - 24.0f }, 34.0f, 1.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x0f), 4.0f, 4.0f,
                                             juce::Colours::transparentWhite, 4.0f + 0.4f * (W - 8.0f),
                                             4.0f + 0.4f * (H - 8.0f), false));
    g.fillRoundedRectangle (panelArea, 40.0f);

    for (auto c : { juce::Point<float> (28.0f, 28.0f), juce::Point<float> (W - 28.0f, 28.0f),
                    juce::Point<float> (28.0f, H - 28.0f), juce::Point<float> (W - 28.0f, H - 28.0f) })
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8eef7), c.x - 5.0f, c.y - 5.0f,
                                                 juce::Colour (0xff3c4352), c.x + 6.0f, c.y + 6.0f, false));
        g.fillEllipse (c.x - 8.0f, c.y - 8.0f, 16.0f, 16.0f);
        g.setColour (juce::Colour (0xff20242c));
        g.drawLine (c.x - 5.0f, c.y - 1.0f, c.x + 5.0f, c.y + 1.0f, 1.6f);
        g.drawLine (c.x - 1.0f, c.y - 5.0f, c.x + 1.0f, c.y + 5.0f, 1.6f);
    }
}

// One measure d, 3.5 % of the width, sets the border on both axes. At W = 1000 it is 35: the dark
// frame starts at 35, the light one at 35 + 33 = 68, and the screws are centred at 17.5, the
// middle of the border.
void drawCaldraSubstitute (juce::Graphics& g, float W, float H)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1d20), 0.0f, 0.0f, juce::Colour (0xff08090a), W, H,
                                             false));
    g.fillAll();
    const float d = 0.035f * W;
    const juce::Rectangle<float> frame (d, d, W - 2.0f * d, H - 2.0f * d);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.drawRect (frame, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.drawRect (frame.reduced (d - 2.0f), 1.0f);
    for (auto c : { juce::Point<float> (d / 2, d / 2), juce::Point<float> (W - d / 2, d / 2),
                    juce::Point<float> (d / 2, H - d / 2), juce::Point<float> (W - d / 2, H - d / 2) })
        cc::drawScrew (g, c, 0.28f * d);
}
} // namespace

// Works in the pixels of the cache, before the design scale is applied, so w and h are the image
// size. The caldra photograph is stretched to the exact bounds, while the other one is enlarged
// beyond them.
void VexloSidechainEditor::paintBackgroundLayer (juce::Graphics& g, int w, int h)
{
    const float W = (float) w, H = (float) h;
    if (cc::getSkin() == cc::Skin::caldra)
    {
        const auto photo = decodeResource ("bg_caldra_jpg");
        if (photo.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (photo, { 0.0f, 0.0f, W, H }, juce::RectanglePlacement::stretchToFit);
        }
        else
        {
            drawCaldraSubstitute (g, W, H);
        }
        return;
    }

    const auto photo = decodeResource ("bg_sidechain_jpg");
    if (! photo.isValid())
    {
        drawSubstitute (g, W, H);
        return;
    }
    g.fillAll (cc::outside);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    // 2.5 % of the photograph overhangs each edge.
    g.drawImage (photo, juce::Rectangle<float> (1.05f * W, 1.05f * H).withCentre ({ W / 2.0f, H / 2.0f }),
                 juce::RectanglePlacement::stretchToFit);
}

void VexloSidechainEditor::paintContent (juce::Graphics& g)
{
    useMySkin();

    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    updateBackgroundCache (s);
    drawBackgroundCache (g, s, {});
}

// Maps cache pixels to design units and shifts them by origin, the design point that lands at the
// caller's (0, 0). With origin (100, 50), a component placed there shows the piece of backdrop
// behind it.
void VexloSidechainEditor::drawBackgroundCache (juce::Graphics& g, float s, juce::Point<float> origin)
{
    // With a design width of 1001 and s = 1.5 the cache is 1502 wide and scaleX * s is 0.99967:
    // near enough for the cheap resampling below, but not for the exact path, which wants 1.
    const float scaleX = (float) designWidth / (float) backgroundCache.getWidth();
    const float scaleY = (float) designHeight / (float) backgroundCache.getHeight();
    g.setOpacity (1.0f);
    // At the cache's own scale one image pixel is one physical pixel: a plain copy, no resampling.
    const bool oneToOne = std::abs (scaleX * s - 1.0f) < 0.001f && std::abs (scaleY * s - 1.0f) < 0.001f;
    g.setImageResamplingQuality (oneToOne ? juce::Graphics::lowResamplingQuality : juce::Graphics::mediumResamplingQuality);
    const auto placed = juce::AffineTransform::scale (scaleX, scaleY).translated (-origin.x, -origin.y);

    // At exactly one pixel to one, only the part under the clip is handed over: the renderer
    // otherwise works out its coverage over the whole design for a strip of a repaint.
    if (scaleX * s == 1.0f && scaleY * s == 1.0f)
    {
        // Turns the clip into cache pixels. With s = 2, origin (0, 0) and a clip of (10, 20, 30,
        // 40) this is (20, 40, 60, 80), grown to (19, 39, 62, 82) against rounding and then cut to
        // the image.
        const auto part = ((g.getClipBounds().toFloat() + origin) * s).getSmallestIntegerContainer().expanded (1)
                              .getIntersection (backgroundCache.getBounds());
        if (part.isEmpty())
            return;
        const auto image = backgroundCache.getClippedImage (part);
        // Undoes the clip exclusions made below on return, so they do not affect what the caller
        // paints next.
        juce::Graphics::ScopedSaveState save (g);
        if (origin.isOrigin())
        {
            // The cache is opaque: in a window it is copied straight in where it can be, and drawn
            // below only where it was not. Opaque all over, the whole clip is solid, and then
            // some against the copy's rounding margin.
            cc::excludeTargetPixels (g, cc::copyImageOneToOne (g, image, part.getX(), part.getY(), s,
                                                               { g.getClipBounds().toFloat().expanded (2.0f) }));
        }
        // The part first moves to its place within the cache, still in pixels, and then takes the
        // transform of the whole image, so both paths put a pixel on the same spot.
        g.drawImageTransformed (image, juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).followedBy (placed));
        return;
    }
    g.drawImageTransformed (backgroundCache, placed);
}

void VexloSidechainEditor::updateBackgroundCache (float s)
{
    // Packs what the baked picture depends on into one number: page 1, band 2 and solo enabled
    // give 16 + 2 + 64 = 82. Pages end at 2 and bands at 3, so the fields cannot overlap. New
    // state that alters the picture has to be added here, or the old image stays.
    const int key = page * 16 + band + (soloBox.isEnabled() ? 64 : 0);

    // While capturing, a different scale is accepted and the old image is drawn resampled; a
    // changed key still forces a rebuild.
    const bool reusable = backgroundCache.isValid() && key == backgroundKey
                          && (std::abs (s - backgroundScale) <= 0.01f || capturing);
    if (! reusable)
    {
        // Has to compare before backgroundScale is overwritten below. A rebuild for a new page at
        // the same scale does not notify the scope.
        if (std::abs (s - backgroundScale) > 0.01f)
            scope.backdropChanged();
        backgroundScale = s;
        backgroundKey = key;
        const int W = juce::roundToInt (designWidth * s), H = juce::roundToInt (designHeight * s);
        backgroundCache = juce::Image (juce::Image::ARGB, juce::jmax (1, W), juce::jmax (1, H), true);

        juce::Graphics ig (backgroundCache);
        paintBackgroundLayer (ig, backgroundCache.getWidth(), backgroundCache.getHeight());
        // From here on coordinates are design units. The layer above was painted in pixels and
        // must stay ahead of this transform.
        ig.addTransform (juce::AffineTransform::scale (s));

        cc::drawZone (ig, headerRect.toFloat().expanded (6.0f, 2.0f), false, 10.0f);

        const juce::Rectangle<float> logo ((float) headerRect.getX() + 10.0f,
                                           (float) headerRect.getY() + (float) headerRect.getHeight() / 2.0f - 15.0f,
                                           32.0f, 32.0f);
        cc::drawLogo (ig, logo);

        const juce::String title ("VEXLO SIDECHAIN");
        const auto titleFont = cc::font (30.0f, true);
        // The measured width places the subtitle: the title box ends 14 + t after the logo and the
        // subtitle starts 24 + t after it, a gap of 10.
        const float t = titleFont.getStringWidthFloat (title);
        ig.setFont (titleFont);
        ig.setColour (cc::neon);
        ig.drawText (title, juce::Rectangle<float> (logo.getRight() + 10.0f, (float) headerRect.getY(), t + 4.0f,
                                                    (float) headerRect.getHeight()),
                     juce::Justification::centredLeft, false);
        ig.setFont (cc::font (13.0f, false));
        ig.setColour (cc::dim);
        ig.drawText ("curve ducker  /  ring mod",
                     juce::Rectangle<float> (logo.getRight() + 24.0f + t, (float) headerRect.getY(), 260.0f,
                                             (float) headerRect.getHeight()),
                     juce::Justification::centredLeft, true);

        cc::drawZone (ig, curvePanelRect.toFloat(), false, 9.0f);

        cc::drawZone (ig, rightPanelRect.toFloat(), true, 9.0f);
        const juce::String suffix = band > 0 ? "  " + Choices::bandNames()[band] : juce::String();
        if (page == 0)
            cc::drawSectionTitle (ig, rightPanelRect.toFloat(), "Ring" + suffix, cc::vexlo);
        else if (page == 1)
            cc::drawSectionTitle (ig, rightPanelRect.toFloat(), "Ducking" + suffix, cc::rowColour (band));
        else
            cc::drawSectionTitle (ig, rightPanelRect.toFloat(), "Fine", cc::text);

        cc::drawZone (ig, triggerZoneRect.toFloat(), false, 9.0f);
        cc::drawSectionTitle (ig, triggerZoneRect.toFloat(), "Trigger", cc::layerA);
        cc::drawZone (ig, timeZoneRect.toFloat(), true, 9.0f);
        cc::drawSectionTitle (ig, timeZoneRect.toFloat(), "Time", cc::amber);
        cc::drawZone (ig, outputZoneRect.toFloat(), false, 9.0f);
        cc::drawSectionTitle (ig, outputZoneRect.toFloat(), "Output", cc::layerB);

        const bool soloOn = soloBox.isEnabled();
        ig.setFont (cc::font (13.0f, true));
        // Captions take the control bounds as they are during the rebuild. Bounds are not in the
        // key, so moving a control does not by itself redraw its caption.
        if (page == 1)
            drawCaption (ig, stereoBox.getBounds().toFloat(), "STEREO", cc::text);
        if (page == 0)
            drawCaption (ig, carrierBox.getBounds().toFloat(), "CARRIER", cc::text);
        if (page == 2)
        {
            drawCaption (ig, unionOf (detHpfKnob.getBounds(), holdKnob.getBounds()), "TRIGGER", cc::layerA);
            drawCaption (ig, unionOf (lookaheadKnob.getBounds(), smoothKnob.getBounds()), "TIME", cc::amber);
            // 0x66 is 40 % opacity. The heading dims when the solo box is disabled, and the 64 in
            // the key is what makes that change show.
            drawCaption (ig, unionOf (xLowKnob.getBounds(), soloBox.getBounds()), "BANDS  (MULTIBAND)",
                         soloOn ? cc::accent : cc::accent.withAlpha ((juce::uint8) 0x66));

            const auto solo = soloBox.getBounds().toFloat();
            ig.setFont (cc::font (13.0f, false));
            ig.setColour (soloOn ? cc::text : cc::text.withAlpha ((juce::uint8) 0x59));
            ig.drawText ("SOLO", juce::Rectangle<float> (solo.getX(), solo.getY() - 17.0f, solo.getWidth(), 16.0f),
                         juce::Justification::centredLeft, true);
        }
    }

}
