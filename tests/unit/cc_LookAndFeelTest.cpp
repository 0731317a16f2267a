/*
 * Checks how a JUCE look-and-feel picks fonts and colours and how it paints buttons, combo boxes,
 * menu items, knobs and the resize corner. The render helpers build a component in a given state,
 * call the draw methods directly on an image and return it; the tests then probe single pixels or
 * count pixels near a colour. Where exact values matter, a recorder collects the drawn texts or
 * colours instead. The skin is shared global state, so tests switch it before drawing, and colours
 * stored by id must be applied again after a switch.
 */
#include "cc_TestSupport.h"
#include "support/TextRecorder.h"

using cctest::CcSkin;

namespace
{
class CcLookAndFeel : public CcSkin
{
protected:
    // GoogleTest builds a new fixture object for each test, so a test may change this object, as
    // the typeface test does, without touching the others. The base class is constructed before it
    // and destroyed after it.
    cc::RuvadOzidLookAndFeel lf;

    void setUpComponent (juce::Component& c, int w, int h)
    {
        c.setLookAndFeel (&lf);
        c.setBounds (0, 0, w, h);
    }
};

// The style is matched by whole word and without regard to case: "Semibold" and "Boldface" contain
// the letters but still give the medium face. The family name plays no part in the choice.
TEST_F (CcLookAndFeel, TypefaceForFontFollowsTheWordBold)
{
    const std::pair<const char*, bool> styles[] = { { "Bold", true }, { "bold", true }, { "Bold Italic", true },
                                                    { "Italic Bold", true }, { "Semibold", false },
                                                    { "Boldface", false }, { "Regular", false } };
    for (const auto& [style, bold] : styles)
    {
        const auto tf = lf.getTypefaceForFont (juce::Font ("Some Family", style, 12.0f));
        EXPECT_EQ (tf.get(), bold ? cc::typefaceBold().get() : cc::typefaceMedium().get()) << style;
    }

    // The order of the two resets walks down the fallback chain: without a bold face a bold
    // request gets the medium one, and without either it still gets a typeface that is not null
    // and is neither of the kit's two.
    lf.boldTypeface = nullptr;
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font ("X", "Bold", 12.0f)).get(), cc::typefaceMedium().get());
    lf.mediumTypeface = nullptr;
    const auto fallback = lf.getTypefaceForFont (juce::Font ("X", "Bold", 12.0f));
    EXPECT_NE (fallback, nullptr);
    EXPECT_NE (fallback.get(), cc::typefaceMedium().get());
    EXPECT_NE (fallback.get(), cc::typefaceBold().get());
}

TEST_F (CcLookAndFeel, ButtonAndMenuFonts)
{
    juce::TextButton b;
    // The sizes fit 0.55 times the button height with a cap of 15: 24 gives 13.2 and 10 gives 5.5,
    // while 32 would give 17.6 and is held at 15.
    const std::pair<int, float> sizes[] = { { 32, 15.0f }, { 24, 13.2f }, { 10, 5.5f } };
    for (const auto& [h, size] : sizes)
    {
        const auto f = lf.getTextButtonFont (b, h);
        EXPECT_NEAR (f.getHeight(), size, 1e-4) << h;
        EXPECT_TRUE (f.isBold());
    }
    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 14.0f);
    EXPECT_FALSE (lf.getComboBoxFont (box).isBold());
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 14.0f);
}

TEST_F (CcLookAndFeel, ComboBoxTextPosition)
{
    juce::ComboBox box;
    juce::Label label;
    box.setBounds (0, 0, 124, 28);
    lf.positionComboBoxText (box, label);
    // The label starts 6 from the left and ends at 6 + 98 = 104, which leaves the last 20 of the
    // 124 units to the arrow. One unit stays free above and below, hence 28 - 2 = 26.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (6, 1, 98, 26));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
    EXPECT_EQ (label.getFont().getTypefacePtr().get(), cc::typefaceMedium().get());
}

TEST_F (CcLookAndFeel, SkinColoursFollowThePalette)
{
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), cc::panel);
    // This is the sidechain accent 0xb08cff at alpha 0x4c, about 0.3. The tooltip outline below is
    // likewise neon 0x5fd6ff at alpha 0x80.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x4cb08cffu);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
    EXPECT_EQ (lf.findColour (juce::ComboBox::textColourId), cc::lcdInk);
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::outlineColourId).getARGB(), 0x805fd6ffu);

    cc::setSkin (cc::Skin::caldra);
    // The look-and-feel keeps its own copies of the colours by id, so they are applied again
    // before they are read. Combo box text also changes its source here, from the fixed lcdInk to
    // the skin's neon.
    lf.applySkinColours();
    EXPECT_EQ (lf.findColour (juce::ComboBox::textColourId).getARGB(), 0xff4dff7au);
    EXPECT_EQ (lf.findColour (juce::ComboBox::arrowColourId).getARGB(), 0xff4dff7au);
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xff121518u);
}

