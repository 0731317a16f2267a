/*
 * Adds shortcuts to JUCE's software renderer: copying image rows straight into the target, taking
 * the copied pixels out of the clip, and reusing the edge tables of paths that come back
 * unchanged. The free functions at the end are the way in from a Graphics; they check that its
 * context is a WindowRenderer and otherwise use the plain Graphics call or do nothing. The copies
 * return the target pixels they wrote, in the form excludeTargetPixels takes, and an empty list
 * means that nothing was copied. Kept tables live in a KeptPathTable that the caller supplies.
 */
#include "cc/WindowRenderer.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#if JUCE_INTEL
 #include <immintrin.h>
#endif

namespace cc
{
namespace
{
using Regions = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>;
using RectangleRegion = Regions::RectangleListRegion;
using EdgeTableRegion = Regions::EdgeTableRegion;

// The renderer's own test for drawing an image as a plain copy.
bool onlyTranslation (const juce::AffineTransform& t) noexcept
{
    constexpr float tolerance = 0.002f;
    return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance
        && std::abs (t.mat00 - 1.0f) < tolerance && std::abs (t.mat11 - 1.0f) < tolerance;
}

// Blue, green and red bytes into opaque pixels, as the renderer's copy of an RGB image sets them.
void rgbToArgbPlain (const std::uint8_t* src, std::uint8_t* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i, src += 3, dst += 4)
    {
        // The first source byte lands in the lowest byte and alpha is set to full. The copy
        // through memcpy places no alignment demand on the target.
        const std::uint32_t v = src[0] | (std::uint32_t) src[1] << 8 | (std::uint32_t) src[2] << 16 | 0xff000000u;
        std::memcpy (dst, &v, 4);
    }
}

#if JUCE_INTEL && ! JUCE_BIG_ENDIAN && (defined(__GNUC__) || defined(__clang__))
// Four pixels per byte shuffle, where the processor has one (nearly every x86-64 in use).
__attribute__ ((target ("ssse3"))) void rgbToArgbShuffled (const std::uint8_t* src, std::uint8_t* dst, int n) noexcept
{
    // An index of -1 writes a zero byte, which leaves room for the alpha merged in afterwards.
    const __m128i spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32 ((int) 0xff000000u);
    // With 10 pixels the loop runs at i = 0 and i = 4, where the load ends at byte 28 of 30, and
    // the last 2 pixels go to the plain loop.
    int i = 0;
    // Each load takes 16 bytes for 12: two more pixels must follow inside the row.
    for (; i + 6 <= n; i += 4)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + 3 * i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst + 4 * i), _mm_or_si128 (_mm_shuffle_epi8 (v, spread), opaque));
    }
    rgbToArgbPlain (src + 3 * i, dst + 4 * i, n - i);
}

// Eight pixels per shuffle: each half of the register takes four pixels from its own 16 bytes.
__attribute__ ((target ("avx2"))) void rgbToArgbShuffledWide (const std::uint8_t* src, std::uint8_t* dst, int n) noexcept
{
    // This shuffle cannot move bytes between the two halves of the register, so both halves use
    // the same indices and the second half is loaded separately, from byte 12.
    const __m256i spread = _mm256_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                             0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32 ((int) 0xff000000u);
    int i = 0;
    // The second half's load reads 16 bytes from pixel i + 4: two more pixels must follow.
    for (; i + 10 <= n; i += 8)
    {
        const __m128i low = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + 3 * i));
        const __m128i high = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + 3 * i + 12));
        const __m256i v = _mm256_inserti128_si256 (_mm256_castsi128_si256 (low), high, 1);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (dst + 4 * i), _mm256_or_si256 (_mm256_shuffle_epi8 (v, spread), opaque));
    }
    // At most 9 pixels are left here, handled by the narrower loop and then the plain one.
    rgbToArgbShuffled (src + 3 * i, dst + 4 * i, n - i);
}

