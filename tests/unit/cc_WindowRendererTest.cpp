// The window renderer's straight copy must write exactly what the framework's image drawing
// writes, leave what it did not write to that drawing, and refuse whatever it cannot copy exactly.
#include <functional>
#include <gtest/gtest.h>
#include "cc/WindowRenderer.h"
#include "vhs_TestSupport.h"

namespace
{
// A picture with a different value in every channel of every pixel.
juce::Image testPicture (juce::Image::PixelFormat format, int w, int h)
{
    juce::Image image (format, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7 + y), (juce::uint8) (y * 5 + 3 * x), (juce::uint8) (x ^ (y * 3)), (juce::uint8) 255));
    return image;
}

// Window-like target: the framework's windows render into cleared ARGB images.
juce::Image blankTarget (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

const juce::RectangleList<int> windowClip = []
{
    juce::RectangleList<int> clip ({ 0, 0, 50, 40 });
    clip.add ({ 60, 10, 30, 50 });
    return clip;
}();
} // namespace

// A copy into rectangles of the clip, followed by the clipped draw over what is left, gives what
// the draw alone gives, at whole and fractional placements and scales.
TEST (WindowRenderer, CopyThenDrawEqualsTheDrawAlone)
{
    struct Case
    {
        const char* name;
        juce::Image::PixelFormat format;
        juce::AffineTransform transform;
        juce::Rectangle<float> solid;
        bool copies;
    };
    const Case cases[] = {
        { "whole placement", juce::Image::RGB, juce::AffineTransform::translation (3.0f, 4.0f), { 10, 10, 60, 40 }, true },
        { "placement between pixels, rounded as the framework rounds it", juce::Image::RGB,
          juce::AffineTransform::translation (2.4f, 3.6f), { 5.5f, 6.2f, 70.0f, 45.3f }, true },
        { "opaque ARGB", juce::Image::ARGB, juce::AffineTransform::translation (1.0f, 1.0f), { 0, 0, 90, 60 }, true },
        { "scaled by two and back, as the scope draws", juce::Image::RGB,
          juce::AffineTransform::scale (2.0f).scaled (0.5f), { 8, 8, 50, 30 }, true },
        { "scaled: the framework resamples, nothing is copied", juce::Image::RGB, juce::AffineTransform::scale (1.5f),
          { 0, 0, 90, 60 }, false },
        { "rotated: nothing is copied", juce::Image::RGB, juce::AffineTransform::rotation (0.3f), { 0, 0, 90, 60 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto picture = testPicture (c.format, 80, 56);
        const auto draw = [&] (juce::Graphics& g)
        {
            g.addTransform (c.transform);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImageAt (picture, 0, 0);
        };

        auto reference = blankTarget (100, 70);
        {
            juce::LowLevelGraphicsSoftwareRenderer renderer (reference, {}, windowClip);
            juce::Graphics g (renderer);
            draw (g);
        }

        auto target = blankTarget (100, 70);
        juce::RectangleList<int> copied;
        {
            cc::WindowRenderer renderer (target, {}, windowClip);
            juce::Graphics g (renderer);
            {
                juce::Graphics::ScopedSaveState save (g);
                g.addTransform (c.transform);
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                copied = cc::copyImageStraight (g, picture, 0, 0, std::vector<juce::Rectangle<float>> { c.solid });
            }
            cc::excludeTargetPixels (g, copied);
            draw (g);
        }
        EXPECT_EQ (! copied.isEmpty(), c.copies);
        EXPECT_EQ (differingPixels (target, reference), 0);
        if (! c.copies)
            continue;

        // The copied pixels lie in the clip, and a draw after the exclusion leaves them alone.
        for (const auto& r : copied)
            EXPECT_TRUE (windowClip.containsRectangle (r)) << r.toString();
        auto kept = blankTarget (100, 70);
        {
            cc::WindowRenderer renderer (kept, {}, windowClip);
            juce::Graphics g (renderer);
            cc::excludeTargetPixels (g, copied);
            g.fillAll (juce::Colours::red);
        }
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ (kept.getPixelAt (x, y) == juce::Colours::red, windowClip.containsPoint ({ x, y }) && ! copied.containsPoint ({ x, y }))
                    << x << ", " << y;
    }
}

// Where the copy cannot be exact it writes nothing and leaves the clip alone.
TEST (WindowRenderer, RefusesWhatItCannotCopyExactly)
{
    const auto rgb = testPicture (juce::Image::RGB, 40, 30);
    const struct
    {
        const char* name;
        std::function<void (juce::Graphics&)> prepare;
        juce::Image picture;
    } cases[] = {
        { "half opacity", [] (juce::Graphics& g) { g.setOpacity (0.5f); }, rgb },
        { "a clip that is a path", [] (juce::Graphics& g)
          { juce::Path p; p.addEllipse (0, 0, 60, 50); g.reduceClipRegion (p); }, rgb },
        { "a single-channel picture", [] (juce::Graphics&) {}, juce::Image (juce::Image::SingleChannel, 40, 30, true) },
        { "medium quality between pixels", [] (juce::Graphics& g)
          { g.addTransform (juce::AffineTransform::translation (0.4f, 0.0f)); g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality); }, rgb },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto target = blankTarget (64, 48);
        cc::WindowRenderer renderer (target, {}, juce::RectangleList<int> ({ 0, 0, 64, 48 }));
        juce::Graphics g (renderer);
        c.prepare (g);
        EXPECT_TRUE (cc::copyImageStraight (g, c.picture, 2, 2, std::vector<juce::Rectangle<float>> { { 0, 0, 64, 48 } }).isEmpty());
        EXPECT_EQ (differingPixels (target, blankTarget (64, 48)), 0);
    }

    // And a plain context is never written to.
    auto image = blankTarget (64, 48);
    juce::Graphics plain (image);
    EXPECT_TRUE (cc::copyImageStraight (plain, rgb, 0, 0, std::vector<juce::Rectangle<float>> { { 0, 0, 64, 48 } }).isEmpty());
}

// Clipping to and filling a path through kept edge tables writes what the framework's own clip
// and fill write, when the table or the clip it made is reused, when the clip changes under it,
// and it leaves the clip as it was once a pending save is restored.
TEST (WindowRenderer, KeptPathTablesGiveTheFrameworksPixels)
{
    juce::Path outline;
    outline.addRoundedRectangle (6.3f, 5.1f, 80.0f, 52.7f, 12.0f);
    juce::Path ring;
    juce::PathStrokeType (1.0f).createStrokedPath (ring, outline);
    juce::RectangleList<int> holed (windowClip);
    holed.subtract ({ 20, 15, 50, 30 });
    const struct
    {
        const char* name;
        juce::RectangleList<int> clip;
        juce::AffineTransform transform;
    } cases[] = {
        { "rectangles, whole placement", windowClip, {} },
        { "rectangles with a hole, between pixels", holed, juce::AffineTransform::translation (0.4f, 0.7f) },
        { "scaled as at 1.4", windowClip, juce::AffineTransform::scale (1.4f).translated (0.6f, 0.2f) },
    };
    cc::KeptPathTable clipTable, fillTable; // kept across the cases, as across frames
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", pass " + juce::String (pass));
            const auto draw = [&] (juce::Graphics& g, bool kept)
            {
                g.addTransform (c.transform);
                g.saveState();
                kept ? cc::reduceClipRegion (g, outline, clipTable) : (void) g.reduceClipRegion (outline);
                g.setColour (juce::Colour (0x80c0e0ff));
                g.fillAll();
                g.setColour (juce::Colour (0x59cfe8ff));
                kept ? cc::fillPath (g, ring, fillTable) : g.fillPath (ring);
                g.restoreState();
                g.setColour (juce::Colour (0x30ff0000));
                g.fillAll();
            };
            auto reference = blankTarget (100, 70);
            {
                juce::LowLevelGraphicsSoftwareRenderer renderer (reference, {}, c.clip);
                juce::Graphics g (renderer);
                draw (g, false);
            }
            // The second paint in a row finds the clip it made the first time.
            for (int again = 0; again < 2; ++again)
            {
                auto target = blankTarget (100, 70);
                {
                    cc::WindowRenderer renderer (target, {}, c.clip);
                    juce::Graphics g (renderer);
                    draw (g, true);
                }
                EXPECT_EQ (differingPixels (target, reference), 0) << "paint " << again;
            }
        }
}

