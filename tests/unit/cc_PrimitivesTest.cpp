/*
 * Checks the free drawing functions for value tags, section titles, zones, the logo, screws and
 * the screen bezel. Apart from the tag layout, which returns numbers, a function is drawn into a
 * small image and judged by its pixels. The current skin and the list of case bolts are global
 * inputs to some of the drawing, so they are set before the call, and the bolt values are put back
 * afterwards.
 */
#include "cc_TestSupport.h"

using cctest::CcSkin;

namespace
{
TEST (CcValueTag, BoxGeometry)
{
    const auto tall = cc::valueTagLayout ({ 0, 0, 200, 60 }, "12.0 dB");
    // The box is 6 lower than its area, 60 - 6 = 54, and stays centred in it. Its width is the
    // text width plus 14, 7 on either side.
    EXPECT_FLOAT_EQ (tall.box.getHeight(), 54.0f);
    EXPECT_FLOAT_EQ (tall.fontHeight, 12.5f);
    EXPECT_EQ (tall.box.getCentre(), juce::Point<float> (100, 30));
    EXPECT_NEAR (tall.box.getWidth(), cc::font (12.5f, true).getStringWidthFloat ("12.0 dB") + 14, 1e-3);

    const auto flat = cc::valueTagLayout ({ 0, 10, 200, 6 }, "1");
    // An area 6 high would leave nothing after the margin, so the height stops at 8. Centred on y
    // = 13, the box starts at 9 and reaches one unit past the area above and below.
    EXPECT_FLOAT_EQ (flat.box.getHeight(), 8.0f);
    EXPECT_FLOAT_EQ (flat.box.getY(), 9.0f);

    const juce::String wide ("A MUCH TOO LONG VALUE TEXT");
    const auto narrow = cc::valueTagLayout ({ 0, 0, 100, 20 }, wide);
    EXPECT_FLOAT_EQ (narrow.fontHeight, 11.0f);
    // Text that is too long does not widen the tag past its area: the width is held at 100 - 6 =
    // 94.
    EXPECT_FLOAT_EQ (narrow.box.getWidth(), 94.0f);
}

TEST_F (CcSkin, ValueTagRimFollowsTheCurrentSkin)
{
    cc::setSkin (cc::Skin::caldra);
    const auto caldraNeon = cc::neon;
    cc::setSkin (cc::Skin::sidechain);
    // The captured rim colour has to be mapped while drawing. The two neons differ by 133 in blue,
    // far beyond the tolerance of 40, so the two counts cannot be confused.
    const auto img = cctest::draw (120, 30, [&] (juce::Graphics& g) { cc::drawValueTag (g, { 0, 0, 120, 30 }, "5", caldraNeon); });
    EXPECT_GT (cctest::countNear (img, cc::neon, 40), 5);
    EXPECT_EQ (cctest::countNear (img, caldraNeon, 40), 0);
}

TEST_F (CcSkin, SectionTitleIsUpperCase)
{
    const auto title = [] (const juce::String& s)
    { return cctest::draw (200, 40, [&] (juce::Graphics& g) { cc::drawSectionTitle (g, { 0, 0, 200, 40 }, s, cc::amber); }); };
    EXPECT_TRUE (cctest::sameImage (title ("Fine"), title ("FINE")));
    // The lamp after the text lights in the title colour.
    const float lampX = 14 + cc::font (14, true).getStringWidthFloat ("FINE") + 14;
    const auto lamp = title ("Fine").getPixelAt ((int) lampX, 16);
    EXPECT_GT (lamp.getRed(), lamp.getBlue() + 60) << lamp.toString();

    // A zone narrower than 20 draws without failing.
    cctest::draw (20, 40, [&] (juce::Graphics& g) { cc::drawSectionTitle (g, { 0, 0, 15, 40 }, "x", cc::amber); });
}

TEST_F (CcSkin, SidechainZoneAltChangesOnlyTheBody)
{
    const auto zone = [] (bool alt)
    { return cctest::draw (120, 80, [&] (juce::Graphics& g) { cc::drawZone (g, { 10, 10, 100, 60 }, alt, 9); }); };
    const auto plain = zone (false), alt = zone (true);
    EXPECT_TRUE (cctest::near (plain.getPixelAt (60, 12), cc::plate.brighter (0.06f), 3)) << plain.getPixelAt (60, 12).toString();
    // The body runs from brighter at the top to darker at the bottom. The zone covers y 10 to 70,
    // so row 40 is its middle and shows the even mix of both ends.
    const auto middle = [] (juce::Colour p) { return p.brighter (0.06f).interpolatedWith (p.darker (0.06f), 0.5f); };
    EXPECT_TRUE (cctest::near (plain.getPixelAt (60, 40), middle (cc::plate), 2));
    EXPECT_TRUE (cctest::near (alt.getPixelAt (60, 40), middle (cc::plateAlt), 2));
    // Shadows outside the zone are the same.
    EXPECT_EQ (plain.getPixelAt (111, 40), alt.getPixelAt (111, 40));
    EXPECT_GT (plain.getPixelAt (111, 40).getAlpha(), 0);
}

TEST_F (CcSkin, CaldraZoneNotchesNearBolts)
{
    cc::setSkin (cc::Skin::caldra);
    // Both bolt settings are globals shared with other tests, so they are saved here. The checks
    // below are EXPECTs, which do not leave the test; a failing ASSERT would return before the
    // restore at the end.
    const auto savedBolts = cc::caseBolts;
    const float savedClearance = cc::caseBoltClearance;
    cc::caseBoltClearance = 9.0f;

    const auto zone = [] { return cctest::draw (140, 100, [&] (juce::Graphics& g) { cc::drawZone (g, { 20, 20, 100, 60 }, false, 9); }); };

    cc::caseBolts = { { 300, 300 } }; // far away: four corner screws, no notch
    const auto whole = zone();
    EXPECT_GT (whole.getPixelAt (24, 24).getBrightness(), 0.45f); // screw head at (25.5, 25.5)
    EXPECT_GT (whole.getPixelAt (113, 73).getBrightness(), 0.45f);
    EXPECT_EQ (whole.getPixelAt (22, 22).getAlpha(), 0xff);

    cc::caseBolts = { { 18, 18 } }; // just outside the top-left corner, within the clearance
    const auto notched = zone();
    // This pixel is about 6 from the bolt, within the clearance of 9. The opposite corner keeps
    // its screw, and the middle of the zone matches the image without a notch.
    EXPECT_EQ (notched.getPixelAt (22, 22).getAlpha(), 0); // cut out
    EXPECT_LT (notched.getPixelAt (24, 24).getBrightness(), 0.3f); // screw left out (7.8 < 14 from the bolt)
    EXPECT_GT (notched.getPixelAt (113, 73).getBrightness(), 0.45f);
    EXPECT_EQ (notched.getPixelAt (60, 50), whole.getPixelAt (60, 50));

    cc::caseBolts = savedBolts;
    cc::caseBoltClearance = savedClearance;
}

TEST_F (CcSkin, LogoKeepsItsAspect)
{
    const auto img = cctest::draw (96, 32, [] (juce::Graphics& g) { cc::drawLogo (g, { 0, 0, 96, 32 }); });
    // The starting bounds are reversed, so an empty image gives a width of -97 and fails the check
    // for more than 25.
    int minX = 96, maxX = -1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x)
            if (img.getPixelAt (x, y).getAlpha() > 0x20)
            {
                minX = juce::jmin (minX, x);
                maxX = juce::jmax (maxX, x);
            }
    // A square logo centred in 96 x 32 covers x 32 to 64, and one column is allowed for soft
    // edges. A stretched logo would reach past these bounds.
    EXPECT_GE (minX, 31);
    EXPECT_LE (maxX, 64);
    EXPECT_GT (maxX - minX, 25);
    EXPECT_GT (cctest::countNear (img, cc::neon, 50), 20);

