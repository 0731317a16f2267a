/*
 * Paints buttons, menus, combo boxes, knobs and the resize corner in one of two skins, chosen by
 * getSkin on each paint. The caldra branches come first in their methods and return early, using
 * photographs through drawNine where present and drawn shapes otherwise; the code after them
 * paints the other skin. Lamps and knob caps come from the shared images of Lamps. Colours that
 * the framework looks up by id are stored copies, so applySkinColours has to run again when the
 * skin changes. DefaultLookAndFeelHolder registers the object as the global default and withdraws
 * it again.
 */
#include "cc/LookAndFeel.h"
#include "cc/Fonts.h"
#include "cc/Lamps.h"
#include "cc/Palette.h"
#include "cc/WindowRenderer.h"

#include <cmath>

namespace cc
{
namespace
{
juce::Colour alpha (juce::Colour c, int byte)
{
    return c.withAlpha ((juce::uint8) byte);
}

juce::Colour buttonColour (const juce::Button& button)
{
    // The property holds the colour as an integer. Masking to 32 bits makes signed and unsigned
    // storage agree: -16711936 and 0xff00ff00 both give opaque green. Without the property the
    // button uses neon directly.
    const auto& value = button.getProperties()["colour"];
    if (value.isVoid())
        return neon;
    return skinned (juce::Colour ((juce::uint32) (static_cast<juce::int64> (value) & 0xffffffff)));
}

void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    g.fillRoundedRectangle (r, radius);
}

juce::Rectangle<float> box (float x, float y, float w, float h)
{
    // Insets on a very small component can make a size negative; it becomes zero here, for example
    // W - 6 when W is 0.
    return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
}

juce::Path arc (juce::Point<float> c, float radius, float from, float to)
{
    juce::Path p;
    // Angles are in radians clockwise from the top, and the final true starts a new sub-path, so
    // the arc is not joined to the path's origin.
    p.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
    return p;
}

juce::Rectangle<float> disc (juce::Point<float> c, float radius)
{
    return { c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius };
}

void drawCap (juce::Graphics& g, juce::Point<float> c, float capRadius, float angle, bool enabled)
{
    const auto& cap = knobCapImage();
    if (! cap.isValid())
        return;
    const float iw = (float) cap.getWidth(), ih = (float) cap.getHeight();
    g.setOpacity (enabled ? 1.0f : 0.5f);
    // The steps must keep this order: the image centre goes to the origin first, so that rotation
    // and scaling happen about it, and only then to c. A 320 pixel cap with a radius of 20 is
    // scaled by 0.125. The cap image faces upwards, so the angle is also the direction it points.
    g.drawImageTransformed (cap, juce::AffineTransform::translation (-iw / 2, -ih / 2)
                                     .rotated (angle)
                                     .scaled (2.0f * capRadius / iw)
                                     .translated (c.x, c.y));
    g.setOpacity (1.0f);
}
} // namespace

RuvadOzidLookAndFeel::RuvadOzidLookAndFeel()
{
    mediumTypeface = typefaceMedium();
    boldTypeface = typefaceBold();
    applySkinColours();
}

RuvadOzidLookAndFeel::~RuvadOzidLookAndFeel() = default;

juce::Typeface::Ptr RuvadOzidLookAndFeel::getTypefaceForFont (const juce::Font& f)
{
    // A bold font without a bold face falls back to the medium one, and only then to the
    // framework's choice.
    if (f.isBold() && boldTypeface != nullptr)
        return boldTypeface;
    if (mediumTypeface != nullptr)
        return mediumTypeface;
    return juce::LookAndFeel::getTypefaceForFont (f);
}

