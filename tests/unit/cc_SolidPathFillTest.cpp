// The solid path fill must write into an ARGB image exactly what Graphics::fillPath writes there
// through the same rectangular clip.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include "cc/SolidPathFill.h"

namespace
{
// Premultiplied pixels of every kind, opaque and not, so that every blend shows.
juce::Image background (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // About a fifth of the pixels are opaque and the others take varied alphas: (0, 0)
            // gets 255, while (1, 0) gives 37 % 5 = 2 and so alpha 13. The pattern depends on the
            // position alone, so two calls give equal images, which the comparison of two fills
            // relies on.
            const auto alpha = (juce::uint8) ((x * 37 + y * 11) % 5 == 0 ? 255 : (x * 13 + y * 29) % 256);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7 + y), (juce::uint8) (y * 5 + 3 * x), (juce::uint8) (x ^ (y * 3)), alpha));
        }
    return image;
}

// A jagged outline mirrored about a centre line, like an envelope trace.
juce::Path envelope (int from, int to, float centre)
{
    juce::Path path;
    // Half the height at x, from 4 to 26, so around a centre of 40 the outline stays within rows
    // 14 to 66 of the 80-row image.
    const auto value = [] (int x) { return 4.0f + 20.0f * std::abs (std::sin (0.7f * (float) x)) + (float) (x % 3); };
    path.startNewSubPath ((float) from, centre - value (from));
    for (int x = from + 1; x <= to; ++x)
        path.lineTo ((float) x, centre - value (x));
    // Going back from right to left makes both halves one closed outline.
    for (int x = to; x >= from; --x)
        path.lineTo ((float) x, centre + value (x));
    path.closeSubPath();
    return path;
}

juce::Path strokeOf (const juce::Path& path, float width)
{
    juce::Path outline;
    juce::PathStrokeType (width).createStrokedPath (outline, path);
    return outline;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Both images must be ARGB and of one size: the loop takes its bounds from the first and
    // counts 4 bytes a pixel. Rows are compared singly because a line may be longer in memory than
    // its pixels.
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pa.height; ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) pa.width * 4) != 0)
            return false;
    return true;
}
} // namespace

TEST (SolidPathFill, WritesWhatTheFrameworksFillWrites)
{
    struct Case
    {
        const char* name;
        juce::Path path;
        juce::AffineTransform transform;
        juce::Rectangle<int> clip;
        juce::Colour colour;
    };
    const auto trace = envelope (3, 90, 40.0f);
    // The trace covers x 3 to 90, so a clip starting at 95 meets none of it.
    const Case cases[] = {
        { "translucent fill, whole image", trace, {}, { 0, 0, 100, 80 }, juce::Colour (0xf2b7c0ff) },
        { "faint fill through a strip of columns", trace, {}, { 31, 0, 25, 80 }, juce::Colour (0x3820e0ff) },
        { "moved between pixels", trace, juce::AffineTransform::translation (-2.0f, 0.5f), { 20, 0, 40, 80 }, juce::Colour (0x38ff2050) },
        { "opaque colour replaces", trace, {}, { 10, 0, 50, 80 }, juce::Colours::white },
        { "thin stroke outline", strokeOf (trace, 0.7f), {}, { 40, 0, 21, 80 }, juce::Colour (0xccf0f4ff) },
        { "wide stroke outline", strokeOf (trace, 4.0f), {}, { 0, 10, 100, 50 }, juce::Colours::orange.withAlpha ((juce::uint8) 0x2e) },
        { "clip rows shorter than the path", trace, {}, { 0, 30, 100, 12 }, juce::Colour (0x8c00ff80) },
        { "clip beyond the image", trace, {}, { -10, -5, 60, 200 }, juce::Colour (0x598080ff) },
        { "clip that misses the path", trace, {}, { 95, 0, 5, 80 }, juce::Colours::red },
        { "empty clip", trace, {}, {}, juce::Colours::red },
        { "empty path", juce::Path(), {}, { 0, 0, 100, 80 }, juce::Colours::red },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto expected = background (100, 80);
        {
            // The block ends the Graphics before the pixels are compared, so that its drawing is
            // finished.
            juce::Graphics g (expected);
            g.reduceClipRegion (c.clip);
            g.setColour (c.colour);
            g.fillPath (c.path, c.transform);
        }
        auto actual = background (100, 80);
        {
            // Blending needs the pixels already there, hence readWrite.
            const juce::Image::BitmapData pixels (actual, juce::Image::BitmapData::readWrite);
            cc::fillPathSolid (pixels, c.clip, c.path, c.transform, c.colour);
        }
        // Compares the whole images, so a pixel written outside the clip fails as well.
        EXPECT_TRUE (samePixels (expected, actual));
    }
}
