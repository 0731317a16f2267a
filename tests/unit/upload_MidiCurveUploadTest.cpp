/*
 * Checks the curve upload protocol by calling the processor's note handler directly. A note on
 * channel 14 resets or commits, channel 15 carries the high part of a value and channel 16 the low
 * part, with the note number 0..127 naming the value. A complete commit takes a snapshot and
 * raises uploadReady; the next timerCallback, called by hand here, installs the reduced curve in
 * curves[0][0], publishes its table and raises curvesVersion in the "UI" tree. The order is
 * therefore reset, values, commit, timer tick, and the tests leave out, repeat or spoil single
 * steps of it.
 */
#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include "PluginProcessor.h"
#include "UploadCurve.h"

namespace
{
// A value on the wire: 0..15875 units of 1/15875.
void sendValue (VexloSidechainProcessor& p, int note, int units)
{
    // Both parts are sent plus 1, so the velocity is never 0, which MIDI reads as a note-off. Full
    // scale is 15875 = 125 * 126 + 125, sent as 126 and 126. The high part goes first, because a
    // low part is ignored until its note has one.
    p.handleUploadNote (15, note, units / 126 + 1);
    p.handleUploadNote (16, note, units % 126 + 1);
}

void resetUpload (VexloSidechainProcessor& p) { p.handleUploadNote (14, 0, 100); }
void commitUpload (VexloSidechainProcessor& p) { p.handleUploadNote (14, 1, 100); }

void sendAll (VexloSidechainProcessor& p, const std::function<int (int)>& unitsOfNote)
{
    resetUpload (p);
    for (int n = 0; n < 128; ++n)
        sendValue (p, n, unitsOfNote (n));
}

vs::Curve storedCurve (VexloSidechainProcessor& p, int row, int slot)
{
    // The copy is made before the lock is released, so callers can compare the result without
    // holding curveLock.
    const std::lock_guard<std::mutex> lock (p.curveLock);
    return p.curves[(size_t) row][(size_t) slot];
}

int curvesVersion (VexloSidechainProcessor& p)
{
    // Without a "UI" child the lookup gives an invalid tree and the default 0, so 0 also stands
    // for "nothing installed yet".
    return (int) p.apvts.state.getChildWithName ("UI").getProperty ("curvesVersion", 0);
}

struct UploadFixture : ::testing::Test
{
    std::unique_ptr<VexloSidechainProcessor> proc = std::make_unique<VexloSidechainProcessor>();
};
} // namespace

struct UploadCase
{
    const char* name;
    std::function<int (int)> unitsOfNote;
    std::vector<vs::CurvePoint> expected;
};

void PrintTo (const UploadCase& c, std::ostream* os)
{
    *os << c.name;
}

class UploadReductionTest : public ::testing::TestWithParam<UploadCase> {};

TEST_P (UploadReductionTest, InstallsTheReducedCurveAsFullBandCurveA)
{
    const auto& c = GetParam();
    auto proc = std::make_unique<VexloSidechainProcessor>();
    const auto before = storedCurve (*proc, 0, 1);

    sendAll (*proc, c.unitsOfNote);
    commitUpload (*proc);
    // The commit only raises the flag; installing is left to the timer callback, which lowers it
    // again.
    EXPECT_TRUE (proc->uploadReady.load());
    proc->timerCallback();
    EXPECT_FALSE (proc->uploadReady.load());

    const auto curve = storedCurve (*proc, 0, 0);
    // A wrong size must stop the test here, since the loop below indexes both vectors by the
    // expected count.
    ASSERT_EQ (curve.points.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ (curve.points[i].x, c.expected[i].x) << i;
        EXPECT_FLOAT_EQ (curve.points[i].y, c.expected[i].y) << i;
        EXPECT_EQ (curve.points[i].bend, 0.0f);
    }
    EXPECT_EQ (curvesVersion (*proc), 1);

    // The published table is the new curve's; curve B is untouched.
    auto& lut = proc->engine.luts[0][0];
    // published holds the index of the buffer in use, so the table is read through it rather than
    // from a fixed buffer.
    const auto& table = lut.buffers[(size_t) lut.published.load()];
    EXPECT_FLOAT_EQ (table[0], c.expected.front().y);
    EXPECT_FLOAT_EQ (table[1023], c.expected.back().y);
    EXPECT_EQ (storedCurve (*proc, 0, 1).points.size(), before.points.size());
}

