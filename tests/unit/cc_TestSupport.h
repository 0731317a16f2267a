#pragma once

// Helpers shared by the skin kit's tests: headless rendering and pixel probes.
#include "cc/SkinKit.h"
#include "support/ScreenProbe.h"

#include <gtest/gtest.h>

namespace cctest
{
// Restores the product's skin after each test, whatever the test switched to.
class CcSkin : public ::testing::Test
{
protected:
    void TearDown() override { cc::setSkin (cc::Skin::sidechain); }
};

inline juce::Image render (juce::Component& c)
{
    juce::Image img (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (img);
    c.paintEntireComponent (g, true);
    return img;
}

template <typename Fn>
juce::Image draw (int w, int h, Fn&& fn)
{
    juce::Image img (juce::Image::ARGB, w, h, true);
    juce::Graphics g (img);
    fn (g);
    return img;
}

// Pixels whose colour is near a reference (alpha ignored), optionally in a region.
inline int countNear (const juce::Image& img, juce::Colour ref, int tolerance, juce::Rectangle<int> region = {})
{
    if (region.isEmpty())
        region = img.getBounds();
    int n = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto p = img.getPixelAt (x, y);
            if (p.getAlpha() > 0x80 && std::abs (p.getRed() - ref.getRed()) <= tolerance
                && std::abs (p.getGreen() - ref.getGreen()) <= tolerance
                && std::abs (p.getBlue() - ref.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

using testsupport::sameImage;
} // namespace cctest