TEST_F (CcLookAndFeel, SharedHolderInstallsOneDefault)
{
    {
        // Both pointers share one reference-counted object, created with the first and deleted
        // with the last. The inner block ends both before the final check, which needs the holder
        // to be gone.
        juce::SharedResourcePointer<cc::DefaultLookAndFeelHolder> first;
        juce::SharedResourcePointer<cc::DefaultLookAndFeelHolder> second;
        EXPECT_EQ (&first->lookAndFeel, &second->lookAndFeel);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first->lookAndFeel);
    }
    // The last holder gone, the framework's own default is back.
    EXPECT_EQ (dynamic_cast<cc::RuvadOzidLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

//==============================================================================
// Buttons

struct ButtonSetup
{
    // The toggling flag separates the two kinds of key: a toggling key shows its state with a
    // lamp, a radio key by lighting its whole body.
    bool toggling, on, enabled;
    juce::Colour colour;
    // The default lets a setup be written with four values. The property is set on the button only
    // when this is true, so the other cases run with the property absent.
    bool vexlo = false;
};

// Runs fn on a text button set up as given, inside a parent, drawn by the kit's look-and-feel.
template <typename Fn>
auto withButton (cc::RuvadOzidLookAndFeel& lf, const ButtonSetup& s, bool down, int w, int h, Fn&& fn)
{
    // Declared before the button, so the button is destroyed first, while its parent still exists.
    juce::Component parent;
    juce::TextButton b ("KEY");
    parent.addAndMakeVisible (b);
    b.setLookAndFeel (&lf);
    b.setBounds (0, 0, w, h);
    b.setClickingTogglesState (s.toggling);
    b.setToggleState (s.on, juce::dontSendNotification);
    // The widening keeps the value positive: an opaque colour such as 0xffff4b5c is 4294921052,
    // more than a 32-bit int can hold.
    b.getProperties().set ("colour", (juce::int64) s.colour.getARGB());
    if (s.vexlo)
        b.getProperties().set ("vexlo", true);
    b.setEnabled (s.enabled);
    // The pressed state is forced last, because a JUCE button works out its state afresh when its
    // enablement changes and would drop back to normal without a real mouse press.
    if (down)
        b.setState (juce::Button::buttonDown);
    // The result must stand on its own, as an image or a list of texts does, because the button
    // dies when this function returns.
    auto result = fn (b);
    b.setLookAndFeel (nullptr);
    return result;
}

juce::Image renderButton (cc::RuvadOzidLookAndFeel& lf, const ButtonSetup& s, bool down = false, int w = 90, int h = 28)
{
    // The down flag goes in twice, as the button's state and as the draw argument, so both sources
    // agree. The background colour argument is left transparent, so the colours checked later
    // cannot come from it; the key's own colour travels in the "colour" property.
    return withButton (lf, s, down, w, h, [&] (juce::TextButton& b)
    {
        return cctest::draw (w, h, [&] (juce::Graphics& g)
        {
            lf.drawButtonBackground (g, b, {}, false, down);
            lf.drawButtonText (g, b, false, down);
        });
    });
}

// Red must exceed 120 and lead green by more than 50 and blue by more than 40. The sidechain
// layerC, 255/75/92, passes with leads of 180 and 163, and a dimmed lamp can still pass while a
// grey cannot.
bool reddish (juce::Colour p) { return p.getRed() > 120 && p.getRed() > p.getGreen() + 50 && p.getRed() > p.getBlue() + 40; }

TEST_F (CcLookAndFeel, ToggleKeyShowsLampInItsColour)
{
    // The three images differ only in the on and enabled flags, so the brightness order on,
    // disabled, off at the lamp spot (14, 14) comes from those flags alone.
    const auto on = renderButton (lf, { true, true, true, cc::layerC });
    const auto dim = renderButton (lf, { true, true, false, cc::layerC });
    const auto off = renderButton (lf, { true, false, true, cc::layerC });

    const auto lampOn = on.getPixelAt (14, 14), lampDim = dim.getPixelAt (14, 14), lampOff = off.getPixelAt (14, 14);
    EXPECT_TRUE (reddish (lampOn)) << lampOn.toString();
    EXPECT_GT (lampOn.getBrightness(), lampDim.getBrightness());
    EXPECT_GT (lampDim.getBrightness(), lampOff.getBrightness());

    // The body stays the plain key: near cc::key at the right end, same enabled or not.
    const auto body = on.getPixelAt (80, 14);
    EXPECT_TRUE (cctest::near (body, cc::key, 14)) << body.toString();
    EXPECT_TRUE (cctest::near (dim.getPixelAt (80, 14), body, 1));

    // A 3-unit key has no body and draws nothing that fails.
    const auto tiny = renderButton (lf, { true, true, true, cc::layerC }, false, 3, 3);
    EXPECT_EQ (tiny.getWidth(), 3);
}

TEST_F (CcLookAndFeel, RadioKeyLightsItsBody)
{
    const auto lit = renderButton (lf, { false, true, true, cc::neon });
    const auto pink = renderButton (lf, { false, true, true, cc::neon, true });
    // The property alone must not light anything: a key that is off keeps the plain body colour
    // even with it set.
    const auto vexloOff = renderButton (lf, { false, false, true, cc::neon, true });

    const auto blue = lit.getPixelAt (80, 14);
    // The lead of blue over red tells the usual lit body from the pink one, whose red is 0xff.
    EXPECT_GT (blue.getBlue(), blue.getRed() + 100) << blue.toString();
    EXPECT_TRUE (cctest::near (blue, cc::keyOn, 20)) << blue.toString();
    const auto p = pink.getPixelAt (80, 14);
    EXPECT_TRUE (cctest::near (p, juce::Colour (0xffff3fa4), 25)) << p.toString();
    EXPECT_TRUE (cctest::near (vexloOff.getPixelAt (80, 14), cc::key, 14));
    // No lamp on a radio key: the lamp spot is body colour.
    EXPECT_TRUE (cctest::near (lit.getPixelAt (14, 14), blue, 20));
}

TEST_F (CcLookAndFeel, PressedKeyDropsItsShadowAndSinks)
{
    // An unlit radio key has neither lamp nor lit body, so the two images differ only by the
    // press. Column 45 is the middle of the 90 wide key, away from the rounded ends.
    const auto up = renderButton (lf, { false, false, true, cc::neon });
    const auto down = renderButton (lf, { false, false, true, cc::neon }, true);
    // Row 27 lies under the shadow only while the key is up.
    EXPECT_GT (up.getPixelAt (45, 27).getAlpha(), 0x40);
    EXPECT_EQ (down.getPixelAt (45, 27).getAlpha(), 0);
    // The top edge moves one unit down.
    EXPECT_GT (up.getPixelAt (45, 2).getAlpha(), 0xc0);
    EXPECT_LT (down.getPixelAt (45, 2).getAlpha(), 0x10);
}

// The text colour of every kind of key in both skins; a disabled key fades its text to 0.4.
TEST_F (CcLookAndFeel, ButtonTextColours)
{
    struct Case
    {
        const char* name;
        cc::Skin skin;
        ButtonSetup setup;
        // The alpha byte carries the fade: 0.4 x 255 = 102 = 0x66. A caldra toggle that is off
        // already starts at 0xd9, so its disabled value is 0.4 x 217, about 87 = 0x57.
        juce::uint32 expected;
    };
    // It has to be a copy, as cc::layerC itself changes with the skin. The caldra toggle rows
    // expect 0xff5a36 although the button carries 0xff4b5c, which shows that the colour is mapped
    // while drawing.
    const auto layerC = cc::layerC; // captured in our skin, drawn in the current one
    const Case cases[] = {
        { "lit radio key", cc::Skin::sidechain, { false, true, true, layerC }, 0xffffffff },
        { "lit radio key, disabled", cc::Skin::sidechain, { false, true, false, layerC }, 0x66ffffff },
        { "toggle on", cc::Skin::sidechain, { true, true, true, layerC }, 0xffeef1f5 },
        { "toggle on, disabled", cc::Skin::sidechain, { true, true, false, layerC }, 0x66eef1f5 },
        { "radio key off, disabled", cc::Skin::sidechain, { false, false, false, layerC }, 0x66eef1f5 },
        { "caldra on", cc::Skin::caldra, { true, true, true, layerC }, 0xffffffff },
        { "caldra on, disabled", cc::Skin::caldra, { false, true, false, layerC }, 0x66ffffff },
        { "caldra toggle off", cc::Skin::caldra, { true, false, true, layerC }, 0xd9ff5a36 },
        { "caldra toggle off, disabled", cc::Skin::caldra, { true, false, false, layerC }, 0x57ff5a36 },
        { "caldra radio key off, disabled", cc::Skin::caldra, { false, false, false, layerC }, 0x66e2f3e4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        cc::setSkin (c.skin);
        const auto texts = withButton (lf, c.setup, false, 90, 28, [this] (juce::TextButton& b)
        {
            return testsupport::TextRecorder::textsOf (90, 28, [&] (juce::Graphics& g) { lf.drawButtonText (g, b, false, false); });
        });
        // ASSERT leaves the test at once when the count is wrong, so texts[0] below is not read
        // from an empty list; the remaining cases are then skipped too.
        ASSERT_EQ (texts.size(), 1u);
        EXPECT_EQ (texts[0].text, "KEY");
        EXPECT_EQ (texts[0].colour.getARGB(), c.expected) << texts[0].colour.toDisplayString (true);
    }
}

TEST_F (CcLookAndFeel, CaldraKeyGlowsWhenOn)
{
    cc::setSkin (cc::Skin::caldra);
    const auto on = renderButton (lf, { true, true, true, cc::layerC });
    const auto off = renderButton (lf, { true, false, true, cc::layerC });
    const auto centreOn = on.getPixelAt (78, 14), centreOff = off.getPixelAt (78, 14); // clear of the text
    EXPECT_TRUE (reddish (centreOn)) << centreOn.toString();
    // 0xff0b0d0f is the caldra value of the glass colour.
    EXPECT_TRUE (cctest::near (centreOff, juce::Colour (0xff0b0d0f), 6)) << centreOff.toString();
    // No lamp in this skin: the lamp spot of the other skin is the dark well.
    EXPECT_TRUE (cctest::near (off.getPixelAt (14, 14), juce::Colour (0xff0b0d0f), 6));
}

//==============================================================================
// Combo boxes, menus, knobs and the resize corner

juce::Image renderCombo (cc::RuvadOzidLookAndFeel& lf, bool enabled)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 124, 28);
    box.setEnabled (enabled);
    // The button rectangle is passed as zeros, so the arrow checked at x = 110 has to be placed
    // from the 124 x 28 size.
    return cctest::draw (124, 28, [&] (juce::Graphics& g) { lf.drawComboBox (g, 124, 28, false, 0, 0, 0, 0, box); });
}

