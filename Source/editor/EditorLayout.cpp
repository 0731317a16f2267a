/*
 * Places the controls in design coordinates and picks the opening window size. layoutControls sets
 * the zones and their controls once; resizing later only scales the content by a transform, so
 * nothing here depends on the window size. The row above the curve varies with module and
 * multiband, so layoutCurveHeader is separate and runs again from updateEnablement. sizeWindow
 * ends in setSize, which runs resized and so applies the first scale.
 */
#include "editor/PluginEditor.h"

#include <cmath>

void VexloSidechainEditor::layoutControls()
{
    headerRect = { 54, 46, 1132, 48 };
    curvePanelRect = { 54, 296, 770, 284 };
    rightPanelRect = { 834, 296, 352, 284 };
    triggerZoneRect = { 54, 590, 420, 182 };
    timeZoneRect = { 484, 590, 240, 182 };
    outputZoneRect = { 734, 590, 452, 182 };

    // Top bar, from the right end of the header.
    {
        // The cuts go inwards from the right end at 1178, so call order is right-to-left order:
        // bypass starts at 1090, multiband at 970, duck at 882, ring at 804.
        auto bar = headerRect.reduced (8);
        bypassToggle.setBounds (bar.removeFromRight (88));
        bar.removeFromRight (8);
        multibandToggle.setBounds (bar.removeFromRight (112));
        bar.removeFromRight (16);
        duckToggle.setBounds (bar.removeFromRight (72));
        bar.removeFromRight (6);
        ringToggle.setBounds (bar.removeFromRight (72));
    }

    scope.setBounds (54, 102, 1132, 186);
    curveEditor.setBounds (curvePanelRect.getX() + 10, curvePanelRect.getY() + 42, curvePanelRect.getWidth() - 20,
                           curvePanelRect.getHeight() - 48);
    // During construction retarget has already laid the header out once, while curvePanelRect was
    // still empty. The key holds just module and multiband, so without this reset the next call
    // would return early and leave the row at zero size.
    headerKey = -1;
    layoutCurveHeader();

    fineButton.setBounds (rightPanelRect.getRight() - 65, rightPanelRect.getY() + 4, 58, 24);

    // Right-panel pages share the panel less 12 at the sides and 6 top and bottom: (846, 302, 328, 272).
    const auto pageArea = rightPanelRect.reduced (12, 6);
    {
        // Ring page: 328 / 3 = 109 per column. The two upper knobs are centred from x = 901; the
        // lower row runs from 452 to 574, the bottom of the page area.
        const int col = pageArea.getWidth() / 3;
        const int upperY = pageArea.getY() + 28, lowerY = upperY + 122;
        const int upperX = pageArea.getX() + (pageArea.getWidth() - 2 * col) / 2;
        ringDepthKnob.setBounds (upperX, upperY, col, 122);
        envFollowKnob.setBounds (upperX + col, upperY, col, 122);
        carrierBox.setBounds (pageArea.getX() + (col - 103) / 2, lowerY + (122 - 28) / 2 - 6, 103, 28);
        biasKnob.setBounds (pageArea.getX() + col, lowerY, col, 122);
        toneKnob.setBounds (pageArea.getX() + 2 * col, lowerY, col, 122);
    }
    {
        const int x = pageArea.getX() + (pageArea.getWidth() - 170) / 2;
        depthKnob.setBounds (x, pageArea.getY() + 28, 170, pageArea.getHeight() - 94);
        stereoBox.setBounds (x, pageArea.getBottom() - 44 + (44 - 28) / 2, 170, 28);
    }
    {
        // Fine page: (328 - 24) / 5 = 60 per knob. The 24 is the gap after the second one, so the
        // knobs start at 846, 906, 990, 1050 and 1110.
        const int c5 = (pageArea.getWidth() - 24) / 5;
        int x = pageArea.getX();
        const int rowY = pageArea.getY() + 48;
        cc::Knob* upper[] = { &detHpfKnob, &holdKnob, &lookaheadKnob, &preDuckKnob, &smoothKnob };
        for (int i = 0; i < 5; ++i)
        {
            upper[i]->setBounds (x, rowY, c5, 100);
            x += c5 + (i == 1 ? 24 : 0);
        }
        const int c4 = (pageArea.getWidth() - 24) / 4;
        const int lowY = rowY + 100 + 22;
        xLowKnob.setBounds (pageArea.getX(), lowY, c4, 102);
        xHighKnob.setBounds (pageArea.getX() + c4, lowY, c4, 102);
        const int soloX = pageArea.getX() + 2 * c4 + 24;
        soloBox.setBounds (soloX + (152 - 132) / 2, lowY + (102 - 28) / 2 - 4, 132, 28);
    }

    // Trigger zone.
    sourceBox.setBounds (64, 620, 124, 28);
    // These positions are literal and not taken from triggerZoneRect: moving the zone means
    // changing them too. The box tops at 620, 656 and 692 line up with those computed for the time
    // zone.
    detModeBox.setBounds (64, 656, 124, 28);
    listenToggle.setBounds (64, 692, 124, 28);
    scGainKnob.setBounds (196, 618, 89, 148);
    sensKnob.setBounds (285, 618, 89, 148);
    threshKnob.setBounds (374, 618, 89, 148);

    // Time zone: title strip, a column of three boxes, LENGTH beside it.
    {
        auto zone = timeZoneRect.reduced (10, 6);
        zone.removeFromTop (22);
        auto column = zone.removeFromLeft (124);
        column.removeFromTop (2);
        lenModeBox.setBounds (column.removeFromTop (28));
        column.removeFromTop (8);
        lenSyncBox.setBounds (column.removeFromTop (28));
        column.removeFromTop (8);
        rateBox.setBounds (column.removeFromTop (28));
        zone.removeFromLeft (8);
        lengthKnob.setBounds (zone.getX(), zone.getY(), juce::jmin (90, zone.getWidth()), zone.getHeight());
    }

    // Output zone: an eighth of the width free at each side, MIX and OUTPUT centred in the two halves.
    {
        auto zone = outputZoneRect.reduced (10, 6);
        zone.removeFromTop (22);
        const int margin = zone.getWidth() / 8;
        zone = zone.reduced (margin, 0);
        auto left = zone.removeFromLeft (zone.getWidth() / 2);
        mixKnob.setBounds (left.withSizeKeepingCentre (150, zone.getHeight()));
        outputKnob.setBounds (zone.withSizeKeepingCentre (112, zone.getHeight()));
    }

    // The tube belongs to the sibling skin only.
    if (cc::getSkin() == cc::Skin::caldra)
    {
        tube.setBounds (1146, 102, 40, 186);
        tube.setVisible (true);
        scope.setBounds (54, 102, 1086, 186);
    }
}

