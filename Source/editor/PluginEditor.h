/*
 * Declares the plug-in window and the component that holds its controls at a fixed design size.
 * Sound settings go through attachments to the processor's parameters, while view choices such as
 * band, slot and page go into a UI child of the state tree. retarget rebuilds the per-band
 * attachments, and a timer keeps enablement in line with the parameters. Member order matters:
 * each attachment is declared after its control, so it is destroyed first and detaches from a
 * control that still exists.
 */
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <juce_audio_processors/juce_audio_processors.h>
#include "PluginProcessor.h"
#include "cc/SkinKit.h"
#include "CurveEditor.h"
#include "GrTube.h"
#include "scope/VhsScreen.h"

// Holds every control at design coordinates (1240 x 818); the editor scales it as a whole.
class ContentView : public juce::Component
{
public:
    ContentView() = default;
    ~ContentView() override;
    void paint (juce::Graphics& g) override;

    // Captures the editor's this, which holds because the view is a member of the editor. While it
    // is empty, nothing is drawn.
    std::function<void (juce::Graphics&)> painter;
};

// The plug-in window: a fixed design scaled uniformly to the window size.
class VexloSidechainEditor : public juce::AudioProcessorEditor,
                             public juce::Timer,
                             public juce::ValueTree::Listener
{
public:
    explicit VexloSidechainEditor (VexloSidechainProcessor&);
    ~VexloSidechainEditor() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    // Acts on curvesVersion alone, so the editor's own writes of band, slot or page cause no
    // refresh.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // Other figures are built on this size: the resize limits in sizeWindow, the snapshot limit
    // 3.2258065 and the literal positions in layoutControls. Change them together.
    static constexpr int designWidth = 1240;
    static constexpr int designHeight = 818;

    // Tells whether the last mouse press on the ring toggle is still held.
    class PressWatch : public juce::MouseListener
    {
    public:
        ~PressWatch() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool down = false;
    };

    // A timer that fires once per start.
    class SettleTimer : public juce::Timer
    {
    public:
        ~SettleTimer() override;
        void timerCallback() override;
        // Starting the timer again before it fires restarts the wait, so a burst of events ends in
        // one call.
        std::function<void()> callback;
    };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void useMySkin();

    // Selection and enablement.
    void selectBand (int b);
    void selectSlot (int s);
    void selectModule (int m);
    void setRightPage (int p);
    // To be called after module, band or slot changes, or the knobs keep editing the previous
    // band.
    void retarget();
    // Runs on every 100 ms tick; the header key and the check on soloBox keep an unchanged state
    // from causing layout or repaints.
    void updateEnablement();
    void layoutCurveHeader();

    // Curve actions.
    void loadPreset();
    void copyToOtherSlot();
    void setLinked (bool link);
    static vs::Curve presetShape (int id);

    // Live resizing.
    void captureGestureShot();
    void commitResize();
    // The scope, the tube and the curve editor each animate every 33 ms: started together they wake
    // the message thread and repaint the window once per frame, not three times.
    void alignFrameTimers();
    void settleCommit();

    // View state.
    void refreshFromState();

    void paintContent (juce::Graphics& g);

    //==============================================================================
    VexloSidechainProcessor& processorRef;
    // Declared ahead of the controls and so released after them.
    juce::SharedResourcePointer<cc::DefaultLookAndFeelHolder> sharedLookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 600 };
    ContentView content;
    // Real header keys are 0 to 3, so a headerKey of -1 forces the next layout.
    int backgroundKey = -1, headerKey = -1;

    juce::TextButton duckToggle, ringToggle, multibandToggle, bypassToggle;
    std::unique_ptr<ButtonAttachment> duckAttachment, ringAttachment, multibandAttachment, bypassAttachment;
    PressWatch pressWatch;

    VhsScreen scope;
    CurveEditor curveEditor;

    juce::TextButton ringTab { "RING" }, duckTab { "DUCKING" };
    // Element i is lit for band i + 1; band 0 has no button.
    std::array<juce::TextButton, 3> bandButtons;
    juce::TextButton slotAButton { "A" }, slotBButton { "B" }, copyButton { "A>B" };
    juce::TextButton linkToggle;
    juce::ComboBox presetBox;
    juce::TextButton fineButton { "FINE" };

    cc::Knob depthKnob { "DEPTH", cc::neon }, morphKnob { "MORPH", cc::neon };
    juce::ComboBox stereoBox;
    // retarget replaces these two and ringDepthAttachment whenever the band changes, because each
    // band has its own parameters for them.
    std::unique_ptr<SliderAttachment> depthAttachment, morphAttachment;
    std::unique_ptr<ComboBoxAttachment> stereoAttachment;

    juce::ComboBox soloBox;
    cc::Knob xLowKnob { "LOW X", cc::accent }, xHighKnob { "HIGH X", cc::accent };
    std::unique_ptr<SliderAttachment> xLowAttachment, xHighAttachment;
    std::unique_ptr<ComboBoxAttachment> soloAttachment;

    juce::ComboBox carrierBox;
    cc::Knob ringDepthKnob { "RING DEPTH", cc::vexlo }, envFollowKnob { "ENV FOLLOW", cc::vexlo },
        biasKnob { "RM<>AM", cc::vexlo }, toneKnob { "TONE", cc::vexlo };
    std::unique_ptr<ComboBoxAttachment> carrierAttachment;
    std::unique_ptr<SliderAttachment> ringDepthAttachment, envFollowAttachment, biasAttachment, toneAttachment;

    int page = 1;
    cc::Skin mySkin = cc::Skin::sidechain;

    juce::ComboBox sourceBox, detModeBox;
    juce::TextButton listenToggle;
    cc::Knob scGainKnob { "SC GAIN", cc::layerA }, sensKnob { "SENS", cc::layerA }, threshKnob { "THRESH", cc::layerA },
        detHpfKnob { "DETECT HPF", cc::layerA }, holdKnob { "HOLD", cc::layerA };
    std::unique_ptr<ComboBoxAttachment> sourceAttachment, detModeAttachment;
    std::unique_ptr<ButtonAttachment> listenAttachment;
    std::unique_ptr<SliderAttachment> scGainAttachment, sensAttachment, threshAttachment, detHpfAttachment, holdAttachment;

    juce::ComboBox lenModeBox, lenSyncBox, rateBox;
    cc::Knob lengthKnob { "LENGTH", cc::amber }, lookaheadKnob { "LOOKAHEAD", cc::amber },
        preDuckKnob { "PRE-DUCK", cc::amber }, smoothKnob { "SMOOTH", cc::amber };
    std::unique_ptr<ComboBoxAttachment> lenModeAttachment, lenSyncAttachment, rateAttachment;
    std::unique_ptr<SliderAttachment> lengthAttachment, lookaheadAttachment, preDuckAttachment, smoothAttachment;

    cc::Knob mixKnob { "MIX", cc::layerB }, outputKnob { "OUTPUT", cc::layerB };
    std::unique_ptr<SliderAttachment> mixAttachment, outputAttachment;

    // In design coordinates, and empty until layoutControls runs; a header layout before that gets
    // a zero-sized row.
    juce::Rectangle<int> headerRect, curvePanelRect, rightPanelRect, triggerZoneRect, timeZoneRect, outputZoneRect;

    juce::Image backgroundCache;
    float backgroundScale = 0.0f;

    SettleTimer commitSettle, shotSettle;
    juce::Image gestureShot;
    // gestureActive lasts from the first step of a live resize to commitResize. committing starts
    // out true so that size changes during construction are applied at once; sizeWindow clears it
    // at its end. capturing is true while the snapshot is being painted.
    bool gestureActive = false, committing = true, capturing = false;

    GrTube tube;

    // module is 0 for ring and 1 for ducking; slot is 0 for A and 1 for B.
    int module = 1, band = 0, slot = 0;
    // The state timerCallback last saw; a difference from the parameter is what moves the band.
    bool lastMultiband = false;

private:
    // The "UI" child of the processor's state tree, created when missing; never kept.
    juce::ValueTree uiState();
    float rawValue (const char* parameterId) const;
    void notifyHostOfStateChange();

    void setupControls();
    void setupToggle (juce::TextButton& button, const juce::String& text, juce::Colour colour, const juce::String& tip);
    void setupCombo (juce::ComboBox& box, const juce::StringArray& items, const char* parameterId,
                     std::unique_ptr<ComboBoxAttachment>& attachment, const juce::String& tip);
    // The link between knob and parameter lasts as long as the returned object, which the caller
    // owns.
    std::unique_ptr<SliderAttachment> attach (cc::Knob& knob, const juce::String& parameterId);
    void layoutControls();
    void sizeWindow();
    void paintBackgroundLayer (juce::Graphics& g, int w, int h);
    void updateBackgroundCache (float physicalScale);
    // The cached background with the design point `origin` at g's origin.
    void drawBackgroundCache (juce::Graphics& g, float physicalScale, juce::Point<float> origin);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexloSidechainEditor)
};
