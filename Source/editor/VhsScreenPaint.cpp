#include "VhsScreen.h"
#include <cmath>
#include "../PluginProcessor.h"
#include "../cc/SkinKit.h"

namespace
{
constexpr int numColumns = vs::ScopeHistory::numColumns;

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

juce::Path mirroredPath (const std::vector<float>& v, float centre, float half, float gain)
{
    juce::Path p;
    const int n = static_cast<int> (v.size());
    p.startNewSubPath (0.0f, centre);
    for (int x = 0; x < n; ++x)
        p.lineTo (static_cast<float> (x), centre - std::min (v[(size_t) x] * gain, 1.0f) * half);
    for (int x = n - 1; x >= 0; --x)
        p.lineTo (static_cast<float> (x), centre + std::min (v[(size_t) x] * gain, 1.0f) * half);
    p.closeSubPath();
    return p;
}

// Text drawn with a drop shadow 2 units right and down.
void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification just, juce::Colour colour)
{
    g.setColour (withAlphaByte (juce::Colours::black, 0xb2));
    g.drawText (text, area.translated (2.0f, 2.0f), just, false);
    g.setColour (colour);
    g.drawText (text, area, just, false);
}
} // namespace

void VhsScreen::paint (juce::Graphics& g)
{
    cc::useSkinOf (*this);
    const bool caldra = cc::getSkin() == cc::Skin::caldra;

    const float W = static_cast<float> (getWidth());
    const float H = static_cast<float> (getHeight());
    const int innerW = std::max (0, getWidth() - 16);
    const int innerH = std::max (0, getHeight() - 16);
    const int pw = std::max (8, innerW / 2);
    const int ph = std::max (8, innerH / 2);

    if (caldra)
    {
        cc::drawScreenBezel (g, { 1.0f, 1.0f, std::max (0.0f, W - 2.0f), std::max (0.0f, H - 2.0f) }, 14.0f);
    }
    else
    {
        g.setColour (withAlphaByte (cc::neon, 0x1a));
        g.drawRoundedRectangle (1.0f, 1.0f, std::max (0.0f, W - 2.0f), std::max (0.0f, H - 2.0f), 16.0f, 4.0f);
        g.setColour (cc::crt);
        g.fillRoundedRectangle (2.0f, 2.0f, std::max (0.0f, W - 4.0f), std::max (0.0f, H - 4.0f), 16.0f);
    }

    if (contentImage.isNull() || contentImage.getWidth() != pw || contentImage.getHeight() != ph)
        contentImage = juce::Image (juce::Image::ARGB, pw, ph, true);
    {
        juce::Graphics pg (contentImage);
        renderContent (pg, pw, ph);
    }

    const juce::Rectangle<float> screen (8.0f, 8.0f, static_cast<float> (innerW), static_cast<float> (innerH));
    g.saveState();
    juce::Path clip;
    clip.addRoundedRectangle (screen, 12.0f);
    g.reduceClipRegion (clip);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.setOpacity (1.0f);

    drawStrips (g, innerW, innerH);
    drawScanlines (g, innerW, innerH);
    drawTexts (g, innerW, innerH);
    drawLegend (g, innerW);

    if (! caldra)
    {
        g.setColour (juce::Colour (0x59cfe8ff));
        g.drawRoundedRectangle (screen, 12.0f, 1.0f);
    }
    g.restoreState();
}

