// The scope's screen is composed in device pixels; these tests hold it to the picture that drawing
// each strip, the band and the overlay through the framework's scaled image draws gives.
#include <algorithm>
#include <cmath>
#include "vhs_TestSupport.h"

using namespace vhstest;

namespace
{
// The frame, strips, tracking band, scanline overlay and glass edge drawn the straightforward way,
// from the picture and the strip places of the scope's last paint.
juce::Image referenceFrame (VhsScreen& s, float scale, juce::Point<float> offset)
{
    const int W = s.getWidth(), H = s.getHeight();
    const int innerW = W - 16, innerH = H - 16;
    const auto& picture = s.getContentImage();
    const int pw = picture.getWidth(), ph = picture.getHeight();

    juce::Image img (juce::Image::ARGB, juce::roundToInt ((float) W * scale), juce::roundToInt ((float) H * scale), true);
    juce::Graphics g (img);
    g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
    g.setColour (cc::neon.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) W - 2.0f, (float) H - 2.0f, 16.0f, 4.0f);
    g.setColour (cc::crt);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) W - 4.0f, (float) H - 4.0f, 16.0f);

    const juce::Rectangle<float> screen (8.0f, 8.0f, (float) innerW, (float) innerH);
    juce::Path clip;
    clip.addRoundedRectangle (screen, 12.0f);
    g.reduceClipRegion (clip);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    const float sy = (float) innerH / (float) ph;
    const int stripH = (int) std::ceil (2.0f * sy) + 1;
    const auto& origins = s.getStripOrigins();
    for (int r = 0; r < ph; r += 2)
    {
        const auto o = origins[(size_t) r / 2];
        g.drawImage (picture, o.x, o.y, innerW, stripH, 0, r, pw, r + 1 < ph ? 2 : 1);
    }

    const float c = std::fmod (25.0f * s.getAnimTime(), (float) innerH + 60.0f) + 8.0f - 30.0f;
    juce::ColourGradient band (juce::Colours::white.withAlpha (0.0f), 0.0f, c - 30.0f,
                               juce::Colours::white.withAlpha (0.0f), 0.0f, c + 30.0f, false);
    band.addColour (0.5, juce::Colours::white.withAlpha ((juce::uint8) 0x09));
    g.setGradientFill (band);
    g.fillRect (8.0f, c - 30.0f, (float) innerW, 60.0f);

    juce::Image lines (juce::Image::ARGB, juce::roundToInt ((float) innerW * scale), juce::roundToInt ((float) innerH * scale), true);
    {
        juce::Graphics lg (lines);
        lg.addTransform (juce::AffineTransform::scale (scale));
        lg.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        for (int y = 0; y < innerH; y += 3)
            lg.fillRect (0, y, innerW, 1);
        lg.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x0d), 0.0f, 0.0f,
                                                  juce::Colours::white.withAlpha (0.0f), 0.0f, (float) innerH / 2.0f, false));
        lg.fillRect (0.0f, 0.0f, (float) innerW, (float) innerH / 2.0f);
    }
    g.drawImage (lines, screen);

    g.setColour (juce::Colour (0x59cfe8ff));
    g.drawRoundedRectangle (screen, 12.0f, 1.0f);
    return img;
}

struct Difference
{
    double mean = 0.0;
    int p99 = 0, max = 0;
};

// Per-channel differences (alpha included) over the rows y0..y1 of the component, in device pixels.
Difference compare (const juce::Image& a, const juce::Image& b, float scale, int y0, int y1)
{
    std::vector<int> d;
    const int top = juce::roundToInt ((float) y0 * scale), bottom = juce::roundToInt ((float) y1 * scale);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            d.push_back (std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                     std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) }));
        }
    Difference r;
    for (int v : d)
        r.mean += v;
    r.mean /= (double) std::max<size_t> (1, d.size());
    std::sort (d.begin(), d.end());
    r.p99 = d.empty() ? 0 : d[d.size() * 99 / 100];
    r.max = d.empty() ? 0 : d.back();
    return r;
}
} // namespace

class VhsComposition : public ScopeTest
{
protected:
    void SetUp() override
    {
        ScopeTest::SetUp();
        playKicks();
    }

    static juce::Image paintAt (VhsScreen& s, float scale, juce::Point<float> offset)
    {
        juce::Image img (juce::Image::ARGB, juce::roundToInt ((float) s.getWidth() * scale),
                         juce::roundToInt ((float) s.getHeight() * scale), true);
        juce::Graphics g (img);
        g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        s.paintEntireComponent (g, true);
        return img;
    }
};

