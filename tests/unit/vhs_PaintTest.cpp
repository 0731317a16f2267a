// The scope's drawing: the half-resolution picture of the bar and the screen around it.
#include <map>
#include "vhs_TestSupport.h"

using namespace vhstest;

namespace
{
// (1132 - 16) / 2 = 558 and (186 - 16) / 2 = 85: the frame comes off first, then the rest is
// halved.
constexpr int pw = 558, ph = 85; // picture of the editor's 1132 x 186 scope
constexpr int numColumns = vs::ScopeHistory::numColumns;

// Sums the differences of the three colour channels, 0 for equal up to 765 for black against
// white. Alpha is left out.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// The most common pixel of a picture row: the background under the grid.
juce::Colour rowBackground (const juce::Image& img, int y)
{
    std::map<juce::uint32, int> counts;
    for (int x = 0; x < img.getWidth(); ++x)
        ++counts[img.getPixelAt (x, y).getARGB()];
    // Pixels are counted by exact colour. The comparison is strict, so on a tie the lowest ARGB
    // value, first in the map's order, wins.
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second)
            best = it;
    return juce::Colour (best->first);
}
} // namespace

// Compares pixels of scopes made afresh for each picture. Ducking and ring start switched off, so
// tests that need the gain line or the ring area turn them on themselves.
class VhsPaint : public ScopeTest
{
protected:
    void SetUp() override
    {
        ScopeTest::SetUp();
        setRaw ("duckOn", 0.0f);
        setRaw ("ringOn", 0.0f);
    }

    // Paints a fresh scope (same generator sequence every time) and returns the picture.
    juce::Image picture (bool split = false, double shift = 0.0)
    {
        auto s = makeScope();
        s->splitView = split;
        // Writing the field directly passes by the wrapping and storing of setShiftMs, so a test
        // gets exactly the shift it names.
        s->shiftMs = shift;
        lastFull = render (*s);
        lastGain = s->getDisplayGain();
        // juce::Image is a shared handle, so a deep copy is taken to keep each picture independent
        // of the scope that drew it.
        return s->getContentImage().createCopy();
    }
    juce::Image full (std::function<void (VhsScreen&)> prepare = {})
    {
        auto s = makeScope();
        // The hook runs before the drawing, so it can advance frames or set fields that the
        // picture should show.
        if (prepare)
            prepare (*s);
        return render (*s);
    }
    // Gives every column the same values, so a pixel test may pick any x that is clear of the
    // grid, marks and play line.
    void fillHistory (float out, float sc, float gain, float ring)
    {
        auto& h = history();
        for (int i = 0; i < numColumns; ++i)
        {
            h.scopeOutPeak[i] = out;
            h.scopeScPeak[i] = sc;
            h.scopeMinGain[i] = gain;
            h.scopeRingMax[i] = ring;
        }
    }

    juce::Image lastFull;
    float lastGain = 0.0f;
};

TEST_F (VhsPaint, PictureIsHalfTheScreen)
{
    const auto img = picture();
    EXPECT_EQ (img.getWidth(), pw);
    EXPECT_EQ (img.getHeight(), ph);

    // 10 units less the frame would leave a negative width, so the lower limit takes over.
    auto tiny = makeScope (10, 10);
    render (*tiny);
    EXPECT_EQ (tiny->getContentImage().getWidth(), 8) << "never below 8";
}

