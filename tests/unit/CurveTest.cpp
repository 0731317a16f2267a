/*
 * Checks the curve type: its clean-up of raw points, its evaluation, its rendering to a table and
 * its text form. Points have x and y in 0..1 and a bend in -1..1, ordered by x, with the first at
 * 0 and the last at 1; sanitise establishes this, and the results expected of fromString obey it
 * too. Most tests are tables of named cases, so a failure message tells which input broke.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Curve.h"

using vs::Curve;
using vs::CurvePoint;

namespace
{
// Stores the points exactly as given, without sanitise, so the clean-up test can start from bad
// input; other callers must pass points already in order.
Curve make (std::vector<CurvePoint> pts)
{
    Curve c;
    c.points = std::move (pts);
    return c;
}

void expectPoints (const Curve& c, const std::vector<CurvePoint>& expected, const std::string& what, float tol = 1e-6f)
{
    // A failed ASSERT leaves only this helper, which keeps the loop from indexing past the shorter
    // list while the calling test goes on.
    ASSERT_EQ (c.points.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (c.points[i].x, expected[i].x, tol) << what << " point " << i;
        EXPECT_NEAR (c.points[i].y, expected[i].y, tol) << what << " point " << i;
        EXPECT_NEAR (c.points[i].bend, expected[i].bend, tol) << what << " point " << i;
    }
}

// Also the curve a default-constructed Curve holds, and the one fromString falls back to when it
// finds fewer than two points.
const std::vector<CurvePoint> duckA { { 0, 0, 0 }, { 0.5f, 1, 0.6f }, { 1, 1, 0 } };
} // namespace

TEST (Curve, Sanitise)
{
    struct Case { const char* name; std::vector<CurvePoint> in, out; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Clamping, sorting and forcing the ends combine: { 0.5, 2, 3 } and { 0.2, -1, -3 } clamp to y
    // 1, bend 1 and y 0, bend -1, swap places by x, and then have their x moved to 1 and 0. The
    // end points are moved, not added to, except that a lone point is doubled.
    const Case cases[] {
        { "single point", { { 0.3f, 0.7f, 0.5f } }, { { 0, 0.7f, 0.5f }, { 1, 0.7f, 0.5f } } },
        { "empty", {}, { { 0, 1, 0 }, { 1, 1, 0 } } },
        { "clamped and sorted", { { 0.5f, 2, 3 }, { 0.2f, -1, -3 } }, { { 0, 0, -1 }, { 1, 1, 1 } } },
        { "equal x keep order", { { 0, 0, 0 }, { 0.5f, 0.2f, 0 }, { 0.5f, 0.8f, 0 }, { 1, 1, 0 } },
          { { 0, 0, 0 }, { 0.5f, 0.2f, 0 }, { 0.5f, 0.8f, 0 }, { 1, 1, 0 } } },
        { "ends forced", { { 0.1f, 0.5f, 0 }, { 0.9f, 0.5f, 0 } }, { { 0, 0.5f, 0 }, { 1, 0.5f, 0 } } },
        { "NaN is the lower bound", { { nan, nan, nan }, { 1, 1, 0 } }, { { 0, 0, -1 }, { 1, 1, 0 } } },
    };
    for (const auto& c : cases)
    {
        auto curve = make (c.in);
        curve.sanitise();
        expectPoints (curve, c.out, c.name);
    }
}

TEST (Curve, ValueAt)
{
    const Curve a = make (duckA);
    // x = 0.125 is a quarter of the way through the segment from 0 to 0.5. Bend 0.6 gives the
    // exponent -4.8 over the whole segment and -1.2 at that quarter, so the value is 0.6988 /
    // 0.9918, about 0.7046, well above the 0.25 of a straight line.
    const float f0125 = (std::exp (-1.2f) - 1.0f) / (std::exp (-4.8f) - 1.0f);
    // Two points share x = 0.5; reading exactly there gives the earlier one, and anything above
    // belongs to the next segment.
    const Curve step = make ({ { 0, 0, 0 }, { 0.5f, 0, 0 }, { 0.5f, 1, 0 }, { 1, 1, 0 } });
    struct Case { const char* name; const Curve* curve; float x, expected, tol; };
    const Case cases[] {
        { "start", &a, 0.0f, 0.0f, 0.0f },
        { "middle point", &a, 0.5f, 1.0f, 0.0f },
        { "after middle", &a, 0.75f, 1.0f, 0.0f },
        { "bent segment", &a, 0.125f, f0125, 1e-6f },
        { "bent segment near 0.7046", &a, 0.125f, 0.7046f, 1e-4f },
        { "negative x", &a, -3.0f, 0.0f, 0.0f },
        { "beyond 1", &a, 7.0f, 1.0f, 0.0f },
        { "NaN reads the start", &a, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f },
        { "vertical step at its x", &step, 0.5f, 0.0f, 0.0f },
        { "just above the step", &step, 0.5001f, 1.0f, 1e-3f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.curve->valueAt (c.x), c.expected, c.tol) << c.name;

    // Straight segments are linear; a negative bend changes late.
    const Curve line = make ({ { 0, 0, 0 }, { 1, 1, 0 } });
    EXPECT_FLOAT_EQ (line.valueAt (0.3f), 0.3f);
    // The same formula with the sign turned gives about 0.019 at a quarter of the way.
    const Curve late = make ({ { 0, 0, 0 }, { 1, 1, -0.6f } });
    EXPECT_LT (late.valueAt (0.25f), 0.1f);
}

TEST (Curve, RenderLutUsesValueAt)
{
    const Curve a = make (duckA);
    std::vector<float> lut (1024);
    a.renderLUT (lut.data(), 1024);
    EXPECT_EQ (lut[0], 0.0f);
    EXPECT_EQ (lut[1023], 1.0f);
    // Entry i is sampled at i / 1023, so the last entry sits exactly at x = 1. Entries 511 and 512
    // lie on either side of the middle point at 0.5.
    for (int i : { 1, 100, 511, 512, 800 })
        EXPECT_EQ (lut[(size_t) i], a.valueAt ((float) i / 1023.0f)) << i;
}

TEST (Curve, InvertedAndDefaults)
{
    // Only y is mirrored, to 1 - y; x and bend stay.
    expectPoints (make ({ { 0, 0.2f, 0.4f }, { 1, 0.9f, 0 } }).inverted(), { { 0, 0.8f, 0.4f }, { 1, 0.1f, 0 } }, "inverted");
    expectPoints (Curve {}, duckA, "default constructed");
    expectPoints (Curve::defaultDuckB(), { { 0, 0.35f, 0 }, { 0.7f, 1, 0.3f }, { 1, 1, 0 } }, "duck B");
    expectPoints (Curve::ringDefault(), { { 0, 1, 0 }, { 0.5f, 0, 0.6f }, { 1, 0, 0 } }, "ring default");
}

TEST (Curve, AppendFixed)
{
    struct Case { float value; int decimals; const char* text; };
    // A negative value that rounds to zero loses its sign: -0.000004 at five decimals is 0.00000,
    // while -0.00004 keeps its minus. Infinity and NaN are written as zero, so the text holds
    // plain numbers.
    const Case cases[] {
        { 0.6f, 4, "0.6000" },       { 1.0f, 5, "1.00000" },        { -0.00004f, 5, "-0.00004" },
        { -0.000004f, 5, "0.00000" }, { 0.0f, 5, "0.00000" },       { -1.0f, 4, "-1.0000" },
        { 0.123456f, 5, "0.12346" }, { 12.5f, 2, "12.50" },
        { std::numeric_limits<float>::infinity(), 5, "0.00000" },
        { std::numeric_limits<float>::quiet_NaN(), 4, "0.0000" },
    };
    for (const auto& c : cases)
    {
        // The text already there must survive, since the function appends.
        std::string out = "x";
        Curve::appendFixed (out, c.value, c.decimals);
        EXPECT_EQ (out, std::string ("x") + c.text) << c.value;
    }
    EXPECT_EQ (make (duckA).toString(), "0.00000,0.00000,0.0000;0.50000,1.00000,0.6000;1.00000,1.00000,0.0000;");
}

TEST (Curve, FromString)
{
    struct Case { const char* name; std::string text; std::vector<CurvePoint> out; };
    // Semicolons separate points and commas separate fields. A point without a readable x and y is
    // dropped, a missing or unreadable bend becomes 0, and the remainder comes out sanitised. In
    // the dotted case 5. and 1e3 both clamp to x = 1 and keep their order.
    const Case cases[] {
        { "empty", "", duckA },
        { "garbage", "garbage", duckA },
        { "one point", "0.5,0.5;", duckA },
        { "no trailing semicolon, no bends", "0,0;1,1", { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "blanks", " 0 , 1 ,0.5; 1,0", { { 0, 1, 0.5f }, { 1, 0, 0 } } },
        { "third field not a number", "0.3,0.5,abc;0.9,0.1", { { 0, 0.5f, 0 }, { 1, 0.1f, 0 } } },
        { "empty second field drops the token", "0.5,,0.2;0,1;1,0", { { 0, 1, 0 }, { 1, 0, 0 } } },
        { "fourth field ignored", "1,2,3,4;0,0", { { 0, 0, 0 }, { 1, 1, 1 } } },
        { "tab ends the token", "\t0,1;0,0;1,1", { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "line break ends the token", "0,0;\n0.5,0.5;1,1", { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "empty tokens skipped", ";;0,0;;;1,1;;", { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "leading dot, trailing dot, suffix", ".5,1;5.,0x;1e3,0.25", { { 0, 1, 0 }, { 1, 0, 0 }, { 1, 0.25f, 0 } } },
        { "signs", "+0,-1,-0.5;1,+1,+0.25", { { 0, 0, -0.5f }, { 1, 1, 0.25f } } },
        { "sign without digits", "-,1;0,0;1,1", { { 0, 0, 0 }, { 1, 1, 0 } } },
    };
    for (const auto& c : cases)
        expectPoints (Curve::fromString (c.text), c.out, c.name);
}

TEST (Curve, WriteReadRoundTripPrecision)
{
    Curve c;
    // A new curve already holds the three default points.
    c.points.clear();
    uint32_t seed = 12345;
    // A fixed seed repeats the same points on every run; the top 24 bits over 2^24 give values
    // from 0 to just under 1 that a float holds exactly.
    auto rnd = [&seed] { seed = seed * 1664525u + 1013904223u; return (float) (seed >> 8) / (float) (1u << 24); };
    for (int i = 0; i < 200; ++i)
        c.points.push_back ({ rnd(), rnd(), rnd() * 2.0f - 1.0f });
    // Sorted, in-range points pass through the reader's own clean-up in the same order, so they
    // can be compared index by index.
    c.sanitise();

    const auto back = Curve::fromString (c.toString());
    ASSERT_EQ (back.points.size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i)
    {
        // Half a unit of the last written decimal, five for x and y and four for bend, plus a
        // little for float rounding.
        EXPECT_NEAR (back.points[i].x, c.points[i].x, 0.000005f + 1e-7f);
        EXPECT_NEAR (back.points[i].y, c.points[i].y, 0.000005f + 1e-7f);
        EXPECT_NEAR (back.points[i].bend, c.points[i].bend, 0.00005f + 1e-7f);
    }
    expectPoints (Curve::fromString (make (duckA).toString()), duckA, "default round trip", 0.0f);
}

TEST (Curve, HostileTextIsBounded)
{
    // More points than a curve keeps: only the first ones are read.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "0.5,0.5,0;";
    EXPECT_EQ (Curve::fromString (many).points.size(), Curve::maxPoints);

    // A huge number, and text beyond the read limit, is harmless.
    std::string huge = "0," + std::string (400, '9') + ";1,0";
    const auto h = Curve::fromString (huge);
    EXPECT_EQ (h.points.size(), 2u);
    EXPECT_FLOAT_EQ (h.points[0].y, 1.0f); // overflowed to infinity, clamped

    // The blanks alone fill the read limit, so the third point lies beyond it whatever the limit
    // is.
    std::string padded = "0,0;1,1;" + std::string (Curve::maxTextBytes, ' ') + "0.5,0.5;";
    EXPECT_EQ (Curve::fromString (padded).points.size(), 2u);
}
