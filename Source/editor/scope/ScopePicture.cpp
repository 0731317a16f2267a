#include "ScopePicture.h"
#include <cmath>
#include <cstring>
#include "cc/SolidPathFill.h"

namespace
{
constexpr int numColumns = vs::ScopeHistory::numColumns;
static_assert ((numColumns & (numColumns - 1)) == 0, "the history wraps by masking");

using scope::withAlphaByte;
using scope::withOpacity;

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

// The lanes of the two layouts, in picture rows.
struct Lanes
{
    float scCentre, scHalf, outCentre, outHalf, top, bottom;
};

Lanes lanesFor (bool split, float fh)
{
    return { (split ? 0.30f : 0.56f) * fh, (split ? 0.19f : 0.36f) * fh, (split ? 0.72f : 0.56f) * fh,
             (split ? 0.19f : 0.36f) * fh, (split ? 0.53f : 0.14f) * fh, onSubRow (0.92f * fh) };
}
} // namespace

bool ScopePicture::Key::operator== (const Key& o) const noexcept
{
    return pw == o.pw && ph == o.ph && caldra == o.caldra && splitView == o.splitView && shifted == o.shifted && c0 == o.c0
        && tempoValid == o.tempoValid && lines == o.lines && strongEvery == o.strongEvery && displayGain == o.displayGain
        && duckOn == o.duckOn && ringOn == o.ringOn;
}

// Fills straight into the traces' pixels through a clip only as tall as the path. The renderer
// makes an edge table as tall as the clip; a shorter one that still holds every edge of the path
// gives the same rows (no edge enters it from above), and the empty rows are not made at all.
struct ScopePicture::Painter
{
    const juce::Image::BitmapData& pixels;
    juce::Rectangle<int> clipColumns;
    float scale;
    juce::Path& outline;
    juce::Path& outlineOnSubRows;

    void fill (const juce::Path& path, const juce::AffineTransform& t, juce::Colour colour) const
    {
        const auto rows = path.getBoundsTransformed (t).getSmallestIntegerContainer().expanded (0, 1);
        const juce::Rectangle<int> clip (clipColumns.getX(), rows.getY(), clipColumns.getWidth(), rows.getHeight());
        cc::fillPathSolid (pixels, clipColumns.getIntersection (clip), path, t, colour);
    }

    // What strokePath does in an image, with the outline on whole sub-rows.
    void stroke (const juce::Path& path, float width, juce::Colour colour) const
    {
        jassert (width <= widestStroke);
        juce::PathStrokeType (width).createStrokedPath (outline, path, {}, scale);
        onSubRows (outline, outlineOnSubRows);
        fill (outlineOnSubRows, {}, colour);
    }
};

void ScopePicture::draw (const vs::ScopeHistory& history, const View& view, float activity, float noiseLevel, scope::Noise& noise)
{
    if (picture.isNull() || picture.getWidth() != view.pw || picture.getHeight() != view.ph)
    {
        picture = juce::Image (juce::Image::ARGB, view.pw, view.ph, true);
        changed.all = true;
    }
    const auto key = keyFor (history, view);
    reduceColumns (history, key);
    markHits (history, key);
    const auto tracesChanged = redrawTraces (key);

    // Play position.
    double p = juce::jlimit (0, numColumns - 1, (int) history.scopeWriteColumn);
    if (key.shifted && p < key.c0)
        p += numColumns;
    const auto colours = scope::coloursFor (key.caldra);
    putPlayLineAndSpecks (tracesChanged, (p - key.c0) * key.pw / numColumns, withOpacity (juce::Colours::white, 0.25f + 0.5f * activity),
                          colours.speck, colours.speckOpacity, ((int) (noiseLevel * 500.0f) + 90) / 2, noise);
}

void ScopePicture::changesTaken() noexcept
{
    changed.all = false;
    changed.columns.clear();
    changed.pixels.clear();
}