    cc::setSkin (cc::Skin::caldra);
    const auto caldra = cctest::draw (32, 32, [] (juce::Graphics& g) { cc::drawLogo (g, { 0, 0, 32, 32 }); });
    EXPECT_GT (cctest::countNear (caldra, cc::neon, 50), 20);
}

TEST (CcScrew, CrossAndHead)
{
    const auto img = cctest::draw (40, 40, [] (juce::Graphics& g) { cc::drawScrew (g, { 20, 20 }, 10); });
    EXPECT_TRUE (cctest::near (img.getPixelAt (20, 20), juce::Colour (0xff1c2024), 4));
    // This point lies on the diagonal, about 8 from the centre, so it meets the lit head between
    // the arms of the cross.
    EXPECT_GT (img.getPixelAt (14, 14).getBrightness(), 0.6f);
}

TEST (CcBezel, DrawnFrame)
{
    const auto img = cctest::draw (120, 80, [] (juce::Graphics& g) { cc::drawScreenBezel (g, { 10, 10, 100, 60 }, 6); });
    // The middle of the frame is filled with a near-black screen colour, while x = 13 is only 3
    // inside the left edge and still on the metal.
    EXPECT_TRUE (cctest::near (img.getPixelAt (60, 40), juce::Colour (0xff050607), 2));
    EXPECT_GT (img.getPixelAt (13, 20).getBrightness(), 0.6f); // light top-left of the metal
}
} // namespace
