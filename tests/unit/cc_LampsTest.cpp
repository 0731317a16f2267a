/*
 * Tests the image side of the kit: nine-part scaling, recoloured lamps, the LED drawing and the
 * knob caps. The geometry and mask tests compare exact numbers, while the drawing tests sample
 * single pixels at chosen distances from the centre. Lamps are tied together by one radius rule,
 * with colour blended fully up to 0.70 of the half-width and gone at 0.74. The photographs are
 * checked against that same rule, so replacing an image or moving the mask edges affects both sets
 * of tests.
 */
#include "cc_TestSupport.h"

#include "BinaryData.h"

using cctest::CcSkin;

namespace
{
TEST (CcNine, CutsSourceAndDestination)
{
    // 100 x 60 image, fraction 0.1 -> source inset 6; destination inset 9.
    const auto cells = cc::nineCells (100, 60, { 10.0f, 20.0f, 200.0f, 50.0f }, 0.1f, 9.0f);
    // Cells run row by row, so 0 is the top left corner, 4 the middle and 8 the bottom right. The
    // source inset comes from the shorter side, 60 * 0.1 = 6, and the middle target is 200 - 2 * 9
    // = 182 wide.
    ASSERT_EQ (cells.size(), 9u);
    EXPECT_EQ (cells[0].source, juce::Rectangle<int> (0, 0, 6, 6));
    EXPECT_EQ (cells[4].source, juce::Rectangle<int> (6, 6, 88, 48));
    EXPECT_EQ (cells[8].source, juce::Rectangle<int> (94, 54, 6, 6));
    EXPECT_EQ (cells[0].dest, juce::Rectangle<float> (10.0f, 20.0f, 9.0f, 9.0f));
    EXPECT_EQ (cells[4].dest, juce::Rectangle<float> (19.0f, 29.0f, 182.0f, 32.0f));
    EXPECT_EQ (cells[8].dest, juce::Rectangle<float> (201.0f, 61.0f, 9.0f, 9.0f));

    // Source inset rounds halves to even: 25 x 0.1 = 2.5 -> 2.
    EXPECT_EQ (cc::nineCells (25, 25, { 0, 0, 100, 100 }, 0.1f, 9.0f)[0].source.getWidth(), 2);
    // 35 x 0.1 = 3.5 goes up to 4. Together with 2.5 going down to 2 this rules out both
    // truncation and rounding halves up.
    EXPECT_EQ (cc::nineCells (35, 35, { 0, 0, 100, 100 }, 0.1f, 9.0f)[0].source.getWidth(), 4);
}

TEST (CcNine, SmallDestinationShrinksCornersAndSkipsEmptyMiddle)
{
    // 12 wide: inset = 6 = half, so the middle column has width 0 and is skipped.
    const auto cells = cc::nineCells (100, 100, { 0.0f, 0.0f, 12.0f, 40.0f }, 0.1f, 9.0f);
    // Two columns times three rows remain. With the middle column gone, index 2 is the left cell
    // of the middle row, 40 - 2 * 6 = 28 high.
    ASSERT_EQ (cells.size(), 6u);
    for (const auto& c : cells)
        EXPECT_FLOAT_EQ (c.dest.getWidth(), 6.0f);
    EXPECT_FLOAT_EQ (cells[0].dest.getHeight(), 6.0f);
    EXPECT_FLOAT_EQ (cells[2].dest.getHeight(), 28.0f);

    juce::Image src (juce::Image::ARGB, 100, 100, true);
    auto out = cctest::draw (12, 40, [&] (juce::Graphics& g) { cc::drawNine (g, src, { 0, 0, 12, 40 }, 0.1f, 9.0f); });
    EXPECT_EQ (out.getWidth(), 12);
}

TEST (CcLamps, KeyIgnoresAlpha)
{
    // The top byte carries the lit flag in place of alpha, and the lower 24 bits are the RGB
    // value.
    EXPECT_EQ (cc::lampKey (juce::Colour (0x80ff4b5c), true), 0x01ff4b5cu);
    EXPECT_EQ (cc::lampKey (juce::Colour (0xffff4b5c), false), 0x00ff4b5cu);
    // Equal addresses show that colours differing in alpha alone share one stored image, while the
    // lit and unlit versions are kept apart.
    EXPECT_EQ (&cc::lampImage (juce::Colour (0x80ff4b5c), true), &cc::lampImage (juce::Colour (0xffff4b5c), true));
    EXPECT_NE (&cc::lampImage (juce::Colour (0xffff4b5c), false), &cc::lampImage (juce::Colour (0xffff4b5c), true));
}

TEST (CcLamps, LensMaskEdges)
{
    // The mask is 1 up to 0.70, passes 0.5 at 0.72 and is 0 from 0.74 on.
    EXPECT_FLOAT_EQ (cc::lensMask (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (cc::lensMask (0.70f), 1.0f);
    EXPECT_NEAR (cc::lensMask (0.72f), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ (cc::lensMask (0.74f), 0.0f);
    EXPECT_FLOAT_EQ (cc::lensMask (0.75f), 0.0f);
}

TEST (CcLamps, RecolourBlendsOnlyTheLens)
{
    // A 200-wide grey photo: half = 100, so pixel (171, 99) centres at r = 0.715 and (174, 99) at 0.745.
    juce::Image photo (juce::Image::ARGB, 200, 200, true);
    photo.clear (photo.getBounds(), juce::Colour (0xff808080));
    const auto colour = juce::Colour (0xffff4b5c);
    const auto out = cc::recolourLamp (photo, colour, true);

    EXPECT_EQ (out.getPixelAt (175, 99), photo.getPixelAt (175, 99)); // r = 0.755: untouched
    // The three weights add up to 1, so a grey pixel's luminance is simply its level, 128 / 255 =
    // 0.502. The tint is then the colour at 0.502 * 1.15 = 0.577 of its brightness.
    const float L = std::sqrt (0.241f + 0.691f + 0.068f) * (128.0f / 255.0f);
    const auto tint = colour.withMultipliedBrightness (juce::jmin (L * 1.15f, 1.0f));
    // This pixel is practically at the centre, where the mask is 1, so the photo must be replaced
    // by the tint completely.
    const auto centre = out.getPixelAt (100, 100);
    EXPECT_TRUE (cctest::near (centre, tint, 2)) << centre.toString() << " " << tint.toString();

    // At 0.72 of the half-width the result is half photo, half tint.
    const float r = std::hypot (172.5f - 100.0f, 0.0f) / 100.0f; // column 172 centre, row on the axis
    const auto halfway = cc::recolourLamp (photo, colour, true).getPixelAt (172, 99);
    // Column 172 centres at about 0.725, inside the blend zone, so the expected weight is taken
    // from lensMask at the pixel's true distance.
    const float m = cc::lensMask (std::hypot (172.5f - 100.0f, 99.5f - 100.0f) / 100.0f);
    EXPECT_NEAR (r, 0.725f, 1e-4);
    const auto expected = photo.getPixelAt (172, 99).interpolatedWith (tint, m);
    EXPECT_TRUE (cctest::near (halfway, expected, 2)) << halfway.toString() << " " << expected.toString();

    // An empty photo gives an invalid image back.
    EXPECT_FALSE (cc::recolourLamp ({}, colour, true).isValid());
}

TEST (CcLamps, PhotographsFitTheLensRule)
{
    for (const char* name : { "lamp_off_sidechain_png", "lamp_on_sidechain_png" })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        const auto img = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        // The photo must be square because one half-width serves both axes below.
        ASSERT_EQ (img.getWidth(), img.getHeight());
        const int half = img.getWidth() / 2;
        // Grey glass in the lens, a highlight above luminance 0.86, metal outside.
        float brightest = 0.0f;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (std::hypot (x + 0.5f - half, y + 0.5f - half) < 0.70f * half)
                {
                    const auto p = img.getPixelAt (x, y);
                    // The glass has to be nearly colourless, since the tint is derived from its
                    // luminance and replaces its own hue.
                    EXPECT_LT (p.getSaturation(), 0.06f);
                    const float R = p.getFloatRed(), G = p.getFloatGreen(), B = p.getFloatBlue();
                    brightest = juce::jmax (brightest, std::sqrt (0.241f * R * R + 0.691f * G * G + 0.068f * B * B));
                }
        EXPECT_GT (brightest, 0.86f) << name;
        // 0.15 of the half-width from the top edge is 0.85 from the centre, beyond the mask, where
        // the metal must be opaque.
        EXPECT_EQ (img.getPixelAt (half, (int) (half * 0.15f)).getAlpha(), 255) << name; // rim at 0.85
        EXPECT_EQ (img.getPixelAt (0, 0).getAlpha(), 0) << name;
    }
}

class CcLed : public CcSkin
{
protected:
    // Draws one lamp centred on a transparent 60 x 60 image, so alpha away from the socket comes
    // from the glow.
    juce::Image led (float level)
    {
        return cctest::draw (60, 60, [&] (juce::Graphics& g) { cc::drawLed (g, { 30, 30 }, 14, cc::layerC, level); });
    }
};

TEST_F (CcLed, LevelControlsGlowAndLens)
{
    const auto off = led (0.0f), faint = led (0.015f), full = led (1.0f);
    // Outer glow reaches beyond the socket only above level 0.02.
    EXPECT_EQ (off.getPixelAt (30, 8).getAlpha(), 0);
    EXPECT_EQ (faint.getPixelAt (30, 8).getAlpha(), 0);
    EXPECT_GT (full.getPixelAt (30, 8).getAlpha(), 0);
    // At 0.015 the lit image and the hot glow are drawn, faintly.
    EXPECT_FALSE (cctest::sameImage (faint, off));
    // The lens takes the colour when lit.
    const auto lens = full.getPixelAt (30, 30);
    // The lamp colour is layerC, so a lit lens must be clearly redder than it is green.
    EXPECT_GT (lens.getRed(), lens.getGreen() + 60) << lens.toString();
    EXPECT_GT (lens.getBrightness(), off.getPixelAt (30, 30).getBrightness() + 0.2f);
    // Out-of-range levels clamp.
    EXPECT_TRUE (cctest::sameImage (led (-1.0f), off));
    EXPECT_TRUE (cctest::sameImage (led (3.0f), full));
}

TEST_F (CcSkin, KnobCapsPerSkin)
{
    const auto& cap = cc::knobCapImage();
    // Repeated calls within a skin return the same image object, not a new one.
    EXPECT_EQ (&cap, &cc::knobCapImage());
    EXPECT_EQ (cap.getWidth(), 320);
    // Our photograph points up: the pointer's white is straight above the centre.
    EXPECT_GT (cap.getPixelAt (160, 100).getBrightness(), 0.85f);
    // The cap is 320 wide with its centre at 160. Rows 100 and 220 are both 60 pixels from it, so
    // the pair tells a pointer facing up from one facing down.
    EXPECT_LT (cap.getPixelAt (160, 220).getBrightness(), 0.6f);

    cc::setSkin (cc::Skin::caldra);
    const auto& caldra = cc::knobCapImage();
    // The caldra cap is a separate object, so the reference taken before the switch is still the
    // sidechain one.
    EXPECT_NE (&caldra, &cap);
    EXPECT_EQ (caldra.getWidth(), 320);
    EXPECT_LT (caldra.getPixelAt (160, 80).getBrightness(), 0.5f); // no pointer
    EXPECT_EQ (caldra.getPixelAt (2, 2).getAlpha(), 0);
}

TEST (CcCaps, DrawnSidechainCapHasItsPointer)
{
    const auto cap = cc::drawnKnobCap (false);
    EXPECT_EQ (cap.getPixelAt (160, 80), juce::Colours::white);
    // The disc's top edge is at 160 - 153.6 = 6.4, which puts row 8 inside it and row 5 outside.
    EXPECT_EQ (cap.getPixelAt (160, 8).getAlpha(), 0xff); // outer disc reaches radius 153.6
    EXPECT_EQ (cap.getPixelAt (160, 5).getAlpha(), 0);
}
} // namespace
