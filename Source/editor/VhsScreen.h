#pragma once
#include <cstdint>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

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

    // The editor assigns these directly when the state changes behind its back (no write-back).
    bool splitView = false;
    double shiftMs = 0.0;

    float getZoom() const noexcept { return zoom; }
    float getView() const noexcept { return view; }
    float getActivity() const noexcept { return activity; }
    float getNoise() const noexcept { return noise; }
    float getGlitch() const noexcept { return glitch; }
    float getAnimTime() const noexcept { return animTime; }
    float getDisplayGain() const noexcept { return displayGain; }
    // The half-resolution picture built by the last paint.
    const juce::Image& getContentImage() const noexcept { return contentImage; }

    // Length of one bar at the published tempo and metre.
    double barMs() const noexcept;

private:
    VexloSidechainProcessor& processor;
    juce::Image contentImage;
    juce::Image scanlineImage;
    std::uint64_t rngState = 0x5eed;
    float animTime = 0.0f;
    float glitch = -1.0f;
    float noise = 0.15f;
    std::int32_t lastTriggerCount = 0;
    float activity = 0.0f;
    float displayGain = 1.0f;
    float zoom = 1.0f;
    float view = 0.0f;
    double shiftAtPress = 0.0;
    bool dragMoved = false;
    std::vector<float> columnOut, columnSc, columnGain, columnRing;

    juce::ValueTree uiTree();
    void toggleSplitView();
    void notifyHost();

    // drand48-style generator: visual noise only.
    std::uint32_t nextBits() noexcept;
    float randomFloat() noexcept;
    int randomBelow (int n) noexcept;

    void renderContent (juce::Graphics& g, int pw, int ph);
    void drawStrips (juce::Graphics& g, int innerW, int innerH);
    void drawScanlines (juce::Graphics& g, int innerW, int innerH);
    void drawTexts (juce::Graphics& g, int innerW, int innerH);
    void drawLegend (juce::Graphics& g, int innerW);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VhsScreen)
};
