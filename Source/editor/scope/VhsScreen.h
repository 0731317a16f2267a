#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>
#include "ScopePicture.h"
#include "ScreenComposition.h"
#include "ScreenTexts.h"
#include "editor/ShowingCheck.h"

class VexloSidechainProcessor;

// The one-bar scope, drawn as a video-tape screen. Reads the engine's published scope
// history and display values only; its view settings live in the "UI" state child.
class VhsScreen : public juce::Component,
                  public juce::SettableTooltipClient,
                  public juce::Timer
{
public:
    explicit VhsScreen (VexloSidechainProcessor& processor);
    ~VhsScreen() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // Bar shift in ms, wrapped into one bar, written to "UI"."barShiftMs".
    void setShiftMs (double ms);
    // Horizontal zoom 1..32 and first visible column, written to "UI"."scopeZoom"/"scopeView".
    void setView (float zoom, float start);

    // One animation step (what the timer does while the scope is showing).
    void advanceFrame();

    // What lies behind the scope, painted in the scope's units. Given one, the scope draws it into
    // its cached frame and paints as an opaque component, so its owner is not repainted behind it
    // on every frame. backdropChanged() asks for the frame to be drawn again.
    void setBackdrop (std::function<void (juce::Graphics&)> painter);
    void backdropChanged() noexcept { composition.invalidate(); }

    // The editor assigns these directly when the state changes behind its back (no write-back).
    bool splitView = false;
    double shiftMs = 0.0;

    float getZoom() const noexcept { return zoom; }
    float getView() const noexcept { return view; }
    float getActivity() const noexcept { return activity; }
    float getNoise() const noexcept { return noise; }
    float getGlitch() const noexcept { return glitch; }
    float getAnimTime() const noexcept { return animTime; }
    float getDisplayGain() const noexcept { return picture.displayGain(); }
    // The half-resolution picture built by the last paint.
    const juce::Image& getContentImage() const noexcept { return picture.image(); }
    // Where the last paint placed each two-row strip of the picture, in component units.
    const std::vector<juce::Point<int>>& getStripOrigins() const noexcept { return composition.stripOrigins(); }

    // Length of one bar at the published tempo and metre.
    double barMs() const noexcept;

    // The on-screen texts as the last paint drew them (transport word, timecode, status and
    // gain-reduction lines), each in its colour: they reach the screen as cached images.
    using ShownText = ScreenTexts::ShownText;
    std::vector<ShownText> shownTexts() const { return texts.shown(); }

    // Where glyphs from..to - 1 of a laid-out line and of its shadow's layout draw.
    static juce::Rectangle<float> glyphInk (const juce::GlyphArrangement& line, const juce::GlyphArrangement& shadow, int from, int to)
    {
        return ScreenTexts::glyphInk (line, shadow, from, to);
    }

private:
    VexloSidechainProcessor& processor;
    ShowingCheck showing;
    scope::Noise rng;

    // Animation state, stepped by the timer.
    float animTime = 0.0f;
    float glitch = -1.0f;
    float noise = 0.15f;
    float activity = 0.0f;
    std::int32_t lastTriggerCount = 0;

    // Interaction.
    float zoom = 1.0f;
    float view = 0.0f;
    double shiftAtPress = 0.0;
    bool dragMoved = false;

    // The layers, each keeping what it drew.
    ScopePicture picture;
    ScreenComposition composition;
    ScreenTexts texts;

    juce::ValueTree uiTree();
    void toggleSplitView();
    void notifyHost();
    // What the picture and the texts show this frame, read from the engine and the parameters.
    ScopePicture::View pictureView (bool caldra, int innerW, int innerH) const;
    ScreenTexts::Words words (bool caldra) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VhsScreen)
};
