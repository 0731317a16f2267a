#pragma once

// Stands in for the window a component is shown in, headless: it keeps the last picture and redraws
// only the areas repainted since, as a real window does, so a change that repaints nothing leaves the
// old pixels on "screen". It also records every area repainted.
#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
class ScreenProbe : public juce::CachedComponentImage
{
public:
    // The component owns the probe from here on; a visible component is needed for repaints to count.
    static ScreenProbe& attach (juce::Component& c)
    {
        auto* probe = new ScreenProbe (c);
        c.setCachedComponentImage (probe);
        return *probe;
    }

    // What the screen shows now.
    juce::Image show()
    {
        const auto bounds = owner.getLocalBounds();
        if (picture.isNull() || picture.getBounds() != bounds.withZeroOrigin())
        {
            picture = juce::Image (juce::Image::ARGB, juce::jmax (1, bounds.getWidth()), juce::jmax (1, bounds.getHeight()), true);
            stale = bounds;
        }
        if (! stale.isEmpty())
        {
            juce::Graphics g (picture);
            g.reduceClipRegion (stale);
            g.setColour (juce::Colours::transparentBlack);
            g.getInternalContext().fillRect (bounds, true);
            owner.paintEntireComponent (g, true);
            stale.clear();
        }
        return picture.createCopy();
    }

    // A full repaint of the component as it is now, whatever was marked.
    juce::Image fresh()
    {
        juce::Image img (juce::Image::ARGB, juce::jmax (1, owner.getWidth()), juce::jmax (1, owner.getHeight()), true);
        juce::Graphics g (img);
        owner.paintEntireComponent (g, true);
        return img;
    }

    juce::RectangleList<int> repainted; // every area repainted since the test last cleared it

    void paint (juce::Graphics& g) override { g.drawImageAt (show(), 0, 0); }
    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        stale.add (area);
        repainted.add (area);
        return true;
    }
    void releaseResources() override { picture = {}; }

private:
    explicit ScreenProbe (juce::Component& c) : owner (c) {}

    juce::Component& owner;
    juce::Image picture;
    juce::RectangleList<int> stale;
};

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace testsupport
