#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cc
{
// The kit's look-and-feel: key-shaped buttons with lamps, liquid-crystal combo boxes,
// knob caps, neon menus, all text in the embedded monospaced typefaces.
class RuvadOzidLookAndFeel : public juce::LookAndFeel_V4
{
public:
    RuvadOzidLookAndFeel();
    ~RuvadOzidLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // The framework's renderer, able to copy opaque pictures straight into a window (WindowRenderer).
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& imageToRenderOn, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& initialClip) override;

    // Sets the framework colour ids that follow the palette; call after a skin switch.
    void applySkinColours();

    // Typefaces used for fonts that carry none of their own (null: framework default).
    juce::Typeface::Ptr mediumTypeface;
    juce::Typeface::Ptr boldTypeface;

private:
    JUCE_DECLARE_NON_COPYABLE (RuvadOzidLookAndFeel)
};

// Shared by every open editor through juce::SharedResourcePointer; installs the look-and-feel
// as the framework default while it lives.
class DefaultLookAndFeelHolder
{
public:
    DefaultLookAndFeelHolder();
    ~DefaultLookAndFeelHolder();

    RuvadOzidLookAndFeel lookAndFeel;
};
} // namespace cc
