/*
 * Tests the cc::Knob widget: where it puts its slider in the stacked and inline forms, how the
 * slider is set up, and how its texts react to being disabled. Texts are judged by their alpha on
 * a transparent image, 0xff when enabled and 0x66 when not. One group calls paint directly, which
 * shows what the knob draws for a given state. Another goes through ScreenProbe, which shows
 * whether a change of state also gets the texts redrawn.
 */
#include "cc_TestSupport.h"
#include "support/ScreenProbe.h"

using cctest::CcSkin;

namespace
{
// One size and form of the knob with the slider bounds it must produce, relative to the knob.
struct Layout
{
    bool inlineForm;
    int labelWidth, w, h;
    juce::Rectangle<int> slider;
};

TEST (CcKnob, SliderLayout)
{
    // Stacked, the label takes 22 pixels on top and the value 17 below, so 100 leaves 100 - 22 -
    // 17 = 61 for the slider. When the height runs out the slider shrinks to 0 and never goes
    // negative. Inline, the slider is a square as high as the knob, placed after the label and cut
    // to the space left: 80 - 60 = 20.
    const Layout cases[] = {
        { false, 0, 60, 100, { 0, 22, 60, 61 } },
        { false, 0, 60, 20, { 0, 20, 60, 0 } },
        { false, 0, 60, 30, { 0, 22, 60, 0 } },
        { true, 60, 170, 30, { 60, 0, 30, 30 } },
        { true, 200, 170, 30, { 170, 0, 0, 30 } },
        { true, 60, 80, 30, { 60, 0, 20, 30 } },
    };
    for (const auto& c : cases)
    {
        cc::Knob knob ("GAIN", cc::neon);
        // Both settings precede setBounds, because changing the size is what triggers the layout.
        knob.inlineLabel = c.inlineForm;
        knob.labelWidth = c.labelWidth;
        knob.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.w << "x" << c.h << " inline " << c.inlineForm;
    }
}

TEST (CcKnob, SliderSetUp)
{
    cc::Knob knob ("MIX", cc::layerB);
    EXPECT_EQ (knob.label, "MIX");
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), cc::layerB);
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (knob.slider.getParentComponent(), &knob);
    EXPECT_TRUE (knob.slider.isVisible());
}

class CcKnobPaint : public CcSkin
{
protected:
    cc::RuvadOzidLookAndFeel lf;

    // Returns an image of the knob's own drawing. paint is called directly, so the child slider is
    // left out and the pixels come from the knob alone. The parent is needed to supply the look
    // and to test disabling from above.
    juce::Image paintKnob (bool enabled, bool parentEnabled, bool inlineForm = false)
    {
        juce::Component parent;
        cc::Knob knob ("LEVEL", cc::amber);
        parent.setLookAndFeel (&lf);
        parent.setBounds (0, 0, 170, 100);
        parent.addAndMakeVisible (knob);
        knob.inlineLabel = inlineForm;
        knob.labelWidth = 60;
        knob.setBounds (0, 0, inlineForm ? 170 : 80, inlineForm ? 30 : 100);
        knob.slider.setRange (0, 100);
        knob.slider.setValue (40);
        knob.setEnabled (enabled);
        // A component counts as enabled only if its parents are too, so this must fade the knob
        // without touching its own flag.
        parent.setEnabled (parentEnabled);
        auto img = cctest::draw (knob.getWidth(), knob.getHeight(), [&] (juce::Graphics& g) { knob.paint (g); });
        parent.setLookAndFeel (nullptr);
        return img;
    }

    // Highest alpha in the rectangle, with right and bottom edges excluded. An empty rectangle
    // gives 0.
    static int maxAlpha (const juce::Image& img, juce::Rectangle<int> r)
    {
        int m = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                m = juce::jmax (m, (int) img.getPixelAt (x, y).getAlpha());
        return m;
    }
};

TEST_F (CcKnobPaint, TextFadesWhenDisabled)
{
    // The strips match the stacked layout for 80 x 100: label above y = 22, value from 22 + 61 =
    // 83 down.
    const juce::Rectangle<int> labelStrip (0, 0, 80, 22), valueStrip (0, 83, 80, 17);
    const auto on = paintKnob (true, true), off = paintKnob (false, true), parentOff = paintKnob (true, false);
    EXPECT_EQ (maxAlpha (on, labelStrip), 0xff);
    EXPECT_EQ (maxAlpha (on, valueStrip), 0xff);
    for (const auto* img : { &off, &parentOff })
    {
        // 0x66 is 102, or 0.4 of full alpha.
        EXPECT_EQ (maxAlpha (*img, labelStrip), 0x66);
        EXPECT_EQ (maxAlpha (*img, valueStrip), 0x66);
    }
}

// On screen the texts follow an enablement change at once, with no other repaint to help them.
TEST_F (CcKnobPaint, TextsFollowEnablementOnScreen)
{
    struct Case
    {
        const char* name;
        bool inlineForm, viaParent;
        juce::Rectangle<int> textArea; // label strip, or the inline value
    };
    // The cases alternate between label and value areas, so both texts are covered in both ways of
    // switching.
    const Case cases[] = {
        { "knob itself", false, false, { 0, 0, 80, 22 } },
        { "parent", false, true, { 0, 83, 80, 17 } },
        { "inline knob", true, false, { 94, 0, 76, 30 } },
        { "inline knob in parent", true, true, { 0, 0, 60, 30 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A separate parent sits between window and knob, so it can be disabled while the window
        // itself stays enabled.
        juce::Component window, parent;
        cc::Knob knob ("LEVEL", cc::amber);
        window.setLookAndFeel (&lf);
        window.setBounds (0, 0, 170, 100);
        window.setVisible (true);
        window.addAndMakeVisible (parent);
        parent.setBounds (window.getLocalBounds());
        parent.addAndMakeVisible (knob);
        knob.inlineLabel = c.inlineForm;
        knob.labelWidth = 60;
        knob.setBounds (0, 0, c.inlineForm ? 170 : 80, c.inlineForm ? 30 : 100);
        knob.slider.setRange (0, 100);
        knob.slider.setValue (40);
        auto& screen = testsupport::ScreenProbe::attach (window);
        EXPECT_EQ (maxAlpha (screen.show(), c.textArea), 0xff);

        auto& switched = c.viaParent ? parent : static_cast<juce::Component&> (knob);
        // Nothing here asks for a repaint, so the next picture is right only if the change of
        // enablement itself causes one.
        switched.setEnabled (false);
        EXPECT_EQ (maxAlpha (screen.show(), c.textArea), 0x66);
        switched.setEnabled (true);
        EXPECT_EQ (maxAlpha (screen.show(), c.textArea), 0xff);
        window.setLookAndFeel (nullptr);
    }
}

TEST_F (CcKnobPaint, InlineFormPutsValueRightOfTheKnob)
{
    const auto img = paintKnob (true, true, true);
    // Label in 0..60, knob square 60..90, gap to 94, value from 94.
    EXPECT_GT (maxAlpha (img, { 0, 0, 60, 30 }), 0xc0);
    // Covers the slider square and the 4 pixel gap. It is empty because the slider is a child and
    // paintKnob leaves children out.
    EXPECT_EQ (maxAlpha (img, { 60, 0, 34, 30 }), 0);
    EXPECT_GT (maxAlpha (img, { 94, 0, 76, 30 }), 0xc0);
}
} // namespace
