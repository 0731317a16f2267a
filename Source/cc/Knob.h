#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cc
{
// A labelled rotary control: label above (or to the left), the knob, and its value text.
class Knob : public juce::Component,
             private juce::Slider::Listener
{
public:
    Knob (juce::String labelText, juce::Colour colour);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The texts' opacity follows enablement, which the framework does not repaint for.
    void enablementChanged() override;

    juce::Slider slider;
    juce::String label;
    bool inlineLabel = false; // label left, knob square, value right
    int labelWidth = 0;       // width kept for the label in the inline form

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace cc