TEST_F (VhsPaint, BeatGridFollowsTheMetreAndTheShift)
{
    // A column lasts 2000 / 4096 = 0.49 ms, so 0.4 of one is a shift of about 0.2 ms, which must
    // not move the grid.
    const double column = 2000.0 / numColumns; // ms per column at 120 BPM in 4/4
    // Sixteenths in 4/4 lie 558 / 16 = 34.9 pixels apart, so the first is at 35; a line on the
    // bar's edge is not drawn, which leaves 15. Shifted by a quarter bar, the bar line moves
    // inside the picture and the count is 16. In 6/8 twelve steps of 46.5 pixels leave 11.
    struct Case { const char* name; bool playing; double beatsPerBar; int denominator; double shift; int lines, strong, firstX; };
    const Case cases[] = {
        { "stopped: eighths, weak only", false, 4.0, 4, 0.0, 7, 0, 70 },
        { "4/4 playing: sixteenths", true, 4.0, 4, 0.0, 15, 3, 35 },
        { "6/8 playing", true, 3.0, 8, 0.0, 11, 5, 46 },
        { "shifted a quarter bar", true, 4.0, 4, 500.0, 16, 4, 0 },
        { "shift below half a column", true, 4.0, 4, 0.4 * column, 15, 3, 35 },
        { "shift within half a column of the bar", true, 4.0, 4, 2000.0 - 0.4 * column, 15, 3, 35 },
    };
    for (const auto& c : cases)
    {
        // The tempo follows the metre so that the bar stays 2000 ms long: three quarter beats at
        // 90 BPM last as long as four at 120.
        setTransport (c.playing, 120.0 * c.beatsPerBar / 4.0, c.beatsPerBar, c.denominator);
        history().scopeWriteColumn = 100; // play line clear of every grid line
        const auto img = picture (false, c.shift);
        // A line is a column whose top rows (above every trace) mostly hold a grid colour.
        juce::Colour backgrounds[9];
        // The background is taken row by row, since one colour need not hold for all rows.
        for (int y = 1; y < 9; ++y)
            backgrounds[y] = rowBackground (img, y);
        int lines = 0, strongLines = 0, firstX = -1;
        for (int x = 0; x < pw; ++x)
        {
            int weakRows = 0, strongRows = 0;
            for (int y = 1; y < 9; ++y)
            {
                const auto bg = backgrounds[y];
                const auto p = img.getPixelAt (x, y);
                // The expected pixel is the grid colour laid over that row's background; a summed
                // difference of up to 4 is let through.
                weakRows += distance (p, bg.overlaidWith (juce::Colour (0x593a4a8a))) <= 4 ? 1 : 0;
                strongRows += distance (p, bg.overlaidWith (juce::Colour (0x666a7ad0))) <= 4 ? 1 : 0;
            }
            // Six of the eight rows must match, so a chance likeness in a few pixels does not
            // count as a line.
            if (weakRows + strongRows < 6)
                continue;
            // Matching columns are counted one by one, so the totals hold only while a line is one
            // pixel wide.
            ++lines;
            strongLines += strongRows > weakRows ? 1 : 0;
            if (firstX < 0)
                firstX = x;
        }
        EXPECT_EQ (lines, c.lines) << c.name;
        EXPECT_EQ (strongLines, c.strong) << c.name;
        EXPECT_EQ (firstX, c.firstX) << c.name;
    }
}

TEST_F (VhsPaint, DisplayGainScalesTheSidechainTrace)
{
    // The gain brings the loudest peak to 0.95 and is held to 1..8: 0.95 / 0.5 = 1.9, while 0.05
    // would need 19 and gets 8, and 1.5 would need 0.63 and gets 1. Near silence is left at 1
    // instead of being raised to 8.
    struct Case { float peak, gain; };
    const Case cases[] = { { 0.0f, 1.0f }, { 0.00005f, 1.0f }, { 0.5f, 1.9f }, { 0.05f, 8.0f }, { 1.5f, 1.0f } };
    for (const auto& c : cases)
    {
        fillHistory (0.0f, c.peak, 1.0f, 0.0f);
        picture();
        EXPECT_NEAR (lastGain, c.gain, 1e-5) << c.peak;
    }
    fillHistory (0.0f, 0.5f, 1.0f, 0.0f);
    history().scopeScPeak[7] = std::numeric_limits<float>::quiet_NaN();
    picture();
    EXPECT_NEAR (lastGain, 1.9f, 1e-5) << "a column that is no number is passed over";
}

