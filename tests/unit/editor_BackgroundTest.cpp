/*
 * Checks when the editor rebuilds its cached background image, what that image shows, and that the
 * window's own renderer gives the same pixels as the framework's. Most tests paint the content
 * view off screen through paintContentAt, then read the cache, its key and its scale from the
 * editor. A parameter change on an open editor is followed by a direct timerCallback call, so the
 * editor's state has caught up before the next paint. The last test instead paints whole editors
 * through two renderers and compares them.
 */
#include "editor_TestSupport.h"

using EditorBackground = edtest::EditorTest;

namespace
{
// Paints the content view alone at a physical pixel scale, as the window would.
void paintContentAt (VexloSidechainEditor& e, float scale)
{
    juce::Image img (juce::Image::ARGB, juce::roundToInt (1240 * scale), juce::roundToInt (818 * scale), true);
    juce::Graphics g (img);
    // The scale reaches paint only through this graphics context, so the transform has to be set
    // before the call.
    g.addTransform (juce::AffineTransform::scale (scale));
    e.content.paint (g);
}

// The area is in image pixels, which match content coordinates only at scale 1. Right and bottom
// edges are exclusive.
int brightPixels (const juce::Image& img, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (img.getPixelAt (x, y).getBrightness() > 0.6f)
                ++n;
    return n;
}
} // namespace

// The key is page * 16 + band, plus 64 while the solo box is enabled: page 1 and band 2 give 82,
// page 2 gives 98, and page 2 on band FULL gives 32.
TEST_F (EditorBackground, CacheIsKeyedOnPageBandSoloAndScale)
{
    setParam ("multiband", 1.0f);
    auto& e = open();
    paintContentAt (e, 1.0f);
    // An Image is a shared handle and == compares the pixel data it points to, so holding this
    // copy also keeps the old pixels alive and stops a new image from taking their address.
    const auto first = e.backgroundCache;
    EXPECT_EQ (first.getWidth(), 1240);
    EXPECT_EQ (e.backgroundKey, 1 * 16 + 2 + 64);

    paintContentAt (e, 1.005f); // within 0.01: the image is kept
    EXPECT_TRUE (e.backgroundCache == first);

    e.setRightPage (2);
    // The stored scale is within 0.01 of 1.0 here, so only the new page can force a new image.
    paintContentAt (e, 1.0f);
    EXPECT_FALSE (e.backgroundCache == first);
    EXPECT_EQ (e.backgroundKey, 2 * 16 + 2 + 64);

    setParam ("multiband", 0.0f);
    e.timerCallback(); // band FULL, solo box disabled
    paintContentAt (e, 1.0f);
    EXPECT_EQ (e.backgroundKey, 2 * 16 + 0);

    paintContentAt (e, 2.0f);
    EXPECT_EQ (e.backgroundCache.getWidth(), 2480);
    EXPECT_EQ (e.backgroundCache.getHeight(), 1636);
    EXPECT_FLOAT_EQ (e.backgroundScale, 2.0f);
}

TEST_F (EditorBackground, SnapshotReusesTheCacheAtAnotherScale)
{
    auto& e = open();
    paintContentAt (e, 1.0f);
    const auto cached = e.backgroundCache;
    // 1240 * 1.5 gives the snapshot width of 1860. The cache was made at scale 1 and has to
    // survive the capture, or the next window paint would need to rebuild it.
    e.content.setTransform (juce::AffineTransform::scale (1.5f));
    e.captureGestureShot();
    EXPECT_TRUE (e.backgroundCache == cached);
    EXPECT_EQ (e.gestureShot.getWidth(), 1860);
}

TEST_F (EditorBackground, FinePageCaptionsDimWithoutMultiband)
{
    auto& e = open();
    e.setRightPage (2);
    const juce::Rectangle<int> bandsCaption (846, 454, 318, 16);

    paintContentAt (e, 1.0f);
    const int dimmed = brightPixels (e.backgroundCache, bandsCaption);

    setParam ("multiband", 1.0f);
    e.timerCallback();
    paintContentAt (e, 1.0f);
    const int lit = brightPixels (e.backgroundCache, bandsCaption);
    EXPECT_GT (lit, dimmed + 20);
}

TEST_F (EditorBackground, TitleAndCaptionsChangeWithThePage)
{
    auto& e = open();
    const juce::Rectangle<int> stereoCaption (925, 520, 170, 16), timeCaption (990, 332, 180, 16);
    paintContentAt (e, 1.0f);
    // A deep copy keeps page 1's pixels whatever the next paint does to the cache.
    const auto ducking = e.backgroundCache.createCopy();
    e.setRightPage (2);
    paintContentAt (e, 1.0f);
    const auto fine = e.backgroundCache;

    const auto differs = [&] (juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += ducking.getPixelAt (x, y) != fine.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT (differs (stereoCaption), 20);
    EXPECT_GT (differs (timeCaption), 20);
    EXPECT_GT (differs ({ 834, 296, 352, 30 }), 20); // "DUCKING" becomes "FINE"
    EXPECT_EQ (differs ({ 54, 590, 420, 182 }), 0);  // the trigger zone stays
}

// The whole editor, and a curve-editor strip of it as the play line repaints it, painted through
// the kit's window renderer (which copies the opaque background and the scope's frame straight
// in) equals the framework's own painting, at whole and fractional physical scales. Each paint
// gets a fresh editor: the scope's noise differs from one paint to the next.
TEST_F (EditorBackground, WindowPaintingEqualsTheFrameworksOwn)
{
    for (const float scale : { 1.0f, 1.4f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const int w = juce::roundToInt (1240.0f * scale), h = juce::roundToInt (818.0f * scale);
        // open() runs before its argument reads editor, an order C++17 fixes. The strip is rounded
        // outward, so pixels it covers only partly at scale 1.4 are compared too.
        const auto strip = (open().getLocalArea (&editor->curveEditor, juce::Rectangle<int> (40, 5, 10, 120)).toFloat() * scale)
                               .getSmallestIntegerContainer();
        for (const auto& area : { juce::Rectangle<int> (0, 0, w, h), strip })
        {
            const auto paint = [&] (bool window)
            {
                auto& e = open();
                juce::Image target (juce::Image::ARGB, w, h, true);
                const juce::RectangleList<int> clip (area);
                std::unique_ptr<juce::LowLevelGraphicsContext> context;
                if (window)
                    context = e.getLookAndFeel().createGraphicsContext (target, {}, clip);
                else
                    context = std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (target, juce::Point<int>(), clip);
                juce::Graphics g (*context);
                g.addTransform (juce::AffineTransform::scale (scale));
                e.paintEntireComponent (g, true);
                return target;
            };
            const auto inWindow = paint (true), reference = paint (false);
            int differing = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    differing += inWindow.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0) << area.toString();
        }
    }
}