void rgbToArgb (const std::uint8_t* src, std::uint8_t* dst, int n) noexcept
{
    // The processor is asked once, on the first call.
    static const bool wide = __builtin_cpu_supports ("avx2");
    static const bool shuffles = __builtin_cpu_supports ("ssse3");
    if (wide)
        rgbToArgbShuffledWide (src, dst, n);
    else if (shuffles)
        rgbToArgbShuffled (src, dst, n);
    else
        rgbToArgbPlain (src, dst, n);
}
#else
void rgbToArgb (const std::uint8_t* src, std::uint8_t* dst, int n) noexcept
{
    rgbToArgbPlain (src, dst, n);
}
#endif
} // namespace

// Copies the parts of the image that lie within `solid` and returns the target pixels written.
// Pixels are replaced, not blended, so for an ARGB image `solid` should name areas where it is
// opaque. Whenever a plain copy would not match normal drawing, nothing is written and the list is
// empty.
juce::RectangleList<int> WindowRenderer::copyImageAt (const juce::Image& image, int x, int y, const std::vector<juce::Rectangle<float>>& solid)
{
    auto& state = *stack;
    if (state.clip == nullptr)
        return {};

    // A clip held as an edge table can cover pixels partly, which a plain copy cannot express, so
    // only a clip made of rectangles is accepted.
    auto* region = dynamic_cast<RectangleRegion*> (state.clip.get());
    const auto& target = state.image;
    const auto from = image.getFormat(), to = target.getFormat();
    // The byte order of the RGB to ARGB copy is the little-endian one.
    const bool formatsCopy = (from == juce::Image::RGB && (to == juce::Image::ARGB || to == juce::Image::RGB))
                          || (from == juce::Image::ARGB && to == juce::Image::ARGB);
   #if JUCE_BIG_ENDIAN
    if (from != to)
        return {};
   #endif
    // The alpha of the fill colour carries the opacity for images; below full, the image would
    // have to be blended.
    if (region == nullptr || ! formatsCopy || ! image.isValid() || state.fillType.colour.getAlpha() != 0xff)
        return {};

    // Where drawImageAt puts the image: rounded to whole pixels as the renderer rounds it.
    const auto t = state.transform.getTransformWith (juce::AffineTransform::translation ((float) x, (float) y));
    if (! onlyTranslation (t))
        return {};
    // Positions in 1/256 pixel. The mask 224 tests the upper three bits of the fraction, so above
    // low quality an offset of 1/8 pixel or more is refused. 10.1 gives 2585 with fraction 25 and
    // rounds to 10; 10.5 gives 2688 with fraction 128 and is refused, while at low quality it
    // rounds to 11.
    int tx = (int) (t.getTranslationX() * 256.0f), ty = (int) (t.getTranslationY() * 256.0f);
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return {};
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    // Target pixels that `solid` covers entirely, one pixel further in against rounding.
    juce::RectangleList<int> parts;
    for (const auto& r : solid)
        parts.add (targetPixelsWithin (r));
    // Keeps the row pointers below inside both images; the next step keeps the copy inside the
    // clip.
    parts.clipTo (juce::Rectangle<int> (tx, ty, image.getWidth(), image.getHeight()).getIntersection (target.getBounds()));
    parts.clipTo (region->clip);

    {
        const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
        // Opened for reading as well as writing, because the pixels outside the parts must keep
        // their contents.
        const juce::Image::BitmapData dst (target, juce::Image::BitmapData::readWrite);
        for (const auto& r : parts)
            for (int row = r.getY(); row < r.getBottom(); ++row)
            {
                // Subtracting the image's position turns a target pixel into a source pixel.
                const auto* in = src.getPixelPointer (r.getX() - tx, row - ty);
                auto* out = dst.getPixelPointer (r.getX(), row);
                if (from == to)
                    std::memcpy (out, in, (size_t) (r.getWidth() * src.pixelStride));
                else
                    rgbToArgb (in, out, r.getWidth());
            }
    }

    return parts;
}