void VexloSidechainEditor::layoutCurveHeader()
{
    const bool multiband = rawValue (vs::param::id (vs::param::multiband)) > 0.5f;
    // Four keys, 0 to 3, one for each layout. The call comes on every 100 ms tick, so an unchanged
    // key returns before any bounds are touched.
    const int key = (multiband ? 1 : 0) + 2 * module;
    if (key == headerKey)
        return;
    headerKey = key;

    const auto& panel = curvePanelRect;
    juce::Rectangle<int> row (panel.getX() + 10, panel.getY() + 6, juce::jmax (0, panel.getWidth() - 20),
                              juce::jmin (juce::jmax (0, panel.getHeight() - 12), 30));
    // Rectangle::removeFrom* never takes more than what is left.
    auto left = [&row] (juce::Component& c, int w, int gap)
    {
        c.setBounds (row.removeFromLeft (w));
        row.removeFromLeft (gap);
    };

    left (ringTab, 58, 4);
    left (duckTab, 84, 12);
    if (multiband)
    {
        for (auto& b : bandButtons)
            left (b, 46, 2);
        row.removeFromLeft (8);
    }
    if (module == 1)
    {
        left (slotAButton, 30, 3);
        left (slotBButton, 30, 8);
        left (morphKnob, 118, 4);
        left (copyButton, 48, 10);
    }
    if (multiband)
    {
        linkToggle.setBounds (row.removeFromRight (62));
        row.removeFromRight (6);
    }
    // Takes up to 170 of what is left. With multiband and ducking both shown, 158 + 152 + 251 are
    // used on the left and 68 on the right, so of 750 the box gets 121.
    presetBox.setBounds (row.removeFromRight (170));
}

void VexloSidechainEditor::sizeWindow()
{
    setResizable (true, true);
    // These are 0.6 and 1.75 times the design size (818 x 0.6 = 490.8, so 491) and have to agree
    // with the jlimit range below.
    setResizeLimits (744, 491, 2170, 1432);
    if (auto* aspect = getConstrainer())
        aspect->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    // The scale comes from a saved state: anything that is not a number opens at the design size.
    const double stored = uiState().getProperty ("uiScale", 1.0);
    const double s = juce::jlimit (0.6, 1.75, std::isfinite (stored) ? stored : 1.0);
    // Makes resized apply the scale at once, without starting a live-resize gesture or writing
    // uiScale back.
    committing = true;
    // nearbyint under the default rounding mode takes a half to the even neighbour.
    setSize ((int) std::nearbyint (designWidth * s), (int) std::nearbyint (designHeight * s));
    committing = false;
}
