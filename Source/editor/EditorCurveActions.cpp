/*
 * Changes whole curves at once: loads a preset shape, copies between slots A and B, and stores the
 * link flag. The members module, band and slot choose the target. New curves go through
 * processorRef.setCurve, and only then is the host notified and the curve editor refreshed.
 */
#include "editor/PluginEditor.h"

vs::Curve VexloSidechainEditor::presetShape (int id)
{
    vs::Curve c;
    switch (id)
    {
        // Position and level both run from 0 to 1, and the points span the full length. Here the
        // level stays at 0 up to 0.3 and is full again from 0.36.
        case 2: c.points = { { 0, 0, 0 }, { 0.3f, 0, 0 }, { 0.36f, 1, 0 }, { 1, 1, 0 } }; break;
        case 3: c.points = { { 0, 0.35f, 0 }, { 0.7f, 1, 0.3f }, { 1, 1, 0 } }; break;
        case 4: c.points = { { 0, 0, 0 }, { 0.15f, 1, 0.8f }, { 1, 1, 0 } }; break;
        case 5: c.points = { { 0, 0, 0 }, { 0.95f, 1, -0.5f }, { 1, 1, 0 } }; break;
        case 6: c.points = { { 0, 0, 0 }, { 0.2f, 1, 0.7f }, { 0.26f, 0.15f, 0 }, { 0.55f, 1, 0.7f }, { 1, 1, 0 } }; break;
        case 7:
            c.points = { { 0, 0, 0 },     { 0.12f, 0, 0 },  { 0.125f, 1, 0 }, { 0.25f, 1, 0 },
                         { 0.255f, 0, 0 }, { 0.37f, 0, 0 }, { 0.375f, 1, 0 }, { 1, 1, 0 } };
            break;
        case 8: c.points = { { 0, 0, 0 }, { 0.03f, 1, 0 }, { 0.55f, 1, 0 }, { 0.6f, 0, 0 }, { 1, 0, 0 } }; break;
        case 9: c.points = { { 0, 1, 0 }, { 0.85f, 0, -0.6f }, { 0.9f, 1, 0 }, { 1, 1, 0 } }; break;
        case 10: c.points = { { 0, 1, 0 }, { 1, 1, 0 } }; break;
        default: c.points = { { 0, 0, 0 }, { 0.5f, 1, 0.6f }, { 1, 1, 0 } }; break;
    }
    c.sanitise();
    return c;
}

void VexloSidechainEditor::loadPreset()
{
    const int id = presetBox.getSelectedId();
    if (id <= 0)
        return;

    const auto shape = presetShape (id);
    const bool ducking = module == 1;
    // Where a ducking shape pulls the level down, the ring amount rises.
    const auto curve = ducking ? shape : shape.inverted();
    const int targetSlot = ducking ? slot : 0;
    // Curve indices 0 to 3 are ducking and 4 to 7 ring, ordered by band: ring band 2 is 4 + 2 = 6.
    const int base = ducking ? 0 : 4;

    if (linkToggle.getToggleState() && band != 0)
    {
        for (int b = 1; b <= 3; ++b)
            processorRef.setCurve (base + b, targetSlot, curve);
    }
    else
    {
        processorRef.setCurve (base + band, targetSlot, curve);
    }

    // No selection is kept, so the same preset can be chosen twice in a row.
    presetBox.setSelectedId (0, juce::dontSendNotification);
    notifyHostOfStateChange();
    curveEditor.refresh();
}

void VexloSidechainEditor::copyToOtherSlot()
{
    if (module != 1)
        return;

    vs::Curve source;
    {
        // A state restore may write the table from the host's thread.
        const std::lock_guard<std::mutex> lock (processorRef.curveLock);
        source = processorRef.curves[(size_t) band][(size_t) slot];
    }
    // 1 - slot swaps 0 and 1. The call waits until the lock is released, since one thread cannot
    // take a std::mutex twice.
    processorRef.setCurve (band, 1 - slot, source);
    notifyHostOfStateChange();
    curveEditor.refresh();
}

void VexloSidechainEditor::setLinked (bool link)
{
    curveEditor.link = link;
    uiState().setProperty ("linkBands", link, nullptr);
}
