// Feeds arbitrary text to the curve reader and checks what every stored curve must satisfy.
#include <cmath>
#include <cstdint>
#include <string>
#include "Curve.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    const auto curve = vs::Curve::fromString (text);

    const auto& points = curve.points;
    VEXLO_FUZZ_CHECK (points.size() >= 2);
    VEXLO_FUZZ_CHECK (points.size() <= vs::Curve::maxPoints);
    VEXLO_FUZZ_CHECK (points.front().x == 0.0f && points.back().x == 1.0f);
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        VEXLO_FUZZ_CHECK (p.x >= 0.0f && p.x <= 1.0f);
        VEXLO_FUZZ_CHECK (p.y >= 0.0f && p.y <= 1.0f);
        VEXLO_FUZZ_CHECK (p.bend >= -1.0f && p.bend <= 1.0f);
        VEXLO_FUZZ_CHECK (i == 0 || points[i - 1].x <= p.x);
    }

    // The table the audio thread plays stays within the curve's range.
    float table[1024];
    curve.renderLUT (table, 1024);
    for (float v : table)
        VEXLO_FUZZ_CHECK (std::isfinite (v) && v >= -1.0e-6f && v <= 1.0f + 1.0e-6f);

    // The text form survives a write and a read.
    const auto again = vs::Curve::fromString (curve.toString());
    VEXLO_FUZZ_CHECK (again.points.size() == points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        VEXLO_FUZZ_CHECK (std::abs (again.points[i].x - points[i].x) <= 0.0000051f);
        VEXLO_FUZZ_CHECK (std::abs (again.points[i].y - points[i].y) <= 0.0000051f);
        VEXLO_FUZZ_CHECK (std::abs (again.points[i].bend - points[i].bend) <= 0.000051f);
    }
    VEXLO_FUZZ_CHECK (again.toString() == curve.toString());
    return 0;
}