void RuvadOzidLookAndFeel::applySkinColours()
{
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, alpha (accent, 0x4c));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    // These match the arrow colours that drawComboBox uses for each skin, so text and arrow look
    // alike.
    setColour (juce::ComboBox::textColourId, getSkin() == Skin::caldra ? neon : lcdInk);
    setColour (juce::ComboBox::arrowColourId, neon);
    setColour (juce::TooltipWindow::backgroundColourId, panel);
    setColour (juce::TooltipWindow::textColourId, text);
    setColour (juce::TooltipWindow::outlineColourId, alpha (neon, 0x80));
}

//==============================================================================
// Buttons

void RuvadOzidLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool highlighted, bool down)
{
    // The key is inset by 2 pixels on each side, which leaves room for the shadow and glow. An 80
    // pixel button gives W = 76, and the glow rectangles of W + 4 cover the whole component again.
    const float W = (float) juce::jmax (button.getWidth() - 4, 0);
    const float H = (float) juce::jmax (button.getHeight() - 4, 0);
    const bool toggling = button.getClickingTogglesState();
    const bool on = button.getToggleState();
    const auto colour = buttonColour (button);

    if (getSkin() == Skin::caldra)
    {
        const auto glow = toggling ? colour : accent;
        // Looked up once, at the first paint in this skin. If the photograph is missing, the image
        // stays invalid and the drawn key below is used for the rest of the run.
        static const juce::Image photo = caldraPart ("button_caldra_png");

        if (photo.isValid())
        {
            g.setColour (alpha (juce::Colours::black, 0x99));
            fillRounded (g, { 2.5f, 3.5f, W, H }, 3.0f);
            // With H = 24 the corners are drawn at most 8.64 pixels wide, and the glowing inner
            // field starts 5.76 pixels inside the key.
            drawNine (g, photo, { 2.0f, 2.0f, W, H }, 0.34f, 0.36f * H);
            const auto inner = juce::Rectangle<float> (2.0f, 2.0f, W, H).reduced (0.24f * H);
            // The on state takes precedence, so hovering or pressing changes the look only while
            // the button is off.
            if (on)
            {
                g.setColour (alpha (glow, 0x38));
                fillRounded (g, { 0.0f, 0.0f, W + 4, H + 4 }, 4.0f);
                g.setGradientFill (juce::ColourGradient (alpha (glow.brighter (0.4f), 0xd9), inner.getCentre(),
                                                         alpha (glow, 0x73), inner.getTopLeft(), true));
                fillRounded (g, inner, 2.0f);
                g.setColour (alpha (juce::Colours::white, 0x40));
                fillRounded (g, box (inner.getX() + 2, inner.getY() + 1, inner.getWidth() - 4, 0.35f * inner.getHeight() - 2), 2.0f);
            }
            else if (highlighted || down)
            {
                g.setColour (alpha (juce::Colours::white, down ? 0x24 : 0x12));
                fillRounded (g, inner, 2.0f);
            }
            return;
        }

        g.setColour (alpha (juce::Colours::black, 0xcc));
        fillRounded (g, { 2.0f, 3.5f, W, H }, 3.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2f34), 2.0f, 2.0f,
                                                 juce::Colour (0xff121518), 2.0f, H + 2.0f, false));
        fillRounded (g, { 2.0f, 2.0f, W, H }, 3.0f);

        const auto inner = box (5.0f, 5.0f, W - 6, H - 6);
        // Both branches leave a fill set for the inner field, which is painted once after them.
        // Nothing may change the fill in between.
        if (on)
        {
            g.setColour (alpha (glow, 0x47));
            fillRounded (g, { 0.0f, 0.0f, W + 4, H + 4 }, 4.0f);
            g.setGradientFill (juce::ColourGradient (alpha (glow, 0x8c), inner.getCentre(),
                                                     alpha (glow, 0x40), { 5.0f, 5.0f }, true));
        }
        else
        {
            const juce::Colour well (0xff0b0d0f);
            g.setColour (down ? well.brighter (0.25f) : highlighted ? well.brighter (0.12f) : well);
        }
        fillRounded (g, inner, 2.0f);

        g.setColour (alpha (juce::Colours::white, on ? 0x59 : 0x1f));
        g.drawLine (7.0f, 5.5f, inner.getWidth() + 3.0f, 5.5f, 1.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle ({ 2.0f, 2.0f, W, H }, 3.0f, 1.0f);
        return;
    }

    // A toggling button shows its state by the lamp, so its key face never takes the lit colour.
    // drawButtonText repeats this rule and must stay in step.
    const bool lit = on && ! toggling;

    // A pressed key loses its shadow and sits one pixel lower, which makes it look pushed in.
    if (! down)
    {
        g.setColour (alpha (juce::Colours::black, 0x59));
        fillRounded (g, { 3.0f, 4.0f, W, H }, 4.0f);
    }

    // The presence of the property alone selects the other lit colour; its value is not read.
    auto body = lit ? (button.getProperties().contains ("vexlo") ? juce::Colour (0xffff3fa4) : keyOn) : key;
    if (highlighted)
        body = body.brighter (0.06f);
    float top = 2.0f;
    if (down)
    {
        body = body.darker (0.08f);
        top = 3.0f;
    }

    if (lit)
    {
        g.setColour (alpha (body, 0x40));
        g.drawRoundedRectangle ({ 0.5f, top - 1.5f, W + 3, H + 3 }, 5.5f, 3.0f);
    }

    g.setGradientFill (juce::ColourGradient (body.brighter (0.12f), 0.0f, top, body.darker (0.08f), 0.0f, top + H, false));
    fillRounded (g, { 2.0f, top, W, H }, 4.0f);

    g.setColour (alpha (juce::Colours::white, 0x2e));
    g.drawLine (5.0f, top + 1, W - 1, top + 1, 1.0f);

    g.setColour (lit ? body.darker (0.4f) : alpha (edge, 0xcc));
    g.drawRoundedRectangle (box (2.5f, top + 0.5f, W - 1, H - 1), 4.0f, 1.0f);

    // The lamp goes on last, over the finished key. It is at full level when on, at 0.4 when on
    // but disabled, and at 0 when off.
    if (toggling)
        drawLed (g, { 14.0f, top + H / 2 }, 7.0f, colour, on ? (button.isEnabled() ? 1.0f : 0.4f) : 0.0f);
}

