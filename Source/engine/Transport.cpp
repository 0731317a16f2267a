/*
 * Takes a snapshot of the host's play head and hands it to the display. readTransport fills a
 * Transport field by field, leaving the default and a false flag where the host gives no usable
 * value. The two publish functions copy that snapshot into the shared DisplayValues, bar start and
 * bar length passing through the display helpers first.
 */
#include "Transport.h"
#include "DisplayValues.h"
#include <algorithm>
#include <cmath>
#include <juce_audio_basics/juce_audio_basics.h>

namespace vs
{
double Transport::displayBeatsPerBar() const noexcept
{
    return std::max (beatsPerBar, 0.25);
}

double Transport::displayBarStart() const noexcept
{
    if (barStartValid)
        return lastBarStartPpq;
    const double bpb = displayBeatsPerBar();
    // Assumes bars of equal length counted from 0: ppq 9.5 with 4 beats gives 8. floor also rounds
    // negative positions down, so -1 gives -4.
    return std::floor (ppq / bpb) * bpb;
}

Transport readTransport (juce::AudioPlayHead* playHead) noexcept
{
    Transport t;
    if (playHead == nullptr)
        return t;

    const auto pos = playHead->getPosition();
    if (! pos.hasValue())
        return t;
    t.hasPosition = true;

    if (const auto bpm = pos->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
    {
        t.bpm = *bpm;
        t.bpmValid = true;
    }
    if (const auto ppq = pos->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        t.ppq = *ppq;
        t.ppqValid = true;
    }
    if (const auto bar = pos->getPpqPositionOfLastBarStart(); bar.hasValue() && std::isfinite (*bar))
    {
        t.lastBarStartPpq = *bar;
        t.barStartValid = true;
    }
    if (const auto samples = pos->getTimeInSamples(); samples.hasValue())
    {
        t.timeInSamples = *samples;
        t.timeValid = true;
    }
    if (const auto bars = pos->getBarCount(); bars.hasValue())
    {
        t.barCount = *bars;
        t.barCountValid = true;
    }
    t.isPlaying = pos->getIsPlaying();
    if (const auto sig = pos->getTimeSignature(); sig.hasValue() && sig->numerator > 0 && sig->denominator > 0)
    {
        // Converted to quarter notes: 6/8 gives 6 x 4 / 8 = 3.
        t.beatsPerBar = (double) sig->numerator * 4.0 / (double) sig->denominator;
        t.timeSigDenominator = sig->denominator;
    }
    return t;
}

void publishTimeSignature (const Transport& t, DisplayValues& out) noexcept
{
    // Without a usable signature the display keeps the last denominator stored.
    if (t.timeSigDenominator > 0)
        out.timeSigDenominator.store (t.timeSigDenominator);
}

void publishTransport (const Transport& t, DisplayValues& out) noexcept
{
    out.hostPlaying.store (t.isPlaying);
    out.tempoValid.store (t.tempoValid());
    // The last known position stays when the host gives none, whereas tempo and bar values are
    // stored regardless, defaults included.
    if (t.ppqValid)
        out.ppqPosition.store (t.ppq);
    out.bpm.store (t.bpm);
    out.barStartPpq.store (t.displayBarStart());
    out.beatsPerBar.store (t.displayBeatsPerBar());
}
} // namespace vs