// Rows 42..148 hold strips, band and overlay but none of the on-screen texts, which both draw alike.
// Whole-pixel placement moves a strip by at most half a physical pixel, so soft edges of the traces
// may differ by a few levels; the picture as a whole may not.
TEST_F (VhsComposition, MatchesTheScaledDrawsOfEachStrip)
{
    for (const float scale : { 1.0f, 1.4f, 2.0f })
    {
        auto s = makeScope();
        // An earlier frame first, so that this one is built on what that one left; then the
        // tracking band in the middle of the screen, and no glitch snow in this frame.
        s->advanceFrame();
        paintAt (*s, scale, {});
        for (int i = 0; i < 40 || s->getGlitch() >= 0.0f; ++i)
            s->advanceFrame();
        // Placed where the editor places the scope, (54, 102) in its design, which at 1.4 falls
        // between physical pixels. The composed screen snaps to the nearest whole pixel (at most
        // half a pixel away); the reference is drawn there too.
        const juce::Point<float> offset (54.0f * scale - std::floor (54.0f * scale), 102.0f * scale - std::floor (102.0f * scale));
        const auto fast = paintAt (*s, scale, offset);
        const auto reference = referenceFrame (*s, scale, offset.roundToInt().toFloat());
        const auto d = compare (fast, reference, scale, 42, 148);
        const bool whole = scale != 1.4f;
        // At a whole number of physical pixels per unit both draw the same pixels but for rounding;
        // in between, the reference resamples the overlay and the strips at sub-pixel offsets,
        // which softens the scanlines a little, where the composed screen keeps them on whole pixels.
        EXPECT_LT (d.mean, whole ? 0.5 : 8.0) << scale;
        EXPECT_LE (d.p99, whole ? 2 : 32) << scale;
        if (whole)
        {
            EXPECT_LE (d.max, 4) << scale;
            EXPECT_LE (compare (fast, reference, scale, 0, 8).max, 1) << "the frame above the screen, " << scale;
        }

        if (scale == 1.4f)
        {
            writePng (fast, "vhs_composed_1.4.png");
            writePng (reference, "vhs_reference_1.4.png");
        }
    }
}

// The traces are drawn again only where a column changed; that must give the whole drawing.
TEST_F (VhsComposition, RedrawingChangedColumnsGivesTheWholePicture)
{
    auto s = makeScope();
    render (*s);
    const auto newKick = [this]
    {
        auto& h = history();
        for (int c = 1500; c < 1580; ++c) // a new kick arriving in the middle of the bar
        {
            h.scopeScPeak[c] = 0.55f;
            h.scopeOutPeak[c] = 0.1f;
            h.scopeMinGain[c] = 0.2f;
            h.scopeRingMax[c] = 0.5f;
        }
        h.scopeHit[1500] = 1;
        h.scopeWriteColumn = 1580;
    };
    newKick();
    render (*s);
    const auto updated = s->getContentImage().createCopy();

    // A scope that saw the kick from its first paint on; its second paint draws the same specks.
    auto fresh = makeScope();
    render (*fresh);
    render (*fresh);
    juce::Rectangle<int> where;
    EXPECT_EQ (differingPixels (updated, fresh->getContentImage(), where), 0) << where.toString();
}

// The same for families of traces: each trial fills the history, paints a scope, changes a random
// stretch of columns (never the loudest sidechain column, so the display gain holds and only the
// changed columns are drawn again) and paints it again.
struct ColumnChange
{
    const char* name;
    void (*column) (vs::ScopeHistory&, juce::Random&, int c);
    float loudest; // the sidechain's loudest column, which sets the display gain
    int longest;   // the longest stretch changed
    int trials;
    bool split, caldra;
};

namespace
{
constexpr int historyColumns = vs::ScopeHistory::numColumns;

void randomColumn (vs::ScopeHistory& h, juce::Random& r, int c)
{
    h.scopeScPeak[c] = r.nextFloat() * 0.9f;
    h.scopeOutPeak[c] = r.nextFloat() * 0.95f;
    h.scopeMinGain[c] = r.nextFloat();
    h.scopeRingMax[c] = r.nextFloat();
    h.scopeHit[c] = r.nextInt (200) == 0 ? 1 : 0;
}

// A quiet sidechain under a loudest column of 0.2: the display gain is high (about 4.75) and the
// trace clips at the lane's edge.
void quietColumn (vs::ScopeHistory& h, juce::Random& r, int c)
{
    randomColumn (h, r, c);
    h.scopeScPeak[c] = (float) h.scopeScPeak[c] * (0.19f / 0.9f);
}

// Picture columns far from their neighbours, mostly alternating: the strokes' joints are as sharp
// as they get.
void steepColumn (vs::ScopeHistory& h, juce::Random& r, int c)
{
    const bool high = ((c / 8) % 2 == 0) != (r.nextInt (4) == 0);
    h.scopeScPeak[c] = high ? 0.95f : 0.0f;
    h.scopeOutPeak[c] = high ? 0.0f : 0.95f;
    h.scopeMinGain[c] = high ? 0.0f : 1.0f;
    h.scopeRingMax[c] = high ? 1.0f : 0.0f;
    h.scopeHit[c] = 0;
}

// Neighbouring columns a hair apart: the traces' edges are nearly flat, where the renderer's edge
// table is most sensitive to where an edge starts.
void nearlyFlatColumn (vs::ScopeHistory& h, juce::Random& r, int c)
{
    const float hair = (r.nextFloat() - 0.5f) * 0.00004f;
    h.scopeScPeak[c] = 0.3f + hair;
    h.scopeOutPeak[c] = 0.24f - hair;
    h.scopeMinGain[c] = 0.7f + hair;
    h.scopeRingMax[c] = 0.27f + hair;
    h.scopeHit[c] = 0;
}
} // namespace