juce::Font RuvadOzidLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text grows with the button until 15, which is reached at a height of about 27; a height
    // of 20 gives 11.
    return font (juce::jmin (0.55f * (float) buttonHeight, 15.0f), true);
}

void RuvadOzidLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    const bool toggling = button.getClickingTogglesState();
    const bool on = button.getToggleState();

    g.setFont (getTextButtonFont (button, h));

    juce::Colour colour;
    juce::Rectangle<int> area (4, 2, juce::jmax (w - 8, 0), juce::jmax (h - 4, 0));

    if (getSkin() == Skin::caldra)
    {
        colour = on ? juce::Colours::white : toggling ? alpha (buttonColour (button), 0xd9) : text;
    }
    else
    {
        const bool lit = on && ! toggling;
        colour = lit ? juce::Colours::white : ink;
        // Text starts at x = 20 to clear the lamp, which is centred on 14 and reaches to about 19.
        // The width of w - 24 leaves 4 pixels on the right.
        if (toggling)
            area = { 20, 2, juce::jmax (w - 24, 0), juce::jmax (h - 4, 0) };
        // Follows the key face, which drawButtonBackground lowers by one pixel while pressed.
        if (button.getState() == juce::Button::buttonDown)
            area.translate (0, 1);
    }

    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.4f);

    g.setColour (colour);
    g.drawText (button.getButtonText(), area, juce::Justification::centred, false);
}

//==============================================================================
// Pop-up menus

void RuvadOzidLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (panel);
    g.setColour (alpha (neon, 0x80));
    g.drawRect (0, 0, width, height, 1);
}

void RuvadOzidLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                              bool isActive, bool isHighlighted, bool isTicked, bool,
                                              const juce::String& itemText, const juce::String&,
                                              const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        g.setColour (panelEdge);
        g.fillRect (area.getX() + 6, area.getY() + area.getHeight() / 2 - 1, juce::jmax (area.getWidth() - 12, 0), 1);
        return;
    }

    const auto r = area.toFloat();
    // An inactive item gets no highlight, so it does not look selectable under the mouse.
    if (isActive && isHighlighted)
    {
        g.setColour (alpha (accent, 0x4c));
        g.fillRect (r);
    }

    g.setFont (getPopupMenuFont());
    g.setColour (isTicked ? neon : alpha (text, isActive ? 0xe6 : 0x66));
    // Both prefixes are two characters long, so ticked and unticked labels line up in a monospaced
    // face.
    g.drawText ((isTicked ? "> " : "  ") + itemText,
                box (r.getX() + 8, r.getY(), r.getWidth() - 16, r.getHeight()),
                juce::Justification::centredLeft, true);
}

juce::Font RuvadOzidLookAndFeel::getPopupMenuFont()
{
    return font (14.0f, false);
}

//==============================================================================
// Combo boxes

void RuvadOzidLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& comboBox)
{
    const float W = (float) juce::jmax (width - 4, 0);
    const float H = (float) juce::jmax (height - 4, 0);
    const bool enabled = comboBox.isEnabled();
    const float e = enabled ? 1.0f : 0.4f;
    const auto inner = box (4.0f, 4.0f, W - 4, H - 4);

    // In component coordinates the arrow is centred 14 pixels from the right edge and at half the
    // height: a height of 24 gives H = 20 and cy = 12.
    const float ax = W - 10, cy = H / 2 + 2;
    juce::Path arrow;
    arrow.addTriangle (ax - 4.5f, cy - 2.5f, ax + 4.5f, cy - 2.5f, ax, cy + 3.0f);

    if (getSkin() == Skin::caldra)
    {
        static const juce::Image photo = caldraPart ("combo_caldra_png");
        if (photo.isValid())
        {
            drawNine (g, photo, { 2.0f, 2.0f, W, H }, 0.1f, 5.0f);
        }
        else
        {
            g.setColour (juce::Colour (0xff2c3237));
            fillRounded (g, { 2.0f, 2.0f, W, H }, 3.0f);
            g.setColour (juce::Colour (0xff030904));
            fillRounded (g, inner, 2.0f);
        }
        // The shade under the top edge covers photograph and drawn box alike. The gradient runs
        // from y = 4 to 10, exactly the 6 pixels filled below.
        g.setGradientFill (juce::ColourGradient (alpha (juce::Colours::black, 0xcc), 0.0f, 4.0f,
                                                 alpha (juce::Colours::black, 0), 0.0f, 10.0f, false));
        g.fillRect (juce::Rectangle<float> (4.0f, 4.0f, inner.getWidth(), 6.0f));
        // A faint neon wash over the field, dimmed together with the arrow when the box is
        // disabled.
        g.setColour (neon.withAlpha (0.08f * e));
        fillRounded (g, inner, 2.0f);
        g.setColour (neon.withAlpha (e));
        g.fillPath (arrow);
        return;
    }

    // The light shape lies half a pixel right and one pixel down from the dark one painted over
    // it, so only a thin bright edge shows at the right and bottom.
    g.setColour (alpha (juce::Colours::white, 0x33));
    fillRounded (g, { 2.5f, 3.0f, W, H }, 4.0f);
    g.setColour (alpha (juce::Colours::black, 0x8c));
    fillRounded (g, { 2.0f, 2.0f, W, H }, 4.0f);

    const auto face = enabled ? lcdBg : lcdBg.darker (0.35f);
    g.setGradientFill (juce::ColourGradient (face.brighter (0.06f), inner.getCentre(),
                                             face.darker (0.08f), inner.getTopLeft(), true));
    fillRounded (g, inner, 3.0f);

    g.setGradientFill (juce::ColourGradient (alpha (juce::Colours::black, 0x59), 0.0f, 4.0f,
                                             alpha (juce::Colours::black, 0), 0.0f, 9.0f, false));
    fillRounded (g, { 4.0f, 4.0f, inner.getWidth(), 5.0f }, 3.0f);

    g.setColour (alpha (juce::Colours::white, 0x14));
    fillRounded (g, box (4.0f, 4.0f, inner.getWidth(), 0.45f * inner.getHeight()), 3.0f);

    g.setColour (lcdInk.withAlpha (enabled ? 0.9f : 0.5f));
    g.fillPath (arrow);
}

