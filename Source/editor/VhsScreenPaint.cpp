#include "VhsScreen.h"
#include <cmath>
#include <cstring>
#include <vector>
#include "../PluginProcessor.h"
#include "../cc/SkinKit.h"
#include "../cc/SolidPathFill.h"
#include "../cc/Vectorise.h"
#include "../cc/WindowRenderer.h"

namespace
{
constexpr int numColumns = vs::ScopeHistory::numColumns;
static_assert ((numColumns & (numColumns - 1)) == 0, "the history wraps by masking");

juce::Colour withAlphaByte (juce::Colour c, int a)
{
    return c.withAlpha (static_cast<juce::uint8> (a));
}

juce::Colour withOpacity (juce::Colour c, float a)
{
    return c.withAlpha (static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (a * 255.0f))));
}

float rawValue (const std::atomic<float>* p)
{
    const float v = p != nullptr ? p->load() : 0.0f;
    return std::isfinite (v) ? v : 0.0f;
}

bool rawOn (const std::atomic<float>* p) { return rawValue (p) > 0.5f; }

// Width of a text in a font: JUCE 7 has no GlyphArrangement::getStringBounds overload for a
// font and string, so the font's own measure stands in for it.
float textWidth (const juce::Font& f, const juce::String& text)
{
    return f.getStringWidthFloat (text);
}

// What juce::String (v, 1) gives for a finite value: the framework formats it through a
// std::ostream made for each call, which costs more than the rest of a text's frame.
juce::String oneDecimal (float v)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.1f", (double) v);
    return text;
}

// A double made safe to truncate into 64 bits.
juce::int64 wholePart (double v)
{
    if (! std::isfinite (v))
        return 0;
    return static_cast<juce::int64> (juce::jlimit (-1.0e15, 1.0e15, v));
}

struct ScopeColours
{
    juce::Colour bgTop, bgBottom, gridWeak, gridStrong, divider, sidechain, gain, ring, speck, white, grLine, output;
    float speckOpacity;
};

ScopeColours coloursFor (bool caldra)
{
    if (caldra)
        return { juce::Colour (0xff04160a), juce::Colour (0xff010603), juce::Colour (0x661f6a35), juce::Colour (0x663fbf62),
                 juce::Colour (0x593fbf62), juce::Colour (0xff36e6c8), juce::Colour (0xffeaffd8), cc::amber, cc::neon,
                 juce::Colour (0xffd6ffd6), juce::Colour (0xb2d6ffd6), cc::neon, 0.12f };
    return { juce::Colour (0xff111a48), juce::Colour (0xff070a1e), juce::Colour (0x593a4a8a), juce::Colour (0x666a7ad0),
             juce::Colour (0x596a7ad0), cc::layerB, cc::neon, cc::amber, juce::Colours::white,
             juce::Colours::white, withAlphaByte (juce::Colours::white, 0xb2), juce::Colour (0xffb7c0ff), 0.18f };
}

// The renderer's edge table places an edge's crossing of each sub-row (1/256 of a row) from the
// edge's start rounded to a whole sub-row: a nearly flat edge that starts between sub-rows may be
// placed anywhere along its row, up to (its width / its height) / 256 pixels past its end. With
// every point of a trace's outline on a whole sub-row, each crossing lies within its edge, and what
// a column changes stays near that column.
float onSubRow (float y) noexcept
{
    return std::round (y * 256.0f) / 256.0f;
}

// The path with each point moved to its nearest sub-row, into dest (storage kept). A stroke's
// outline of straight lines has no curves.
void onSubRows (const juce::Path& source, juce::Path& dest)
{
    dest.clear();
    dest.setUsingNonZeroWinding (source.isUsingNonZeroWinding());
    for (juce::Path::Iterator i (source); i.next();)
    {
        if (i.elementType == juce::Path::Iterator::startNewSubPath)
            dest.startNewSubPath (i.x1, onSubRow (i.y1));
        else if (i.elementType == juce::Path::Iterator::lineTo)
            dest.lineTo (i.x1, onSubRow (i.y1));
        else if (i.elementType == juce::Path::Iterator::closePath)
            dest.closeSubPath();
        else
            jassertfalse;
    }
}

// Columns pa..pb of values v mirrored about a centre line, as one closed outline on whole sub-rows.
// Built into p, whose storage is kept from one paint to the next.
void mirroredPath (juce::Path& p, const std::vector<float>& v, int pa, int pb, float centre, float half, float gain)
{
    p.clear();
    p.startNewSubPath ((float) pa, onSubRow (centre));
    for (int x = pa; x <= pb; ++x)
        p.lineTo (static_cast<float> (x), onSubRow (centre - std::min (v[(size_t) x] * gain, 1.0f) * half));
    for (int x = pb; x >= pa; --x)
        p.lineTo (static_cast<float> (x), onSubRow (centre + std::min (v[(size_t) x] * gain, 1.0f) * half));
    p.closeSubPath();
}

// The widest stroke of the traces, in picture pixels.
constexpr float widestStroke = 4.0f;

// How many columns either side of the changed ones the whole drawing may change. A stroke's outline
// lies within 1.5 widths of its points sideways: half a width aside, and a mitre (JUCE keeps one up to
// 3 widths past its edge's end) reaches at most one width further across while both edges run the
// same way across, as every edge of a trace does. One column more for the next point, and one spare.
constexpr int redrawReach = 2 + (int) (1.5f * widestStroke + 0.999f);

// Text drawn with a drop shadow 2 units right and down.
void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification just, juce::Colour colour)
{
    g.setColour (withAlphaByte (juce::Colours::black, 0xb2));
    g.drawText (text, area.translated (2.0f, 2.0f), just, false);
    g.setColour (colour);
    g.drawText (text, area, just, false);
}

// The alpha of an ARGB pixel read as one native word.
#if JUCE_BIG_ENDIAN
constexpr std::uint32_t alphaBits = 0xffu << (8 * (3 - juce::PixelARGB::indexA));
#else
constexpr std::uint32_t alphaBits = 0xffu << (8 * juce::PixelARGB::indexA);
#endif

// Whether any of n ARGB pixels is not clear: one OR over the row, which the compiler widens.
VEXLO_VECTORISE bool anyNotClear (const std::uint32_t* row, int n) noexcept
{
    std::uint32_t any = 0;
    for (int x = 0; x < n; ++x)
        any |= row[x];
    return (any & alphaBits) != 0;
}

// From the first to the last pixel of row y that is not clear; empty when the row is clear.
juce::Range<int> usedSpan (const juce::Image::BitmapData& px, int y) noexcept
{
    const auto* r = reinterpret_cast<const std::uint32_t*> (px.getLinePointer (y));
    if (! anyNotClear (r, px.width))
        return {};
    int left = 0, right = px.width - 1;
    while ((r[left] & alphaBits) == 0)
        ++left;
    while ((r[right] & alphaBits) == 0)
        --right;
    return { left, right + 1 };
}

