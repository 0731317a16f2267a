/*
 * Thins 128 evenly spaced values to a few curve points in one greedy pass, then sanitises the
 * result.
 */
#include "UploadCurve.h"
#include <cmath>

namespace vs
{
Curve curveFromUpload (const float (&values)[uploadSize])
{
    Curve curve;
    auto& points = curve.points;
    points.clear();
    points.reserve (uploadSize);
    points.push_back ({ 0.0f, values[0], 0.0f });

    for (int i = 1; i < uploadSize - 1; ++i)
    {
        const auto& last = points.back();
        const float xi = (float) i / 127.0f;
        const float xn = (float) (i + 1) / 127.0f;
        const float span = xn - last.x > 0.000001f ? xn - last.x : 0.000001f;
        // The line runs from the last kept point to the next value: values 0, 0.5, 0.5 predict
        // 0.25 at i = 1, so that point stays.
        const float predicted = last.y + (xi - last.x) * (values[i + 1] - last.y) / span;
        if (std::fabs (predicted - values[i]) > 0.004f)
            points.push_back ({ xi, values[i], 0.0f });
    }

    points.push_back ({ 1.0f, values[uploadSize - 1], 0.0f });
    curve.sanitise();
    return curve;
}
} // namespace vs
