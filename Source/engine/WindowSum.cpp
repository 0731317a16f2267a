#include "WindowSum.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vs::windowsum
{
// Kept out of line: it runs once a lap, and the per-sample loop stays small without it.
void endLap (const float* ring, double* tailSums, int length) noexcept
{
    double sum = 0.0;
    int k = length;
#if defined(__SSE2__)
    // Four entries a step, widened two at a time; the additions keep the plain loop's order.
    for (; k >= 4; k -= 4)
    {
        const __m128 four = _mm_loadu_ps (ring + k - 4);
        const __m128d low = _mm_cvtps_pd (four);
        const __m128d high = _mm_cvtps_pd (_mm_movehl_ps (four, four));
        sum += _mm_cvtsd_f64 (_mm_unpackhi_pd (high, high));
        tailSums[k - 1] = sum;
        sum += _mm_cvtsd_f64 (high);
        tailSums[k - 2] = sum;
        sum += _mm_cvtsd_f64 (_mm_unpackhi_pd (low, low));
        tailSums[k - 3] = sum;
        sum += _mm_cvtsd_f64 (low);
        tailSums[k - 4] = sum;
    }
#endif
    for (; k > 0; --k)
    {
        sum += (double) ring[k - 1];
        tailSums[k - 1] = sum;
    }
}
} // namespace vs::windowsum
