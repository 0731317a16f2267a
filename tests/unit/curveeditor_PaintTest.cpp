#include "curveeditor_TestSupport.h"
#include "cc_TestSupport.h"

using namespace cetest;

namespace
{
juce::Image render (CurveEditor& ed, float scale = 1.0f)
{
    juce::Image img (juce::Image::ARGB, juce::roundToInt ((float) ed.getWidth() * scale),
                     juce::roundToInt ((float) ed.getHeight() * scale), true);
    juce::Graphics g (img);
    g.addTransform (juce::AffineTransform::scale (scale));
    ed.paintEntireComponent (g, true);
    return img;
}

bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
{
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

int vertices (const juce::Path& path)
{
    int n = 0;
    for (juce::Path::Iterator it (path); it.next();)
        ++n;
    return n;
}

// How far a pixel is from a colour, alpha ignored.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

void writePng (const juce::Image& img, const char* name)
{
    juce::File file (juce::String (VEXLO_TEST_OUTPUT_DIR) + "/" + name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (img, out);
}

class CurveEditorPaint : public CurveEditorTest
{
protected:
    void TearDown() override
    {
        cc::setSkin (cc::Skin::sidechain);
        CurveEditorTest::TearDown();
    }

    void setMorph (int band, float percent)
    {
        auto* p = proc.apvts.getParameter ("morph" + juce::String (band));
        p->setValueNotifyingHost (p->convertTo0to1 (percent));
    }
};
} // namespace

TEST_F (CurveEditorPaint, PicturesForTheEye)
{
    ed.setSize (750, 236); // its size in the plug-in window
    setMorph (0, 50);
    proc.engine.display.playheadPhase.store (0.3f);
    move (probe.handlePos (1)); // hover the first bend handle
    writePng (render (ed), "curveeditor_duck_a.png");

    ed.setTarget (5, 0);
    writePng (render (ed, 2.0f), "curveeditor_ring_low_x2.png");

    cc::setSkin (cc::Skin::caldra);
    ed.setTarget (2, 1);
    writePng (render (ed), "curveeditor_caldra.png");
}

TEST_F (CurveEditorPaint, PolylineHasOneVertexPerUnitAndAtLeast65)
{
    struct Case { int width; int vertices; };
    const Case cases[] { { 424, 401 }, { 74, 65 }, { 20, 65 }, { 88, 65 }, { 89, 66 } };
    for (const auto& c : cases)
    {
        ed.setSize (c.width, 234);
        EXPECT_EQ (vertices (probe.curvePath (vs::Curve())), c.vertices) << c.width;
    }
}

TEST_F (CurveEditorPaint, GridFrameAndScreen)
{
    edit (curve ({ { 0, 1, 0 }, { 1, 1, 0 } })); // keep the curve off the grid probes
    const auto img = render (ed);
    const auto screenFill = img.getPixelAt (40, 150);
    // Vertical grid line k = 1 at x = 62, horizontal k = 3 at y = 160; frame at x = 12.
    for (const auto& at : { juce::Point<int> (62, 130), juce::Point<int> (100, 160), juce::Point<int> (12, 130) })
        EXPECT_GT (distance (img.getPixelAt (at.x, at.y), screenFill), 20) << at.toString();
    // The screen is dark and nearly opaque; the corners are rounded away.
    EXPECT_LT (screenFill.getBrightness(), 0.15f);
    EXPECT_GT (screenFill.getAlpha(), 0xd0);
    EXPECT_LT (img.getPixelAt (0, 0).getAlpha(), 0x40);
}

TEST_F (CurveEditorPaint, PlayLineAndDotFollowTheEditedCurve)
{
    edit (straight());
    setMorph (0, 100); // the dot ignores the morphed mix
    ed.setTarget (0, 0);
    auto& phase = proc.engine.display.playheadPhase;

    struct Case { float phase; bool drawn; };
    for (const auto& c : { Case { 0.5f, true }, Case { 0.25f, true }, Case { 0.995f, false }, Case { 1.0f, false } })
    {
        phase.store (c.phase);
        const auto img = render (ed);
        const auto dot = screen (c.phase, c.phase).roundToInt();
        const auto line = juce::Point<int> (juce::roundToInt (12 + 400 * c.phase), 30);
        EXPECT_EQ (distance (img.getPixelAt (dot.x, dot.y), juce::Colours::white) < 30, c.drawn) << c.phase;
        phase.store (1.0f);
        const auto idle = render (ed);
        EXPECT_EQ (img.getPixelAt (line.x, line.y) != idle.getPixelAt (line.x, line.y), c.drawn) << c.phase;
    }
}

TEST_F (CurveEditorPaint, StaticLayerIsCachedUntilMarkedOrResized)
{
    edit (straight());
    const auto first = render (ed);
    EXPECT_FALSE (probe.dirty());

    // A change behind the editor's back shows only after refresh.
    proc.setCurve (0, 0, curve ({ { 0, 1, 0 }, { 1, 0, 0 } }));
    EXPECT_TRUE (cctest::sameImage (first, render (ed)));
    ed.refresh();
    EXPECT_FALSE (cctest::sameImage (first, render (ed)));

    // A new pixel scale renders the layer again at that resolution.
    render (ed, 2.0f);
    EXPECT_EQ (probe.staticLayer().getWidth(), 848);
    EXPECT_EQ (probe.staticLayer().getHeight(), 468);
    render (ed, 1.5f);
    EXPECT_EQ (probe.staticLayer().getWidth(), 636);
}

TEST_F (CurveEditorPaint, ReferenceAndMorphPreview)
{
    // Edited curve flat at the top; slot B flat at the bottom, so the preview at m lies at 1 - m.
    proc.setCurve (0, 0, curve ({ { 0, 1, 0 }, { 1, 1, 0 } }));
    proc.setCurve (0, 1, curve ({ { 0, 0, 0 }, { 1, 0, 0 } }));
    const auto pixelAt = [&] (float y) { return render (ed).getPixelAt (200, juce::roundToInt (210 - 200 * y)); };

    struct Case { const char* name; float morph; float y; };
    for (const auto& c : { Case { "morph 40", 40, 0.6f }, Case { "morph 30", 30, 0.7f } })
    {
        setMorph (0, 0);
        ed.refresh();
        const auto without = pixelAt (c.y);
        setMorph (0, c.morph);
        ed.refresh();
        const auto p = pixelAt (c.y);
        EXPECT_LT (distance (p, cc::vexlo) + 100, distance (without, cc::vexlo)) << c.name << ": " << p.toString();
    }

    // At 0.1 % (m = 0.001) nothing is drawn; just above it the preview appears.
    const auto withMorph = [&] (float percent)
    {
        setMorph (0, percent);
        ed.refresh();
        return render (ed);
    };
    const auto none = withMorph (0);
    EXPECT_TRUE (cctest::sameImage (none, withMorph (0.1f)));
    EXPECT_FALSE (cctest::sameImage (none, withMorph (0.2f)));

    // The other slot's curve shows dashed: some pixels along it lit, some not.
    setMorph (0, 0);
    proc.setCurve (0, 1, curve ({ { 0, 0.4f, 0 }, { 1, 0.4f, 0 } }));
    ed.refresh();
    const auto img = render (ed);
    int lit = 0, dark = 0;
    for (int x = 60; x < 360; ++x)
        (distance (img.getPixelAt (x, 130), img.getPixelAt (x, 140)) > 15 ? lit : dark) += 1;
    EXPECT_GT (lit, 60);
    EXPECT_GT (dark, 60);

    // Ring rows: no morph preview, whatever the band's morph.
    proc.setCurve (4, 0, curve ({ { 0, 1, 0 }, { 1, 1, 0 } }));
    proc.setCurve (0, 1, curve ({ { 0, 0, 0 }, { 1, 0, 0 } }));
    ed.setTarget (4, 0);
    setMorph (0, 0);
    ed.refresh();
    const auto ringWithout = render (ed);
    setMorph (0, 40);
    ed.refresh();
    EXPECT_TRUE (cctest::sameImage (ringWithout, render (ed)));
}

TEST_F (CurveEditorPaint, BendTagFlipsAtMiddleHeight)
{
    // Handle 1 of a straight segment sits at its middle; the tag goes below it in the upper half.
    struct Case { float handleY; bool below; };
    for (const auto& c : { Case { 0.8f, true }, Case { 0.5f, true }, Case { 0.3f, false } })
    {
        edit (curve ({ { 0, c.handleY, 0 }, { 1, c.handleY, 0 } }));
        ed.refresh();
        move (probe.handlePos (1));
        ASSERT_EQ (probe.hoverHandle(), 1);
        const auto img = render (ed);
        const auto h = probe.handlePos (1).roundToInt();
        const juce::Rectangle<int> below (h.x - 60, h.y + 14, 120, 16), above (h.x - 60, h.y - 30, 120, 16);
        const int neonBelow = cctest::countNear (img, cc::neon, 60, below), neonAbove = cctest::countNear (img, cc::neon, 60, above);
        EXPECT_EQ (neonBelow > neonAbove, c.below) << c.handleY << ": " << neonBelow << " " << neonAbove;
    }
}

// The tag of the highlighted segment names its bend with a sign and two decimals, in the kit's value
// tag centred 22 below the handle in the plot's upper half, 22 above it in the lower half.
TEST_F (CurveEditorPaint, BendTagReadsTheBendWithItsSign)
{
    struct Case { float level, bend; const char* text; bool below; };
    const Case cases[] = {
        { 0.8f, 0.6f, "CURVE +0.60", true },   { 0.3f, -0.25f, "CURVE -0.25", false },
        { 0.5f, 0.0f, "CURVE +0.00", true },   { 0.2f, 1.0f, "CURVE +1.00", false },
        { 0.7f, -0.004f, "CURVE -0.00", true }, { 0.6f, 0.37f, "CURVE +0.37", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A level segment stays level whatever its bend, so nothing but the tag differs in its box.
        edit (curve ({ { 0, c.level, 0 }, { 1, c.level, c.bend } }));
        ed.refresh();
        move ({ 300.0f, 5.0f });
        ASSERT_EQ (probe.hoverHandle(), -1);
        auto expected = render (ed);

        move (probe.handlePos (1));
        ASSERT_EQ (probe.hoverHandle(), 1);
        const auto shown = render (ed);

        const auto h = probe.handlePos (1);
        const juce::Rectangle<float> box (h.x - 65.0f, h.y + (c.below ? 22.0f : -22.0f) - 11.0f, 130.0f, 22.0f);
        {
            juce::Graphics g (expected);
            cc::drawValueTag (g, box, c.text, cc::neon);
        }
        const auto inside = box.toNearestInt().reduced (3);
        int off = 0;
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                off += cctest::near (shown.getPixelAt (x, y), expected.getPixelAt (x, y), 2) ? 0 : 1;
        EXPECT_EQ (off, 0);
    }
}

TEST_F (CurveEditorPaint, LengthLabelInWholeMilliseconds)
{
    const juce::Rectangle<int> label (332, 211, 80, 14);
    const auto withLength = [&] (double ms)
    {
        proc.curveLengthMs.store (ms);
        ed.refresh();
        return render (ed);
    };
    const auto at200 = withLength (200.0);
    EXPECT_TRUE (sameRegion (at200, withLength (200.4), label));
    EXPECT_FALSE (sameRegion (at200, withLength (201.0), label));
}