// One kept table used for clips of rectangles, clips that are edge tables already and fills, with
// two paths and two clips, in turn as frames could use it: every paint gives the framework's pixels.
// A clip kept for one path must not come back for another the table was used with meanwhile, nor a
// table or clip kept for other clip bounds.
TEST (WindowRenderer, OneKeptTableUsedInTurnForClipsAndFills)
{
    juce::Path first, second, cut;
    first.addRoundedRectangle (6.3f, 5.1f, 80.0f, 52.7f, 12.0f);
    second.addEllipse (12.5f, 3.2f, 70.0f, 60.0f);
    cut.addTriangle (0.0f, 0.0f, 100.0f, 8.0f, 30.0f, 70.0f);
    const juce::RectangleList<int> part ({ 10, 10, 40, 30 });
    enum class Use { clip, clipAfterACut, fill };
    const struct
    {
        const char* name;
        Use use;
        const juce::Path* path;
        const juce::RectangleList<int>* clip;
    } steps[] = {
        { "rectangles + first", Use::clip, &first, &windowClip },
        { "edge table + second", Use::clipAfterACut, &second, &windowClip },
        { "rectangles + second", Use::clip, &second, &windowClip },
        { "fill of first", Use::fill, &first, &windowClip },
        { "rectangles + second again", Use::clip, &second, &windowClip },
        { "rectangles + first again", Use::clip, &first, &windowClip },
        { "part of the window + first", Use::clip, &first, &part },
        { "fill of first in part of the window", Use::fill, &first, &part },
        { "edge table + first in part of the window", Use::clipAfterACut, &first, &part },
        { "whole window + first", Use::clip, &first, &windowClip },
        { "fill of first in the whole window", Use::fill, &first, &windowClip },
        { "edge table + first in the whole window", Use::clipAfterACut, &first, &windowClip },
    };
    cc::KeptPathTable kept;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        const auto draw = [&] (juce::Graphics& g, bool withKept)
        {
            g.addTransform (juce::AffineTransform::translation (0.4f, 0.7f));
            if (step.use == Use::clipAfterACut)
                g.reduceClipRegion (cut);
            g.setColour (juce::Colour (0x59cfe8ff));
            if (step.use == Use::fill)
            {
                withKept ? cc::fillPath (g, *step.path, kept) : g.fillPath (*step.path);
                return;
            }
            withKept ? cc::reduceClipRegion (g, *step.path, kept) : (void) g.reduceClipRegion (*step.path);
            g.fillAll();
        };
        auto reference = blankTarget (100, 70), target = blankTarget (100, 70);
        {
            juce::LowLevelGraphicsSoftwareRenderer renderer (reference, {}, *step.clip);
            juce::Graphics g (renderer);
            draw (g, false);
        }
        {
            cc::WindowRenderer renderer (target, {}, *step.clip);
            juce::Graphics g (renderer);
            draw (g, true);
        }
        EXPECT_EQ (differingPixels (target, reference), 0);
    }
}

