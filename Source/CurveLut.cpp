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
        inUse.exchange (e);
        const int now = published.load();
        if (now == e)
            break;
        e = now;
    }
    return buffers[(size_t) e].data();
}

float readLut (const float* table, double p) noexcept
{
    // Single precision throughout; a NaN phase lands on entry 0.
    const float t = (float) p;
    float x = t > 1.0f ? (float) (CurveLut::size - 1) : t * (float) (CurveLut::size - 1);
    if (! (x >= 0.0f))
        x = 0.0f;
    const int i0 = (int) x;
    const int i1 = std::min (i0, CurveLut::size - 2) + 1;
    const float f = x - (float) i0;
    return table[i0] + (table[i1] - table[i0]) * f;
}
} // namespace vs