void WindowRenderer::excludeTargetPixels (const juce::RectangleList<int>& pixels)
{
    auto& state = *stack;
    if (state.clip == nullptr || pixels.isEmpty())
        return;
    // Saved states can share one clip object. Without a copy of its own, this state would change
    // the clip of the others too.
    state.cloneClipIfMultiplyReferenced();
    // Excluding a rectangle can use up the clip and leave it null, hence the test on each round.
    for (const auto& r : pixels)
        if (state.clip != nullptr)
            state.clip = state.clip->excludeClipRectangle (r);
}

bool KeptPathTable::Key::matches (const juce::Path& p, juce::Rectangle<int> clipBounds, const juce::AffineTransform& t) const
{
    // The cheap comparisons come first, as comparing paths can mean walking through both.
    return clipBounds == bounds && t == transform && p == path;
}

const juce::EdgeTable& KeptPathTable::tableFor (const juce::Path& p, juce::Rectangle<int> clipBounds, const juce::AffineTransform& t)
{
    // One table is kept, so a KeptPathTable pays off when it serves a single path. The returned
    // reference holds until a call with another key replaces the table.
    if (table == nullptr || ! tableKey.matches (p, clipBounds, t))
    {
        table = std::make_unique<juce::EdgeTable> (clipBounds, p, t);
        tableKey = { p, clipBounds, t };
    }
    return *table;
}

namespace
{
// Order matters: the same area split in another way counts as different, which costs a rebuild but
// gives no wrong result.
bool sameRectangles (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    if (a.getNumRectangles() != b.getNumRectangles())
        return false;
    for (int i = 0; i < a.getNumRectangles(); ++i)
        if (a.getRectangle (i) != b.getRectangle (i))
            return false;
    return true;
}
} // namespace

// As the renderer's clipToPath: the table over the bounds of the clip as an edge table. A clip of
// rectangles that was clipped to the same path before becomes what it became then.
void WindowRenderer::clipToPath (const juce::Path& path, KeptPathTable& kept)
{
    auto& state = *stack;
    if (state.clip == nullptr)
        return;
    const auto transform = state.transform.getTransformWith ({});
    if (auto* rectangles = dynamic_cast<RectangleRegion*> (state.clip.get()))
    {
        // Equal bounds are not enough for reuse, since two clips with the same bounds can have
        // different gaps, so the rectangles are compared as well.
        if (kept.clipAfter != nullptr && kept.clipKey.matches (path, rectangles->clip.getBounds(), transform)
            && sameRectangles (kept.clipBefore, rectangles->clip))
        {
            // The new region gets its own copy of the table, as later clipping would otherwise
            // alter the kept one.
            state.clip = *new EdgeTableRegion (*kept.clipAfter);
            return;
        }
        // Copied before clipping, because the region that `rectangles` points to may be gone once
        // state.clip is replaced.
        const auto before = rectangles->clip;
        state.cloneClipIfMultiplyReferenced();
        state.clip = state.clip->clipToEdgeTable (kept.tableFor (path, before.getBounds(), transform));
        // Clipping can leave nothing. Then clipAfter stays null and the next call with the same
        // path does the work again.
        auto* after = state.clip != nullptr ? dynamic_cast<EdgeTableRegion*> (state.clip.get()) : nullptr;
        kept.clipKey = { path, before.getBounds(), transform };
        kept.clipBefore = before;
        kept.clipAfter = after != nullptr ? std::make_unique<juce::EdgeTable> (after->edgeTable) : nullptr;
        return;
    }
    state.cloneClipIfMultiplyReferenced();
    // The cast comes after the clone, which may have replaced the clip object. Here the path's
    // table is reused but the resulting clip is not kept.
    if (auto* edges = dynamic_cast<EdgeTableRegion*> (state.clip.get()))
        state.clip = state.clip->clipToEdgeTable (kept.tableFor (path, edges->edgeTable.getMaximumBounds(), transform));
    else
        state.clipToPath (path, {});
}