TEST_F (CcLookAndFeel, ComboBoxArrowPointsDownAtItsTip)
{
    for (bool enabled : { true, false })
    {
        const auto img = renderCombo (lf, enabled);
        // The first two points share a column: near the base it is still inside the arrow, five
        // rows lower it is past the tip. With the arrow turned round, the lower point would fall
        // in its wide part.
        const auto inside = img.getPixelAt (110, 13), below = img.getPixelAt (110, 18), aside = img.getPixelAt (103, 12);
        EXPECT_LT (inside.getGreen(), below.getGreen() - 20) << enabled << inside.toString() << below.toString();
        EXPECT_GT (aside.getBrightness(), 0.45f) << enabled; // left of the base: face
        // The face lies between the well and the arrow.
        const auto face = img.getPixelAt (30, 16);
        EXPECT_TRUE (cctest::near (face, enabled ? cc::lcdBg : cc::lcdBg.darker (0.35f), 18)) << face.toString();
    }
    const auto on = renderCombo (lf, true).getPixelAt (110, 13), off = renderCombo (lf, false).getPixelAt (110, 13);
    // The arrow is dark on a light face in this skin, so fading it raises the brightness. Under
    // caldra the contrast turns round: a neon arrow on a face darker than 0.15.
    EXPECT_LT (on.getBrightness(), off.getBrightness()); // disabled arrow is fainter

    cc::setSkin (cc::Skin::caldra);
    const auto caldra = renderCombo (lf, true);
    const auto arrow = caldra.getPixelAt (110, 13);
    EXPECT_TRUE (cctest::near (arrow, cc::neon, 10)) << arrow.toString();
    EXPECT_LT (caldra.getPixelAt (30, 16).getBrightness(), 0.15f);
}

