#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include "support/ProcessorDriver.h"

// Crossovers moved while the split runs, as a preset recall, a double-click reset, a typed value or
// automation moves them: the output must stay near its steady peak, not ring up from filter states
// left behind by the old frequencies.
namespace
{
constexpr double pi = 3.14159265358979323846;

enum class Move
{
    lowUp,    // "xLow" 30 -> 3000 Hz at once
    lowDown,  // "xLow" 3000 -> 30 Hz
    highUp,   // "xHigh" 1000 -> 16000 Hz
    highDown, // "xHigh" 16000 -> 1000 Hz
    random    // both at random values, a new pair every block
};

struct BurstCase
{
    Move move;
    double toneHz; // 0: white noise
    double rate;
    int block;
    int solo = 0;
    double boundDb = 3.0;
};

void PrintTo (const BurstCase& c, std::ostream* os)
{
    const char* moves[] { "xLowUp", "xLowDown", "xHighUp", "xHighDown", "random" };
    *os << moves[(int) c.move] << "_" << (c.toneHz > 0.0 ? std::to_string ((int) c.toneHz) + "Hz" : std::string ("noise"))
        << "_at_" << (int) c.rate << "_block" << c.block << "_solo" << c.solo;
}

float peakOf (const vstest::ProcessorDriver& d, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = std::max ({ p, std::fabs (d.outL[i]), std::fabs (d.outR[i]) });
    return p;
}

// Output peak from the first change until 0.25 s after the last one, over the larger of the steady
// peaks in the 0.1 s before the change and in the 0.1 s after that, in dB. A soloed band's stopband
// residue counts as 30 dB below the input peak: a band that barely passes the tone before and after
// the move may pass more of it while the cutoff sweeps by.
double burstDb (const BurstCase& c)
{
    vstest::ProcessorDriver d (c.rate, c.block);
    d.set ("multiband", 1.0f);
    d.set ("solo", (float) c.solo);
    const bool lowMoves = c.move == Move::lowUp || c.move == Move::lowDown;
    d.set ("xLow", c.move == Move::lowDown ? 3000.0f : c.move == Move::lowUp ? 30.0f : 120.0f);
    d.set ("xHigh", c.move == Move::highDown ? 16000.0f : c.move == Move::highUp ? 1000.0f : 3000.0f);

    constexpr double inputPeak = 0.5;
    auto signal = [&c] (int64_t n, int ch)
    {
        if (c.toneHz > 0.0)
            return (float) (inputPeak * std::sin (2.0 * pi * c.toneHz * (double) n / c.rate));
        uint64_t x = (uint64_t) n * 2u + (uint64_t) ch + 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return (float) (inputPeak * ((double) ((x ^ (x >> 31)) >> 11) / 4503599627370496.0 - 1.0));
    };
    auto seconds = [&c] (double s) { return (int) (s * c.rate); };

    d.runBlocks (seconds (0.25), signal, vstest::silence);
    const size_t before = d.outL.size();
    d.runBlocks (seconds (0.1), signal, vstest::silence);
    const size_t start = d.outL.size();
    if (c.move == Move::random)
    {
        juce::Random random (19);
        for (int64_t end = d.samplesDone + seconds (0.2); d.samplesDone < end;)
        {
            for (const char* id : { "xLow", "xHigh" })
                d.proc->apvts.getParameter (id)->setValueNotifyingHost (random.nextFloat());
            d.run (c.block, signal, vstest::silence);
        }
    }
    else
    {
        const bool up = c.move == Move::lowUp || c.move == Move::highUp;
        d.set (lowMoves ? "xLow" : "xHigh", lowMoves ? (up ? 3000.0f : 30.0f) : (up ? 16000.0f : 1000.0f));
    }
    d.runBlocks (seconds (0.25), signal, vstest::silence);
    const size_t settled = d.outL.size();
    d.runBlocks (seconds (0.1), signal, vstest::silence);

    const double residue = c.solo != 0 ? inputPeak * 0.0316 : 0.0;
    const double steady = std::max ({ (double) peakOf (d, before, start), (double) peakOf (d, settled, d.outL.size()), residue });
    return 20.0 * std::log10 (peakOf (d, start, settled) / steady);
}
} // namespace

class SplitMovingTest : public ::testing::TestWithParam<BurstCase> {};

TEST_P (SplitMovingTest, OutputStaysNearItsSteadyPeak)
{
    const auto& c = GetParam();
    const double db = burstDb (c);
    RecordProperty ("burstDb", std::to_string (db));
    EXPECT_LT (db, c.boundDb);
}

// Every move on every signal; the rates and block sizes (1, 64, 256, 4096) take turns across them.
INSTANTIATE_TEST_SUITE_P (Split, SplitMovingTest, ::testing::Values (
    BurstCase { Move::lowDown, 30.0, 44100.0, 256 },
    BurstCase { Move::lowDown, 200.0, 96000.0, 64 },
    BurstCase { Move::lowDown, 1000.0, 44100.0, 4096 },
    BurstCase { Move::lowDown, 10000.0, 96000.0, 1 },
    BurstCase { Move::lowDown, 0.0, 44100.0, 64 },
    BurstCase { Move::lowUp, 30.0, 96000.0, 4096 },
    BurstCase { Move::lowUp, 200.0, 44100.0, 1 },
    BurstCase { Move::lowUp, 1000.0, 96000.0, 256 },
    BurstCase { Move::lowUp, 10000.0, 44100.0, 64 },
    BurstCase { Move::lowUp, 0.0, 96000.0, 256 },
    BurstCase { Move::highDown, 30.0, 44100.0, 1 },
    BurstCase { Move::highDown, 200.0, 96000.0, 256 },
    BurstCase { Move::highDown, 1000.0, 44100.0, 64 },
    BurstCase { Move::highDown, 10000.0, 96000.0, 4096 },
    BurstCase { Move::highDown, 0.0, 44100.0, 4096 },
    BurstCase { Move::highUp, 30.0, 96000.0, 64 },
    BurstCase { Move::highUp, 200.0, 44100.0, 4096 },
    BurstCase { Move::highUp, 1000.0, 96000.0, 1 },
    BurstCase { Move::highUp, 10000.0, 44100.0, 256 },
    BurstCase { Move::highUp, 0.0, 96000.0, 64 },
    BurstCase { Move::random, 30.0, 44100.0, 64 },
    BurstCase { Move::random, 200.0, 96000.0, 256 },
    BurstCase { Move::random, 1000.0, 44100.0, 1 },
    BurstCase { Move::random, 10000.0, 96000.0, 4096 },
    BurstCase { Move::random, 0.0, 44100.0, 256 },
    BurstCase { Move::random, 0.0, 96000.0, 1 },
    // Each band alone: what a band carries must not ring up either.
    BurstCase { Move::lowDown, 200.0, 44100.0, 256, 1 },
    BurstCase { Move::lowUp, 1000.0, 96000.0, 64, 1 },
    BurstCase { Move::lowDown, 1000.0, 96000.0, 256, 2 },
    BurstCase { Move::highDown, 200.0, 44100.0, 64, 2 },
    BurstCase { Move::highUp, 1000.0, 44100.0, 256, 2 },
    BurstCase { Move::highDown, 10000.0, 96000.0, 256, 3 },
    BurstCase { Move::lowUp, 200.0, 44100.0, 64, 3 }));
