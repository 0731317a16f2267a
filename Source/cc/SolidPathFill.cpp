/*
 * Fills a path with one colour directly in the pixels of an ARGB image. fillPathSolid turns the
 * path into an edge table within the clip and iterates it with SolidSpans as the receiver, which
 * is told the row first and then gets its pixels and runs. Single pixels use JUCE's own blend;
 * runs go through span, which stores opaque colours and gives the others to blendSpan.
 */
#include "cc/SolidPathFill.h"
#include <cstdint>
#include "cc/Vectorise.h"

namespace cc
{
namespace
{
static_assert (sizeof (juce::PixelARGB) == 4, "one ARGB pixel is one 32-bit word");

// PixelARGB::blend (colour) over n pixels: the colour plus what its alpha lets through of each
// pair of channels, each channel at most 255.
VEXLO_VECTORISE void blendSpan (std::uint32_t* d, std::uint32_t colour, int n) noexcept
{
    // Two channels share a word with eight free bits above each, so both can be multiplied at
    // once. The top half of `ag` is the alpha.
    const std::uint32_t rb = colour & 0x00ff00ffu, ag = (colour >> 8) & 0x00ff00ffu;
    const std::uint32_t through = 0x100u - (ag >> 16);
    for (int i = 0; i < n; ++i)
    {
        const std::uint32_t v = d[i];
        const std::uint32_t even = rb + ((((v & 0x00ff00ffu) * through) >> 8) & 0x00ff00ffu);
        const std::uint32_t odd = ag + (((((v >> 8) & 0x00ff00ffu) * through) >> 8) & 0x00ff00ffu);
        // Limits without a branch: a sum of 0x105 has its carry bit set, so 0xff is merged in and
        // the channel becomes 0xff; 0x80 has no carry and stays 0x80.
        d[i] = ((even | (0x01000100u - ((even >> 8) & 0x00ff00ffu))) & 0x00ff00ffu)
             | (((odd | (0x01000100u - ((odd >> 8) & 0x00ff00ffu))) & 0x00ff00ffu) << 8);
    }
}

// The renderer's solid-colour filler for ARGB pixels, blending without replacing.
struct SolidSpans
{
    const juce::Image::BitmapData& data;
    juce::PixelARGB colour;
    juce::PixelARGB* line = nullptr;

    void setEdgeTableYPos (int y) noexcept { line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y)); }
    void handleEdgeTablePixel (int x, int alpha) const noexcept { line[x].blend (colour, (juce::uint32) alpha); }
    void handleEdgeTablePixelFull (int x) const noexcept { line[x].blend (colour); }
    void handleEdgeTableLine (int x, int width, int alpha) const noexcept
    {
        // Coverage is worked into the alpha first, so an opaque colour on a partly covered run is
        // blended, not stored.
        auto c = colour;
        c.multiplyAlpha (alpha);
        span (x, width, c);
    }
    void handleEdgeTableLineFull (int x, int width) const noexcept { span (x, width, colour); }

    void span (int x, int width, juce::PixelARGB c) const noexcept
    {
        if (c.getAlpha() >= 0xff)
        {
            for (int i = 0; i < width; ++i)
                line[x + i].set (c);
            return;
        }
        std::uint32_t* d = reinterpret_cast<std::uint32_t*> (line + x);
        blendSpan (d, c.getNativeARGB(), width);
    }
};
} // namespace

void fillPathSolid (const juce::Image::BitmapData& argb, juce::Rectangle<int> clip, const juce::Path& path,
                    const juce::AffineTransform& t, juce::Colour colour)
{
    jassert (argb.pixelFormat == juce::Image::ARGB && argb.pixelStride == 4);
    // Pixels are written without bounds checks, so the table must not reach outside the image.
    clip = clip.getIntersection ({ argb.width, argb.height });
    if (clip.isEmpty() || path.isEmpty() || ! path.getBoundsTransformed (t).getSmallestIntegerContainer().intersects (clip))
        return;
    const juce::EdgeTable table (clip, path, t);
    SolidSpans filler { argb, colour.getPixelARGB() };
    table.iterate (filler);
}
} // namespace cc
