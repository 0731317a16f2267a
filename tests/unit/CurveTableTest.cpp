/*
 * Checks how rendered curve tables pass from the side that sets curves to the audio side that
 * reads them. A curve handed to setCurve is rendered into a buffer that is neither published nor
 * claimed, and that buffer's index is then published; acquire claims the published one for
 * reading. The tests follow the two indices step by step, check the interpolated lookup, and
 * finally run a writer and a reader at once.
 */
#include <gtest/gtest.h>
#include <thread>
#include "PluginProcessor.h"

namespace
{
// Both ends share one y with no bend, so every table entry equals y and a single entry can vouch
// for the whole table.
vs::Curve flatAt (float y)
{
    vs::Curve c;
    c.points = { { 0, y, 0 }, { 1, y, 0 } };
    return c;
}
} // namespace

TEST (CurveTable, BufferChoiceSequence)
{
    VexloSidechainProcessor p;
    auto& lut = p.engine.luts[1][0];
    // With 2 published and 0 in use, buffer 1 is the only free one of the three, so the first
    // render must land there.
    ASSERT_EQ (lut.published.load(), 2);
    ASSERT_EQ (lut.inUse.load(), 0);

    p.setCurve (1, 0, flatAt (0.25f));
    EXPECT_EQ (lut.published.load(), 1);
    EXPECT_EQ (lut.buffers[1][500], 0.25f);
    p.setCurve (1, 0, flatAt (0.5f));
    EXPECT_EQ (lut.published.load(), 2);
    EXPECT_EQ (lut.buffers[2][500], 0.5f);
    EXPECT_EQ (p.curves[1][0].points[0].y, 0.5f);

    // The audio side claims the newest table; the next writer avoids both claimed and published.
    const float* claimed = lut.acquire();
    EXPECT_EQ (lut.inUse.load(), 2);
    EXPECT_EQ (claimed, lut.buffers[2].data());
    // Published and claimed are both 2 here, which leaves 0 and 1 free, and the lower is expected.
    // The next call then finds 0 published and 2 claimed, so only 1 remains.
    p.setCurve (1, 0, flatAt (0.75f));
    EXPECT_EQ (lut.published.load(), 0);
    p.setCurve (1, 0, flatAt (0.125f));
    EXPECT_EQ (lut.published.load(), 1);
    EXPECT_EQ (claimed[10], 0.5f); // the claimed table was never overwritten

    // Other tables are untouched.
    EXPECT_EQ (p.engine.luts[1][1].published.load(), 2);
    EXPECT_EQ (p.engine.luts[0][0].published.load(), 2);
}

TEST (CurveTable, SetCurveWithTheStoredCurveItselfStillPublishes)
{
    VexloSidechainProcessor p;
    p.curves[6][1] = flatAt (0.3f); // stored behind the table's back
    // The argument is the stored curve itself, so storing it must not empty it, and an unchanged
    // curve must still be rendered.
    p.setCurve (6, 1, p.curves[6][1]);
    EXPECT_EQ (p.engine.luts[6][1].published.load(), 1);
    EXPECT_EQ (p.engine.luts[6][1].buffers[1][0], 0.3f);
    EXPECT_EQ (p.curves[6][1].points.size(), 2u);
}

TEST (CurveTable, PushAllCurvesRendersEveryTable)
{
    VexloSidechainProcessor p;
    for (int row = 0; row < 8; ++row)
        p.curves[(size_t) row][1] = flatAt ((float) row / 10.0f);
    p.pushAllCurves();
    for (int row = 0; row < 8; ++row)
    {
        EXPECT_EQ (p.engine.luts[row][1].published.load(), 1) << row;
        EXPECT_FLOAT_EQ (p.engine.luts[row][1].buffers[1][77], (float) row / 10.0f) << row;
    }
}

TEST (CurveTable, InterpolatedRead)
{
    // Squares make neighbouring steps unequal; p = 0.5 falls at 0.5 x 1023 = 511.5, midway between
    // two entries.
    std::vector<float> t (1024);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = (float) (i * i) * 0.001f;
    struct Case { const char* name; double p; float expected; };
    const Case cases[] {
        { "phase 1 is the last entry", 1.0, t[1023] },
        { "beyond 1 clamps", 3.0, t[1023] },
        { "phase 0", 0.0, t[0] },
        { "negative clamps", -2.0, t[0] },
        { "NaN reads entry 0", std::numeric_limits<double>::quiet_NaN(), t[0] },
        { "halfway between 511 and 512", 0.5, 0.5f * (t[511] + t[512]) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (vs::readLut (t.data(), c.p), c.expected, 1e-3f) << c.name;
}

// A writer publishing curves while the audio side claims and reads: every claimed table must
// be one complete rendering (all entries equal for a flat curve), never a half-written one.
TEST (CurveTable, ConcurrentWriterAndReader)
{
    VexloSidechainProcessor p;
    p.setCurve (0, 0, flatAt (1.0f)); // the default table is not flat
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };

    std::thread writer ([&] {
        // Successive values differ, so a table mixing two renderings shows unequal entries.
        for (int n = 0; n < 4000; ++n)
            p.setCurve (0, 0, flatAt ((float) (n % 97) / 96.0f));
        stop = true;
    });
    std::thread reader ([&] {
        auto& lut = p.engine.luts[0][0];
        while (! stop.load())
        {
            const float* table = lut.acquire();
            for (int pass = 0; pass < 4; ++pass)
                for (int i = 1; i < vs::CurveLut::size; i += 7)
                    if (table[i] != table[0])
                        ++torn;
        }
    });
    // The writer sets stop after its last curve, which is what lets the reader's loop end.
    writer.join();
    reader.join();
    EXPECT_EQ (torn.load(), 0);
}
