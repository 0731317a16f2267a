#include "HostPositionHold.h"
#include <cmath>

namespace vs
{
namespace
{
// The LV2 wrapper takes the beat position only from time:beat, which Ardour and jalv (JACK's
// bar/beat/tick) never send; they send the frame, bar, tempo and metre. Beats counted from the
// frame hold for one tempo from the session start, their default; the host's bar count tells
// whether that holds, and a position it contradicts stays without a beat.
Transport withBeatFromFrame (Transport t, double sampleRate) noexcept
{
    if (t.ppqValid || ! t.isPlaying || ! t.bpmValid || ! (t.bpm > 0.0) || t.timeSigDenominator <= 0
        || ! t.timeValid || ! t.barCountValid || ! (sampleRate > 0.0))
        return t;

    const double beatsPerSample = t.bpm / 60.0 / sampleRate;
    const double ppq = (double) t.timeInSamples * beatsPerSample;
    const double barStart = (double) t.barCount * t.beatsPerBar;
    // Hosts round a bar line to a sample, and the tempo reaches us as a 32-bit float.
    const double slack = beatsPerSample + std::fabs (ppq) * 0x1p-23;
    if (! (ppq >= barStart - slack && ppq < barStart + t.beatsPerBar + slack))
        return t;

    t.ppq = ppq;
    t.ppqValid = true;
    t.lastBarStartPpq = barStart;
    t.barStartValid = true;
    return t;
}
} // namespace

Transport HostPositionHold::next (const Transport& reported, int numSamples, double sampleRate) noexcept
{
    if (reported.hasPosition)
    {
        holding = true;
        anchor = withBeatFromFrame (reported, sampleRate);
        samplesSinceAnchor = 0;
        lastSamples = numSamples;
        return anchor;
    }
    if (! holding)
        return reported;

    samplesSinceAnchor += lastSamples;
    lastSamples = numSamples;
    Transport t = anchor;
    if (anchor.tempoValid() && sampleRate > 0.0)
    {
        const double ppq = anchor.ppq + (double) samplesSinceAnchor * anchor.bpm / 60.0 / sampleRate;
        if (! std::isfinite (ppq))
        {
            holding = false;
            return reported;
        }
        t.ppq = ppq;
        // A host reports the start of the bar the position is in, whole bars from the last one.
        if (anchor.barStartValid)
        {
            const double bpb = anchor.displayBeatsPerBar();
            t.lastBarStartPpq += std::floor ((ppq - anchor.lastBarStartPpq) / bpb) * bpb;
        }
    }
    return t;
}
} // namespace vs