void VhsScreen::renderContent (juce::Graphics& g, int pw, int ph)
{
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const auto colours = coloursFor (caldra);
    const auto& d = processor.engine.display;
    const auto& hist = processor.engine.scope;
    const float fw = static_cast<float> (pw);
    const float fh = static_cast<float> (ph);

    // P1: background.
    g.fillAll (juce::Colour (0xff05060d));
    g.setGradientFill (juce::ColourGradient (colours.bgTop, 0.0f, 0.0f, colours.bgBottom, 0.0f, fh, false));
    g.fillRect (0, 0, pw, ph);

    // P2: the column at the left edge.
    const double bar = barMs();
    double s = std::isfinite (shiftMs) && bar > 0.0 ? std::fmod (shiftMs / (bar / numColumns), (double) numColumns) : 0.0;
    if (! std::isfinite (s))
        s = 0.0;
    if (s < 0.0)
        s += numColumns;
    const float sf = static_cast<float> (s);
    const bool shifted = ! (sf < 0.5f || sf >= numColumns - 0.5f);
    const double c0 = shifted ? sf : 0.0;

    // P3: beat grid, one line per sixteenth note (at most one per column).
    const bool tempoValid = d.tempoValid.load();
    const double bpb = d.beatsPerBar.load();
    const int n = tempoValid ? juce::jlimit (1, numColumns, std::isfinite (bpb) ? (int) std::lround (juce::jlimit (0.0, 1.0e6, 4.0 * bpb)) : 16)
                             : 8;
    const int strongEvery = std::max (1, 16 / std::max (1, (int) d.timeSigDenominator.load()));
    for (int b = shifted ? -1 : 0; b <= (shifted ? 1 : 0); ++b)
        for (int k = shifted ? 0 : 1; k < n; ++k)
        {
            const double x = ((static_cast<double> (k) / n + b) * numColumns - c0) * pw / numColumns;
            if (x < 0.0 || x > pw)
                continue;
            const bool strong = tempoValid && k % strongEvery == 0;
            g.setColour (strong ? colours.gridStrong : colours.gridWeak);
            g.fillRect (juce::roundToInt (x), 0, 1, ph);
        }

    // P4: reduce the history to pixel columns.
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
            const auto i = (size_t) (((c % numColumns) + numColumns) % numColumns);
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

    // P5: automatic gain of the sidechain trace.
    float peak = 0.0f;
    for (int i = 0; i < numColumns; ++i)
        if (hist.scopeScPeak[i] > peak)
            peak = hist.scopeScPeak[i];
    displayGain = peak > 0.0001f ? juce::jlimit (1.0f, 8.0f, 0.95f / peak) : 1.0f;

    // P6: envelopes.
    const float scCentre = (splitView ? 0.30f : 0.56f) * fh, scHalf = (splitView ? 0.19f : 0.36f) * fh;
    const float outCentre = (splitView ? 0.72f : 0.56f) * fh, outHalf = (splitView ? 0.19f : 0.36f) * fh;
    const float laneTop = (splitView ? 0.53f : 0.14f) * fh, laneBottom = 0.92f * fh;

    const auto drawSidechain = [&] (float opacity)
    {
        const auto path = mirroredPath (columnSc, scCentre, scHalf, displayGain);
        g.setColour (withAlphaByte (colours.sidechain, 0x2e));
        g.strokePath (path, juce::PathStrokeType (3.0f));
        g.setColour (withOpacity (colours.sidechain, opacity));
        g.fillPath (path);
        g.setColour (colours.sidechain.brighter (0.35f));
        g.strokePath (path, juce::PathStrokeType (0.9f));
    };
    const auto drawOutput = [&]
    {
        const auto path = mirroredPath (columnOut, outCentre, outHalf, 1.0f);
        if (caldra)
        {
            g.setColour (withAlphaByte (cc::neon, 0x33));
            g.strokePath (path, juce::PathStrokeType (3.0f));
            g.setColour (withAlphaByte (cc::neon, 0x8c));
            g.fillPath (path);
            g.setColour (cc::neon.brighter (0.4f));
            g.strokePath (path, juce::PathStrokeType (0.8f));
            return;
        }
        g.setColour (juce::Colour (0x38ff2050));
        g.fillPath (path, juce::AffineTransform::translation (-2.0f, 0.0f));
        g.setColour (juce::Colour (0x3820e0ff));
        g.fillPath (path, juce::AffineTransform::translation (2.0f, 0.0f));
        g.setColour (juce::Colour (0xf2b7c0ff));
        g.fillPath (path);
        g.setColour (juce::Colour (0xccf0f4ff));
        g.strokePath (path, juce::PathStrokeType (0.7f));
    };

    if (splitView)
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

    // P7: gain line.
    if (rawOn (processor.raw[vs::param::duckOn]))
    {
        juce::Path line;
        line.startNewSubPath (0.0f, laneBottom - juce::jlimit (0.0f, 1.0f, columnGain[0]) * range);
        for (int x = 1; x < pw; ++x)
            line.lineTo ((float) x, laneBottom - juce::jlimit (0.0f, 1.0f, columnGain[(size_t) x]) * range);
        g.setColour (withAlphaByte (colours.gain, 0x2e));
        g.strokePath (line, juce::PathStrokeType (4.0f));
        g.setColour (colours.gain.brighter (0.2f));
        g.strokePath (line, juce::PathStrokeType (1.4f));
    }

    // P8: ring amount.
    if (rawOn (processor.raw[vs::param::ringOn]))
    {
        juce::Path area;
        area.startNewSubPath (0.0f, laneBottom);
        for (int x = 0; x < pw; ++x)
            area.lineTo ((float) x, laneBottom - juce::jlimit (0.0f, 1.0f, columnRing[(size_t) x]) * 0.8f * range);
        area.lineTo (fw, laneBottom);
        area.closeSubPath();
        g.setColour (withAlphaByte (colours.ring, 0x33));
        g.fillPath (area);
        g.setColour (colours.ring.brighter (0.2f));
        g.strokePath (area, juce::PathStrokeType (1.2f));
    }

    // P9: hit marks down the gain lane.
    g.setColour (withAlphaByte (juce::Colours::white, 0x8c));
    const auto first = shifted ? (juce::int64) std::floor (c0) : std::max<juce::int64> (0, (juce::int64) c0);
    auto last = (juce::int64) std::ceil (c0 + numColumns);
    if (! shifted)
        last = std::min<juce::int64> (last, numColumns);
    for (auto c = first; c < last; ++c)
    {
        if (hist.scopeHit[(size_t) (c % numColumns)] == 0)
            continue;
        const float x = (float) juce::roundToInt ((c - c0) * pw / numColumns);
        for (float y = laneTop; y < laneBottom; y += 6.0f)
            g.fillRect (x, y, 1.0f, 3.0f);
    }

    // P10: play position.
    double p = juce::jlimit (0, numColumns - 1, (int) hist.scopeWriteColumn);
    if (shifted && p < c0)
        p += numColumns;
    const double px = (p - c0) * pw / numColumns;
    if (px >= 0.0 && px <= pw)
    {
        g.setColour (withOpacity (juce::Colours::white, 0.25f + 0.5f * activity));
        g.fillRect (juce::roundToInt (px), 0, 1, ph);
    }

    // P11: noise specks.
    const int specks = ((int) (noise * 500.0f) + 90) / 2;
    for (int i = 0; i < specks; ++i)
    {
        const float opacity = randomFloat() * colours.speckOpacity;
        const int x = randomBelow (pw);
        const int y = randomBelow (ph);
        g.setColour (withOpacity (colours.speck, opacity));
        g.fillRect (x, y, 1, 1);
    }
}

