#pragma once

#include <memory>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

namespace cc
{
// The edge table the renderer builds for a path, kept from one paint to the next: for the same
// path, clip bounds and transform the renderer would build the same table again. The table (for
// fills and for clips that are edge tables) and the clip of rectangles it made are kept apart,
// each with what it was made for, so that using one never stands for the other.
struct KeptPathTable
{
    // What a kept table was made for.
    struct Key
    {
        juce::Path path;
        juce::Rectangle<int> bounds;
        juce::AffineTransform transform;

        bool matches (const juce::Path& p, juce::Rectangle<int> clipBounds, const juce::AffineTransform& t) const;
    };

    Key tableKey;
    std::unique_ptr<juce::EdgeTable> table;
    // As a clip of rectangles: the rectangles it was last applied to, and the clip they became.
    Key clipKey;
    juce::RectangleList<int> clipBefore;
    std::unique_ptr<juce::EdgeTable> clipAfter;

    const juce::EdgeTable& tableFor (const juce::Path& p, juce::Rectangle<int> clipBounds, const juce::AffineTransform& t);
};

// The framework's software renderer, as the kit's look-and-feel creates it for a window's repaint,
// with two additions for pictures redrawn every frame. An opaque image can be copied straight into
// the pixels it renders to: the framework's own image drawing goes pixel by pixel through its
// generic fill code, which for a large picture costs more than drawing the picture did. And a
// path's edge table, which the framework builds again for every clip or fill, can be kept.
class WindowRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // Copies `image` (RGB, or ARGB with every pixel opaque), placed as drawImageAt (image, x, y) would
    // place it in the current units, into every target pixel that both the clip and one of the `solid`
    // rectangles (in the current units) cover entirely: the pixels that draw would write there. Returns the target
    // pixels written; none when that draw would not be a plain copy (a scaled or rotated placement,
    // a clip that is not made of rectangles, an opacity below one, formats it does not copy).
    juce::RectangleList<int> copyImageAt (const juce::Image& image, int x, int y, const std::vector<juce::Rectangle<float>>& solid);

    // Takes target pixels (as copyImageAt returns them) out of the clip.
    void excludeTargetPixels (const juce::RectangleList<int>& pixels);

    // clipToPath and fillPath with no further transform, taking the path's edge table from `kept`.
    void clipToPath (const juce::Path& path, KeptPathTable& kept);
    void fillPath (const juce::Path& path, KeptPathTable& kept);
    using juce::LowLevelGraphicsSoftwareRenderer::clipToPath;
    using juce::LowLevelGraphicsSoftwareRenderer::fillPath;

private:
    // The target pixels that `area` (in the current units) covers entirely, less one pixel all
    // round against rounding.
    juce::Rectangle<int> targetPixelsWithin (juce::Rectangle<float> area) const;
};

// copyImageAt on the context behind `g` when it is a WindowRenderer; nothing written otherwise.
juce::RectangleList<int> copyImageStraight (juce::Graphics& g, const juce::Image& image, int x, int y,
                                            const std::vector<juce::Rectangle<float>>& solid);
// copyImageStraight for an image of physical pixels placed at (x, y) physical pixels from the
// current origin, `solid` in the current units, `scale` physical pixels to the unit.
juce::RectangleList<int> copyImageOneToOne (juce::Graphics& g, const juce::Image& image, int x, int y, float scale,
                                            const std::vector<juce::Rectangle<float>>& solid);
// excludeTargetPixels on the context behind `g` when it is a WindowRenderer.
void excludeTargetPixels (juce::Graphics& g, const juce::RectangleList<int>& pixels);

// g.reduceClipRegion (path) and g.fillPath (path), with the path's edge table kept in `kept` where
// the context behind `g` is a WindowRenderer: the same pixels without building the table again.
void reduceClipRegion (juce::Graphics& g, const juce::Path& path, KeptPathTable& kept);
void fillPath (juce::Graphics& g, const juce::Path& path, KeptPathTable& kept);

} // namespace cc