TEST_F (VhsPaint, LayoutsPlaceTheLanes)
{
    fillHistory (0.5f, 0.5f, 1.0f, 0.0f);
    // Called on the spot to draw both layouts with silent traces, as the background for the checks
    // below. It then fills the history again, so the order of the pictures matters.
    const auto empty = [this]
    {
        fillHistory (0.0f, 0.0f, 1.0f, 0.0f);
        auto img = picture (false);
        auto imgSplit = picture (true);
        fillHistory (0.5f, 0.5f, 1.0f, 0.0f);
        return std::make_pair (img, imgSplit);
    }();
    const auto overlay = picture (false);
    const auto split = picture (true);
    const int x = 200; // no grid line there
    const auto S = cc::layerB;

    // OVERLAY: both traces share centre 0.56; the sidechain (scaled to 0.95) lies on top at 0.45.
    EXPECT_TRUE (near (overlay.getPixelAt (x, 20), empty.first.getPixelAt (x, 20).overlaidWith (S.withAlpha (0.45f)), 4));
    // Row 47 lies at the shared centre, 0.56 * 85 = 47.6, where both traces cover the picture. Row
    // 20 is reached by the taller sidechain trace alone.
    EXPECT_TRUE (near (overlay.getPixelAt (x, 47), juce::Colour (0xf2b7c0ff).overlaidWith (S.withAlpha (0.45f)), 12))
        << "output under the sidechain";
    EXPECT_EQ (overlay.getPixelAt (x, 12), empty.first.getPixelAt (x, 12)) << "above the traces";

    // SPLIT: sidechain above the divider, output below it.
    EXPECT_TRUE (near (split.getPixelAt (x, 20), empty.second.getPixelAt (x, 20).overlaidWith (S.withAlpha (0.65f)), 4));
    // The output trace lies over two tinted layers. The order of the blends counts, because each
    // one covers part of what is below it.
    const auto fringed = rowBackground (empty.first, 61).overlaidWith (juce::Colour (0x38ff2050))
                             .overlaidWith (juce::Colour (0x3820e0ff)).overlaidWith (juce::Colour (0xf2b7c0ff));
    EXPECT_TRUE (near (split.getPixelAt (x, 61), fringed, 4));
    EXPECT_TRUE (near (split.getPixelAt (x, 43), rowBackground (empty.first, 43).overlaidWith (juce::Colour (0x596a7ad0)), 4))
        << "divider";
    EXPECT_EQ (split.getPixelAt (x, 49), empty.second.getPixelAt (x, 49)) << "gap between the lanes";
}

TEST_F (VhsPaint, GainLineFollowsTheMinimumGain)
{
    setRaw ("duckOn", 1.0f);
    const auto lineColour = cc::neon.brighter (0.2f);
    // The line runs evenly from row 12 at gain 1 to row 78 at gain 0, so 0.5 lies at 12 + 33 = 45.
    // Gains outside 0..1 stop at the nearer end.
    struct Case { float gain; int row; };
    const Case cases[] = { { 1.0f, 12 }, { 0.5f, 45 }, { 0.0f, 78 }, { -1.0f, 78 }, { 2.0f, 12 } };
    for (const auto& c : cases)
    {
        fillHistory (0.0f, 0.0f, c.gain, 0.0f);
        const auto img = picture();
        // Finds the row of column 300 closest to the line's colour. The starting distance is above
        // any real one, so the first row always replaces it.
        int best = -1, bestDistance = 1 << 30;
        for (int y = 0; y < ph; ++y)
            if (distance (img.getPixelAt (300, y), lineColour) < bestDistance)
                bestDistance = distance (img.getPixelAt (300, y), lineColour), best = y;
        EXPECT_NEAR (best, c.row, 1) << c.gain;
        EXPECT_LT (bestDistance, 150) << c.gain;
    }

    // The history still holds the last case's gains, so the switch alone accounts for the missing
    // line.
    setRaw ("duckOn", 0.0f);
    const auto img = picture();
    for (int y = 0; y < ph; ++y)
        EXPECT_GT (distance (img.getPixelAt (300, y), lineColour), 200) << "no gain line with ducking off, row " << y;
}

TEST_F (VhsPaint, RingAreaRisesFromTheLaneBottom)
{
    fillHistory (0.0f, 0.0f, 1.0f, 1.0f);
    // Drawn from the same history with the ring switched off, so the area is the one difference
    // between the two pictures.
    const auto off = picture();
    setRaw ("ringOn", 1.0f);
    const auto on = picture();
    // Area reaches 0.8 of the lane (from row 78.2 up to 25.2).
    EXPECT_TRUE (near (on.getPixelAt (300, 60), off.getPixelAt (300, 60).overlaidWith (cc::amber.withAlpha ((juce::uint8) 0x33)), 3));
    // Row 20 lies above the area's top edge at 25.2 and must not change at all.
    EXPECT_EQ (on.getPixelAt (300, 20), off.getPixelAt (300, 20));
}

