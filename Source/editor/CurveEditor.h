#pragma once

#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>
#include "ShowingCheck.h"
#include "Curve.h"

class VexloSidechainProcessor;

// The screen on which one curve of the processor's curve table is drawn and edited:
// a ducking curve (rows 0..3, slot A or B) or a ring curve (rows 4..7, slot A).
// Reads curves only from copies taken under the processor's curve lock and writes
// them only through VexloSidechainProcessor::setCurve. Message thread only.
class CurveEditor : public juce::Component,
                    public juce::Timer
{
public:
    explicit CurveEditor (VexloSidechainProcessor& processor);
    ~CurveEditor() override;

    // Points the editor at curve row 0..7 and slot 0..1 (out-of-range values are clamped);
    // ends any drag and hover and redraws.
    void setTarget (int row, int slot);
    // Redraws after curves changed outside the editor (preset, copy, upload, restore).
    void refresh();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void timerCallback() override;

    // Called after every committed edit when set.
    std::function<void()> onChange;

private:
    VexloSidechainProcessor& processor;
    int target = 0;
    int slot = 0;
    int band = 0;

public:
    // Edits go to the three band rows at once (never to the full-band row).
    bool link = false;

private:
    int dragPoint = -1;
    int dragHandle = -1;
    int hoverPoint = -1;
    int hoverHandle = -1;
    float bendAtPress = 0.0f;
    juce::Point<float> pressPos;
    float lastPlayhead = 1.0f;
    ShowingCheck showing;
    float lastMorph = -1.0f;
    double lastLengthMs = -1.0;
    juce::Image staticLayer;
    bool dirty = true;

    // Plot geometry in component units.
    float plotW() const;
    float plotH() const;
    float plotRight() const;
    float plotBottom() const;
    juce::Point<float> toScreen (float x, float y) const;
    juce::Point<float> toCurve (juce::Point<float> pos) const;

    // Copies of table curves, taken under the curve lock.
    vs::Curve curveAt (int row, int curveSlot) const;
    vs::Curve editedCurve() const;

    int hitPoint (juce::Point<float> pos) const;
    juce::Point<float> handlePos (int segment) const;
    bool nearCurve (juce::Point<float> pos) const;
    void updateHover (juce::Point<float> pos, juce::ModifierKeys mods);
    void commit (std::vector<vs::CurvePoint> points);

    // The same queries on a copy already taken.
    int hitPoint (const vs::Curve& curve, juce::Point<float> pos) const;
    juce::Point<float> handlePos (const vs::Curve& curve, int segment) const;
    bool hasHandle (const vs::Curve& curve, int segment) const;
    int hitHandle (const vs::Curve& curve, juce::Point<float> pos) const;
    bool nearCurve (const vs::Curve& curve, juce::Point<float> pos) const;
    int segmentUnder (const vs::Curve& curve, juce::Point<float> pos) const;

    bool dragInProgress() const noexcept { return dragPoint >= 0 || dragHandle > 0; }
    void notifyHost();
    // Reads morph, curve length and play position; the timer's work once the editor shows.
    void pollEngine();
    juce::Rectangle<int> playStrip (float position) const;

    juce::Path curvePath (const vs::Curve& curve) const;
    void paintStatic (juce::Graphics& g);
    void paintGrid (juce::Graphics& g);
    void paintScreen (juce::Graphics& g);
    void paintScreenCaldra (juce::Graphics& g);

    friend struct CurveEditorProbe; // unit tests

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
};
