/*
 * Evaluates envelopes made of points joined by bent segments, and converts them to and from text.
 * sanitise sets the form the rest works from: clamped values, ascending x, at least two points,
 * ends at 0 and 1. valueAt searches that order, and renderLUT samples valueAt into a table.
 * toString writes fixed-point text; fromString reads it back through readNumber and sanitises the
 * result.
 */
#include "Curve.h"
#include <algorithm>
#include <cmath>

namespace vs
{
namespace
{
// NaN would break the sort's ordering; it counts as the lower bound.
float clampFinite (float v, float lo, float hi)
{
    // Infinities need no case of their own: std::clamp takes them to lo or hi.
    return std::isnan (v) ? lo : std::clamp (v, lo, hi);
}

// One number of the text form: blanks, optional sign, digits with an optional fraction.
// Returns false when the field holds no number, which ends the point's token.
bool readNumber (const char* p, const char* end, float& result)
{
    while (p < end && *p == ' ')
        ++p;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';

    auto isDigit = [end] (const char* c) { return c < end && *c >= '0' && *c <= '9'; };
    // A lone sign or dot is no number, but ".5" is. Whatever follows the number is ignored, so
    // "1e5" reads as 1.
    if (! isDigit (p) && ! (p < end && *p == '.' && isDigit (p + 1)))
        return false;

    double value = 0.0;
    while (isDigit (p))
        value = value * 10.0 + (*p++ - '0');

    if (p < end && *p == '.' && isDigit (p + 1))
    {
        ++p;
        double factor = 0.1;
        while (isDigit (p))
        {
            value += (*p++ - '0') * factor;
            factor *= 0.1;
        }
    }

    result = (float) (negative ? -value : value);
    return true;
}
} // namespace

void Curve::sanitise()
{
    for (auto& p : points)
    {
        p.x = clampFinite (p.x, 0.0f, 1.0f);
        p.y = clampFinite (p.y, 0.0f, 1.0f);
        p.bend = clampFinite (p.bend, -1.0f, 1.0f);
    }

    // Points with equal x keep their relative order, so a vertical step does not flip.
    std::stable_sort (points.begin(), points.end(),
                      [] (const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });

    if (points.empty())
        points = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
    else if (points.size() == 1)
        points.push_back (points.front());

    // Moving the outer points outwards keeps the sorted order and makes the curve span the whole
    // range.
    points.front().x = 0.0f;
    points.back().x = 1.0f;
}

float Curve::valueAt (float x) const
{
    if (points.empty())
        return 1.0f;

    const float t = clampFinite (x, 0.0f, 1.0f);
    if (points.size() < 2)
        return points.back().y;

    // Finds the first point at or after t, starting from index 1 so that points[j - 1] exists.
    size_t j = 1;
    while (j < points.size() && points[j].x < t)
        ++j;
    if (j == points.size())
        return points.back().y;

    const auto& p = points[j - 1];
    const auto& q = points[j];
    const float dx = q.x - p.x;
    // A vertical step has no width to divide by; it yields the later point's value.
    if (dx <= 0.000001f)
        return q.y;

    const float u = std::clamp ((t - p.x) / dx, 0.0f, 1.0f);
    const float k = q.bend;
    // The bend comes from the segment's end point. Near zero the formula approaches 0 / 0, so the
    // straight line u replaces it. In the default curve at t = 0.25, u = 0.5 and k = 0.6 give (exp
    // (-2.4) - 1) / (exp (-4.8) - 1), about 0.917.
    const float f = std::abs (k) < 0.001f ? u : (std::exp (-8.0f * k * u) - 1.0f) / (std::exp (-8.0f * k) - 1.0f);
    return p.y + (q.y - p.y) * f;
}

void Curve::renderLUT (float* out, int size) const
{
    // With one entry, the divisor size - 1 below would be zero.
    if (size == 1)
        out[0] = valueAt (0.0f);
    else
        for (int i = 0; i < size; ++i)
            out[i] = valueAt ((float) i / (float) (size - 1));
}

Curve Curve::inverted() const
{
    Curve c = *this;
    for (auto& p : c.points)
        p.y = 1.0f - p.y;
    c.sanitise();
    return c;
}

Curve Curve::defaultDuckA()
{
    return Curve {};
}

Curve Curve::defaultDuckB()
{
    Curve c;
    c.points = { { 0.0f, 0.35f, 0.0f }, { 0.7f, 1.0f, 0.3f }, { 1.0f, 1.0f, 0.0f } };
    return c;
}

Curve Curve::ringDefault()
{
    Curve c = defaultDuckA();
    c.sanitise();
    return c.inverted();
}

void Curve::appendFixed (std::string& out, float value, int decimals)
{
    if (! std::isfinite (value))
        value = 0.0f;

    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;

    // Keep the product inside long long: no stored curve comes near this.
    const double scaled = std::min (std::abs ((double) value) * (double) scale, 9.0e18);
    const long long n = std::llround (scaled);

    // A tiny negative value that rounds to 0 gets no sign.
    if (value < 0.0f && n != 0)
        out += '-';
    out += std::to_string (n / scale);
    out += '.';
    const std::string fraction = std::to_string (n % scale);
    // The remainder has lost its leading zeros: 0.05 with 5 decimals gives n = 5000, so one zero
    // is added to make "0.05000".
    out.append ((size_t) std::max (0, decimals - (int) fraction.size()), '0');
    out += fraction;
}

std::string Curve::toString() const
{
    std::string text;
    // A sanitised point takes at most 24 characters, as in "0.00000,0.00000,-1.0000;".
    text.reserve (points.size() * 24);
    for (const auto& p : points)
    {
        appendFixed (text, p.x, 5);
        text += ',';
        appendFixed (text, p.y, 5);
        text += ',';
        appendFixed (text, p.bend, 4);
        text += ';';
    }
    return text;
}

Curve Curve::fromString (const std::string& text)
{
    const char* const s = text.data();
    const size_t length = std::min (text.size(), maxTextBytes);

    std::vector<CurvePoint> found;
    size_t pos = 0;
    while (pos < length && found.size() < maxPoints)
    {
        size_t tokenEnd = pos;
        while (tokenEnd < length && s[tokenEnd] != ';')
            ++tokenEnd;

        float numbers[3] {};
        int count = 0;
        for (size_t field = pos; count < 3;)
        {
            size_t fieldEnd = field;
            while (fieldEnd < tokenEnd && s[fieldEnd] != ',')
                ++fieldEnd;
            if (! readNumber (s + field, s + fieldEnd, numbers[count]))
                break;
            ++count;
            if (fieldEnd >= tokenEnd)
                break;
            field = fieldEnd + 1;
        }

        // x and y are required; a missing or unreadable bend becomes 0, and a fourth field is
        // never read.
        if (count >= 2)
            found.push_back ({ numbers[0], numbers[1], count == 3 ? numbers[2] : 0.0f });
        pos = tokenEnd + 1;
    }

    // Fewer than two usable points make no curve, so the default replaces the whole text.
    if (found.size() < 2)
        return defaultDuckA();

    Curve c;
    c.points = std::move (found);
    c.sanitise();
    return c;
}
} // namespace vs
