#pragma once
#include <string>
#include <vector>

namespace vs
{
struct CurvePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float bend = 0.0f;
};

// A drawn envelope: ordered points with an exponential bend per segment.
struct Curve
{
    std::vector<CurvePoint> points { { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.6f }, { 1.0f, 1.0f, 0.0f } };

    // State texts are outside input: at most this many points and this much text per curve are read.
    static constexpr size_t maxPoints = 256;
    static constexpr size_t maxTextBytes = 64 * 1024;

    void sanitise();
    float valueAt (float x) const;
    void renderLUT (float* out, int size) const;
    Curve inverted() const;

    static Curve defaultDuckA();
    static Curve defaultDuckB();
    static Curve ringDefault();

    std::string toString() const;
    static void appendFixed (std::string& out, float value, int decimals);
    static Curve fromString (const std::string& text);
};
} // namespace vs
