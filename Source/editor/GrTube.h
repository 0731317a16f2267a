#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class VexloSidechainProcessor;

// Gain-reduction meter drawn as a glowing tube; runs its timer only while visible.
class GrTube : public juce::Component,
               public juce::SettableTooltipClient,
               public juce::Timer
{
public:
    explicit GrTube (VexloSidechainProcessor& processor);
    ~GrTube() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // Displayed amount 0..1 (1 = 12 dB or more of gain reduction).
    float getLevel() const noexcept { return level; }

private:
    VexloSidechainProcessor& processor;
    float level = 0.0f;

    void paintDrawnTube (juce::Graphics& g);
    void paintPhotograph (juce::Graphics& g, const juce::Image& photo);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrTube)
};