TEST_F (CcLookAndFeel, MenuItemsMarkTheTickedOne)
{
    const auto item = [&] (bool separator, bool active, bool highlighted, bool ticked)
    {
        return cctest::draw (200, 60, [&] (juce::Graphics& g)
        {
            // The area starts at y = 40 rather than 0, so drawing that ignored the area's origin
            // would miss the probed rows.
            lf.drawPopupMenuItem (g, { 0, 40, 200, 19 }, separator, active, highlighted, ticked, false,
                                  "ITEM", {}, nullptr, nullptr);
        });
    };
    const auto sep = item (true, true, false, false);
    // The line is one row high and inset: row 47 above it and x = 3 on the same row stay
    // transparent.
    EXPECT_EQ (sep.getPixelAt (50, 48), cc::panelEdge);
    EXPECT_EQ (sep.getPixelAt (50, 47).getAlpha(), 0);
    EXPECT_EQ (sep.getPixelAt (3, 48).getAlpha(), 0);

    EXPECT_GT (cctest::countNear (item (false, true, false, true), cc::neon, 40), 5);
    EXPECT_EQ (cctest::countNear (item (false, true, false, false), cc::neon, 40), 0);
    // The probe at x = 195 is near the right end, clear of the text and tick, and sees the bare
    // highlight in the same colour as the menu's highlight id.
    EXPECT_TRUE (cctest::near (item (false, true, true, false).getPixelAt (195, 42), juce::Colour (0x4cb08cffu), 2));
    EXPECT_EQ (item (false, false, true, false).getPixelAt (195, 42).getAlpha(), 0); // inactive: no highlight
}