ScopePicture::Key ScopePicture::keyFor (const vs::ScopeHistory& history, const View& view)
{
    // The column at the left edge.
    const double bar = view.barMs;
    double s = std::isfinite (view.shiftMs) && bar > 0.0 ? std::fmod (view.shiftMs / (bar / numColumns), (double) numColumns) : 0.0;
    if (! std::isfinite (s))
        s = 0.0;
    if (s < 0.0)
        s += numColumns;
    const float sf = static_cast<float> (s);
    const bool shifted = ! (sf < 0.5f || sf >= numColumns - 0.5f);

    // The beat grid's metre: one line per sixteenth note (at most one per column).
    const double bpb = view.beatsPerBar;
    const int n = view.tempoValid
                    ? juce::jlimit (1, numColumns, std::isfinite (bpb) ? (int) std::lround (juce::jlimit (0.0, 1.0e6, 4.0 * bpb)) : 16)
                    : 8;
    const int strongEvery = std::max (1, 16 / std::max (1, view.denominator));

    // Automatic gain of the sidechain trace.
    float peak = 0.0f;
    for (int i = 0; i < numColumns; ++i)
        if (history.scopeScPeak[i] > peak)
            peak = history.scopeScPeak[i];
    gain = peak > 0.0001f ? juce::jlimit (1.0f, 8.0f, 0.95f / peak) : 1.0f;

    return { view.pw, view.ph, view.caldra, view.splitView, shifted, shifted ? sf : 0.0, view.tempoValid, n, strongEvery, gain,
             view.duckOn, view.ringOn };
}

// The history reduced to pixel columns.
void ScopePicture::reduceColumns (const vs::ScopeHistory& hist, const Key& key)
{
    const int pw = key.pw;
    const double c0 = key.c0;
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
        if (! key.shifted)
        {
            a = juce::jlimit<juce::int64> (0, numColumns - 1, a);
            e = juce::jlimit<juce::int64> (0, numColumns - 1, e);
        }
        float out = 0.0f, sc = 0.0f, gainNow = 1.0f, ring = 0.0f;
        for (auto c = a; c <= e; ++c)
        {
            const auto i = (size_t) (c & (numColumns - 1)); // c modulo numColumns, for any c
            // Comparisons written so that a value that is no number is passed over.
            if (hist.scopeOutPeak[i] > out) out = hist.scopeOutPeak[i];
            if (hist.scopeScPeak[i] > sc) sc = hist.scopeScPeak[i];
            if (hist.scopeMinGain[i] < gainNow) gainNow = hist.scopeMinGain[i];
            if (hist.scopeRingMax[i] > ring) ring = hist.scopeRingMax[i];
        }
        columnOut[(size_t) x] = out;
        columnSc[(size_t) x] = sc;
        columnGain[(size_t) x] = gainNow;
        columnRing[(size_t) x] = ring;
    }
}

// The pixel columns that carry a hit mark.
void ScopePicture::markHits (const vs::ScopeHistory& hist, const Key& key)
{
    const int pw = key.pw;
    const double c0 = key.c0;
    markedColumns.assign ((size_t) pw + 1, 0);
    const auto first = key.shifted ? (juce::int64) std::floor (c0) : std::max<juce::int64> (0, (juce::int64) c0);
    auto last = (juce::int64) std::ceil (c0 + numColumns);
    if (! key.shifted)
        last = std::min<juce::int64> (last, numColumns);
    for (auto c = first; c < last; ++c)
        if (hist.scopeHit[(size_t) (c % numColumns)] != 0)
            markedColumns[(size_t) juce::jlimit (0, pw, juce::roundToInt ((c - c0) * pw / numColumns))] = 1;
}

