/*
 * Passes rendered curve tables from a writer to the audio thread without a lock, through two
 * atomic buffer indices.
 */
#include "CurveLut.h"
#include "Curve.h"
#include <algorithm>

namespace vs
{
int CurveLut::chooseFreeBuffer() const noexcept
{
    const int p = published.load();
    const int u = inUse.load();
    for (int i = 0; i < 3; ++i)
        if (i != p && i != u)
            return i;
    return 0; // unreachable: at most two of three are taken
}

void CurveLut::renderAndPublish (const Curve& curve)
{
    const int i = chooseFreeBuffer();
    curve.renderLUT (buffers[(size_t) i].data(), size);
    published.store (i);
}

const float* CurveLut::acquire() noexcept
{
    int e = published.load();
    for (;;)
    {
        // The claim comes before the second look at published: a writer that missed the claim
        // could otherwise render into this buffer.
        inUse.exchange (e);
        const int now = published.load();
        if (now == e)
            break;
        e = now;
    }
    return buffers[(size_t) e].data();
}
} // namespace vs