// In straightLine note 127 sends 127 * 125 = 15875, full scale, so the two ends are enough. The
// step needs a point on each side of the jump, at 63/127 and 64/127, or it would turn into a ramp.
INSTANTIATE_TEST_SUITE_P (Upload, UploadReductionTest, ::testing::Values (
    UploadCase { "straightLine", [] (int n) { return n * 125; }, { { 0, 0, 0 }, { 1, 1, 0 } } },
    UploadCase { "flatOne", [] (int) { return 15875; }, { { 0, 1, 0 }, { 1, 1, 0 } } },
    UploadCase { "stepAt64", [] (int n) { return n < 64 ? 0 : 15875; },
                 { { 0, 0, 0 }, { 63.0f / 127.0f, 0, 0 }, { 64.0f / 127.0f, 1, 0 }, { 1, 1, 0 } } }));

TEST_F (UploadFixture, ValuesDecodeFromHighAndLowParts)
{
    resetUpload (*proc);
    sendValue (*proc, 3, 15875);
    EXPECT_FLOAT_EQ (proc->uploadValues[3], 1.0f);
    sendValue (*proc, 4, 1);
    EXPECT_FLOAT_EQ (proc->uploadValues[4], 1.0f / 15875.0f);

    // Velocity 127 in both parts overshoots full scale and is clamped.
    proc->handleUploadNote (15, 5, 127);
    // Taken apart, this is 126 * 126 + 126 = 16002 units, more than the 15875 of full scale.
    proc->handleUploadNote (16, 5, 127);
    EXPECT_FLOAT_EQ (proc->uploadValues[5], 1.0f);

    // A later low part reuses the stored high part.
    proc->handleUploadNote (15, 6, 11);
    // High 11 stands for 10 * 126 = 1260 units and low 1 adds nothing; the low 2 sent afterwards
    // adds one unit.
    proc->handleUploadNote (16, 6, 1);
    EXPECT_FLOAT_EQ (proc->uploadValues[6], 1260.0f / 15875.0f);
    proc->handleUploadNote (16, 6, 2);
    EXPECT_FLOAT_EQ (proc->uploadValues[6], 1261.0f / 15875.0f);
}

TEST_F (UploadFixture, LowPartWithoutHighPartIsIgnored)
{
    resetUpload (*proc);
    proc->handleUploadNote (16, 7, 50);
    // -1 marks a value that has not arrived since the reset; real values lie in 0..1.
    EXPECT_EQ (proc->uploadValues[7], -1.0f);
}

TEST_F (UploadFixture, IncompleteCommitChangesNothing)
{
    const auto before = storedCurve (*proc, 0, 0);
    sendAll (*proc, [] (int n) { return n * 125; });
    // The first round filled all 128 values, so this reset has to forget them: otherwise the old
    // 625 units of note 5 would complete the second round.
    resetUpload (*proc);
    for (int n = 0; n < 128; ++n)
        if (n != 5)
            sendValue (*proc, n, 0);
    commitUpload (*proc);
    EXPECT_FALSE (proc->uploadReady.load());

    proc->timerCallback();
    EXPECT_EQ (storedCurve (*proc, 0, 0).toString(), before.toString());
    EXPECT_FALSE (proc->apvts.state.getChildWithName ("UI").isValid());
}