void VhsScreen::drawStrips (juce::Graphics& g, int innerW, int innerH)
{
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const int pw = contentImage.getWidth();
    const int ph = contentImage.getHeight();
    const float sy = (float) innerH / (float) ph;
    const int stripH = (int) std::ceil (2.0f * sy) + 1;
    const float t = animTime;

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
        const int x0 = juce::roundToInt (o + 8.0f);
        const int y0 = juce::roundToInt ((float) r * sy + 8.0f);
        if (! g.clipRegionIntersects ({ x0, y0, innerW, stripH }))
            continue;
        const int rows = r + 1 < ph ? 2 : 1;
        g.drawImage (contentImage, x0, y0, innerW, stripH, 0, r, pw, rows);
    }

    if (! caldra && glitch >= 0.0f)
    {
        for (int i = 0; i < 160; ++i)
        {
            const float opacity = randomFloat() * 0.5f;
            const float x = 8.0f + randomFloat() * (float) innerW;
            const float y = 8.0f + glitch * (float) innerH + (randomFloat() - 0.5f) * 0.1f * (float) innerH;
            const float w = 2.0f + 8.0f * randomFloat();
            g.setColour (withOpacity (juce::Colours::white, opacity));
            g.fillRect (x, y, w, 1.0f);
        }
    }

    // Tracking band rolling down the screen.
    const float c = std::fmod (25.0f * t, (float) innerH + 60.0f) + 8.0f - 30.0f;
    juce::ColourGradient band (juce::Colours::white.withAlpha (0.0f), 0.0f, c - 30.0f,
                               juce::Colours::white.withAlpha (0.0f), 0.0f, c + 30.0f, false);
    band.addColour (0.5, withAlphaByte (juce::Colours::white, 0x09));
    g.setGradientFill (band);
    g.fillRect (8.0f, c - 30.0f, (float) innerW, 60.0f);
}

void VhsScreen::drawScanlines (juce::Graphics& g, int innerW, int innerH)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int iw = std::max (1, juce::roundToInt ((float) innerW * scale));
    const int ih = std::max (1, juce::roundToInt ((float) innerH * scale));
    if (scanlineImage.isNull() || scanlineImage.getWidth() != iw || scanlineImage.getHeight() != ih)
    {
        scanlineImage = juce::Image (juce::Image::ARGB, iw, ih, true);
        juce::Graphics sg (scanlineImage);
        sg.addTransform (juce::AffineTransform::scale (scale));
        sg.setColour (withAlphaByte (juce::Colours::black, 0x4c));
        for (int y = 0; y < innerH; y += 3)
            sg.fillRect (0, y, innerW, 1);
        sg.setGradientFill (juce::ColourGradient (withAlphaByte (juce::Colours::white, 0x0d), 0.0f, 0.0f,
                                                  juce::Colours::white.withAlpha (0.0f), 0.0f, (float) innerH / 2.0f, false));
        sg.fillRect (0.0f, 0.0f, (float) innerW, (float) innerH / 2.0f);
    }
    g.drawImage (scanlineImage, { 8.0f, 8.0f, (float) innerW, (float) innerH });
}

