#include "ScreenComposition.h"
#include <cmath>
#include "cc/SkinKit.h"

using scope::withAlphaByte;

namespace
{
// An image drawn one image pixel to one physical pixel at (x, y) physical pixels from the
// component's origin, rounded to whole pixels: a plain copy, no resampling.
void drawOneToOne (juce::Graphics& g, const juce::Image& image, int x, int y, float scale)
{
    juce::Graphics::ScopedSaveState save (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    // Only the part under the clip: the renderer otherwise works out its coverage over the
    // whole image for every copy, however little of it the clip lets through.
    const auto part = g.getClipBounds().translated (-x, -y).getIntersection (image.getBounds());
    if (part.isEmpty())
        return;
    if (part == image.getBounds())
        g.drawImageAt (image, x, y);
    else
        g.drawImageAt (image.getClippedImage (part), x + part.getX(), y + part.getY());
}
} // namespace

bool ScreenComposition::Key::operator== (const Key& o) const noexcept
{
    return width == o.width && height == o.height && scale == o.scale && caldra == o.caldra && backdrop == o.backdrop
        && pictureWidth == o.pictureWidth && pictureHeight == o.pictureHeight;
}

void ScreenComposition::setBackdrop (std::function<void (juce::Graphics&)> painter)
{
    backdrop = std::move (painter);
    invalidate();
}

void ScreenComposition::prepare (const Key& wanted)
{
    if (made && wanted == key)
        return;
    key = wanted;
    made = true;
    innerW = std::max (0, key.width - 2 * scope::screenInset);
    innerH = std::max (0, key.height - 2 * scope::screenInset);
    // The screen is composed in device pixels, with its top-left corner on a whole pixel.
    origin = { juce::roundToInt (8.0f * key.scale), juce::roundToInt (8.0f * key.scale) };
    const int iw = std::max (1, juce::roundToInt ((float) innerW * key.scale));
    const int ih = std::max (1, juce::roundToInt ((float) innerH * key.scale));
    // Opaque: copied onto the screen without blending.
    screenImage = juce::Image (juce::Image::RGB, iw, ih, true);

    makeFrameLayer();
    // The frame under the screen area, opaque, in the screen image's format.
    screenBase = juce::Image (juce::Image::RGB, iw, ih, true);
    {
        juce::Graphics bg (screenBase);
        bg.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        bg.drawImageAt (frameLayer, -origin.x, -origin.y);
    }
    makeScanlines();
    makeGlass();
    widenAll = true;
}

void ScreenComposition::makeFrameLayer()
{
    const float scale = key.scale;
    const int w = std::max (1, juce::roundToInt ((float) key.width * scale));
    const int h = std::max (1, juce::roundToInt ((float) key.height * scale));
    // With a backdrop the frame is opaque and is copied without blending.
    frameLayer = juce::Image (backdrop ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
    juce::Graphics fg (frameLayer);
    fg.addTransform (juce::AffineTransform::scale (scale));
    if (backdrop)
        backdrop (fg);
    const float W = static_cast<float> (key.width);
    const float H = static_cast<float> (key.height);
    if (key.caldra)
    {
        cc::drawScreenBezel (fg, { 1.0f, 1.0f, std::max (0.0f, W - 2.0f), std::max (0.0f, H - 2.0f) }, 14.0f);
        return;
    }
    fg.setColour (withAlphaByte (cc::neon, 0x1a));
    fg.drawRoundedRectangle (1.0f, 1.0f, std::max (0.0f, W - 2.0f), std::max (0.0f, H - 2.0f), 16.0f, 4.0f);
    fg.setColour (cc::crt);
    fg.fillRoundedRectangle (2.0f, 2.0f, std::max (0.0f, W - 4.0f), std::max (0.0f, H - 4.0f), 16.0f);
}

// The glass overlay at the screen's physical resolution, kept as one colour per row (and one for
// the row's last pixel, which the width may end inside).
void ScreenComposition::makeScanlines()
{
    const int iw = screenImage.getWidth(), ih = screenImage.getHeight();
    juce::Image scanlineImage (juce::Image::ARGB, iw, ih, true);
    {
        juce::Graphics lg (scanlineImage);
        lg.addTransform (juce::AffineTransform::scale (key.scale));
        lg.setColour (withAlphaByte (juce::Colours::black, 0x4c));
        for (int y = 0; y < innerH; y += 3)
            lg.fillRect (0, y, innerW, 1);
        lg.setGradientFill (juce::ColourGradient (withAlphaByte (juce::Colours::white, 0x0d), 0.0f, 0.0f,
                                                  juce::Colours::white.withAlpha (0.0f), 0.0f, (float) innerH / 2.0f, false));
        lg.fillRect (0.0f, 0.0f, (float) innerW, (float) innerH / 2.0f);
    }
    const juce::Image::BitmapData lines (scanlineImage, juce::Image::BitmapData::readOnly);
    scanlineRows.resize ((size_t) ih);
    for (int y = 0; y < ih; ++y)
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (lines.getLinePointer (y));
        scanlineRows[(size_t) y] = { row[0], row[iw - 1] };
    }
}

// What drawRoundedRectangle (screen, 12, 1) strokes, made once.
void ScreenComposition::makeGlass()
{
    screenOutline.clear();
    screenOutline.addRoundedRectangle (juce::Rectangle<float> (8.0f, 8.0f, (float) innerW, (float) innerH), 12.0f);
    glassEdge.clear();
    juce::PathStrokeType (1.0f).createStrokedPath (glassEdge, screenOutline, {}, key.scale);
}

void ScreenComposition::drawFrame (juce::Graphics& g) const
{
    // The screen image covers the inside of the screen; the frame is copied only around it,
    // one band at a time, so that no copy spans the whole component.
    const juce::Rectangle<int> bounds (key.width, key.height);
    juce::RectangleList<int> around (bounds);
    if (innerW > 26 && innerH > 26)
    {
        around.subtract ({ 20, 9, innerW - 24, innerH - 2 });
        around.subtract ({ 9, 20, innerW - 2, innerH - 24 });
    }
    juce::Graphics::ScopedSaveState frameSave (g);
    if (backdrop)
    {
        // An opaque frame is copied straight into the window where it can be; the bands below
        // draw what is left.
        g.reduceClipRegion (around);
        cc::excludeTargetPixels (g, cc::copyImageOneToOne (g, frameLayer, 0, 0, key.scale, { bounds.toFloat().expanded (2.0f) }));
    }
    for (const auto& band : around)
    {
        if (! g.clipRegionIntersects (band))
            continue;
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (band);
        drawOneToOne (g, frameLayer, 0, 0, key.scale);
    }
}

// Each picture row enlarged to the screen's device width by linear interpolation, as blue, green
// and red bytes like the screen's own pixels; the strips then only mix two rows. Only the device
// columns of picture pixels that may have changed since the last frame are worked out again.
void ScreenComposition::widen (const ScopePicture& picture)
{
    const int pw = picture.image().getWidth(), ph = picture.image().getHeight();
    const int iw = screenImage.getWidth();
    const juce::Image::BitmapData src (picture.image(), juce::Image::BitmapData::readOnly);
    jassert (pw == key.pictureWidth && ph == key.pictureHeight);

    const bool fresh = widenAll;
    if (fresh)
    {
        widenedRows.assign ((size_t) iw * (size_t) ph * 3, 0);
        const float step = (float) pw / std::max (1.0f, (float) innerW * key.scale);
        columnSource.resize ((size_t) iw);
        // Device columns whose left source pixel is x: firstColumn[x] .. firstColumn[x + 1].
        firstColumn.assign ((size_t) pw + 2, iw);
        for (int x = iw - 1; x >= 0; --x)
        {
            const int fixed = juce::jlimit (0, (pw - 1) * 256, (int) std::floor (((float) x + 0.5f) * step * 256.0f - 128.0f));
            columnSource[(size_t) x] = fixed;
            firstColumn[(size_t) (fixed >> 8)] = x;
        }
        for (int x = pw; x >= 0; --x)
            firstColumn[(size_t) x] = std::min (firstColumn[(size_t) x], firstColumn[(size_t) x + 1]);
        widenAll = false;
    }

    // The device columns of row y that take their left or right neighbour from pixels a..b - 1.
    const auto widenRow = [&] (int y, int a, int b)
    {
        const std::uint8_t* row = src.getLinePointer (y);
        std::uint8_t* out = widenedRows.data() + (size_t) y * (size_t) iw * 3;
        for (int x = firstColumn[(size_t) std::max (0, a - 1)], to = firstColumn[(size_t) b]; x < to; ++x)
        {
            const int fixed = columnSource[(size_t) x];
            const int x0 = fixed >> 8;
            const std::uint8_t* p0 = row + x0 * 4;
            const std::uint8_t* p1 = row + std::min (x0 + 1, pw - 1) * 4;
            const unsigned w1 = (unsigned) (fixed & 255), w0 = 256 - w1;
            for (int c = 0; c < 3; ++c)
                out[x * 3 + c] = (std::uint8_t) ((p0[c] * w0 + p1[c] * w1 + 128) >> 8);
        }
    };

    const auto& changes = picture.changes();
    if (fresh || changes.all)
    {
        for (int y = 0; y < ph; ++y)
            widenRow (y, 0, pw);
        return;
    }
    for (const auto columns : changes.columns)
        for (int y = 0; y < ph; ++y)
            widenRow (y, columns.getStart(), columns.getEnd());
    for (const auto at : changes.pixels)
        widenRow (at.y, at.x, at.x + 1);
}

// Per screen row, the tracking band (a white vertical gradient 60 units high, rolling down the
// screen) and the scanline overlay; and the rows the glitch snow may touch, which get band and
// overlay only after the snow (drawSnow).
void ScreenComposition::setRowOverlays (const Motion& motion)
{
    const int ih = screenImage.getHeight();
    const float scale = key.scale;
    const float c = std::fmod (25.0f * motion.animTime, (float) innerH + 60.0f) + 8.0f - 30.0f;
    rowOverlays.resize ((size_t) ih);
    for (int y = 0; y < ih; ++y)
    {
        const float u = ((float) (y + origin.y) + 0.5f) / scale;
        const float f = (u - (c - 30.0f)) / 60.0f;
        const auto a = f > 0.0f && f < 1.0f ? (std::uint32_t) juce::roundToInt (9.0f * (1.0f - std::abs (2.0f * f - 1.0f))) : 0u;
        // White, black and their blends are grey: one value serves blue, green and red.
        auto& row = rowOverlays[(size_t) y];
        row.band = { a, 256 - a };
        const auto scan = scanlineRows[(size_t) y];
        row.scan = { scan.first.getBlue(), 256u - scan.first.getAlpha() };
        row.scanLast = { scan.second.getBlue(), 256u - scan.second.getAlpha() };
    }
    snowRows = {};
    if (! key.caldra && motion.glitch >= 0.0f)
    {
        const float centre = 8.0f + motion.glitch * (float) innerH;
        snowRows = { std::max (0, (int) std::floor ((centre - 0.05f * (float) innerH) * scale) - origin.y - 2),
                     std::min (ih, (int) std::ceil ((centre + 0.05f * (float) innerH + 1.0f) * scale) - origin.y + 2) };
    }
}

// Where each strip goes, in the generator's order.
void ScreenComposition::placeStrips (int ph, const Motion& motion, scope::Noise& noise)
{
    const float sy = (float) innerH / (float) ph;
    const float t = motion.animTime;
    origins.resize ((size_t) (ph + 1) / 2);
    for (int r = 0; r < ph; r += 2)
    {
        float o = 0.0f;
        if (! key.caldra)
        {
            o = (0.4f + 1.5f * motion.noise) * std::sin (2.1f * t + 0.81f * (float) r);
            if (motion.glitch >= 0.0f && std::abs ((float) r / (float) ph - motion.glitch) < 0.06f)
                o += 14.0f + 30.0f * noise.randomFloat();
            else if (noise.randomFloat() < 0.002f)
                o += 20.0f * noise.randomFloat() - 10.0f;
        }
        origins[(size_t) r / 2] = { juce::roundToInt (o + 8.0f), juce::roundToInt ((float) r * sy + 8.0f) };
    }
}

void ScreenComposition::drawSnow (juce::Graphics& sg, const Motion& motion, scope::Noise& noise)
{
    if (! key.caldra && motion.glitch >= 0.0f)
    {
        juce::Graphics::ScopedSaveState save (sg);
        sg.addTransform (juce::AffineTransform::translation (-8.0f, -8.0f).scaled (key.scale));
        for (int i = 0; i < 160; ++i)
        {
            const float opacity = noise.randomFloat() * 0.5f;
            const float x = 8.0f + noise.randomFloat() * (float) innerW;
            const float y = 8.0f + motion.glitch * (float) innerH + (noise.randomFloat() - 0.5f) * 0.1f * (float) innerH;
            const float w = 2.0f + 8.0f * noise.randomFloat();
            sg.setColour (scope::withOpacity (juce::Colours::white, opacity));
            sg.fillRect (x, y, w, 1.0f);
        }
    }
    if (snowRows.isEmpty())
        return;
    const int iw = screenImage.getWidth();
    const juce::Image::BitmapData dst (screenImage, juce::Image::BitmapData::readWrite);
    for (int y = snowRows.getStart(); y < snowRows.getEnd(); ++y)
    {
        const auto& overlay = rowOverlays[(size_t) y];
        if (! overlay.any())
            continue;
        std::uint8_t* px = dst.getLinePointer (y);
        const int lastPixel = (iw - 1) * 3;
        for (int j = 0; j < lastPixel; ++j)
            px[j] = overlay.apply (px[j], false);
        for (int j = lastPixel; j < iw * 3; ++j)
            px[j] = overlay.apply (px[j], true);
    }
}

void ScreenComposition::drawScreen (juce::Graphics& g)
{
    const juce::Rectangle<float> inside (8.0f, 8.0f, static_cast<float> (innerW), static_cast<float> (innerH));
    constexpr float corner = 12.0f;
    g.saveState();
    {
        juce::Graphics::ScopedSaveState save (g);
        // Inside its rounded corners the screen is a plain copy: written straight into the window
        // where the renderer allows it, and then left alone by the clipped draw.
        const std::vector<juce::Rectangle<float>> solid { inside.reduced (corner, 0.0f), inside.reduced (0.0f, corner) };
        const auto copied = cc::copyImageOneToOne (g, screenImage, origin.x, origin.y, key.scale, solid);
        cc::excludeTargetPixels (g, copied);
        cc::reduceClipRegion (g, screenOutline, cornerClip);
        drawOneToOne (g, screenImage, origin.x, origin.y, key.scale);
    }
    cc::reduceClipRegion (g, screenOutline, edgeClip);
    if (! key.caldra)
    {
        g.setColour (juce::Colour (0x59cfe8ff));
        cc::fillPath (g, glassEdge, glassFill);
    }
    g.restoreState();
}