// The smallest rectangle holding every pixel that is not clear.
juce::Rectangle<int> usedArea (const juce::Image& image)
{
    const juce::Image::BitmapData px (image, juce::Image::BitmapData::readOnly);
    int x0 = px.width, y0 = px.height, x1 = -1, y1 = -1;
    for (int y = 0; y < px.height; ++y)
    {
        const auto span = usedSpan (px, y);
        if (span.isEmpty())
            continue;
        x0 = std::min (x0, span.getStart());
        x1 = std::max (x1, span.getEnd() - 1);
        y0 = std::min (y0, y);
        y1 = y;
    }
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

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

void VhsScreen::paint (juce::Graphics& g)
{
    cc::useSkinOf (*this);
    const bool caldra = cc::getSkin() == cc::Skin::caldra;

    const int innerW = std::max (0, getWidth() - 16);
    const int innerH = std::max (0, getHeight() - 16);
    const int pw = std::max (8, innerW / 2);
    const int ph = std::max (8, innerH / 2);
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    updateFrameLayer (scale, caldra);
    {
        // The screen image covers the inside of the screen; the frame is copied only around it,
        // one band at a time, so that no copy spans the whole component.
        juce::RectangleList<int> around (getLocalBounds());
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
            cc::excludeTargetPixels (g, cc::copyImageOneToOne (g, frameLayer, 0, 0, scale, { getLocalBounds().toFloat().expanded (2.0f) }));
        }
        for (const auto& band : around)
        {
            if (! g.clipRegionIntersects (band))
                continue;
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (band);
            drawOneToOne (g, frameLayer, 0, 0, scale);
        }
    }

    if (contentImage.isNull() || contentImage.getWidth() != pw || contentImage.getHeight() != ph)
    {
        contentImage = juce::Image (juce::Image::ARGB, pw, ph, true);
        pictureChanges.all = true;
    }
    renderContent (pw, ph);

    // The screen is composed in device pixels, with its top-left corner on a whole pixel.
    const juce::Point<int> origin (juce::roundToInt (8.0f * scale), juce::roundToInt (8.0f * scale));
    const int iw = std::max (1, juce::roundToInt ((float) innerW * scale));
    const int ih = std::max (1, juce::roundToInt ((float) innerH * scale));
    // Opaque: copied onto the screen without blending.
    if (screenImage.isNull() || screenImage.getWidth() != iw || screenImage.getHeight() != ih)
        screenImage = juce::Image (juce::Image::RGB, iw, ih, true);
    updateScreenBase (origin);

    widenPicture ((float) innerW * scale);
    updateScanlines (innerW, innerH, scale);
    composeStrips (innerH, scale, origin);
    {
        juce::Graphics sg (screenImage);
        drawOverlays (sg, innerW, innerH, scale);
    }

    const juce::Rectangle<float> screen (8.0f, 8.0f, static_cast<float> (innerW), static_cast<float> (innerH));
    constexpr float corner = 12.0f;
    juce::Path outline;
    outline.addRoundedRectangle (screen, corner);
    if (outline != screenOutline || scale != glassScale)
    {
        // What drawRoundedRectangle (screen, corner, 1) strokes, made once.
        screenOutline = outline;
        glassScale = scale;
        glassEdge.clear();
        juce::PathStrokeType (1.0f).createStrokedPath (glassEdge, screenOutline, {}, scale);
    }
    g.saveState();
    {
        juce::Graphics::ScopedSaveState save (g);
        // Inside its rounded corners the screen is a plain copy: written straight into the window
        // where the renderer allows it, and then left alone by the clipped draw.
        const std::vector<juce::Rectangle<float>> solid { screen.reduced (corner, 0.0f), screen.reduced (0.0f, corner) };
        const auto copied = cc::copyImageOneToOne (g, screenImage, origin.x, origin.y, scale, solid);
        cc::excludeTargetPixels (g, copied);
        cc::reduceClipRegion (g, screenOutline, cornerClip);
        drawOneToOne (g, screenImage, origin.x, origin.y, scale);
    }
    cc::reduceClipRegion (g, screenOutline, edgeClip);
    if (! caldra)
    {
        g.setColour (juce::Colour (0x59cfe8ff));
        cc::fillPath (g, glassEdge, glassFill);
    }
    g.restoreState();
}