void VhsScreen::drawTexts (juce::Graphics& g, int innerW, int innerH)
{
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const auto colours = coloursFor (caldra);
    const auto& d = processor.engine.display;
    const float Tw = (float) std::max (0, innerW - 28);
    const float Th = (float) std::max (0, innerH - 20);
    const bool playing = d.hostPlaying.load();

    // T1: transport word.
    g.setFont (cc::font (17.0f, true));
    const auto word = rawOn (processor.raw[vs::param::bypass]) ? juce::String (juce::CharPointer_UTF8 ("\xe2\x9d\x9a\xe2\x9d\x9a PAUSE"))
                    : playing                      ? juce::String (juce::CharPointer_UTF8 ("PLAY \xe2\x96\xb6"))
                                                   : juce::String (juce::CharPointer_UTF8 ("STOP \xe2\x96\xa0"));
    shadowedText (g, word, { 22.0f, 18.0f, Tw, 20.0f }, juce::Justification::topLeft, colours.white);

    // T2: timecode.
    const double barStart = d.barStartPpq.load();
    const double ppq = d.ppqPosition.load();
    const double bpb = d.beatsPerBar.load();
    const auto bar = wholePart (std::floor (barStart / std::max (bpb, 0.25) + 1e-6)) + 1;
    const double pos = std::max (0.0, ppq - barStart);
    const double q = 4.0 / std::max (1, (int) d.timeSigDenominator.load());
    const auto beat = wholePart (std::floor (pos / q)) + 1;
    const auto sixteenth = wholePart (std::floor (std::fmod (pos, q) * 4.0)) + 1;
    const auto total = std::max<juce::int64> (0, wholePart (ppq * 60.0 / std::max (d.bpm.load(), 1.0)));
    const auto timecode = juce::String (bar) + "." + juce::String (beat) + "." + juce::String (sixteenth) + "   SP  "
                        + juce::String (total / 3600) + ":" + juce::String ((total / 60) % 60).paddedLeft ('0', 2)
                        + ":" + juce::String (total % 60).paddedLeft ('0', 2);
    shadowedText (g, timecode, { 22.0f, 18.0f, std::max (0.0f, Tw - 22.0f), 20.0f }, juce::Justification::topRight, colours.white);

    // T3: record dot, blinking once a second.
    if (playing && std::fmod (animTime, 1.0f) < 0.55f)
    {
        g.setColour (juce::Colour (0xffff2a2a));
        g.fillEllipse (Tw + 10.0f, 22.0f, 11.0f, 11.0f);
    }

    // T4 to T6: bottom line.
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
    g.setFont (cc::font (13.0f, true));
    shadowedText (g, status, bottom, juce::Justification::bottomLeft, cc::osdGreen);

    const float gr = d.gainReductionDb.load();
    auto grText = "GR " + (gr > -0.05f || ! std::isfinite (gr) ? juce::String ("0.0") : juce::String (gr, 1))
                + " dB   1 BAR";
    if (shiftMs > 0.5)
        grText << "  SHIFT " << juce::String (wholePart (std::round (shiftMs))) << " ms";
    grText << "   DRAG: SHIFT   DBL-CLICK: BEAT 1";
    g.setFont (cc::font (12.0f, true));
    shadowedText (g, grText, bottom, juce::Justification::bottomRight, colours.grLine);
}

void VhsScreen::drawLegend (juce::Graphics& g, int innerW)
{
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const auto colours = coloursFor (caldra);

    struct Item { juce::String text; juce::Colour colour; };
    std::vector<Item> items;
    items.push_back ({ displayGain > 1.05f ? "SIDECHAIN x" + juce::String (displayGain, 1) : juce::String ("SIDECHAIN"),
                       colours.sidechain });
    items.push_back ({ "OUTPUT", colours.output });
    if (rawOn (processor.raw[vs::param::duckOn]))
        items.push_back ({ "GAIN", colours.gain });
    if (rawOn (processor.raw[vs::param::ringOn]))
        items.push_back ({ "RING", cc::amber });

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
}
