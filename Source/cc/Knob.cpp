/*
 * Combines a rotary slider with a label and value text that the component paints itself,
 * repainting on slider callbacks. The layout is worked out twice, in resized() for the slider and
 * in paint() for the texts, so the two must change together. Nothing here lays out again when
 * inlineLabel or labelWidth changes, so set them before the bounds.
 */
#include "cc/Knob.h"
#include "cc/Fonts.h"
#include "cc/Palette.h"
#include "cc/Primitives.h"

namespace cc
{
Knob::Knob (juce::String labelText, juce::Colour colour)
    : label (std::move (labelText))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    slider.setPopupDisplayEnabled (false, false, nullptr, 2000);
    slider.setDoubleClickReturnValue (false, 0.0);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

Knob::~Knob()
{
    slider.removeListener (this);
}

void Knob::resized()
{
    const int W = getWidth(), H = getHeight();
    if (inlineLabel)
    {
        const int x = juce::jmin (labelWidth, W);
        slider.setBounds (x, 0, juce::jmin (W - x, H), H);
        return;
    }
    // The label strip takes its height first, then the value strip, and the knob gets the rest:
    // height 80 gives 22, 17 and 41, while height 30 gives 22, 8 and 0.
    const int n = juce::jmin (H, 22);
    const int v = juce::jmin (H - n, 17);
    slider.setBounds (0, n, W, H - n - v);
}

void Knob::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto value = slider.getTextFromValue (slider.getValue());
    const float a = isEnabled() ? 1.0f : 0.4f;
    const bool held = slider.isMouseButtonDown();

    if (! inlineLabel)
    {
        const float n = juce::jmin (H, 22.0f);
        // While the mouse button is down, the value tag takes the label's place.
        if (held)
        {
            drawValueTag (g, { 0.0f, 0.0f, W, n }, value, neon);
        }
        else
        {
            g.setFont (font (13.0f, true));
            g.setColour (text.withAlpha (a));
            g.drawText (label, juce::Rectangle<float> (0.0f, 0.0f, W, n), juce::Justification::centred, false);
        }
        const float v = juce::jmin (H - n, 17.0f);
        g.setFont (font (13.0f, false));
        g.setColour (text.withAlpha (a));
        g.drawText (value, juce::Rectangle<float> (0.0f, H - v, W, v), juce::Justification::centred, false);
        return;
    }

    const float lw = juce::jmin (W, (float) labelWidth);
    g.setFont (font (13.0f, true));
    g.setColour (text.withAlpha (a));
    g.drawText (label, juce::Rectangle<float> (0.0f, 0.0f, lw, H), juce::Justification::centredLeft, false);

    // The value starts 4 pixels past the knob's square: with W = 200, H = 24 and labelWidth = 60,
    // the knob ends at 84 and x0 is 88.
    const float x0 = lw + juce::jmin (W - lw, H + 4.0f);
    g.setFont (font (13.0f, false));
    g.setColour ((held ? juce::Colours::white : text).withAlpha (a));
    g.drawText (value, juce::Rectangle<float> (x0, 0.0f, juce::jmax (W - x0, 0.0f), H),
                juce::Justification::centredLeft, false);
}

void Knob::enablementChanged() { repaint(); }

void Knob::sliderValueChanged (juce::Slider*) { repaint(); }
// Drag start and end repaint even if the value stays the same, since paint() depends on the mouse
// button.
void Knob::sliderDragStarted (juce::Slider*) { repaint(); }
void Knob::sliderDragEnded (juce::Slider*) { repaint(); }
} // namespace cc
