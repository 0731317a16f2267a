#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cc
{
// What Graphics::fillPath (path, t) with an opaque or translucent colour writes into an ARGB image
// when the context has no transform of its own and its clip is the rectangle `clip`: the same
// edge table, filled with the renderer's own blend, runs of pixels several at a time.
void fillPathSolid (const juce::Image::BitmapData& argb, juce::Rectangle<int> clip, const juce::Path& path,
                    const juce::AffineTransform& t, juce::Colour colour);
} // namespace cc