// Everything up to the hit marks is kept in traceLayer and drawn again only where a column changed
// since the last paint; a change of the key redraws it all. Gives the columns of traceLayer that
// changed.
juce::Range<int> ScopePicture::redrawTraces (const Key& key)
{
    const int pw = key.pw, ph = key.ph;
    int from = 0, to = pw - 1;
    if (traceLayer.isValid() && key == tracedKey)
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
    if (from > to)
        return {};

    tracedKey = key;
    tracedOut = columnOut;
    tracedSc = columnSc;
    tracedGain = columnGain;
    tracedRing = columnRing;
    tracedMarks = markedColumns;
    if (from == 0 && to == pw - 1)
    {
        {
            juce::Graphics tg (traceLayer);
            paintGrid (tg, key);
        }
        gridLayer = traceLayer.createCopy();
        paintTraces (traceLayer, from, to, key);
        return { 0, pw };
    }

    // Drawn into a scratch picture, clipped a column wider than what is taken (see paintTraces),
    // and only the middle copied. Under the clip the scratch starts as the grid.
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
    const juce::Range<int> taken { std::max (0, from - redrawReach), std::min (pw, to + redrawReach + 1) };
    const juce::Image::BitmapData src (traceScratch, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (traceLayer, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < ph; ++y)
        std::memcpy (dst.getPixelPointer (taken.getStart(), y), src.getPixelPointer (taken.getStart(), y),
                     (size_t) taken.getLength() * (size_t) dst.pixelStride);
    return taken;
}

// The columns of the traces (which are opaque and the same size) copied into the picture.
void ScopePicture::takeColumns (juce::Range<int> columns)
{
    const juce::Image::BitmapData traces (traceLayer, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData px (picture, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < px.height; ++y)
        std::memcpy (px.getPixelPointer (columns.getStart(), y), traces.getPixelPointer (columns.getStart(), y),
                     (size_t) columns.getLength() * (size_t) px.pixelStride);
    changed.columns.push_back (columns);
}

// The picture: the traces with the play line and the specks over them. It takes from the traces
// the columns they changed in and the pixels the last play line and specks covered, and notes every
// pixel that may differ from the last picture.
void ScopePicture::putPlayLineAndSpecks (juce::Range<int> tracesChanged, double playX, juce::Colour playLine, juce::Colour speck,
                                         float speckOpacity, int specks, scope::Noise& noise)
{
    const int pw = picture.getWidth(), ph = picture.getHeight();
    if (changed.all)
    {
        takeColumns ({ 0, pw });
    }
    else
    {
        if (! tracesChanged.isEmpty())
            takeColumns (tracesChanged);
        if (playColumn >= 0 && ! tracesChanged.contains (playColumn))
            takeColumns ({ playColumn, playColumn + 1 });
        const juce::Image::BitmapData traces (traceLayer, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData px (picture, juce::Image::BitmapData::readWrite);
        for (const auto at : speckPixels)
        {
            std::memcpy (px.getPixelPointer (at.x, at.y), traces.getPixelPointer (at.x, at.y), (size_t) px.pixelStride);
            changed.pixels.push_back (at);
        }
    }

    // A rectangle of whole pixels filled with a colour, as the renderer fills it: an opaque colour
    // replaces the pixels, any other is blended over them.
    const juce::Image::BitmapData px (picture, juce::Image::BitmapData::readWrite);
    const auto fillPixels = [&px] (int x, int y0, int y1, juce::Colour colour)
    {
        const auto c = colour.getPixelARGB();
        for (int y = y0; y < y1; ++y)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (px.getPixelPointer (x, y));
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
        fillPixels (playColumn, 0, ph, playLine);
        changed.columns.push_back ({ playColumn, playColumn + 1 });
    }

    // Noise specks.
    speckPixels.clear();
    for (int i = 0; i < specks; ++i)
    {
        const float opacity = noise.randomFloat() * speckOpacity;
        const int x = noise.randomBelow (pw);
        const int y = noise.randomBelow (ph);
        fillPixels (x, y, y + 1, withOpacity (speck, opacity));
        speckPixels.push_back ({ x, y });
        changed.pixels.push_back ({ x, y });
    }
}

// Background and beat grid: the part of the picture that the columns do not change.
void ScopePicture::paintGrid (juce::Graphics& g, const Key& key) const
{
    const auto colours = scope::coloursFor (key.caldra);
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
void ScopePicture::paintTraces (juce::Image& target, int from, int to, const Key& key)
{
    juce::Graphics g (target);
    const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
    const int pw = key.pw, ph = key.ph;
    const bool whole = from <= 0 && to >= pw - 1;
    if (! whole)
        g.reduceClipRegion (juce::Rectangle<int> (from - redrawReach - 1, 0, to - from + 2 * redrawReach + 3, ph).getIntersection ({ pw, ph }));
    const Span span { std::max (0, from - 2 * redrawReach), std::min (pw - 1, to + 2 * redrawReach),
                      std::max (0, from - redrawReach - 4), std::min (pw - 1, to + redrawReach + 4) };
    const Painter painter { pixels, g.getClipBounds(), g.getInternalContext().getPhysicalPixelScaleFactor(), strokeOutline,
                            strokeOnSubRows };

    if (key.splitView)
    {
        g.setColour (scope::coloursFor (key.caldra).divider);
        g.fillRect (0, juce::roundToInt (0.51f * (float) ph), pw, 1);
        drawSidechain (painter, key, span, 0.65f);
        drawOutput (painter, key, span);
    }
    else
    {
        drawOutput (painter, key, span);
        drawSidechain (painter, key, span, 0.45f);
    }
    if (key.duckOn)
        drawGainLine (painter, key, span);
    if (key.ringOn)
        drawRing (painter, key, span);

    // Hit marks down the gain lane.
    const auto lanes = lanesFor (key.splitView, (float) ph);
    g.setColour (withAlphaByte (juce::Colours::white, 0x8c));
    for (int x = std::max (0, from - redrawReach - 1); x <= std::min (pw, to + redrawReach + 1); ++x)
        if (markedColumns[(size_t) x] != 0)
            for (float y = lanes.top; y < lanes.bottom; y += 6.0f)
                g.fillRect ((float) x, y, 1.0f, 3.0f);
}

void ScopePicture::drawSidechain (const Painter& p, const Key& key, Span span, float opacity)
{
    const auto colours = scope::coloursFor (key.caldra);
    const auto lanes = lanesFor (key.splitView, (float) key.ph);
    mirroredPath (tracePath, columnSc, span.pa, span.pb, lanes.scCentre, lanes.scHalf, key.displayGain);
    if (span.fillsShorter())
        mirroredPath (traceArea, columnSc, span.fa, span.fb, lanes.scCentre, lanes.scHalf, key.displayGain);
    p.stroke (tracePath, 3.0f, withAlphaByte (colours.sidechain, 0x2e));
    p.fill (span.fillsShorter() ? traceArea : tracePath, {}, withOpacity (colours.sidechain, opacity));
    p.stroke (tracePath, 0.9f, colours.sidechain.brighter (0.35f));
}

void ScopePicture::drawOutput (const Painter& p, const Key& key, Span span)
{
    const auto lanes = lanesFor (key.splitView, (float) key.ph);
    mirroredPath (tracePath, columnOut, span.pa, span.pb, lanes.outCentre, lanes.outHalf, 1.0f);
    if (span.fillsShorter())
        mirroredPath (traceArea, columnOut, span.fa, span.fb, lanes.outCentre, lanes.outHalf, 1.0f);
    const auto& path = tracePath;
    const auto& area = span.fillsShorter() ? traceArea : tracePath;
    if (key.caldra)
    {
        p.stroke (path, 3.0f, withAlphaByte (cc::neon, 0x33));
        p.fill (area, {}, withAlphaByte (cc::neon, 0x8c));
        p.stroke (path, 0.8f, cc::neon.brighter (0.4f));
        return;
    }
    // The fringes are the fill moved 2 columns either way: their paths reach 2 columns further.
    if (span.fillsShorter())
        mirroredPath (traceFringe, columnOut, std::max (0, span.fa - 2), std::min (key.pw - 1, span.fb + 2), lanes.outCentre,
                      lanes.outHalf, 1.0f);
    const auto& fringe = span.fillsShorter() ? traceFringe : tracePath;
    p.fill (fringe, juce::AffineTransform::translation (-2.0f, 0.0f), juce::Colour (0x38ff2050));
    p.fill (fringe, juce::AffineTransform::translation (2.0f, 0.0f), juce::Colour (0x3820e0ff));
    p.fill (area, {}, juce::Colour (0xf2b7c0ff));
    p.stroke (path, 0.7f, juce::Colour (0xccf0f4ff));
}

void ScopePicture::drawGainLine (const Painter& p, const Key& key, Span span)
{
    const auto colours = scope::coloursFor (key.caldra);
    const auto lanes = lanesFor (key.splitView, (float) key.ph);
    const float range = lanes.bottom - lanes.top;
    auto& line = tracePath;
    line.clear();
    line.startNewSubPath ((float) span.pa, onSubRow (lanes.bottom - juce::jlimit (0.0f, 1.0f, columnGain[(size_t) span.pa]) * range));
    for (int x = span.pa + 1; x <= span.pb; ++x)
        line.lineTo ((float) x, onSubRow (lanes.bottom - juce::jlimit (0.0f, 1.0f, columnGain[(size_t) x]) * range));
    p.stroke (line, 4.0f, withAlphaByte (colours.gain, 0x2e));
    p.stroke (line, 1.4f, colours.gain.brighter (0.2f));
}

void ScopePicture::drawRing (const Painter& p, const Key& key, Span span)
{
    const auto colours = scope::coloursFor (key.caldra);
    const auto lanes = lanesFor (key.splitView, (float) key.ph);
    const float range = lanes.bottom - lanes.top;
    const auto ringArea = [&] (juce::Path& area, int a, int b)
    {
        area.clear();
        area.startNewSubPath ((float) a, lanes.bottom);
        for (int x = a; x <= b; ++x)
            area.lineTo ((float) x, onSubRow (lanes.bottom - juce::jlimit (0.0f, 1.0f, columnRing[(size_t) x]) * 0.8f * range));
        area.lineTo (b == key.pw - 1 ? (float) key.pw : (float) b, lanes.bottom);
        area.closeSubPath();
    };
    ringArea (tracePath, span.pa, span.pb);
    if (span.fillsShorter())
        ringArea (traceArea, span.fa, span.fb);
    p.fill (span.fillsShorter() ? traceArea : tracePath, {}, withAlphaByte (colours.ring, 0x33));
    p.stroke (tracePath, 1.2f, colours.ring.brighter (0.2f));
}