juce::Image renderKnob (cc::RuvadOzidLookAndFeel& lf, double lo, double hi, double value, bool enabled = true,
                        juce::Colour colour = cc::amber)
{
    juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // The range comes before the value, since a JUCE slider clamps a value to its current range
    // and the default one ends at 10.
    s.setRange (lo, hi);
    s.setValue (value, juce::dontSendNotification);
    s.setColour (juce::Slider::rotarySliderFillColourId, colour);
    s.setBounds (0, 0, 80, 80);
    s.setEnabled (enabled);
    const auto p = s.getRotaryParameters();
    return cctest::draw (80, 80, [&] (juce::Graphics& g)
    {
        lf.drawRotarySlider (g, 0, 0, 80, 80, (float) s.valueToProportionOfLength (value), p.startAngleRadians,
                             p.endAngleRadians, s);
    });
}

TEST_F (CcLookAndFeel, ValueArcStartsAtTheOrigin)
{
    // The arc's rounded ends reach a little past the top centre, hence the margin.
    const auto left = juce::Rectangle<int> (0, 0, 37, 80), right = juce::Rectangle<int> (43, 0, 37, 80);
    EXPECT_EQ (cctest::countNear (renderKnob (lf, 0, 100, 0), cc::amber, 30), 0);
    const auto full = renderKnob (lf, 0, 100, 100);
    EXPECT_GT (cctest::countNear (full, cc::amber, 30, left), 50);
    EXPECT_GT (cctest::countNear (full, cc::amber, 30, right), 50);

    EXPECT_EQ (cctest::countNear (renderKnob (lf, -24, 24, 0), cc::amber, 30), 0);
    // The proportions are 30 / 48 = 0.625 and 18 / 48 = 0.375. An arc drawn from the start angle
    // would light the left half in both cases; here it grows from the zero of the range, straight
    // up.
    const auto plus = renderKnob (lf, -24, 24, 6), minus = renderKnob (lf, -24, 24, -6);
    EXPECT_GT (cctest::countNear (plus, cc::amber, 30, right), 10);
    EXPECT_EQ (cctest::countNear (plus, cc::amber, 30, left), 0);
    EXPECT_GT (cctest::countNear (minus, cc::amber, 30, left), 10);
    EXPECT_EQ (cctest::countNear (minus, cc::amber, 30, right), 0);

    // Disabled: the arc fades to alpha x 0.35, so no pixel keeps the full colour.
    EXPECT_EQ (cctest::countNear (renderKnob (lf, 0, 100, 100, false), cc::amber, 30), 0);
}

TEST_F (CcLookAndFeel, KnobColourOfTheOtherSkinIsMapped)
{
    cc::setSkin (cc::Skin::caldra);
    // Copied by value, since the palette entry goes from 0xffffc93c back to 0xffffb63b with the
    // next switch.
    const auto caldraAmber = cc::amber;
    cc::setSkin (cc::Skin::sidechain);
    // A colour captured under caldra draws as our amber.
    EXPECT_GT (cctest::countNear (renderKnob (lf, 0, 100, 100, true, caldraAmber), cc::amber, 30), 50);
}

