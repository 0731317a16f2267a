#include "vhs_TestSupport.h"

using namespace vhstest;

namespace
{
struct ScopeTextCase
{
    const char* name;
    double ppq, barStart, bpm;
    bool playing;
    float duckOn, ringOn, source, detMode, bypass, grDb;
    double shiftMs;
    std::vector<std::pair<juce::String, juce::uint32>> shown; // text and its colour
};

juce::String listed (const std::vector<VhsScreen::ShownText>& texts)
{
    juce::String all;
    for (const auto& t : texts)
        all << "\n  \"" << t.text << "\" " << t.colour.toDisplayString (true);
    return all;
}

class VhsTexts : public ScopeTest {};
} // namespace

// The on-screen texts as a viewer reads them, in their colours (the scope keeps each drawn text
// as an image, so the texts are read from what its last paint drew).
TEST_F (VhsTexts, TimecodeStatusAndGainLines)
{
    const juce::uint32 white = 0xffffffff, green = cc::osdGreen.getARGB(), grey = 0xb2ffffff;
    const juce::String hints = "   DRAG: SHIFT   DBL-CLICK: BEAT 1";
    const juce::String stop (juce::CharPointer_UTF8 ("STOP \xe2\x96\xa0")), play (juce::CharPointer_UTF8 ("PLAY \xe2\x96\xb6")),
        pause (juce::CharPointer_UTF8 ("\xe2\x9d\x9a\xe2\x9d\x9a PAUSE"));
    const ScopeTextCase cases[] = {
        { "bar 2 beat 3 sixteenth 3", 6.5, 4.0, 120.0, true, 1, 1, 0, 0, 0, 0.0f, 0.0,
          { { "2.3.3   SP  0:00:03", white }, { play, white }, { "CH-A  DUCK+RING  SIDECHAIN  TRANSIENT", green },
            { "GR 0.0 dB   1 BAR" + hints, grey } } },
        { "stopped at the start, tempo source", 0.0, 0.0, 120.0, false, 1, 0, 2, 1, 0, -0.04f, 0.0,
          { { "1.1.1   SP  0:00:00", white }, { stop, white }, { "CH-A  DUCK  TEMPO", green },
            { "GR 0.0 dB   1 BAR" + hints, grey } } },
        { "hours and a shift", 14403.25, 14400.0, 120.0, true, 0, 1, 3, 1, 0, -6.06f, 249.6,
          { { "3601.4.2   SP  2:00:01", white }, { "CH-A  RING  SC + MIDI  SUSTAINED", green },
            { "GR -6.1 dB   1 BAR  SHIFT 250 ms" + hints, grey } } },
        { "bypass pauses, nothing on", 1.0, 0.0, 60.0, true, 0, 0, 1, 0, 1, -0.06f, 0.4,
          { { "1.2.1   SP  0:00:01", white }, { pause, white }, { "CH-A  THRU  MIDI  TRANSIENT", green },
            { "GR -0.1 dB   1 BAR" + hints, grey } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setTransport (c.playing, c.bpm, 4.0, 4, c.ppq, c.barStart);
        setRaw ("duckOn", c.duckOn);
        setRaw ("ringOn", c.ringOn);
        setRaw ("source", c.source);
        setRaw ("detMode", c.detMode);
        setRaw ("bypass", c.bypass);
        display().gainReductionDb = c.grDb;
        auto scope = makeScope();
        scope->shiftMs = c.shiftMs;

        scope->createComponentSnapshot (scope->getLocalBounds());
        const auto texts = scope->shownTexts();
        for (const auto& shown : c.shown)
        {
            const bool found = std::any_of (texts.begin(), texts.end(), [&shown] (const VhsScreen::ShownText& t)
                                            { return t.text == shown.first && t.colour.getARGB() == shown.second; });
            EXPECT_TRUE (found) << "\"" << shown.first << "\" not drawn in "
                                << juce::Colour (shown.second).toDisplayString (true) << "; drawn:" << listed (texts);
        }
    }
}

// The texts' layouts are kept while their strings hold; a new size must still put every text
// where a scope made at that size puts it.
TEST_F (VhsTexts, FollowANewSize)
{
    setTransport (true, 120.0, 4.0, 4, 6.5, 4.0);
    setRaw ("duckOn", 1);
    display().gainReductionDb = -6.0f;
    auto resized = makeScope();
    resized->createComponentSnapshot (resized->getLocalBounds());
    const juce::Point<int> sizes[] = { { width + 120, height + 30 }, { width - 260, height }, { width, height - 40 } };
    for (const auto size : sizes)
    {
        SCOPED_TRACE (size.toString());
        resized->setSize (size.x, size.y);
        resized->createComponentSnapshot (resized->getLocalBounds());
        auto fresh = makeScope (size.x, size.y);
        fresh->createComponentSnapshot (fresh->getLocalBounds());
        const auto moved = resized->shownTexts(), expected = fresh->shownTexts();
        ASSERT_EQ (moved.size(), expected.size());
        for (size_t i = 0; i < moved.size(); ++i)
        {
            EXPECT_EQ (moved[i].text, expected[i].text);
            EXPECT_FALSE (expected[i].pixels.isEmpty()) << expected[i].text;
            EXPECT_EQ (moved[i].pixels.toString(), expected[i].pixels.toString()) << expected[i].text;
        }
    }
}

// A line too long for its area is drawn whole, and its kept tail put away; when the line fits again
// the tail must be drawn afresh, not over what its kept image held before.
TEST_F (VhsTexts, ALineThatStopsAndStartsFittingIsDrawnOnce)
{
    cc::setSkin (cc::Skin::caldra); // no jitter between the strips: the screens of two scopes match
    setTransport (true, 120.0, 4.0, 4, 6.5, 4.0);
    const auto font = cc::font (12.0f, true);
    const juce::String hints = "   DRAG: SHIFT   DBL-CLICK: BEAT 1";
    const float fits = font.getStringWidthFloat ("GR 0.0 dB   1 BAR" + hints);
    const float tooLong = font.getStringWidthFloat ("GR 0.0 dB   1 BAR  SHIFT 1234 ms" + hints);
    ASSERT_GT (tooLong, fits + 20.0f);
    // The bottom line is 28 units narrower than the screen, which is 16 narrower than the scope.
    const int narrow = (int) ((fits + tooLong) / 2.0f) + 44;
    const auto screenAfter = [&] (double middleShift)
    {
        auto s = makeScope (narrow, height);
        render (*s);
        s->shiftMs = middleShift;
        render (*s);
        s->shiftMs = 0.0;
        const auto img = render (*s);
        return std::make_pair (img, s->shownTexts());
    };
    const auto [refitted, texts] = screenAfter (1234.0);
    const auto [kept, keptTexts] = screenAfter (0.0);
    ASSERT_EQ (texts.size(), 4u);
    const auto grLine = texts.back();
    EXPECT_TRUE (grLine.text.contains ("DRAG")) << grLine.text;
    EXPECT_TRUE (sameRegion (refitted, kept, grLine.pixels + juce::Point<int> (8, 8))) << grLine.pixels.toString();
}

// A part of a text line is drawn and searched for only within its ink area; every pixel its glyphs
// and their shadow paint must lie inside it, at each scale, for wide glyphs and symbols too.
TEST (VhsTextInk, HoldsEveryPixelTheGlyphsPaint)
{
    const juce::String lines[] = { "GR -12.3 dB   1 BAR  SHIFT 250 ms   DRAG: SHIFT   DBL-CLICK: BEAT 1", "3601.4.16   SP  2:00:01",
                                   juce::String (juce::CharPointer_UTF8 ("WMW@%   \xe2\x96\xb6\xe2\x96\xa0\xe2\x9d\x9a")) };
    const juce::Rectangle<float> area (22.0f, 151.0f, 1088.0f, 18.0f);
    for (const float height : { 12.0f, 17.0f })
        for (const float scale : { 1.0f, 1.4f, 2.0f })
            for (const auto& text : lines)
            {
                SCOPED_TRACE (text + " at " + juce::String (height) + ", scale " + juce::String (scale));
                const auto font = cc::font (height, true);
                const auto layout = [&] (juce::Rectangle<float> a)
                {
                    juce::GlyphArrangement g;
                    g.addCurtailedLineOfText (font, text, 0.0f, 0.0f, a.getWidth(), false);
                    g.justifyGlyphs (0, g.getNumGlyphs(), a.getX(), a.getY(), a.getWidth(), a.getHeight(), juce::Justification::bottomRight);
                    return g;
                };
                const auto line = layout (area), shadow = layout (area.translated (2.0f, 2.0f));
                const int cut = text.indexOf ("   ");
                for (const auto& [from, to] : { std::pair<int, int> { 0, cut }, std::pair<int, int> { cut, line.getNumGlyphs() } })
                {
                    juce::Image img (juce::Image::ARGB, juce::roundToInt (1240.0f * scale), juce::roundToInt (200.0f * scale), true);
                    {
                        juce::Graphics g (img);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        g.setFont (font);
                        for (const auto* part : { &shadow, &line })
                        {
                            auto copy = *part;
                            copy.removeRangeOfGlyphs (to, -1);
                            copy.removeRangeOfGlyphs (0, from);
                            copy.draw (g);
                        }
                    }
                    const auto ink = (VhsScreen::glyphInk (line, shadow, from, to) * scale).getSmallestIntegerContainer();
                    int outside = 0;
                    for (int y = 0; y < img.getHeight(); ++y)
                        for (int x = 0; x < img.getWidth(); ++x)
                            outside += img.getPixelAt (x, y).getAlpha() != 0 && ! ink.contains (x, y) ? 1 : 0;
                    EXPECT_EQ (outside, 0) << "glyphs " << from << ".." << to;
                }
            }
}

// Each field of a text's key alone must draw its kept image again: kept past such a change, the
// text keeps its last colour or resolution.
class VhsTextsKey : public ScopeTest, public ::testing::WithParamInterface<ScopeChange>
{
protected:
    void SetUp() override
    {
        ScopeTest::SetUp();
        playKicks();
    }
};

TEST_P (VhsTextsKey, TextsMatchAScopeRemadeAfterTheChange)
{
    const auto& change = GetParam();
    const auto r = repaintAcross (change);
    ASSERT_EQ (r.keptPaint.getBounds(), r.remadePaint.getBounds());
    const auto texts = r.remade->shownTexts();
    ASSERT_EQ (texts.size(), 4u) << listed (texts);
    // Shown texts lie in device pixels from the screen's corner, which is 8 units in.
    const auto corner = juce::Point<int> (1, 1) * juce::roundToInt (8.0f * change.scaleAfter);
    for (const auto& text : texts)
    {
        const auto area = text.pixels + corner;
        ASSERT_FALSE (area.isEmpty()) << text.text;
        EXPECT_TRUE (sameRegion (r.keptPaint, r.remadePaint, area)) << "\"" << text.text << "\" in " << area.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (OneField, VhsTextsKey,
                          // The skin gives every text another colour in the same font and place.
                          ::testing::Values (ScopeChange { "colour", caldraWindow }, ScopeChange { "scale", nullptr, 1.0f, 2.0f }),
                          [] (const auto& param) { return std::string (param.param.name); });
