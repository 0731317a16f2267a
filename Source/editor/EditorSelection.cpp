/*
 * Handles the view choices of module, band, curve slot and right-hand page. The three select
 * methods store the choice in the UI state and call retarget, which points the curve editor and
 * the per-band knobs at the new target and then calls updateEnablement. The timer runs
 * updateEnablement too, so parameter changes made by the host show up here without a listener.
 */
#include "editor/PluginEditor.h"

void VexloSidechainEditor::selectBand (int b)
{
    // 0 is the choice while multiband is off; 1 to 3 match bandButtons 0 to 2, as the i + 1 in
    // retarget shows.
    band = juce::jlimit (0, 3, b);
    uiState().setProperty ("band", band, nullptr);
    retarget();
}

void VexloSidechainEditor::selectSlot (int s)
{
    slot = s;
    slotAButton.setToggleState (s == 0, juce::dontSendNotification);
    slotBButton.setToggleState (s == 1, juce::dontSendNotification);
    // The label gives the direction from the shown slot to the other one.
    copyButton.setButtonText (s == 0 ? "A>B" : "B>A");
    uiState().setProperty ("slot", s, nullptr);
    retarget();
}

void VexloSidechainEditor::selectModule (int m)
{
    module = m > 0 ? 1 : 0;
    uiState().setProperty ("module", module, nullptr);
    retarget();
    setRightPage (module);
}

void VexloSidechainEditor::setRightPage (int p)
{
    // 0 is ring, 1 ducking and 2 fine. selectModule passes 0 or 1, so choosing a module also
    // leaves the fine page.
    page = juce::jlimit (0, 2, p);
    uiState().setProperty ("page", page, nullptr);

    const bool ringPage = page == 0, duckPage = page == 1, finePage = page == 2;
    for (auto* c : std::initializer_list<juce::Component*> { &carrierBox, &ringDepthKnob, &envFollowKnob, &biasKnob,
                                                              &toneKnob })
        c->setVisible (ringPage);
    depthKnob.setVisible (duckPage);
    stereoBox.setVisible (duckPage);
    for (auto* c : std::initializer_list<juce::Component*> { &detHpfKnob, &holdKnob, &lookaheadKnob, &preDuckKnob,
                                                              &smoothKnob, &xLowKnob, &xHighKnob, &soloBox })
        c->setVisible (finePage);

    fineButton.setToggleState (finePage, juce::dontSendNotification);
    content.repaint (rightPanelRect);
}

void VexloSidechainEditor::retarget()
{
    ringTab.setToggleState (module == 0, juce::dontSendNotification);
    duckTab.setToggleState (module == 1, juce::dontSendNotification);
    for (int i = 0; i < 3; ++i)
        bandButtons[(size_t) i].setToggleState (band == i + 1, juce::dontSendNotification);

    // Rows 0 to 3 are the ducking bands and 4 to 7 the ring bands, so ring with band 2 edits row
    // 6. Ring rows take slot 0, whatever slot is selected.
    const int row = module == 0 ? band + 4 : band;
    curveEditor.setTarget (row, row < 4 ? slot : 0);

    // The old attachments go first. A new one sets its slider at once, and an old one still
    // listening would write that value into the previous band's parameter.
    depthAttachment.reset();
    morphAttachment.reset();
    ringDepthAttachment.reset();
    depthAttachment = attach (depthKnob, vs::param::depthId (band));
    morphAttachment = attach (morphKnob, vs::param::morphId (band));
    ringDepthAttachment = attach (ringDepthKnob, vs::param::ringDepthId (band));

    depthKnob.slider.setColour (juce::Slider::rotarySliderFillColourId, cc::rowColour (band));
    depthKnob.repaint();

    updateEnablement();
    content.repaint (rightPanelRect);
}

void VexloSidechainEditor::updateEnablement()
{
    const bool multiband = rawValue (vs::param::id (vs::param::multiband)) > 0.5f;
    const int source = (int) rawValue (vs::param::id (vs::param::source));
    const int detection = (int) rawValue (vs::param::id (vs::param::detMode));
    const int lengthMode = (int) rawValue (vs::param::id (vs::param::lenMode));

    layoutCurveHeader();

    for (auto& b : bandButtons)
        b.setVisible (multiband);
    linkToggle.setVisible (multiband);
    const bool ducking = module == 1;
    slotAButton.setVisible (ducking);
    slotBButton.setVisible (ducking);
    morphKnob.setVisible (ducking);
    copyButton.setVisible (ducking);

    xLowKnob.setEnabled (multiband);
    xHighKnob.setEnabled (multiband);

    // The painted captions of the fine page dim with the solo box, so repaint only on a real change.
    if (soloBox.isEnabled() != multiband)
    {
        soloBox.setEnabled (multiband);
        content.repaint (rightPanelRect);
    }

    // Sources 0 and 3 use the sidechain, 2 the rate box and 1 neither. Detection 0 also unlocks
    // threshold, filter and hold: source 0 with detection 1 keeps SC GAIN and SENS enabled but
    // disables THRESH.
    const bool sidechainUsed = source == 0 || source == 3;
    const bool transient = sidechainUsed && detection == 0;
    detModeBox.setEnabled (source != 2);
    scGainKnob.setEnabled (sidechainUsed);
    sensKnob.setEnabled (sidechainUsed);
    listenToggle.setEnabled (sidechainUsed);
    threshKnob.setEnabled (transient);
    detHpfKnob.setEnabled (transient);
    holdKnob.setEnabled (transient);
    rateBox.setEnabled (source == 2);
    lengthKnob.setEnabled (lengthMode == 3);
    lenSyncBox.setEnabled (lengthMode == 4);

    const bool duckOn = rawValue (vs::param::id (vs::param::duckOn)) > 0.5f;
    const bool ringOn = rawValue (vs::param::id (vs::param::ringOn)) > 0.5f;
    depthKnob.setEnabled (duckOn);
    morphKnob.setEnabled (duckOn);
    stereoBox.setEnabled (duckOn);
    for (auto* c : std::initializer_list<juce::Component*> { &ringDepthKnob, &envFollowKnob, &biasKnob, &toneKnob,
                                                              &carrierBox })
        c->setEnabled (ringOn);
}

void VexloSidechainEditor::timerCallback()
{
    const bool on = rawValue (vs::param::id (vs::param::multiband)) > 0.5f;
    if (on != lastMultiband)
    {
        lastMultiband = on;
        // Band 0 goes with multiband off and 1 to 3 with it on, so a switch has to move the
        // selection: to the middle band, or back to 0.
        selectBand (on ? 2 : 0);
    }
    updateEnablement();
}
