#include "HostPositionHold.h"
#include <cmath>

namespace vs
{
Transport HostPositionHold::next (const Transport& reported, int numSamples, double sampleRate) noexcept
{
    if (reported.hasPosition)
    {
        holding = true;
        last = reported;
        lastSamples = numSamples;
        return reported;
    }
    if (! holding)
        return reported;

    if (last.tempoValid() && sampleRate > 0.0)
    {
        const double ppq = last.ppq + (double) lastSamples * last.bpm / 60.0 / sampleRate;
        if (! std::isfinite (ppq))
        {
            holding = false;
            return reported;
        }
        last.ppq = ppq;
        // A host reports the start of the bar the position is in, whole bars from the last one.
        if (last.barStartValid)
        {
            const double bpb = last.displayBeatsPerBar();
            last.lastBarStartPpq += std::floor ((ppq - last.lastBarStartPpq) / bpb) * bpb;
        }
    }
    lastSamples = numSamples;
    return last;
}
} // namespace vs
