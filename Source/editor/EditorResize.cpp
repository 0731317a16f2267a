/*
 * Handles live resizing without repainting the controls at each step. The first step hides the
 * content, and paint stretches a snapshot instead; each step restarts a 150 ms timer, and when
 * that runs out with no mouse button held, commitResize applies the new scale. A fresh snapshot
 * follows 600 ms later, ready for the next gesture.
 */
#include "editor/PluginEditor.h"

VexloSidechainEditor::SettleTimer::~SettleTimer() = default;

void VexloSidechainEditor::SettleTimer::timerCallback()
{
    // Stopped before the callback, because settleCommit starts this same timer again while a
    // button is held.
    stopTimer();
    if (callback)
        callback();
}

void VexloSidechainEditor::resized()
{
    if (! committing && getWidth() > 0 && isShowing())
    {
        // A step of a live resize: paint the stretched snapshot until the size settles.
        if (! gestureActive)
        {
            // Has to come before gestureActive is set: captureGestureShot returns at once during a
            // gesture.
            if (gestureShot.isNull())
                captureGestureShot();
            shotSettle.stopTimer();
            gestureActive = true;
            scope.stopTimer();
            content.setVisible (false);
        }
        repaint();
        commitSettle.startTimer (150);
        return;
    }

    const float k = (float) getWidth() / (float) designWidth;
    content.setTransform (juce::AffineTransform::scale (k));
    if (! committing && getWidth() > 0)
        uiState().setProperty ("uiScale", (double) k, nullptr);
}

void VexloSidechainEditor::mouseUp (const juce::MouseEvent&)
{
    if (! gestureActive)
        shotSettle.startTimer (600);
}

void VexloSidechainEditor::captureGestureShot()
{
    if (gestureActive || getWidth() <= 0)
        return;

    const float k = content.isTransformed() ? content.getTransform().mat00 : 1.0f;
    // Physical pixels per design unit are d * k: a 2x display at window scale 1.5 gives 3.
    const float d = juce::jmax (1.0f, juce::Component::getApproximateScaleFactorForComponent (this));
    capturing = true;
    // 3.2258065 x 1240 = 4000: the snapshot is never wider than 4000 pixels.
    const float s = juce::jlimit (0.25f, 3.2258065f, d * k);
    gestureShot = content.createComponentSnapshot (content.getLocalBounds(), true, s);
    capturing = false;
}

void VexloSidechainEditor::commitResize()
{
    gestureActive = false;
    const float k = (float) getWidth() / (float) designWidth;
    content.setTransform (juce::AffineTransform::scale (k));
    content.setVisible (true);
    // The first resize step stopped the scope, so it starts again here and is then brought into
    // step with the other animations.
    scope.startTimer (33);
    alignFrameTimers();
    uiState().setProperty ("uiScale", (double) k, nullptr);
    repaint();
    gestureShot = {};
    shotSettle.startTimer (600);
}

void VexloSidechainEditor::settleCommit()
{
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    if (mods.isLeftButtonDown() || mods.isRightButtonDown() || mods.isMiddleButtonDown())
    {
        commitSettle.startTimer (150); // the corner is still held
        return;
    }
    commitResize();
}