TEST_F (VhsPaint, HitMarksAreDashedDownTheLane)
{
    history().scopeHit[2200] = 1;
    const auto img = picture();
    const int x = 300; // 2200 x 558 / 4096, clear of the grid
    // Each pixel is compared with one six columns to the right in the same row, which cancels out
    // brightness that varies from row to row.
    EXPECT_GT (img.getPixelAt (x, 13).getBrightness(), img.getPixelAt (x + 6, 13).getBrightness() + 0.2f) << "dash";
    EXPECT_EQ (img.getPixelAt (x, 16), img.getPixelAt (x + 6, 16)) << "gap";
    EXPECT_GT (img.getPixelAt (x, 19).getBrightness(), img.getPixelAt (x + 6, 19).getBrightness() + 0.2f) << "next dash";
    EXPECT_EQ (img.getPixelAt (x, 5), img.getPixelAt (x + 6, 5)) << "only in the lane";
}

TEST_F (VhsPaint, PlayLineMarksTheLastColumnAndBrightensAfterATrigger)
{
    struct Case { int column; double shift; int x; };
    // x is the column less the shift, wrapped, times 558 / 4096. A shift of 500 ms is 1024
    // columns, so column 500 goes to 500 - 1024 + 4096 = 3572, pixel 487, and column 3000 to 1976,
    // pixel 269.
    const Case cases[] = { { 1000, 0.0, 136 }, { 500, 500.0, 487 }, { 3000, 500.0, 269 } };
    for (const auto& c : cases)
    {
        history().scopeWriteColumn = c.column;
        const auto img = picture (false, c.shift);
        EXPECT_GT (img.getPixelAt (c.x, 6).getBrightness(), img.getPixelAt (c.x + 3, 6).getBrightness() + 0.1f) << c.column;
    }

    history().scopeWriteColumn = 1000;
    auto calm = makeScope();
    auto pulsed = makeScope();
    // The count rises after both scopes were made, and only one of them then advances a frame, so
    // only that one sees a new trigger.
    display().triggerCount = 3;
    pulsed->advanceFrame();
    render (*calm);
    render (*pulsed);
    EXPECT_GT (pulsed->getContentImage().getPixelAt (136, 6).getBrightness(),
               calm->getContentImage().getPixelAt (136, 6).getBrightness() + 0.1f);
}

TEST_F (VhsPaint, ShiftMovesHistoryToTheLeftEdge)
{
    // Eight columns cover about one pixel, 8 * 558 / 4096 = 1.09, and column 1024 falls at 139.5
    // when nothing is shifted.
    for (int c = 1024; c < 1032; ++c)
        history().scopeOutPeak[c] = 1.0f;
    const auto plain = picture (false, 0.0);
    const auto shifted = picture (false, 500.0); // a quarter bar: column 1024 at the left edge
    const juce::Colour trace (0xf2b7c0ff);
    EXPECT_LT (distance (plain.getPixelAt (139, 25), trace), 60);
    EXPECT_GT (distance (plain.getPixelAt (0, 25), trace), 200);
    EXPECT_LT (distance (shifted.getPixelAt (0, 25), trace), 60);
    EXPECT_GT (distance (shifted.getPixelAt (139, 25), trace), 200);
}