void VhsScreen::renderContent (int pw, int ph)
{
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const auto colours = coloursFor (caldra);
    const auto& d = processor.engine.display;
    const auto& hist = processor.engine.scope;

    // The column at the left edge.
    const double bar = barMs();
    double s = std::isfinite (shiftMs) && bar > 0.0 ? std::fmod (shiftMs / (bar / numColumns), (double) numColumns) : 0.0;
    if (! std::isfinite (s))
        s = 0.0;
    if (s < 0.0)
        s += numColumns;
    const float sf = static_cast<float> (s);
    const bool shifted = ! (sf < 0.5f || sf >= numColumns - 0.5f);
    const double c0 = shifted ? sf : 0.0;

    // The beat grid's metre: one line per sixteenth note (at most one per column).
    const bool tempoValid = d.tempoValid.load();
    const double bpb = d.beatsPerBar.load();
    const int n = tempoValid ? juce::jlimit (1, numColumns, std::isfinite (bpb) ? (int) std::lround (juce::jlimit (0.0, 1.0e6, 4.0 * bpb)) : 16)
                             : 8;
    const int strongEvery = std::max (1, 16 / std::max (1, (int) d.timeSigDenominator.load()));

    // The history reduced to pixel columns.
    if ((int) columnOut.size() != pw)
    {
        columnOut.assign ((size_t) pw, 0.0f);
        columnSc.assign ((size_t) pw, 0.0f);
        columnGain.assign ((size_t) pw, 0.0f);
        columnRing.assign ((size_t) pw, 0.0f);
    }
    for (int x = 0; x < pw; ++x)
    {
        auto a = (juce::int64) std::floor ((double) x * numColumns / pw + c0);
        auto e = (juce::int64) std::ceil ((double) (x + 1) * numColumns / pw + c0) - 1;
        if (e < a)
            e = a;
        if (! shifted)
        {
            a = juce::jlimit<juce::int64> (0, numColumns - 1, a);
            e = juce::jlimit<juce::int64> (0, numColumns - 1, e);
        }
        float out = 0.0f, sc = 0.0f, gain = 1.0f, ring = 0.0f;
        for (auto c = a; c <= e; ++c)
        {
            const auto i = (size_t) (c & (numColumns - 1)); // c modulo numColumns, for any c
            // Comparisons written so that a value that is no number is passed over.
            if (hist.scopeOutPeak[i] > out) out = hist.scopeOutPeak[i];
            if (hist.scopeScPeak[i] > sc) sc = hist.scopeScPeak[i];
            if (hist.scopeMinGain[i] < gain) gain = hist.scopeMinGain[i];
            if (hist.scopeRingMax[i] > ring) ring = hist.scopeRingMax[i];
        }
        columnOut[(size_t) x] = out;
        columnSc[(size_t) x] = sc;
        columnGain[(size_t) x] = gain;
        columnRing[(size_t) x] = ring;
    }

    // Automatic gain of the sidechain trace.
    float peak = 0.0f;
    for (int i = 0; i < numColumns; ++i)
        if (hist.scopeScPeak[i] > peak)
            peak = hist.scopeScPeak[i];
    displayGain = peak > 0.0001f ? juce::jlimit (1.0f, 8.0f, 0.95f / peak) : 1.0f;

    // The pixel columns that carry a hit mark.
    markedColumns.assign ((size_t) pw + 1, 0);
    const auto first = shifted ? (juce::int64) std::floor (c0) : std::max<juce::int64> (0, (juce::int64) c0);
    auto last = (juce::int64) std::ceil (c0 + numColumns);
    if (! shifted)
        last = std::min<juce::int64> (last, numColumns);
    for (auto c = first; c < last; ++c)
        if (hist.scopeHit[(size_t) (c % numColumns)] != 0)
            markedColumns[(size_t) juce::jlimit (0, pw, juce::roundToInt ((c - c0) * pw / numColumns))] = 1;

    // Everything up to the hit marks is kept in traceLayer and drawn again only where a column
    // changed since the last paint; a change of anything that shapes the whole picture redraws it all.
    const TraceKey key { pw, ph, caldra, splitView, shifted, c0, tempoValid, n, strongEvery, displayGain,
                         rawOn (processor.raw[vs::param::duckOn]), rawOn (processor.raw[vs::param::ringOn]) };
    int from = 0, to = pw - 1;
    if (traceLayer.isValid() && traceLayer.getWidth() == pw && traceLayer.getHeight() == ph && key == tracedKey)
    {
        from = pw;
        to = -1;
        for (int x = 0; x < pw; ++x)
            if (columnOut[(size_t) x] != tracedOut[(size_t) x] || columnSc[(size_t) x] != tracedSc[(size_t) x]
                || columnGain[(size_t) x] != tracedGain[(size_t) x] || columnRing[(size_t) x] != tracedRing[(size_t) x]
                || markedColumns[(size_t) x] != tracedMarks[(size_t) x])
            {
                from = std::min (from, x);
                to = x;
            }
    }
    else if (traceLayer.isNull() || traceLayer.getWidth() != pw || traceLayer.getHeight() != ph)
    {
        traceLayer = juce::Image (juce::Image::ARGB, pw, ph, true);
    }
    juce::Range<int> tracesChanged;
    if (from <= to && from == 0 && to == pw - 1)
    {
        {
            juce::Graphics tg (traceLayer);
            paintGrid (tg, key);
        }
        gridLayer = traceLayer.createCopy();
        paintTraces (traceLayer, from, to, key);
        tracesChanged = { 0, pw };
    }
    else if (from <= to)
    {
        // Drawn with a wider clip into a scratch picture, whose edge columns the clip leaves a
        // little off, and only the middle copied. Under the clip the scratch starts as the grid.
        if (traceScratch.getWidth() != pw || traceScratch.getHeight() != ph)
            traceScratch = juce::Image (juce::Image::ARGB, pw, ph, true);
        {
            const int x0 = std::max (0, from - redrawReach - 1), x1 = std::min (pw, to + redrawReach + 2);
            const juce::Image::BitmapData grid (gridLayer, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData scratch (traceScratch, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < ph; ++y)
                std::memcpy (scratch.getPixelPointer (x0, y), grid.getPixelPointer (x0, y), (size_t) (x1 - x0) * (size_t) scratch.pixelStride);
        }
        paintTraces (traceScratch, from, to, key);
        tracesChanged = { std::max (0, from - redrawReach), std::min (pw, to + redrawReach + 1) };
        const juce::Image::BitmapData src (traceScratch, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData dst (traceLayer, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < ph; ++y)
            std::memcpy (dst.getPixelPointer (tracesChanged.getStart(), y), src.getPixelPointer (tracesChanged.getStart(), y),
                         (size_t) tracesChanged.getLength() * (size_t) dst.pixelStride);
    }
    if (from <= to)
    {
        tracedKey = key;
        tracedOut = columnOut;
        tracedSc = columnSc;
        tracedGain = columnGain;
        tracedRing = columnRing;
        tracedMarks = markedColumns;
    }

    // Play position.
    double p = juce::jlimit (0, numColumns - 1, (int) hist.scopeWriteColumn);
    if (shifted && p < c0)
        p += numColumns;
    const double px = (p - c0) * pw / numColumns;
    updatePicture (tracesChanged, px, colours.speck, colours.speckOpacity);
}

// The picture: the traces with the play line and the specks over them. It takes from the traces
// (which are opaque and the same size) the columns they changed in and the pixels the last play
// line and specks covered, and notes every pixel that may differ from the last picture.
void VhsScreen::updatePicture (juce::Range<int> tracesChanged, double playX, juce::Colour speck, float speckOpacity)
{
    const int pw = contentImage.getWidth(), ph = contentImage.getHeight();
    const juce::Image::BitmapData traces (traceLayer, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData picture (contentImage, juce::Image::BitmapData::readWrite);
    const auto takeColumns = [&] (juce::Range<int> columns)
    {
        for (int y = 0; y < ph; ++y)
            std::memcpy (picture.getPixelPointer (columns.getStart(), y), traces.getPixelPointer (columns.getStart(), y),
                         (size_t) columns.getLength() * (size_t) picture.pixelStride);
        pictureChanges.columns.push_back (columns);
    };
    if (pictureChanges.all)
    {
        takeColumns ({ 0, pw });
    }
    else
    {
        if (! tracesChanged.isEmpty())
            takeColumns (tracesChanged);
        if (playColumn >= 0 && ! tracesChanged.contains (playColumn))
            takeColumns ({ playColumn, playColumn + 1 });
        for (const auto at : speckPixels)
        {
            std::memcpy (picture.getPixelPointer (at.x, at.y), traces.getPixelPointer (at.x, at.y), (size_t) picture.pixelStride);
            pictureChanges.pixels.push_back (at);
        }
    }

    // A rectangle of whole pixels filled with a colour, as the renderer fills it: an opaque colour
    // replaces the pixels, any other is blended over them.
    const auto fillPixels = [&picture] (int x, int y0, int y1, juce::Colour colour)
    {
        const auto c = colour.getPixelARGB();
        for (int y = y0; y < y1; ++y)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (picture.getPixelPointer (x, y));
            if (c.getAlpha() >= 0xff)
                p->set (c);
            else
                p->blend (c);
        }
    };

    // The play line.
    playColumn = -1;
    if (playX >= 0.0 && playX <= pw && juce::roundToInt (playX) < pw)
    {
        playColumn = juce::roundToInt (playX);
        fillPixels (playColumn, 0, ph, withOpacity (juce::Colours::white, 0.25f + 0.5f * activity));
        pictureChanges.columns.push_back ({ playColumn, playColumn + 1 });
    }

    // Noise specks.
    const int specks = ((int) (noise * 500.0f) + 90) / 2;
    speckPixels.clear();
    for (int i = 0; i < specks; ++i)
    {
        const float opacity = randomFloat() * speckOpacity;
        const int x = randomBelow (pw);
        const int y = randomBelow (ph);
        fillPixels (x, y, y + 1, withOpacity (speck, opacity));
        speckPixels.push_back ({ x, y });
        pictureChanges.pixels.push_back ({ x, y });
    }
}

// Background and beat grid: the part of the picture that the columns do not change.
void VhsScreen::paintGrid (juce::Graphics& g, const TraceKey& key)
{
    const auto colours = coloursFor (key.caldra);
    const int pw = key.pw, ph = key.ph;
    const float fh = static_cast<float> (ph);

    // Background.
    g.fillAll (juce::Colour (0xff05060d));
    g.setGradientFill (juce::ColourGradient (colours.bgTop, 0.0f, 0.0f, colours.bgBottom, 0.0f, fh, false));
    g.fillRect (0, 0, pw, ph);

    // Beat grid.
    for (int b = key.shifted ? -1 : 0; b <= (key.shifted ? 1 : 0); ++b)
        for (int k = key.shifted ? 0 : 1; k < key.lines; ++k)
        {
            const double x = ((static_cast<double> (k) / key.lines + b) * numColumns - key.c0) * pw / numColumns;
            if (x < 0.0 || x > pw)
                continue;
            const bool strong = key.tempoValid && k % key.strongEvery == 0;
            g.setColour (strong ? colours.gridStrong : colours.gridWeak);
            g.fillRect (juce::roundToInt (x), 0, 1, ph);
        }
}

// Envelopes, gain line, ring amount and hit marks over the grid, for the pixel columns from..to
// changed since the last paint. The whole drawing changes up to redrawReach (R) columns either side;
// those are drawn, clipped to one column more each side: the edge table moves the edges beyond the
// clip onto its edge columns, which then take a pixel's blend where the whole drawing has a run's,
// and the two round a level apart. The stroked paths run 2R columns beyond, so that their ends'
// outlines (within R - 2 columns of their points) stay outside the clip; the filled paths, which
// have no joints but are moved 2 columns for the fringes, R + 4.
void VhsScreen::paintTraces (juce::Image& target, int from, int to, const TraceKey& key)
{
    juce::Graphics g (target);
    const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
    const auto colours = coloursFor (key.caldra);
    const int pw = key.pw, ph = key.ph;
    const float fw = static_cast<float> (pw);
    const float fh = static_cast<float> (ph);
    const bool whole = from <= 0 && to >= pw - 1;
    if (! whole)
        g.reduceClipRegion (juce::Rectangle<int> (from - redrawReach - 1, 0, to - from + 2 * redrawReach + 3, ph).getIntersection ({ pw, ph }));
    const int pa = std::max (0, from - 2 * redrawReach), pb = std::min (pw - 1, to + 2 * redrawReach);
    const int fa = std::max (0, from - redrawReach - 4), fb = std::min (pw - 1, to + redrawReach + 4);
    const bool fillsShorter = fa != pa || fb != pb;

    // Each path is filled through a clip only as tall as the path. The renderer makes an edge
    // table as tall as the clip; a shorter one that still holds every edge of the path gives the
    // same rows (no edge enters it from above), and the empty rows are not made at all.
    const auto clipColumns = g.getClipBounds();
    const auto fill = [&] (const juce::Path& path, const juce::AffineTransform& t, juce::Colour colour)
    {
        const auto rows = path.getBoundsTransformed (t).getSmallestIntegerContainer().expanded (0, 1);
        const juce::Rectangle<int> clip (clipColumns.getX(), rows.getY(), clipColumns.getWidth(), rows.getHeight());
        cc::fillPathSolid (pixels, clipColumns.getIntersection (clip), path, t, colour);
    };
    // What strokePath does, with the outline on whole sub-rows and its storage kept between paths
    // and paints.
    const auto stroke = [&] (const juce::Path& path, float width, juce::Colour colour)
    {
        jassert (width <= widestStroke);
        juce::PathStrokeType (width).createStrokedPath (strokeOutline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
        onSubRows (strokeOutline, strokeOnSubRows);
        fill (strokeOnSubRows, {}, colour);
    };

    // Envelopes.
    const bool split = key.splitView;
    const float scCentre = (split ? 0.30f : 0.56f) * fh, scHalf = (split ? 0.19f : 0.36f) * fh;
    const float outCentre = (split ? 0.72f : 0.56f) * fh, outHalf = (split ? 0.19f : 0.36f) * fh;
    const float laneTop = (split ? 0.53f : 0.14f) * fh, laneBottom = onSubRow (0.92f * fh);

    const auto drawSidechain = [&] (float opacity)
    {
        mirroredPath (tracePath, columnSc, pa, pb, scCentre, scHalf, key.displayGain);
        if (fillsShorter)
            mirroredPath (traceArea, columnSc, fa, fb, scCentre, scHalf, key.displayGain);
        stroke (tracePath, 3.0f, withAlphaByte (colours.sidechain, 0x2e));
        fill (fillsShorter ? traceArea : tracePath, {}, withOpacity (colours.sidechain, opacity));
        stroke (tracePath, 0.9f, colours.sidechain.brighter (0.35f));
    };
    const auto drawOutput = [&]
    {
        mirroredPath (tracePath, columnOut, pa, pb, outCentre, outHalf, 1.0f);
        if (fillsShorter)
            mirroredPath (traceArea, columnOut, fa, fb, outCentre, outHalf, 1.0f);
        const auto& path = tracePath;
        const auto& area = fillsShorter ? traceArea : tracePath;
        if (key.caldra)
        {
            stroke (path, 3.0f, withAlphaByte (cc::neon, 0x33));
            fill (area, {}, withAlphaByte (cc::neon, 0x8c));
            stroke (path, 0.8f, cc::neon.brighter (0.4f));
            return;
        }
        // The fringes are the fill moved 2 columns either way: their paths reach 2 columns further.
        if (fillsShorter)
            mirroredPath (traceFringe, columnOut, std::max (0, fa - 2), std::min (pw - 1, fb + 2), outCentre, outHalf, 1.0f);
        const auto& fringe = fillsShorter ? traceFringe : tracePath;
        fill (fringe, juce::AffineTransform::translation (-2.0f, 0.0f), juce::Colour (0x38ff2050));
        fill (fringe, juce::AffineTransform::translation (2.0f, 0.0f), juce::Colour (0x3820e0ff));
        fill (area, {}, juce::Colour (0xf2b7c0ff));
        stroke (path, 0.7f, juce::Colour (0xccf0f4ff));
    };

    if (split)
    {
        g.setColour (colours.divider);
        g.fillRect (0, juce::roundToInt (0.51f * fh), pw, 1);
        drawSidechain (0.65f);
        drawOutput();
    }
    else
    {
        drawOutput();
        drawSidechain (0.45f);
    }

    const float range = laneBottom - laneTop;

    // Gain line.
    if (key.duckOn)
    {
        auto& line = tracePath;
        line.clear();
        line.startNewSubPath ((float) pa, onSubRow (laneBottom - juce::jlimit (0.0f, 1.0f, columnGain[(size_t) pa]) * range));
        for (int x = pa + 1; x <= pb; ++x)
            line.lineTo ((float) x, onSubRow (laneBottom - juce::jlimit (0.0f, 1.0f, columnGain[(size_t) x]) * range));
        stroke (line, 4.0f, withAlphaByte (colours.gain, 0x2e));
        stroke (line, 1.4f, colours.gain.brighter (0.2f));
    }

    // Ring amount.
    if (key.ringOn)
    {
        const auto ringArea = [&] (juce::Path& area, int a, int b)
        {
            area.clear();
            area.startNewSubPath ((float) a, laneBottom);
            for (int x = a; x <= b; ++x)
                area.lineTo ((float) x, onSubRow (laneBottom - juce::jlimit (0.0f, 1.0f, columnRing[(size_t) x]) * 0.8f * range));
            area.lineTo (b == pw - 1 ? fw : (float) b, laneBottom);
            area.closeSubPath();
        };
        ringArea (tracePath, pa, pb);
        if (fillsShorter)
            ringArea (traceArea, fa, fb);
        fill (fillsShorter ? traceArea : tracePath, {}, withAlphaByte (colours.ring, 0x33));
        stroke (tracePath, 1.2f, colours.ring.brighter (0.2f));
    }

    // Hit marks down the gain lane.
    g.setColour (withAlphaByte (juce::Colours::white, 0x8c));
    for (int x = std::max (0, from - redrawReach - 1); x <= std::min (pw, to + redrawReach + 1); ++x)
        if (markedColumns[(size_t) x] != 0)
            for (float y = laneTop; y < laneBottom; y += 6.0f)
                g.fillRect ((float) x, y, 1.0f, 3.0f);
}

void VhsScreen::updateFrameLayer (float scale, bool caldra)
{
    const int w = std::max (1, juce::roundToInt ((float) getWidth() * scale));
    const int h = std::max (1, juce::roundToInt ((float) getHeight() * scale));
    const int skin = caldra ? 1 : 0;
    if (frameLayer.isValid() && frameLayer.getWidth() == w && frameLayer.getHeight() == h
        && std::abs (layerScale - scale) < 0.001f && layerSkin == skin)
        return;

    // With a backdrop the frame is opaque and is copied without blending.
    frameLayer = juce::Image (backdrop ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
    screenBase = {};
    juce::Graphics fg (frameLayer);
    fg.addTransform (juce::AffineTransform::scale (scale));
    if (backdrop)
        backdrop (fg);
    layerScale = scale;
    layerSkin = skin;
    const float W = static_cast<float> (getWidth());
    const float H = static_cast<float> (getHeight());
    if (caldra)
    {
        cc::drawScreenBezel (fg, { 1.0f, 1.0f, std::max (0.0f, W - 2.0f), std::max (0.0f, H - 2.0f) }, 14.0f);
        return;
    }
    fg.setColour (withAlphaByte (cc::neon, 0x1a));
    fg.drawRoundedRectangle (1.0f, 1.0f, std::max (0.0f, W - 2.0f), std::max (0.0f, H - 2.0f), 16.0f, 4.0f);
    fg.setColour (cc::crt);
    fg.fillRoundedRectangle (2.0f, 2.0f, std::max (0.0f, W - 4.0f), std::max (0.0f, H - 4.0f), 16.0f);
}

// Each picture row enlarged to the screen's device width by linear interpolation, as blue, green
// and red bytes like the screen's own pixels; the strips then only mix two rows. Only the device
// columns of picture pixels that may have changed since the last paint are worked out again.
void VhsScreen::widenPicture (float deviceWidth)
{
    const int pw = contentImage.getWidth(), ph = contentImage.getHeight();
    const int iw = screenImage.getWidth();
    const juce::Image::BitmapData src (contentImage, juce::Image::BitmapData::readOnly);

    const bool fresh = widenedRows.size() != (size_t) iw * (size_t) ph * 3 || firstColumn.size() != (size_t) pw + 2
                    || widenedWidth != deviceWidth;
    if (fresh)
    {
        widenedRows.assign ((size_t) iw * (size_t) ph * 3, 0);
        widenedWidth = deviceWidth;
        const float step = (float) pw / std::max (1.0f, deviceWidth);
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
    }

    // The device columns of row y that take their left or right neighbour from pixels a..b - 1.
    const auto widen = [&] (int y, int a, int b)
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

    if (fresh || pictureChanges.all)
    {
        for (int y = 0; y < ph; ++y)
            widen (y, 0, pw);
    }
    else
    {
        for (const auto columns : pictureChanges.columns)
            for (int y = 0; y < ph; ++y)
                widen (y, columns.getStart(), columns.getEnd());
        for (const auto at : pictureChanges.pixels)
            widen (at.y, at.x, at.x + 1);
    }
    pictureChanges.all = false;
    pictureChanges.columns.clear();
    pictureChanges.pixels.clear();
}

// The frame under the screen area, opaque, in the screen image's format.
void VhsScreen::updateScreenBase (juce::Point<int> origin)
{
    const int iw = screenImage.getWidth(), ih = screenImage.getHeight();
    if (screenBase.isValid() && screenBase.getWidth() == iw && screenBase.getHeight() == ih)
        return;
    screenBase = juce::Image (juce::Image::RGB, iw, ih, true);
    juce::Graphics bg (screenBase);
    bg.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    bg.drawImageAt (frameLayer, -origin.x, -origin.y);
}

// The framework's blend of a premultiplied grey over one channel value: the colour's value plus
// what its alpha lets through, at most 255.
inline unsigned VhsScreen::RowOverlay::Layer::over (unsigned v) const noexcept
{
    return std::min (255u, value + ((v * through) >> 8));
}

inline std::uint8_t VhsScreen::RowOverlay::apply (unsigned v, bool last) const noexcept
{
    return (std::uint8_t) (last ? scanLast : scan).over (band.over (v));
}

VEXLO_VECTORISE void VhsScreen::composeStrips (int innerH, float scale, juce::Point<int> origin)
{
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const int ph = contentImage.getHeight();
    const int iw = screenImage.getWidth(), ih = screenImage.getHeight();
    const float sy = (float) innerH / (float) ph;
    const int stripH = (int) std::ceil (2.0f * sy) + 1;
    const float t = animTime;

    // Tracking band: a white vertical gradient 60 units high, rolling down the screen.
    const float c = std::fmod (25.0f * t, (float) innerH + 60.0f) + 8.0f - 30.0f;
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
    // Rows the glitch snow may touch get band and overlay only after the snow (drawOverlays).
    snowRows = {};
    if (! caldra && glitch >= 0.0f)
    {
        const float centre = 8.0f + glitch * (float) innerH;
        snowRows = { std::max (0, (int) std::floor ((centre - 0.05f * (float) innerH) * scale) - origin.y - 2),
                     std::min (ih, (int) std::ceil ((centre + 0.05f * (float) innerH + 1.0f) * scale) - origin.y + 2) };
    }
    const auto overlayOf = [this] (int y) -> const RowOverlay*
    {
        if (y >= snowRows.getStart() && y < snowRows.getEnd())
            return nullptr;
        return rowOverlays[(size_t) y].any() ? &rowOverlays[(size_t) y] : nullptr;
    };

    // Per row, the part the strips leave: strips pushed right leave [leftEnd, rightStart).
    std::vector<int>& leftEnd = rowCoverLeft;
    std::vector<int>& rightStart = rowCoverRight;
    leftEnd.assign ((size_t) ih, 0);
    rightStart.assign ((size_t) ih, iw);

    // Where each strip goes, first, in the generator's order.
    stripOrigins.resize ((size_t) (ph + 1) / 2);
    for (int r = 0; r < ph; r += 2)
    {
        float o = 0.0f;
        if (! caldra)
        {
            o = (0.4f + 1.5f * noise) * std::sin (2.1f * t + 0.81f * (float) r);
            if (glitch >= 0.0f && std::abs ((float) r / (float) ph - glitch) < 0.06f)
                o += 14.0f + 30.0f * randomFloat();
            else if (randomFloat() < 0.002f)
                o += 20.0f * randomFloat() - 10.0f;
        }
        stripOrigins[(size_t) r / 2] = { juce::roundToInt (o + 8.0f), juce::roundToInt ((float) r * sy + 8.0f) };
    }
    // A strip's shift, its device columns on the screen, and its first device row.
    struct Place
    {
        int dx, from, to, top;
    };
    const auto placeOf = [&] (int r)
    {
        const auto at = stripOrigins[(size_t) r / 2];
        const int dx = juce::roundToInt ((float) at.x * scale) - origin.x;
        return Place { dx, std::max (0, dx), std::min (iw, dx + iw), juce::roundToInt ((float) at.y * scale) };
    };

    const juce::Image::BitmapData dst (screenImage, juce::Image::BitmapData::writeOnly);
    for (int r = 0; r < ph; r += 2)
    {
        const int y0 = stripOrigins[(size_t) r / 2].y;
        const int rows = r + 1 < ph ? 2 : 1;

        // The strip's rows r and r + 1 stretched over stripH units, placed on whole device pixels.
        const auto [dx, from, to, top] = placeOf (r);
        const int bandH = juce::roundToInt ((float) (y0 + stripH) * scale) - top;
        const float rowStep = (float) rows / ((float) stripH * scale);
        if (from >= to)
            continue;
        // Rows that the next strip, drawn over this one, covers across all of this one's columns.
        int overwrittenFrom = ih;
        if (r + 2 < ph)
        {
            const auto next = placeOf (r + 2);
            if (next.from <= from && next.to >= to && next.from < next.to)
                overwrittenFrom = next.top - origin.y;
        }
        for (int k = 0; k < bandH; ++k)
        {
            const int y = top - origin.y + k;
            if (y < 0 || y >= ih)
                continue;
            if (dx < 0)
                leftEnd[(size_t) y] = std::max (leftEnd[(size_t) y], to);
            else
                rightStart[(size_t) y] = std::min (rightStart[(size_t) y], from);
            if (y >= overwrittenFrom)
                continue;

            const int fixed = juce::jlimit (0, (rows - 1) * 256, (int) std::floor (((float) k + 0.5f) * rowStep * 256.0f - 128.0f));
            const int yA = r + (fixed >> 8), yB = std::min (yA + 1, r + rows - 1);
            const auto wB = (std::uint16_t) (fixed & 255), wA = (std::uint16_t) (256 - wB);
            const std::uint8_t* a = widenedRows.data() + ((size_t) yA * (size_t) iw + (size_t) (from - dx)) * 3;
            const std::uint8_t* b = widenedRows.data() + ((size_t) yB * (size_t) iw + (size_t) (from - dx)) * 3;
            std::uint8_t* out = dst.getPixelPointer (from, y);
            const int m = (to - from) * 3;
            // Byte loops, which the compiler turns into vector code.
            // In 16 bits, where every sum fits: (255 x 256 + 128 and 255 + 255).
            const auto mix = [=] (int j)
            {
                return (std::uint16_t) ((std::uint16_t) ((std::uint16_t) (a[j] * wA) + (std::uint16_t) (b[j] * wB) + 128) >> 8);
            };
            if (const auto* overlay = overlayOf (y))
            {
                const auto bandValue = (std::uint16_t) overlay->band.value, bandThrough = (std::uint16_t) overlay->band.through;
                const auto scanValue = (std::uint16_t) overlay->scan.value, scanThrough = (std::uint16_t) overlay->scan.through;
                // A premultiplied value is at most its alpha, so neither sum passes 255.
                for (int j = 0; j < m; ++j)
                {
                    const auto v = (std::uint16_t) (bandValue + ((std::uint16_t) (mix (j) * bandThrough) >> 8));
                    out[j] = (std::uint8_t) (scanValue + ((std::uint16_t) (v * scanThrough) >> 8));
                }
                if (to == iw)
                    for (int j = m - 3; j < m; ++j)
                        out[j] = overlay->apply (mix (j), true);
            }
            else
            {
                for (int j = 0; j < m; ++j)
                    out[j] = (std::uint8_t) mix (j);
            }
        }
    }

    // Where no strip lies the frame beneath shows.
    const juce::Image::BitmapData base (screenBase, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < ih; ++y)
    {
        const int from = leftEnd[(size_t) y], to = rightStart[(size_t) y];
        if (from >= to)
            continue;
        const std::uint8_t* in = base.getPixelPointer (from, y);
        std::uint8_t* out = dst.getPixelPointer (from, y);
        const auto* overlay = overlayOf (y);
        const int m = (to - from) * 3;
        if (overlay == nullptr)
        {
            std::memcpy (out, in, (size_t) m);
            continue;
        }
        // Only the row's last pixel may take the overlay's last-pixel value.
        const int plain = to == iw ? m - 3 : m;
        for (int j = 0; j < plain; ++j)
            out[j] = overlay->apply (in[j], false);
        for (int j = plain; j < m; ++j)
            out[j] = overlay->apply (in[j], true);
    }
}

// Snow, then band and overlay where the snow may lie, then texts and legend, onto the screen.
void VhsScreen::drawOverlays (juce::Graphics& sg, int innerW, int innerH, float scale)
{
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const auto toScreen = juce::AffineTransform::translation (-8.0f, -8.0f).scaled (scale);

    if (! caldra && glitch >= 0.0f)
    {
        juce::Graphics::ScopedSaveState save (sg);
        sg.addTransform (toScreen);
        for (int i = 0; i < 160; ++i)
        {
            const float opacity = randomFloat() * 0.5f;
            const float x = 8.0f + randomFloat() * (float) innerW;
            const float y = 8.0f + glitch * (float) innerH + (randomFloat() - 0.5f) * 0.1f * (float) innerH;
            const float w = 2.0f + 8.0f * randomFloat();
            sg.setColour (withOpacity (juce::Colours::white, opacity));
            sg.fillRect (x, y, w, 1.0f);
        }
    }
    if (! snowRows.isEmpty())
    {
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

    drawTexts (sg, innerW, innerH, scale);
    drawLegend (sg, innerW, scale);
}

// The glass overlay at the screen's physical resolution, kept as one colour per row (and one for
// the row's last pixel, which the width may end inside).
void VhsScreen::updateScanlines (int innerW, int innerH, float scale)
{
    const int iw = screenImage.getWidth(), ih = screenImage.getHeight();
    if (scanlineImage.isValid() && scanlineImage.getWidth() == iw && scanlineImage.getHeight() == ih)
        return;
    scanlineImage = juce::Image (juce::Image::ARGB, iw, ih, true);
    {
        juce::Graphics lg (scanlineImage);
        lg.addTransform (juce::AffineTransform::scale (scale));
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

// The sticker is drawn in the screen's device pixels at the same place, to the fraction of a
// pixel, as the painter's drawing would fall on the screen itself; only its used part is kept.
void VhsScreen::drawSticker (juce::Graphics& screen, Sticker& sticker, bool changed, juce::Rectangle<float> area,
                             float scale, const std::function<void (juce::Graphics&)>& painter, juce::Rectangle<float> ink)
{
    if (changed || std::abs (scale - sticker.scale) > 0.0001f)
    {
        sticker.scale = scale;
        const auto device = (area.translated (-8.0f, -8.0f) * scale).getSmallestIntegerContainer();
        const int w = std::max (1, device.getWidth()), h = std::max (1, device.getHeight());
        // The canvas is drawn on again where it is clear: only the part drawn last time is cleared.
        if (sticker.canvas.getWidth() != w || sticker.canvas.getHeight() != h)
            sticker.canvas = juce::Image (juce::Image::ARGB, w, h, true);
        else if (sticker.image.isValid())
            sticker.canvas.clear (juce::Rectangle<int> (sticker.at.x, sticker.at.y, sticker.image.getWidth(), sticker.image.getHeight())
                                  - sticker.canvasAt);
        // Given where the painter draws, the canvas is drawn and searched only there.
        auto inked = juce::Rectangle<int> (w, h);
        if (! ink.isEmpty())
            inked = inked.getIntersection ((ink.translated (-8.0f, -8.0f) * scale).getSmallestIntegerContainer() - device.getPosition());
        {
            juce::Graphics ig (sticker.canvas);
            ig.reduceClipRegion (inked);
            ig.addTransform (juce::AffineTransform::translation (-8.0f, -8.0f).scaled (scale)
                                 .translated ((float) -device.getX(), (float) -device.getY()));
            painter (ig);
        }
        auto used = inked.isEmpty() ? juce::Rectangle<int>() : usedArea (sticker.canvas.getClippedImage (inked));
        if (! used.isEmpty())
            used += inked.getPosition();
        sticker.image = used.isEmpty() ? juce::Image() : sticker.canvas.getClippedImage (used);
        sticker.canvasAt = device.getPosition();
        sticker.at = device.getPosition() + used.getPosition();
        prepareBlend (sticker);
    }
    if (sticker.image.isValid())
        blitSticker (screen, sticker);
}

void VhsScreen::prepareBlend (Sticker& sticker)
{
    sticker.rows.clear();
    if (! sticker.image.isValid())
    {
        sticker.add.clear();
        sticker.alpha.clear();
        return;
    }
    // Runs of pixels that are not clear; runs a few clear pixels apart are kept as one, which
    // blends the same (a clear pixel changes nothing) in fewer calls.
    constexpr int joinGap = 6;
    const juce::Image::BitmapData px (sticker.image, juce::Image::BitmapData::readOnly);
    const auto pixel = [&px] (int x, int y) { return reinterpret_cast<const juce::PixelARGB*> (px.getLinePointer (y))[x]; };
    size_t bytes = 0;
    for (int y = 0; y < px.height; ++y)
    {
        const auto span = usedSpan (px, y);
        for (int x = span.getStart(); x < span.getEnd();)
        {
            int end = x + 1;
            for (int clear = 0; end < span.getEnd() && clear < joinGap; ++end)
                clear = pixel (end, y).getAlpha() == 0 ? clear + 1 : 0;
            while (pixel (end - 1, y).getAlpha() == 0)
                --end;
            sticker.rows.push_back ({ y, x, end - x });
            bytes += (size_t) (end - x) * 3;
            x = end;
            while (x < span.getEnd() && pixel (x, y).getAlpha() == 0)
                ++x;
        }
    }
    sticker.add.resize (bytes);
    sticker.alpha.resize (bytes);
    auto* add = sticker.add.data();
    auto* alpha = sticker.alpha.data();
    for (const auto& r : sticker.rows)
        for (int x = r.x; x < r.x + r.n; ++x)
        {
            const auto p = pixel (x, r.y);
            // The screen pixel's own byte order, taken from the screen's pixel type.
            juce::PixelRGB value;
            value.set (p);
            std::memcpy (add, &value, 3);
            add += 3;
            std::memset (alpha, p.getAlpha(), 3);
            alpha += 3;
        }
}

static_assert (sizeof (juce::PixelRGB) == 3, "the screen's pixels are three bytes");

namespace
{
// PixelRGB::blend of a premultiplied pixel, one byte at a time: the value it adds plus what
// its alpha lets through of the byte (256 - alpha of 256), at most 255. A clear pixel adds 0 and
// lets all through.
VEXLO_VECTORISE void blendBytes (std::uint8_t* out, const std::uint8_t* add, const std::uint8_t* alpha, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const auto through = (std::uint16_t) (256 - alpha[j]);
        const auto v = (std::uint16_t) (add[j] + (std::uint16_t) ((std::uint16_t) (out[j] * through) >> 8));
        out[j] = (std::uint8_t) (v > 255 ? 255 : v);
    }
}
} // namespace

// The sticker over the screen image with the framework's own blend, as drawing it at its place
// would do. Where the screen is not drawn to plainly, the framework draws it.
void VhsScreen::blitSticker (juce::Graphics& screen, const Sticker& sticker)
{
    const auto area = juce::Rectangle<int> (sticker.at.x, sticker.at.y, sticker.image.getWidth(), sticker.image.getHeight());
    const bool plain = screenImage.getFormat() == juce::Image::RGB && sticker.image.getFormat() == juce::Image::ARGB
                    && screen.getClipBounds().contains (area) && ! screen.isClipEmpty();
    if (! plain)
    {
        screen.setOpacity (1.0f);
        screen.drawImageAt (sticker.image, sticker.at.x, sticker.at.y);
        return;
    }
    const juce::Image::BitmapData dst (screenImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                       juce::Image::BitmapData::readWrite);
    size_t offset = 0;
    for (const auto& row : sticker.rows)
    {
        blendBytes (dst.getPixelPointer (row.x, row.y), sticker.add.data() + offset, sticker.alpha.data() + offset, row.n * 3);
        offset += (size_t) row.n * 3;
    }
}

void VhsScreen::drawTexts (juce::Graphics& screen, int innerW, int innerH, float scale)
{
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const auto colours = coloursFor (caldra);
    const auto& d = processor.engine.display;
    const float Tw = (float) std::max (0, innerW - 28);
    const float Th = (float) std::max (0, innerH - 20);
    const bool playing = d.hostPlaying.load();

    // Each text with its shadow (2 units right and down) and room for the glyphs' overhang.
    const auto text = [&] (Sticker& sticker, const juce::String& str, const juce::Font& font, juce::Rectangle<float> area,
                           juce::Justification just, juce::Colour colour)
    {
        const bool changed = str != sticker.key || font != sticker.font || colour != sticker.colour || area != sticker.area;
        sticker.key = str;
        sticker.font = font;
        sticker.colour = colour;
        sticker.area = area;
        drawSticker (screen, sticker, changed, area.expanded (8.0f).withTrimmedRight (-2.0f).withTrimmedBottom (-2.0f), scale,
                     [&] (juce::Graphics& g)
                     {
                         g.setFont (font);
                         shadowedText (g, str, area, just, colour);
                     });
    };

    // Transport word.
    const auto bigFont = cc::font (17.0f, true);
    const auto word = rawOn (processor.raw[vs::param::bypass]) ? juce::String (juce::CharPointer_UTF8 ("\xe2\x9d\x9a\xe2\x9d\x9a PAUSE"))
                    : playing                      ? juce::String (juce::CharPointer_UTF8 ("PLAY \xe2\x96\xb6"))
                                                   : juce::String (juce::CharPointer_UTF8 ("STOP \xe2\x96\xa0"));
    text (wordSticker, word, bigFont, { 22.0f, 18.0f, Tw, 20.0f }, juce::Justification::topLeft, colours.white);

    // Timecode.
    const double barStart = d.barStartPpq.load();
    const double ppq = d.ppqPosition.load();
    const double bpb = d.beatsPerBar.load();
    const auto bar = wholePart (std::floor (barStart / std::max (bpb, 0.25) + 1e-6)) + 1;
    const double pos = std::max (0.0, ppq - barStart);
    const double q = 4.0 / std::max (1, (int) d.timeSigDenominator.load());
    const auto beat = wholePart (std::floor (pos / q)) + 1;
    const auto sixteenth = wholePart (std::floor (std::fmod (pos, q) * 4.0)) + 1;
    const auto total = std::max<juce::int64> (0, wholePart (ppq * 60.0 / std::max (d.bpm.load(), 1.0)));
    // The position changes eight times a second at 120 BPM, the running time once a second.
    const auto position = juce::String (bar) + "." + juce::String (beat) + "." + juce::String (sixteenth);
    const auto runningTime = "   SP  " + juce::String (total / 3600) + ":" + juce::String ((total / 60) % 60).paddedLeft ('0', 2)
                           + ":" + juce::String (total % 60).paddedLeft ('0', 2);
    drawLineInTwo (screen, timecodeSticker, timecodeRestSticker, timecodeLayout, position, runningTime, bigFont,
                   { 22.0f, 18.0f, std::max (0.0f, Tw - 22.0f), 20.0f }, juce::Justification::topRight, colours.white, scale);

    // Record dot, blinking once a second.
    if (playing && std::fmod (animTime, 1.0f) < 0.55f)
    {
        juce::Graphics::ScopedSaveState save (screen);
        screen.addTransform (juce::AffineTransform::translation (-8.0f, -8.0f).scaled (scale));
        screen.setColour (juce::Colour (0xffff2a2a));
        screen.fillEllipse (Tw + 10.0f, 22.0f, 11.0f, 11.0f);
    }

    // Bottom line: status and gain reduction.
    const float bh = std::min (Th, 18.0f);
    const juce::Rectangle<float> bottom (22.0f, 18.0f + Th - bh, Tw, bh);

    const bool duck = rawOn (processor.raw[vs::param::duckOn]);
    const bool ring = rawOn (processor.raw[vs::param::ringOn]);
    const juce::String mode = duck && ring ? "DUCK+RING" : duck ? "DUCK" : ring ? "RING" : "THRU";
    const int source = (int) juce::jlimit (-1.0f, 1000.0f, rawValue (processor.raw[vs::param::source]));
    const int detMode = (int) juce::jlimit (-1.0f, 1000.0f, rawValue (processor.raw[vs::param::detMode]));
    auto status = "CH-A  " + mode + "  " + Choices::sources()[source].toUpperCase();
    if (source != 2)
        status << "  " << Choices::detModes()[detMode].toUpperCase();
    text (statusSticker, status, cc::font (13.0f, true), bottom, juce::Justification::bottomLeft, cc::osdGreen);

    // The number changes on nearly every frame while ducking; the rest of the line does not.
    const float gr = d.gainReductionDb.load();
    const auto grValue = "GR " + (gr > -0.05f || ! std::isfinite (gr) ? juce::String ("0.0") : oneDecimal (gr)) + " dB";
    juce::String grRest ("   1 BAR");
    if (shiftMs > 0.5)
        grRest << "  SHIFT " << juce::String (wholePart (std::round (shiftMs))) << " ms";
    grRest << "   DRAG: SHIFT   DBL-CLICK: BEAT 1";
    drawLineInTwo (screen, grSticker, grRestSticker, grLayout, grValue, grRest, cc::font (12.0f, true), bottom,
                   juce::Justification::bottomRight, colours.grLine, scale);
}

// A shadowed line of text as two stickers cut at a run of spaces, from one glyph layout of the
// whole line: the head is drawn again when the line changes, the tail only when its own text or
// place does. The glyphs land where drawing the line at once puts them, and the two parts' pixels
// do not meet (the spaces are wider than a glyph's shadow and soft edge).
void VhsScreen::drawLineInTwo (juce::Graphics& screen, Sticker& head, Sticker& tail, LineLayout& layout, const juce::String& first,
                               const juce::String& rest, const juce::Font& font, juce::Rectangle<float> area,
                               juce::Justification just, juce::Colour colour, float scale)
{
    const auto whole = first + rest;
    const int cut = first.length();
    if (! layout.valid || first != layout.first || rest != layout.rest || font != layout.font || area != layout.area
        || just != layout.just)
    {
        const auto arrange = [&] (juce::Rectangle<float> a)
        {
            juce::GlyphArrangement arrangement;
            arrangement.addCurtailedLineOfText (font, whole, 0.0f, 0.0f, a.getWidth(), false);
            arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), a.getX(), a.getY(), a.getWidth(), a.getHeight(), just);
            return arrangement;
        };
        layout = {};
        layout.first = first;
        layout.rest = rest;
        layout.font = font;
        layout.area = area;
        layout.just = just;
        layout.valid = true;
        layout.onScreen = arrange (area);
        layout.splits = layout.onScreen.getNumGlyphs() == whole.length() && rest.startsWith ("  ");
        if (layout.splits)
        {
            layout.shadowed = arrange (area.translated (2.0f, 2.0f));
            layout.headInk = glyphInk (layout.onScreen, layout.shadowed, 0, cut);
            layout.tailInk = glyphInk (layout.onScreen, layout.shadowed, cut, whole.length());
            // The tail is kept for its text and the exact places of its glyphs and their shadows.
            for (auto* arrangement : { &layout.onScreen, &layout.shadowed })
                for (int i = cut; i < arrangement->getNumGlyphs(); ++i)
                {
                    const auto& glyph = arrangement->getGlyph (i);
                    layout.tailPlaces.push_back (glyph.getLeft());
                    layout.tailPlaces.push_back (glyph.getBaselineY());
                }
        }
    }
    const bool splits = layout.splits;
    // The sticker area leaves room for the glyphs' overhang and the shadow, as for the other texts.
    const auto stickerArea = area.expanded (8.0f).withTrimmedRight (-2.0f).withTrimmedBottom (-2.0f);
    const auto glyphs = [&, splits] (int from, int to)
    {
        return [&, from, to, splits] (juce::Graphics& g)
        {
            g.setFont (font);
            for (const bool shadow : { true, false })
            {
                g.setColour (shadow ? withAlphaByte (juce::Colours::black, 0xb2) : colour);
                if (! splits)
                {
                    g.drawText (whole, shadow ? area.translated (2.0f, 2.0f) : area, just, false);
                    continue;
                }
                auto part = shadow ? layout.shadowed : layout.onScreen;
                part.removeRangeOfGlyphs (to, -1);
                part.removeRangeOfGlyphs (0, from);
                part.draw (g);
            }
        };
    };

    const bool headChanged = whole != head.key || font != head.font || colour != head.colour || area != head.area;
    head.key = whole;
    head.font = font;
    head.colour = colour;
    head.area = area;
    drawSticker (screen, head, headChanged, stickerArea, scale, glyphs (0, splits ? cut : whole.length()),
                 splits ? layout.headInk : juce::Rectangle<float>());

    const auto tailKey = splits ? rest : juce::String();
    const bool tailChanged = tailKey != tail.key || layout.tailPlaces != tail.places || font != tail.font || colour != tail.colour
                          || area != tail.area;
    tail.key = tailKey;
    if (tailChanged)
        tail.places = layout.tailPlaces;
    tail.font = font;
    tail.colour = colour;
    tail.area = area;
    if (splits)
        drawSticker (screen, tail, tailChanged, stickerArea, scale, glyphs (cut, whole.length()), layout.tailInk);
    else
        tail.image = {};
}

juce::Rectangle<float> VhsScreen::glyphInk (const juce::GlyphArrangement& line, const juce::GlyphArrangement& shadow, int from, int to)
{
    // The glyphs' boxes, with room for soft edges and glyphs that reach beyond their advance.
    return line.getBoundingBox (from, to - from, true).getUnion (shadow.getBoundingBox (from, to - from, true)).expanded (4.0f);
}

std::vector<VhsScreen::ShownText> VhsScreen::shownTexts() const
{
    const auto pixels = [] (const Sticker& s)
    {
        return s.image.isValid() ? juce::Rectangle<int> (s.at.x, s.at.y, s.image.getWidth(), s.image.getHeight()) : juce::Rectangle<int>();
    };
    std::vector<ShownText> shown;
    for (const auto& [sticker, rest] : { std::pair<const Sticker*, const Sticker*> { &wordSticker, nullptr },
                                         { &timecodeSticker, &timecodeRestSticker }, { &statusSticker, nullptr },
                                         { &grSticker, &grRestSticker } })
        if (sticker->key.isNotEmpty())
            shown.push_back ({ sticker->key, sticker->colour,
                               rest != nullptr ? pixels (*sticker).getUnion (pixels (*rest)) : pixels (*sticker) });
    return shown;
}

void VhsScreen::drawLegend (juce::Graphics& screen, int innerW, float scale)
{
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const auto colours = coloursFor (caldra);

    struct Item { juce::String text; juce::Colour colour; };
    std::vector<Item> items;
    items.push_back ({ displayGain > 1.05f ? "SIDECHAIN x" + oneDecimal (displayGain) : juce::String ("SIDECHAIN"),
                       colours.sidechain });
    items.push_back ({ "OUTPUT", colours.output });
    if (rawOn (processor.raw[vs::param::duckOn]))
        items.push_back ({ "GAIN", colours.gain });
    if (rawOn (processor.raw[vs::param::ringOn]))
        items.push_back ({ "RING", cc::amber });

    juce::String key (innerW);
    for (const auto& item : items)
        key << item.text << "|" << juce::String::toHexString ((juce::int64) item.colour.getARGB()) << "|";
    const bool changed = key != legendSticker.key;
    legendSticker.key = key;

    drawSticker (screen, legendSticker, changed, { 0.0f, 10.0f, (float) innerW + 16.0f, 30.0f }, scale, [&] (juce::Graphics& g)
    {
        const auto f = cc::font (12.0f, true);
        g.setFont (f);
        float total = 0.0f;
        for (const auto& item : items)
            total += textWidth (f, item.text) + 30.0f;

        float x = 8.0f + (float) innerW / 2.0f - total / 2.0f;
        for (const auto& item : items)
        {
            const float tw = textWidth (f, item.text);
            g.setColour (withAlphaByte (item.colour, 0x40));
            g.fillRoundedRectangle (x - 2.0f, 18.0f, 14.0f, 14.0f, 3.0f);
            g.setColour (item.colour);
            g.fillRoundedRectangle (x + 1.0f, 21.0f, 8.0f, 8.0f, 2.0f);
            g.setColour (withAlphaByte (juce::Colours::black, 0xb2));
            g.drawText (item.text, juce::Rectangle<float> (x + 15.0f, 18.0f, tw + 2.0f, 14.0f), juce::Justification::centredLeft, true);
            g.setColour (item.colour.brighter (0.3f));
            g.drawText (item.text, juce::Rectangle<float> (x + 14.0f, 17.0f, tw + 2.0f, 14.0f), juce::Justification::centredLeft, true);
            x += tw + 30.0f;
        }
    });
}
