#include "TempoGrid.h"
#include <cmath>

namespace vs
{
int64_t TempoGrid::indexAt (double pos, double rateBeats) noexcept
{
    const double idx = std::floor (pos / rateBeats + 1e-9);
    constexpr double limit = 4.0e18;
    if (! (idx > -limit && idx < limit))
        return 0;
    return (int64_t) idx;
}

bool TempoGrid::step (double pos, double rateBeats, double beatsPerSample) noexcept
{
    const int64_t idx = indexAt (pos, rateBeats);

    // A position more than a sample behind the last one is a jump (a loop or a locate): the
    // grid starts over as if playback began here. A loop no longer than one grid interval
    // would otherwise keep the same index and never fire again.
    const bool jumpedBack = lastTempoIndex != -1 && pos < lastPosition - std::fabs (beatsPerSample);

    const bool nearGridLine = pos - (double) idx * rateBeats < 2.0 * beatsPerSample;
    bool fire = false;
    if (jumpedBack)
        fire = nearGridLine;
    else if (idx != lastTempoIndex)
        fire = lastTempoIndex == -1 ? nearGridLine : true;   // started: only right at a grid line

    lastTempoIndex = idx;
    lastPosition = pos;
    return fire;
}
} // namespace vs
