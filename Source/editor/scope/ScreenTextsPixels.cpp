#include "ScreenTexts.h"
#include <cstring>
#include "cc/Vectorise.h"

// The stickers' pixel loops, in a file of their own: CMakeLists.txt builds it with -O3, so that the
// compiler turns the byte loops into vector code.

namespace
{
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

} // namespace

juce::Rectangle<int> ScreenTexts::usedArea (const juce::Image& image)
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

namespace
{
static_assert (sizeof (juce::PixelRGB) == 3, "the screen's pixels are three bytes");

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

void ScreenTexts::prepareBlend (Sticker& sticker)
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
    const auto line = [&px] (int y) { return reinterpret_cast<const juce::PixelARGB*> (px.getLinePointer (y)); };
    size_t bytes = 0;
    for (int y = 0; y < px.height; ++y)
    {
        const auto span = usedSpan (px, y);
        const auto* row = line (y);
        for (int x = span.getStart(); x < span.getEnd();)
        {
            int end = x + 1;
            for (int clear = 0; end < span.getEnd() && clear < joinGap; ++end)
                clear = row[end].getAlpha() == 0 ? clear + 1 : 0;
            while (row[end - 1].getAlpha() == 0)
                --end;
            sticker.rows.push_back ({ y, x, end - x });
            bytes += (size_t) (end - x) * 3;
            x = end;
            while (x < span.getEnd() && row[x].getAlpha() == 0)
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
            const auto p = line (r.y)[x];
            // The screen pixel's own byte order, taken from the screen's pixel type.
            juce::PixelRGB value;
            value.set (p);
            std::memcpy (add, &value, 3);
            add += 3;
            std::memset (alpha, p.getAlpha(), 3);
            alpha += 3;
        }
}

// The sticker over the screen image with the framework's own blend, as drawing it at its place
// would do. Where the screen is not drawn to plainly, the framework draws it.
void ScreenTexts::blitSticker (juce::Graphics& screen, juce::Image& screenImage, const Sticker& sticker)
{
    const auto area = sticker.pixels();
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