class VhsPartialRedraw : public VhsComposition, public ::testing::WithParamInterface<ColumnChange>
{
};

TEST_P (VhsPartialRedraw, RedrawingChangedColumnsGivesTheWholePicture)
{
    const auto& change = GetParam();
    if (change.caldra)
        cc::setSkin (cc::Skin::caldra);
    auto& h = history();
    for (int trial = 0; trial < change.trials; ++trial)
    {
        juce::Random r (trial * 7919 + 17);
        for (int c = 0; c < historyColumns; ++c)
            change.column (h, r, c);
        h.scopeScPeak[0] = change.loudest;
        h.scopeWriteColumn = r.nextInt (historyColumns);
        auto s = makeScope();
        s->splitView = change.split;
        render (*s);
        const float gain = s->getDisplayGain();

        const int from = 1 + r.nextInt (historyColumns - change.longest - 1), length = 1 + r.nextInt (change.longest);
        for (int c = from; c < from + length; ++c)
            change.column (h, r, c);
        h.scopeWriteColumn = from + length;
        render (*s);
        ASSERT_EQ (s->getDisplayGain(), gain) << "the change should hold the display gain";
        const auto updated = s->getContentImage().createCopy();

        auto fresh = makeScope();
        fresh->splitView = change.split;
        render (*fresh);
        render (*fresh);
        juce::Rectangle<int> where;
        EXPECT_EQ (differingPixels (updated, fresh->getContentImage(), where), 0) << change.name << ", trial " << trial << ": at "
                                                                                   << where.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Traces, VhsPartialRedraw,
                          ::testing::Values (ColumnChange { "random", randomColumn, 0.95f, 300, 40, false, false },
                                             ColumnChange { "random split", randomColumn, 0.95f, 300, 20, true, false },
                                             ColumnChange { "random caldra", randomColumn, 0.95f, 300, 20, false, true },
                                             ColumnChange { "nearly flat", nearlyFlatColumn, 0.95f, 300, 30, false, false },
                                             ColumnChange { "steep", steepColumn, 0.95f, 120, 30, false, false },
                                             ColumnChange { "steep split caldra", steepColumn, 0.95f, 120, 20, true, true },
                                             ColumnChange { "held gain", quietColumn, 0.2f, 300, 30, false, false },
                                             ColumnChange { "held gain split", quietColumn, 0.2f, 300, 20, true, false }),
                          [] (const auto& param)
                          {
                              auto name = juce::String (param.param.name).replaceCharacter (' ', '_');
                              return name.toStdString();
                          });

// Everything the screen keeps follows the scale, also where a new size at a new scale gives the
// same screen in device pixels (1116 x 168 both times here): the scanlines were once kept for their
// device size alone, and a scope moved to such a display showed the old display's scanlines.
TEST_F (VhsComposition, KeptLayersFollowAScaleThatKeepsTheDeviceSize)
{
    const auto paintTwice = [this] (int firstWidth)
    {
        auto s = makeScope (firstWidth, 184);
        paintAt (*s, 1.0f, {});
        s->setSize (813, 136);
        return paintAt (*s, 1.4f, {});
    };
    // The same picture height first, so that both take the same noise; only the first width differs.
    const auto moved = paintTwice (1132), fresh = paintTwice (1000);
    ASSERT_EQ (moved.getBounds(), fresh.getBounds());
    int differing = 0;
    for (int y = 0; y < fresh.getHeight(); ++y)
        for (int x = 0; x < fresh.getWidth(); ++x)
            differing += moved.getPixelAt (x, y) != fresh.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// Each field of the screen's key alone must remake what it keeps: a layer kept past such a change
// leaves the last state on the screen.
class VhsCompositionKey : public VhsComposition, public ::testing::WithParamInterface<ScopeChange>
{
};

TEST_P (VhsCompositionKey, RepaintMatchesAScopeRemadeAfterTheChange)
{
    const auto r = repaintAcross (GetParam());
    ASSERT_EQ (r.keptPaint.getBounds(), r.remadePaint.getBounds());
    juce::Rectangle<int> where;
    EXPECT_EQ (differingPixels (r.keptPaint, r.remadePaint, where), 0) << "at " << where.toString();
}

// The same scope in units throughout. At 1.5 the editor at its design width on a display of 1.5 and
// the editor 1063 wide on a display of 1.75 are 0.0002 apart: every kept layer keeps its device size.
INSTANTIATE_TEST_SUITE_P (OneField, VhsCompositionKey,
                          ::testing::Values (ScopeChange { "scale_doubled", nullptr, 1.0f, 2.0f },
                                             ScopeChange { "scale_with_the_same_device_size", nullptr, 1.5f, 1.75f * 1063.0f / 1240.0f },
                                             ScopeChange { "skin", caldraWindow }),
                          [] (const auto& param) { return std::string (param.param.name); });
