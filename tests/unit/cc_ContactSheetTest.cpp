/*
 * Renders the widgets and drawing helpers into one 1400 x 1000 image, a 500 pixel row for each
 * skin, and saves it as a PNG. The test selects a skin, refreshes the look-and-feel colours and
 * then calls drawSkinRow, which places everything relative to the row's top edge. Widgets are real
 * components, put under a temporary host to pick up the look and painted straight into the image
 * without a window. The checks cover only the writing of the file and its size; the appearance is
 * left to the viewer.
 */
#include "cc_TestSupport.h"

// Draws every kit widget in both skins into one picture, for a person to look at.
namespace
{
// Paints a component and its children with their top left corner at x, y. The component's own
// position is not used, and the saved state undoes the origin shift afterwards. Passing true
// ignores the component's alpha setting.
void paintComponentAt (juce::Graphics& g, juce::Component& c, int x, int y)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (x, y);
    c.paintEntireComponent (g, true);
}

void caption (juce::Graphics& g, const juce::String& s, int x, int y)
{
    g.setColour (cc::dim);
    g.setFont (cc::font (11, false));
    g.drawText (s, x, y, 160, 14, juce::Justification::centredLeft, false);
}

// Draws one row for the skin that is current at the time of the call, so setSkin and
// applySkinColours must have run first. `y0` is the row's top edge, and vertical positions in the
// sheet are offsets from it.
void drawSkinRow (juce::Graphics& g, cc::RuvadOzidLookAndFeel& lf, int y0)
{
    juce::Component host;
    // Children look up their look-and-feel through the parent, so setting it here covers each
    // widget added below.
    host.setLookAndFeel (&lf);
    host.setBounds (0, 0, 1400, 500);

    g.setColour (cc::outside);
    g.fillRect (0, y0, 1400, 500);
    g.setColour (cc::text);
    g.setFont (cc::font (16, true));
    g.drawText (cc::getSkin() == cc::Skin::caldra ? "SKIN CALDRA" : "SKIN SIDECHAIN", 12, y0 + 4, 300, 20,
                juce::Justification::centredLeft, false);

    // Zones with titles.
    cc::drawZone (g, { 12, (float) y0 + 30, 300, 200 }, false, 9);
    cc::drawSectionTitle (g, { 12, (float) y0 + 30, 300, 200 }, "Trigger", cc::layerA);
    cc::drawZone (g, { 324, (float) y0 + 30, 300, 200 }, true, 9);
    cc::drawSectionTitle (g, { 324, (float) y0 + 30, 300, 200 }, "Ring  LOW", cc::vexlo);

    // Buttons: toggles off / on / on disabled, radio lit, vexlo lit, pressed.
    struct B { const char* text; bool toggling, on, enabled, vexlo, down; juce::Colour colour; };
    // Columns after the text are toggling, on, enabled, vexlo and down. The fourth row is lit
    // without toggling on click, which is how a radio button looks when chosen.
    const B buttons[] = { { "DUCK", true, false, true, false, false, cc::neon },
                          { "RING", true, true, true, false, false, cc::vexlo },
                          { "BYPASS", true, true, false, false, false, cc::layerC },
                          { "MID", false, true, true, false, false, cc::neon },
                          { "RING", false, true, true, true, false, cc::neon },
                          { "PRESS", false, false, true, false, true, cc::neon } };
    for (int i = 0; i < 6; ++i)
    {
        const auto& b = buttons[i];
        juce::TextButton tb (b.text);
        host.addAndMakeVisible (tb);
        tb.setBounds (0, 0, 92, 28);
        tb.setClickingTogglesState (b.toggling);
        // Sets the lit state directly, which also works for the buttons that do not toggle on
        // click.
        tb.setToggleState (b.on, juce::dontSendNotification);
        // An opaque ARGB value is above the range of a signed 32-bit int, so it is stored as 64
        // bits to stay positive.
        tb.getProperties().set ("colour", (juce::int64) b.colour.getARGB());
        if (b.vexlo)
            tb.getProperties().set ("vexlo", true);
        tb.setEnabled (b.enabled);
        if (b.down)
            tb.setState (juce::Button::buttonDown);
        // Two groups of three, 96 pixels apart: button 4 lands at 336 + 96 * 1 = 432.
        paintComponentAt (g, tb, (i < 3 ? 24 : 336) + 96 * (i % 3), y0 + 70);
        host.removeChildComponent (&tb);
    }

    // Combo boxes, enabled and disabled.
    for (int i = 0; i < 2; ++i)
    {
        juce::ComboBox box;
        host.addAndMakeVisible (box);
        // Item ids start at 1 because a ComboBox reserves 0 for no selection; id 1 is therefore
        // STEREO.
        box.addItemList ({ "STEREO", "MID", "SIDE" }, 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (0, 0, 124, 28);
        box.setEnabled (i == 0);
        paintComponentAt (g, box, 24 + 140 * i, y0 + 120);
        host.removeChildComponent (&box);
    }

    // Lamps at several levels and the value tag.
    const float levels[] = { 0.0f, 0.015f, 0.4f, 1.0f };
    for (int i = 0; i < 4; ++i)
        cc::drawLed (g, { 350.0f + 40 * (float) i, (float) y0 + 135 }, 14, cc::amber, levels[i]);
    cc::drawValueTag (g, { 520, (float) y0 + 120, 100, 28 }, "-6.0 dB", cc::neon);

    // Knob widgets: min, mid, bipolar +6, disabled, and the inline form.
    struct K { const char* label; double lo, hi, v; bool enabled; juce::Colour colour; };
    // Columns are label, low, high, value, enabled and colour. OUTPUT has a range on both sides of
    // zero, so its +6 shows how a bipolar value is drawn.
    const K knobs[] = { { "LENGTH", 0, 100, 0, true, cc::amber }, { "SENS", 0, 100, 55, true, cc::layerA },
                        { "OUTPUT", -24, 24, 6, true, cc::layerB }, { "MIX", 0, 100, 100, false, cc::layerB },
                        { "RING DEPTH", 0, 100, 75, true, cc::vexlo } };
    int kx = 24;
    for (const auto& k : knobs)
    {
        cc::Knob knob (k.label, k.colour);
        host.addAndMakeVisible (knob);
        // The range goes first because a Slider clamps values to its current range, which starts
        // as 0 to 10; a value of 55 set earlier would be cut.
        knob.slider.setRange (k.lo, k.hi, 0.1);
        knob.slider.setValue (k.v, juce::dontSendNotification);
        knob.setEnabled (k.enabled);
        knob.setBounds (0, 0, 100, 110);
        paintComponentAt (g, knob, kx, y0 + 240);
        kx += 110;
        host.removeChildComponent (&knob);
    }
    {
        cc::Knob morph ("MORPH", cc::neon);
        host.addAndMakeVisible (morph);
        // The form and label width are set before setBounds, so they are in place when the size
        // change lays out the slider.
        morph.inlineLabel = true;
        morph.labelWidth = 60;
        morph.slider.setRange (0, 100, 1);
        morph.slider.setValue (30, juce::dontSendNotification);
        morph.setBounds (0, 0, 170, 30);
        paintComponentAt (g, morph, 24, y0 + 360);
        host.removeChildComponent (&morph);
    }

    // Menu, screw, bezel, logo, resize corner.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (660, y0 + 30);
        // Comes after setOrigin because the clip rectangle is relative to the current origin.
        g.reduceClipRegion (0, 0, 200, 100); // a menu fills its whole window
        lf.drawPopupMenuBackground (g, 200, 100);
        const char* items[] = { "STEREO", "MID", "SIDE", "", "DISABLED" };
        // One item for each state: 0 ticked, 1 highlighted, 2 plain, 3 a separator and 4 inactive.
        // The last one ends at 4 + 19 * 5 = 99, just inside the 100 pixel menu.
        for (int i = 0; i < 5; ++i)
            lf.drawPopupMenuItem (g, { 0, 4 + 19 * i, 200, 19 }, i == 3, i != 4, i == 1, i == 0, false, items[i], {},
                                  nullptr, nullptr);
    }
    cc::drawScrew (g, { 890, (float) y0 + 50 }, 8);
    cc::drawScreenBezel (g, { 880, (float) y0 + 80, 180, 110 }, 8);
    cc::drawLogo (g, { 1080, (float) y0 + 30, 64, 64 });
    cc::drawLogo (g, { 1160, (float) y0 + 46, 32, 32 });
    {
        juce::Graphics::ScopedSaveState state (g);
        for (int i = 0; i < 3; ++i)
        {
            // Origins add up within the saved state. The first pass moves to 1080 and the later
            // ones shift by 30, giving 1080, 1110 and 1140 for idle, hovered and dragged.
            g.setOrigin (i == 0 ? 1080 : 30, i == 0 ? y0 + 110 : 0);
            lf.drawCornerResizer (g, 24, 24, i == 1, i == 2);
        }
    }
    // Knob caps as images, straight and turned.
    const auto& cap = cc::knobCapImage();
    g.drawImage (cap, { 1230, (float) y0 + 30, 72, 72 });
    caption (g, "knob cap", 1230, y0 + 104);
    {
        juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        host.addAndMakeVisible (s);
        s.setRange (0, 1);
        s.setValue (0.7);
        s.setColour (juce::Slider::rotarySliderFillColourId, cc::neon);
        s.setBounds (0, 0, 140, 140);
        paintComponentAt (g, s, 660, y0 + 240);
        // The same slider is drawn again at 56 pixels, so the rotary drawing can be judged large
        // and small.
        s.setSize (56, 56);
        paintComponentAt (g, s, 820, y0 + 240);
        host.removeChildComponent (&s);
    }
    // The transport texts, whose symbols come from the embedded fonts.
    g.setColour (juce::Colours::white);
    g.setFont (cc::font (17, true));
    // The symbols are outside ASCII, so the bytes must be marked as UTF-8; a plain char string is
    // taken as ASCII by juce::String.
    g.drawText (juce::CharPointer_UTF8 ("\xe2\x9d\x9a\xe2\x9d\x9a PAUSE   PLAY \xe2\x96\xb6   STOP \xe2\x96\xa0"),
                24, y0 + 410, 400, 24, juce::Justification::centredLeft, false);
    g.setFont (cc::font (17, false));
    g.drawText (juce::CharPointer_UTF8 ("\xe2\x9d\x9a\xe2\x9d\x9a PAUSE   PLAY \xe2\x96\xb6   STOP \xe2\x96\xa0"),
                24, y0 + 440, 400, 24, juce::Justification::centredLeft, false);
    caption (g, "toggle off / on / on disabled", 24, y0 + 100);
    caption (g, "radio lit / vexlo / pressed", 336, y0 + 100);
    caption (g, "lamps 0 / .015 / .4 / 1", 340, y0 + 152);
    // Detaches the look before the host is destroyed; `lf` belongs to the caller, who uses it
    // again for the next row.
    host.setLookAndFeel (nullptr);
}

TEST (CcContactSheet, WritesAllWidgetsInBothSkins)
{
    cc::RuvadOzidLookAndFeel lf;
    juce::Image sheet (juce::Image::ARGB, 1400, 1000, true);
    {
        juce::Graphics g (sheet);
        for (auto skin : { cc::Skin::sidechain, cc::Skin::caldra })
        {
            cc::setSkin (skin);
            // Runs after setSkin and before drawing, so that the second row does not keep the
            // colours of the first.
            lf.applySkinColours();
            drawSkinRow (g, lf, skin == cc::Skin::sidechain ? 0 : 500);
        }
    }
    // The skin is shared by the whole test program. It is put back before the ASSERTs below, which
    // could leave the test early.
    cc::setSkin (cc::Skin::sidechain);

    const juce::File out (juce::String (VEXLO_TEST_OUTPUT_DIR) + "/cc_contact_sheet.png");
    // A FileOutputStream continues at the end of an existing file, so an old sheet has to go
    // first.
    out.deleteFile();
    {
        // The inner scope closes the stream, so the data is flushed before the size is read.
        juce::FileOutputStream stream (out);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, stream));
    }
    EXPECT_GT (out.getSize(), 10000);
}
} // namespace