TEST_F (UploadFixture, TwoCommitsInOneTimerPeriodInstallOnce)
{
    sendAll (*proc, [] (int) { return 15875; });
    commitUpload (*proc);
    sendAll (*proc, [] (int) { return 0; });
    commitUpload (*proc); // dropped: the first still waits
    // The snapshot is separate from uploadValues, which by now hold the zeros of the second round.
    EXPECT_EQ (proc->uploadSnapshot[0], 1.0f);

    proc->timerCallback();
    proc->timerCallback();
    EXPECT_EQ (curvesVersion (*proc), 1);
    EXPECT_EQ (storedCurve (*proc, 0, 0).points[0].y, 1.0f);

    // The values stayed, so the sender commits again without resending.
    commitUpload (*proc);
    proc->timerCallback();
    EXPECT_EQ (curvesVersion (*proc), 2);
    EXPECT_EQ (storedCurve (*proc, 0, 0).points[0].y, 0.0f);
}

TEST_F (UploadFixture, OnlyFullBandCurveAChanges)
{
    std::array<std::string, 16> before;
    // Index i runs through 8 rows of 2 slots: 0 is row 0, slot 0, and 5 is row 2, slot 1.
    for (int i = 0; i < 16; ++i)
        before[(size_t) i] = storedCurve (*proc, i / 2, i % 2).toString();

    sendAll (*proc, [] (int n) { return n * 125; });
    commitUpload (*proc);
    proc->timerCallback();

    for (int i = 1; i < 16; ++i)
        EXPECT_EQ (storedCurve (*proc, i / 2, i % 2).toString(), before[(size_t) i]) << i;
    EXPECT_NE (storedCurve (*proc, 0, 0).toString(), before[0]);
}

TEST_F (UploadFixture, MalformedNotesNeverTouchTheArrays)
{
    sendAll (*proc, [] (int n) { return n * 100; });
    // The arrays are full rather than freshly reset, so a stray reset shows up in the comparison
    // as well as a stray write.
    const std::vector<float> values (std::begin (proc->uploadValues), std::end (proc->uploadValues));
    const std::vector<int> highs (std::begin (proc->uploadHigh), std::end (proc->uploadHigh));

    const int bad[][3] = {
        { 15, 128, 10 }, { 15, 255, 10 }, { 16, -1, 10 }, { 16, 1000, 10 }, // note outside 0..127
        { 15, 3, 0 }, { 15, 3, 128 }, { 16, 3, 200 }, { 16, 3, -5 },          // velocity not 1..127
        { 14, 0, 0 }, { 14, 0, 128 },                                         // reset with a bad velocity
        { 13, 3, 10 }, { 17, 3, 10 }, { 0, 3, 10 }, { -14, 0, 10 }            // not an upload channel
    };
    for (const auto& b : bad)
        proc->handleUploadNote (b[0], b[1], b[2]);

    EXPECT_EQ (std::vector<float> (std::begin (proc->uploadValues), std::end (proc->uploadValues)), values);
    EXPECT_EQ (std::vector<int> (std::begin (proc->uploadHigh), std::end (proc->uploadHigh)), highs);
    EXPECT_FALSE (proc->uploadReady.load());
}

TEST_F (UploadFixture, IdleTimerTickDoesNothing)
{
    proc->timerCallback();
    EXPECT_FALSE (proc->apvts.state.getChildWithName ("UI").isValid());
}

TEST (UploadCurve, KeepsEndsAndDropsValuesNearTheLine)
{
    float values[128];
    for (int i = 0; i < 128; ++i)
        values[i] = 0.5f + (i == 40 ? 0.0039f : 0.0f);
    EXPECT_EQ (vs::curveFromUpload (values).points.size(), 2u);

    // A bump 0.005 high: the line towards it already misses the value before it, and
    // the values after it lie close enough to the line from the bump to the next value.
    values[40] = 0.505f;
    const auto curve = vs::curveFromUpload (values);
    ASSERT_EQ (curve.points.size(), 4u);
    // The line from value 0 to the bump passes 39 at 0.5 + 0.005 * 39 / 40 = 0.504875, too far
    // from 0.5, so 39 keeps a point of its own.
    EXPECT_FLOAT_EQ (curve.points[1].x, 39.0f / 127.0f);
    EXPECT_FLOAT_EQ (curve.points[2].x, 40.0f / 127.0f);
    EXPECT_FLOAT_EQ (curve.points[2].y, 0.505f);
    EXPECT_FLOAT_EQ (curve.points[3].y, 0.5f);
}