// As the renderer's fillPath: the table over the clip's bounds, filled with the current fill.
void WindowRenderer::fillPath (const juce::Path& path, KeptPathTable& kept)
{
    auto& state = *stack;
    if (state.clip == nullptr)
        return;
    const auto transform = state.transform.getTransformWith ({});
    const auto clipBounds = state.clip->getClipBounds();
    // A path outside the clip's bounds builds no table. The region is made anew for each fill
    // because fillShape cuts it down to the clip, which must not touch the kept table.
    if (path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds))
        state.fillShape (*new EdgeTableRegion (kept.tableFor (path, clipBounds, transform)), false);
}

juce::Rectangle<int> WindowRenderer::targetPixelsWithin (juce::Rectangle<float> area) const
{
    const auto& state = *stack;
    const auto r = state.transform.isOnlyTranslated ? area + state.transform.offset.toFloat()
                                                    : area.transformedBy (state.transform.complexTransform);
    // Rounds inwards and then drops one more pixel on each side: 10.3 to 20.7 becomes 11 to 20,
    // then 12 to 19. A side of 2 or less would leave nothing and gives an empty rectangle.
    const auto inside = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (r.getX()), (int) std::ceil (r.getY()),
                                                                  (int) std::floor (r.getRight()), (int) std::floor (r.getBottom()));
    return inside.getWidth() > 2 && inside.getHeight() > 2 ? inside.reduced (1) : juce::Rectangle<int>();
}

juce::RectangleList<int> copyImageStraight (juce::Graphics& g, const juce::Image& image, int x, int y,
                                            const std::vector<juce::Rectangle<float>>& solid)
{
    auto* renderer = dynamic_cast<WindowRenderer*> (&g.getInternalContext());
    return renderer != nullptr ? renderer->copyImageAt (image, x, y, solid) : juce::RectangleList<int>();
}

// Here x and y count target pixels while `solid` is in the context's own units. `scale` must be
// the context's scale to the target and not zero.
juce::RectangleList<int> copyImageOneToOne (juce::Graphics& g, const juce::Image& image, int x, int y, float scale,
                                            const std::vector<juce::Rectangle<float>>& solid)
{
    juce::Graphics::ScopedSaveState save (g);
    // Cancels the context's scale so that one image pixel meets one target pixel. The areas are
    // multiplied to make up for it: at scale 2, an area at (10, 10) sized 50 by 20 becomes (20,
    // 20) sized 100 by 40.
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    // Low quality lets copyImageAt round a fractional offset instead of refusing it, and full
    // opacity meets its alpha test.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    std::vector<juce::Rectangle<float>> physical;
    for (const auto& r : solid)
        physical.push_back (r * scale);
    return copyImageStraight (g, image, x, y, physical);
}

void excludeTargetPixels (juce::Graphics& g, const juce::RectangleList<int>& pixels)
{
    if (auto* renderer = dynamic_cast<WindowRenderer*> (&g.getInternalContext()); renderer != nullptr && ! pixels.isEmpty())
    {
        // A save the Graphics still owes its context is made before the clip changes.
        g.addTransform ({});
        renderer->excludeTargetPixels (pixels);
    }
}

void reduceClipRegion (juce::Graphics& g, const juce::Path& path, KeptPathTable& kept)
{
    auto* renderer = dynamic_cast<WindowRenderer*> (&g.getInternalContext());
    // Other contexts clip in the usual way and leave `kept` untouched.
    if (renderer == nullptr)
    {
        g.reduceClipRegion (path);
        return;
    }
    // A save the Graphics still owes its context is made before the clip changes.
    g.addTransform ({});
    renderer->clipToPath (path, kept);
}

void fillPath (juce::Graphics& g, const juce::Path& path, KeptPathTable& kept)
{
    auto* renderer = dynamic_cast<WindowRenderer*> (&g.getInternalContext());
    // Unlike the clip functions above, this needs no pending save made first, since filling
    // changes nothing that a save would have to preserve.
    if (renderer == nullptr)
        g.fillPath (path);
    else if (! (renderer->isClipEmpty() || path.isEmpty()))
        renderer->fillPath (path, kept);
}
} // namespace cc