TEST_F (CcLookAndFeel, CaldraKnobLightsDotsFromTheOrigin)
{
    cc::setSkin (cc::Skin::caldra);
    // r = 38: 21 dots on a ring of radius 35.29; the first sits at the start angle (216 degrees),
    // the middle one straight up and dot 15 at 72 degrees.
    const auto dark = juce::Colour (0xff2a3034), lit = cc::amber.brighter (0.2f);
    const auto atOrigin = renderKnob (lf, 0, 100, 0), full = renderKnob (lf, 0, 100, 100), half = renderKnob (lf, 0, 100, 50);
    // Dots are 288 / 20 = 14.4 degrees apart, so dot 15 lies at 216 + 15 x 14.4 = 432, that is 72
    // degrees: x = 40 + 35.29 sin 72 = 73.6, y = 40 - 35.29 cos 72 = 29.1. The point called last
    // is this dot, not the end of the ring.
    const juce::Point<int> first (19, 68), last (73, 29);
    // At the origin not even the first dot is lit. At 50 the lit run reaches the middle dot,
    // number 10, and dot 15 stays dark.
    EXPECT_TRUE (cctest::near (atOrigin.getPixelAt (first.x, first.y), dark, 3));
    EXPECT_TRUE (cctest::near (atOrigin.getPixelAt (last.x, last.y), dark, 3));
    EXPECT_TRUE (cctest::near (atOrigin.getPixelAt (40, 4), dark, 3));
    EXPECT_TRUE (cctest::near (half.getPixelAt (40, 4), lit, 6));
    EXPECT_TRUE (cctest::near (full.getPixelAt (first.x, first.y), lit, 6)) << full.getPixelAt (first.x, first.y).toString();
    EXPECT_TRUE (cctest::near (full.getPixelAt (last.x, last.y), lit, 6));
    EXPECT_TRUE (cctest::near (half.getPixelAt (first.x, first.y), lit, 6));
    EXPECT_TRUE (cctest::near (half.getPixelAt (last.x, last.y), dark, 3));
}

TEST_F (CcLookAndFeel, ResizeCornerAlphaFollowsTheMouse)
{
    const std::tuple<bool, bool, int> cases[] = { { false, false, 0x73 }, { true, false, 0xd9 }, { false, true, 0xff } };
    for (const auto& [over, dragging, expected] : cases)
    {
        juce::Image img (juce::Image::ARGB, 20, 20, true);
        {
            // The inner block ends the graphics context before the pixel is read, so the drawing
            // is finished by then.
            juce::Graphics g (img);
            g.fillAll (juce::Colours::black);
            lf.drawCornerResizer (g, 20, 20, over, dragging);
        }
        // On the middle stroke the core colour is neon over black at the given alpha.
        const auto p = img.getPixelAt (13, 13);
        // Neon has green 214, so alpha 0x73 gives about 214 x 115 / 255 = 97. The wide margin
        // allows for the glow and the soft stroke edges.
        EXPECT_NEAR (p.getGreen(), cc::neon.getGreen() * expected / 255.0, 40) << expected;
    }

    // Exactly: three strokes, each a glow at 0.18 times its core's alpha under the core.
    const std::tuple<bool, bool, juce::uint8, juce::uint8> alphas[] = {
        { false, false, 0x15, 0x73 }, { true, false, 0x27, 0xd9 }, { false, true, 0x2e, 0xff }, { true, true, 0x2e, 0xff } };
    // The glow bytes follow from the core: 0.18 x 115 = 20.7 gives 0x15 and 0.18 x 255 = 45.9
    // gives 0x2e. When both flags are set, dragging wins over hovering.
    for (const auto& [over, dragging, glow, core] : alphas)
    {
        SCOPED_TRACE (juce::String ((int) over) + " " + juce::String ((int) dragging));
        // Structured bindings cannot be captured directly before C++20, hence the copies o and d.
        const auto used = testsupport::TextRecorder::coloursOf (20, 20, [&, o = over, d = dragging] (juce::Graphics& g)
                                                                { lf.drawCornerResizer (g, 20, 20, o, d); });
        ASSERT_EQ (used.size(), 6u);
        for (size_t i = 0; i < used.size(); ++i)
            EXPECT_EQ (used[i], cc::neon.withAlpha (i % 2 == 0 ? glow : core)) << i << " " << used[i].toDisplayString (true);
    }
}
} // namespace