juce::Font RuvadOzidLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font (14.0f, false);
}

void RuvadOzidLookAndFeel::positionComboBoxText (juce::ComboBox& comboBox, juce::Label& label)
{
    // The label ends 20 pixels before the right edge, just short of the arrow, whose left corner
    // is 18.5 pixels from it.
    label.setBounds (6, 1, comboBox.getWidth() - 26, comboBox.getHeight() - 2);
    label.setFont (getComboBoxFont (comboBox));
}

//==============================================================================
// Rotary knobs

void RuvadOzidLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float pos, float startAngle, float endAngle, juce::Slider& slider)
{
    // Half the shorter side less a 2 pixel margin, so a 40 x 40 knob has a radius of 18.
    const float r = (float) (juce::jmin (width, height) - 4) / 2.0f;
    const juce::Point<float> c ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    const auto k = skinned (slider.findColour (juce::Slider::rotarySliderFillColourId));
    const bool enabled = slider.isEnabled();

    // The origin is the value from which the lit part grows. The slider property wins; otherwise
    // it is zero for a range that spans zero, such as -12 to 12, and the minimum for other ranges.
    double origin;
    const auto& prop = slider.getProperties()["origin"];
    if (! prop.isVoid())
        origin = static_cast<double> (prop);
    else
        origin = (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0) ? 0.0 : slider.getMinimum();
    // Converting through the slider applies its skew, so the origin lies on the same scale as pos.
    const float po = (float) slider.valueToProportionOfLength (origin);

    const float span = endAngle - startAngle;
    const float aV = startAngle + pos * span;
    const float aO = startAngle + po * span;

    if (getSkin() == Skin::caldra)
    {
        const float e = enabled ? 1.0f : 0.35f;
        const int n = r > 34.0f ? 21 : 15;
        const float d = juce::jmax (0.045f * r, 1.4f);
        const float Q = r - d - 1.0f;
        // Half the gap between dots, added at both ends so that the dot nearest to the value
        // lights up. With 15 dots, the origin at 0 and pos at 0.5, the limit is about 0.536 and
        // dots 0 to 7 are lit.
        const float half = 0.5f / (float) (n - 1);
        const float lo = juce::jmin (pos, po) - half, hi = juce::jmax (pos, po) + half;
        // At the origin no dot is lit; without this test the widened range could still light the
        // one there.
        const bool moved = std::abs (pos - po) > 0.002f;

        for (int i = 0; i < n; ++i)
        {
            const float u = (float) i / (float) (n - 1);
            const float a = startAngle + u * span;
            const juce::Point<float> p (c.x + Q * std::sin (a), c.y - Q * std::cos (a));
            const bool lit = moved && u >= lo && u <= hi;
            if (lit)
            {
                g.setColour (k.withAlpha (0.25f * e));
                g.fillEllipse (disc (p, 2.4f * d));
            }
            g.setColour (lit ? k.brighter (0.2f).withMultipliedAlpha (e) : juce::Colour (0xff2a3034));
            g.fillEllipse (disc (p, d));
        }

        // The dots reach inwards to Q - d, so this leaves a gap of 2 d between them and the cap.
        const float C = Q - 3.0f * d;
        g.setColour (alpha (juce::Colours::black, 0x99));
        g.fillEllipse (disc ({ c.x + 0.06f * C, c.y + 0.14f * C }, 1.04f * C));
        drawCap (g, c, C, aV, enabled);

        // The value marker sits at 62% of the cap radius in the direction of aV and is painted
        // after the cap, which would otherwise hide it.
        const juce::Point<float> q (c.x + 0.62f * C * std::sin (aV), c.y - 0.62f * C * std::cos (aV));
        const float l = juce::jmax (0.11f * C, 1.6f);
        g.setColour (k.withAlpha (0.3f * e));
        g.fillEllipse (disc (q, 2.0f * l));
        g.setColour (k.brighter (0.3f).withAlpha (k.withMultipliedAlpha (e).getAlpha()));
        g.fillEllipse (disc (q, l));
        return;
    }

    // For r = 30 the track radius is 25.8 and the value arc is 2.4 wide. The cap radius below
    // becomes 22.44, which clears the arc's inner edge at 24.6.
    const float R = 0.86f * r;
    const float t = juce::jmax (0.08f * r, 2.0f);
    const juce::PathStrokeType groove (t + 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto track = arc (c, R, startAngle, endAngle);
    g.setColour (alpha (juce::Colours::white, 0x14));
    // The light copy one pixel lower is stroked first, so the dark groove leaves only its lower
    // edge visible.
    g.strokePath (track, groove, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (alpha (juce::Colours::black, 0x66));
    g.strokePath (track, groove);

    if (std::abs (aV - aO) > 0.001f)
    {
        g.setColour (k.withMultipliedAlpha (enabled ? 1.0f : 0.35f));
        // Sorting the two angles lets the arc run from the origin in either direction, for values
        // below it as well as above.
        g.strokePath (arc (c, R, juce::jmin (aV, aO), juce::jmax (aV, aO)),
                      juce::PathStrokeType (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const float C = R - 1.4f * t;
    g.setColour (alpha (juce::Colours::black, 0x47));
    g.fillEllipse (disc ({ c.x + 0.1f * C, c.y + 0.16f * C }, C));
    drawCap (g, c, C, aV, enabled);
}

//==============================================================================
// Resize corner

void RuvadOzidLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const float a = isMouseDragging ? 1.0f : isMouseOver ? 0.85f : 0.45f;
    const float s = (float) juce::jmin (w, h);
    const float fw = (float) w, fh = (float) h;

    // Three diagonals at growing distances from the corner. With s = 16 the first runs from 4.48
    // pixels left of the right edge to 4.48 above the bottom. Each is drawn wide and faint first,
    // then thin and strong, for a glow.
    for (const float f : { 0.28f, 0.56f, 0.84f })
    {
        const juce::Line<float> line (fw - f * s, fh - 2.0f, fw - 2.0f, fh - f * s);
        g.setColour (neon.withAlpha (0.18f * a));
        g.drawLine (line, 4.0f);
        g.setColour (neon.withAlpha (a));
        g.drawLine (line, 1.4f);
    }
}

std::unique_ptr<juce::LowLevelGraphicsContext> RuvadOzidLookAndFeel::createGraphicsContext (const juce::Image& imageToRenderOn,
                                                                                          juce::Point<int> origin,
                                                                                          const juce::RectangleList<int>& initialClip)
{
    return std::make_unique<WindowRenderer> (imageToRenderOn, origin, initialClip);
}

//==============================================================================

DefaultLookAndFeelHolder::DefaultLookAndFeelHolder()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

DefaultLookAndFeelHolder::~DefaultLookAndFeelHolder()
{
    // Must happen before the member is destroyed, or the framework would keep a pointer to a dead
    // object. The destructor body runs before members are torn down, and null brings back the
    // framework's own default.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace cc