// The scope painted as a window paints it (through the kit's look-and-feel renderer) equals the
// scope painted into an image, where the screen goes through the framework's drawing alone.
struct WindowRendererScope : vhstest::ScopeTest
{
    // The scope in a w x h target clipped to `area`, painted through the kit's renderer as a window
    // paints it, or through the framework's alone.
    static juce::Image paint (VhsScreen& s, bool window, int w, int h, const juce::AffineTransform& transform,
                              juce::Rectangle<int> area)
    {
        auto target = blankTarget (w, h);
        const juce::RectangleList<int> clip (area);
        std::unique_ptr<juce::LowLevelGraphicsContext> context;
        if (window)
            context = cc::RuvadOzidLookAndFeel().createGraphicsContext (target, {}, clip);
        else
            context = std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (target, juce::Point<int>(), clip);
        juce::Graphics g (*context);
        g.addTransform (transform);
        s.paintEntireComponent (g, true);
        return target;
    }
};

TEST_F (WindowRendererScope, ScreenPaintedInAWindowEqualsTheImagePaint)
{
    setTransport (true, 120.0, 4.0, 4, 6.5, 4.0);
    display().gainReductionDb = -6.0f;
    for (const float scale : { 1.0f, 1.4f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const int w = juce::roundToInt (1132.0f * scale) + 2, h = juce::roundToInt (186.0f * scale) + 2;
        // Placed where the editor puts the scope: between physical pixels at 1.4.
        const auto transform = juce::AffineTransform::scale (scale).translated (54.0f * scale - std::floor (54.0f * scale),
                                                                                 102.0f * scale - std::floor (102.0f * scale));
        const auto paintNew = [&] (bool window)
        {
            auto s = makeScope();
            s->advanceFrame();
            return paint (*s, window, w, h, transform, { 0, 0, w, h });
        };
        const auto inWindow = paintNew (true);
        EXPECT_EQ (differingPixels (inWindow, paintNew (false)), 0);
    }
}

// A window repaints part of itself, then the whole: the scope's kept tables and clips made for the
// part must not stand for the whole.
TEST_F (WindowRendererScope, PartThenWholeRepaintEqualsTheImagePaint)
{
    setTransport (true, 120.0, 4.0, 4, 6.5, 4.0);
    display().gainReductionDb = -6.0f;
    for (const float scale : { 1.0f, 1.4f })
    {
        SCOPED_TRACE (scale);
        const int w = juce::roundToInt (1132.0f * scale) + 2, h = juce::roundToInt (186.0f * scale) + 2;
        const auto transform = juce::AffineTransform::scale (scale).translated (54.0f * scale - std::floor (54.0f * scale),
                                                                                 102.0f * scale - std::floor (102.0f * scale));
        // One scope painted in a window throughout, one into images: what each keeps from its
        // last paint stays its own.
        auto inWindow = makeScope(), inImage = makeScope();
        inWindow->advanceFrame();
        inImage->advanceFrame();
        const auto differing = [&] (juce::Rectangle<int> area)
        {
            return differingPixels (paint (*inWindow, true, w, h, transform, area), paint (*inImage, false, w, h, transform, area));
        };
        const juce::Rectangle<int> whole (0, 0, w, h);
        // Each part takes in rounded corners and the glass edge, which go through kept tables. Parts
        // span the width: the framework's own clip to the outline leaves the last column of a clip
        // that ends inside the screen a little short of opaque, where the straight copy is whole.
        for (const auto part : { juce::Rectangle<int> (0, 0, w, h / 2), juce::Rectangle<int> (0, h / 3, w, h - h / 3) })
        {
            EXPECT_EQ (differing (part), 0) << "part " << part.toString();
            EXPECT_EQ (differing (whole), 0) << "whole after " << part.toString();
        }
    }
}