TEST_F (VhsPaint, FrameAndScreen)
{
    const auto img = full();
    // x = 5 lies inside the 8-unit frame, halfway down the left side.
    EXPECT_EQ (img.getPixelAt (5, 93), cc::crt);
    EXPECT_EQ (img.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner stays clear";
}

TEST_F (VhsPaint, OnScreenTexts)
{
    const juce::Rectangle<int> word (20, 16, 110, 24), grText (600, 150, 520, 22), status (20, 150, 560, 22);
    // Puts back every setting that the texts depend on before it applies the one under test, so
    // two pictures differ by that change alone.
    const auto with = [this] (std::function<void()> set)
    {
        setTransport (false, 120.0, 4.0, 4);
        setRaw ("bypass", 0.0f);
        setRaw ("source", 0.0f);
        setRaw ("detMode", 0.0f);
        display().gainReductionDb = 0.0f;
        set();
        return full();
    };
    const auto stopped = with ([] {});
    const auto playing = with ([this] { setTransport (true, 120.0, 4.0, 4); });
    const auto pausedStopped = with ([this] { setRaw ("bypass", 1.0f); });
    // Sets the playing flag itself, while the transport stays as the stopped case left it.
    const auto pausedPlaying = with ([this] { setRaw ("bypass", 1.0f); display().hostPlaying = true; });
    EXPECT_FALSE (sameRegion (stopped, playing, word));
    EXPECT_FALSE (sameRegion (stopped, pausedStopped, word));
    EXPECT_TRUE (sameRegion (pausedStopped, pausedPlaying, word)) << "PAUSE wins";

    const auto grAt = [&] (float db) { return with ([this, db] { display().gainReductionDb = db; }); };
    EXPECT_TRUE (sameRegion (grAt (-0.04f), stopped, grText)) << "-0.04 reads 0.0";
    EXPECT_FALSE (sameRegion (grAt (-0.06f), stopped, grText)) << "-0.06 reads -0.1";

    const auto sourceAt = [&] (float source, float det) { return with ([this, source, det] { setRaw ("source", source); setRaw ("detMode", det); }); };
    EXPECT_FALSE (sameRegion (sourceAt (0.0f, 0.0f), sourceAt (0.0f, 1.0f), status));
    EXPECT_TRUE (sameRegion (sourceAt (2.0f, 0.0f), sourceAt (2.0f, 1.0f), status)) << "TEMPO has no detection mode";
    EXPECT_FALSE (sameRegion (sourceAt (9.0f, 0.0f), sourceAt (0.0f, 0.0f), status)) << "unknown source: empty name";
}

TEST_F (VhsPaint, RecordDotBlinksWhileThePlayerRuns)
{
    const juce::Colour red (0xffff2a2a);
    // The dot is lit at frames 0 and 15, dark at 18 and lit again at 30. The timer's 33 ms a frame
    // makes 30 frames about one second.
    struct Case { bool playing; int frames; bool lit; };
    const Case cases[] = { { true, 0, true }, { true, 15, true }, { true, 18, false }, { true, 30, true }, { false, 0, false } };
    for (const auto& c : cases)
    {
        setTransport (c.playing, 120.0, 4.0, 4);
        // Frames are advanced by hand, so the blink does not depend on a running timer.
        const auto img = full ([&] (VhsScreen& s) { for (int i = 0; i < c.frames; ++i) s.advanceFrame(); });
        EXPECT_EQ (near (img.getPixelAt (1103, 27), red, 20), c.lit) << c.playing << " " << c.frames;
    }
}

TEST_F (VhsPaint, LegendIsCentredOverItsItems)
{
    struct Case { bool duck, ring; float peak; std::vector<juce::String> items; };
    // The gain is 0.95 / peak, so these peaks give 1.05 and 1.06. The first adds no factor to the
    // label; the second shows as x1.1.
    const Case cases[] = {
        { true, true, 0.0f, { "SIDECHAIN", "OUTPUT", "GAIN", "RING" } },
        { false, false, 0.0f, { "SIDECHAIN", "OUTPUT" } },
        { true, false, 0.95f / 1.05f, { "SIDECHAIN", "OUTPUT", "GAIN" } },
        { false, true, 0.95f / 1.06f, { "SIDECHAIN x1.1", "OUTPUT", "RING" } },
    };
    const auto f = cc::font (12.0f, true);
    for (const auto& c : cases)
    {
        setRaw ("duckOn", c.duck ? 1.0f : 0.0f);
        setRaw ("ringOn", c.ring ? 1.0f : 0.0f);
        fillHistory (0.0f, c.peak, 1.0f, 0.0f);
        const auto img = full();
        float total = 0.0f;
        // Every item takes its text width plus 30 units for its colour box and spacing, and the
        // sum decides where the centred row begins.
        for (const auto& item : c.items)
            total += f.getStringWidthFloat (item) + 30.0f;
        const float boxX = 8.0f + 1116.0f / 2.0f - total / 2.0f + 1.0f;
        int found = -1;
        // Scans one row from the left for the sidechain colour, which belongs to the first item's
        // box. The result stays -1 if none is found, which fails the check.
        for (int x = 200; x < 900 && found < 0; ++x)
            if (distance (img.getPixelAt (x, 25), cc::layerB) < 24)
                found = x;
        EXPECT_NEAR (found, boxX, 1.0f) << c.items.front() << " " << c.items.size();
    }
}

TEST_F (VhsPaint, WritesPictures)
{
    setTransport (true, 120.0, 4.0, 4, 6.5, 4.0);
    setRaw ("duckOn", 1.0f);
    setRaw ("ringOn", 1.0f);
    display().gainReductionDb = -9.3f;
    auto& h = history();
    for (int i = 0; i < numColumns; ++i)
    {
        // 1024 of the 4096 columns make a beat, so the pattern repeats four times in the bar. At
        // each beat the gain drops to 1 - 0.85 = 0.15 and then recovers.
        const float sinceBeat = (float) (i % 1024) / 1024.0f;
        const float kick = std::exp (-sinceBeat * 9.0f);
        const float duck = 1.0f - 0.85f * std::exp (-sinceBeat * 5.0f);
        h.scopeScPeak[i] = 0.6f * kick;
        h.scopeOutPeak[i] = 0.5f * duck * (0.7f + 0.3f * std::sin ((float) i * 0.3f));
        h.scopeMinGain[i] = duck;
        h.scopeRingMax[i] = 0.6f * std::exp (-sinceBeat * 3.0f);
        h.scopeHit[i] = i % 1024 == 0 ? 1 : 0;
    }
    h.scopeWriteColumn = 2560;

    // Four scopes of 186 units stand one below the other, with 10 units between them.
    juce::Image sheet (juce::Image::ARGB, 1132, 4 * 196, true);
    {
        // The inner block ends the Graphics object before the sheet is written, so all drawing has
        // reached the image by then.
        juce::Graphics g (sheet);
        g.fillAll (juce::Colours::darkgrey);
        int row = 0;
        // Mode 0 is the overlay, 1 the split layout, 2 a shift of 300 ms and 3 a different skin.
        for (auto mode : { 0, 1, 2, 3 })
        {
            auto s = makeScope();
            s->splitView = mode == 1;
            s->shiftMs = mode == 2 ? 300.0 : 0.0;
            if (mode == 3)
                s->getProperties().set ("vsSkin", 1);
            // Raised after the scope was made and higher on every pass, so each picture shows the
            // play line just after a trigger.
            display().triggerCount = mode + 1;
            s->advanceFrame();
            g.drawImageAt (render (*s), 0, 196 * row++);
            // The skin is set through cc and not held by the scope alone, so it is put back before
            // the next picture.
            cc::setSkin (cc::Skin::sidechain);
        }
    }
    writePng (sheet, "vhs_scope.png");
    // Nothing is compared here; the sheet is meant to be looked at.
    SUCCEED();
}

// Each field of the picture's key alone must redraw the kept traces and grid whole: drawn again only
// in the columns whose values changed, they keep the last state everywhere else.
class VhsPictureKey : public ScopeTest, public ::testing::WithParamInterface<ScopeChange>
{
protected:
    void SetUp() override
    {
        ScopeTest::SetUp();
        playKicks();
        // The change to 8/8 below starts from this 4/4.
        hostPlays (*proc, 4, 4);
    }
};

namespace
{
// A louder kick in one column lowers the sidechain's display gain over the whole bar.
void louderKick (VexloSidechainProcessor& p, VhsScreen&)
{
    // With 0.9 as the loudest peak the gain becomes 0.95 / 0.9 = 1.06, which changes the height of
    // the trace in columns whose own values stayed the same.
    p.engine.scope.scopeScPeak[3000] = 0.9f;
}

// 8/8 has the bar and the sixteenth lines of 4/4, with a strong line every eighth.
void eightEight (VexloSidechainProcessor& p, VhsScreen&)
{
    hostPlays (p, 8, 8);
}
} // namespace

TEST_P (VhsPictureKey, PictureMatchesAScopeRemadeAfterTheChange)
{
    // One scope is kept across the change and the other is made after it, so the second shows what
    // a complete redraw looks like.
    const auto r = repaintAcross (GetParam());
    const auto& kept = r.kept->getContentImage();
    const auto& remade = r.remade->getContentImage();
    // The sizes must agree before the pixels can be compared one by one.
    ASSERT_EQ (kept.getBounds(), remade.getBounds());
    juce::Rectangle<int> where;
    EXPECT_EQ (differingPixels (kept, remade, where), 0) << "at " << where.toString();
}

// The names become part of the test names, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (OneField, VhsPictureKey,
                          ::testing::Values (ScopeChange { "skin", caldraWindow }, ScopeChange { "display_gain", louderKick },
                                             ScopeChange { "strong_beat_period", eightEight }),
                          [] (const auto& param) { return std::string (param.param.name); });
