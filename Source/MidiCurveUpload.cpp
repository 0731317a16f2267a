#include "PluginProcessor.h"
#include "UploadCurve.h"
#include <algorithm>
#include <iterator>

// Channel 14 resets (note 0) and commits (note 1); channel 15 carries the high part and
// channel 16 the low part of the value for one note number, each as velocity - 1.
void VexloSidechainProcessor::handleUploadNote (int channel, int note, int velocity) noexcept
{
    // Note and velocity come from MIDI data bytes: never index outside the arrays.
    if (note < 0 || note >= vs::uploadSize || velocity < 1 || velocity > 127)
        return;

    switch (channel)
    {
        case 14:
            if (note == 0)
            {
                std::fill (std::begin (uploadValues), std::end (uploadValues), -1.0f);
                std::fill (std::begin (uploadHigh), std::end (uploadHigh), -1);
            }
            else if (note == 1)
            {
                for (const float v : uploadValues)
                    if (v < 0.0f)
                        return;

                // The timer still holds the previous commit: drop this one, the values stay.
                if (uploadReady.load (std::memory_order_acquire))
                    return;

                std::copy (std::begin (uploadValues), std::end (uploadValues), std::begin (uploadSnapshot));
                uploadReady.store (true, std::memory_order_release);
            }
            break;

        case 15:
            uploadHigh[note] = velocity - 1;
            break;

        case 16:
            if (uploadHigh[note] >= 0)
            {
                const float value = (float) (uploadHigh[note] * 126 + velocity - 1) / 15875.0f;
                uploadValues[note] = std::min (1.0f, std::max (0.0f, value));
            }
            break;

        default:
            break;
    }
}

void VexloSidechainProcessor::timerCallback()
{
    if (! uploadReady.load (std::memory_order_acquire))
        return;

    float values[vs::uploadSize];
    std::copy (std::begin (uploadSnapshot), std::end (uploadSnapshot), std::begin (values));
    uploadReady.store (false, std::memory_order_release);

    setCurve (0, 0, vs::curveFromUpload (values));

    auto ui = apvts.state.getOrCreateChildWithName ("UI", nullptr);
    ui.setProperty ("curvesVersion", (int) ui.getProperty ("curvesVersion", 0) + 1, nullptr);
}
