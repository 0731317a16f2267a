// What moving a crossover does to the output, measured through the processor as a host drives it.
//   vexlo_split_bursts --table [RATE BLOCK [SOLO]]
//       "multiband" on, everything else at its default, sidechain silent, stereo input at peak 0.5;
//       each cell is the output peak from the change until 0.5 s after the last change over the
//       steady output peak (the larger of the 0.5 s before the change and the 0.5 s that follow
//       the measured span), in dB; 48000 Hz and 256-sample blocks unless given; SOLO 1..3 solos a band.
//   vexlo_split_bursts --noise FILE
//       writes the output of one minute of noise at a few fixed crossover settings (each band
//       soloed and all together) as raw floats, to compare two builds sample by sample:
//   vexlo_split_bursts --compare FILE_A FILE_B
//       prints the largest difference of each run in dB below that run's peak and RMS.
//   vexlo_split_bursts --worst
//       for each single jump of the table, the worst cell over 12 tones from 30 Hz to 10 kHz, each
//       at 12 phases, and the tone that gave it (48000 Hz, 256-sample blocks, all bands).
//   vexlo_split_bursts --parameters
//       for every parameter, jumps between random values (ends of the range included) under music
//       and sidechain kicks, with the rest at random settings; prints the worst output peak in the
//       0.2 s after a jump over the steady peak at the old and the new value, in dB.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "support/ProcessorDriver.h"

namespace
{
constexpr double pi = 3.14159265358979323846;

using Signal = std::function<float (int64_t, int)>;

Signal tone (double freq, double rate, double phase = 0.0)
{
    return [freq, rate, phase] (int64_t n, int) { return (float) (0.5 * std::sin (2.0 * pi * freq * (double) n / rate + phase)); };
}

// White noise at peak 0.5, the channels independent; the same for every run.
Signal noise()
{
    return [] (int64_t n, int ch)
    {
        uint64_t x = (uint64_t) n * 2u + (uint64_t) ch + 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        x ^= x >> 31;
        return (float) ((double) (x >> 11) / 9007199254740992.0 - 0.5);
    };
}

float peakOf (const vstest::ProcessorDriver& d, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, d.outL.size()); ++i)
        p = std::max ({ p, std::fabs (d.outL[i]), std::fabs (d.outR[i]) });
    return p;
}

void setNormalised (vstest::ProcessorDriver& d, const char* id, float v)
{
    d.proc->apvts.getParameter (id)->setValueNotifyingHost (v);
}

struct Move
{
    const char* name;
    float startLow, startHigh;
    // Called before each block of the move with its index; returns false when the move is over.
    std::function<bool (vstest::ProcessorDriver&, int block, int blocksPerSecond, juce::Random&)> step;
};

std::vector<Move> moves()
{
    auto once = [] (const char* id, float value)
    {
        return [id, value] (vstest::ProcessorDriver& d, int block, int, juce::Random&)
        {
            if (block == 0)
                d.set (id, value);
            return block == 0;
        };
    };
    // The knob turned at an even pace, a new value every block.
    auto sweep = [] (bool up)
    {
        return [up] (vstest::ProcessorDriver& d, int block, int perSecond, juce::Random&)
        {
            const int blocks = std::max (1, perSecond / 2);
            if (block >= blocks)
                return false;
            const float x = (float) (block + 1) / (float) blocks;
            setNormalised (d, "xLow", up ? x : 1.0f - x);
            return true;
        };
    };
    return {
        { "xLow 3000 -> 30, once", 3000.0f, 3000.0f, once ("xLow", 30.0f) },
        { "xLow 3000 -> 120, once", 3000.0f, 3000.0f, once ("xLow", 120.0f) },
        { "xLow 500 -> 120, once", 500.0f, 3000.0f, once ("xLow", 120.0f) },
        { "xLow 120 -> 30, once", 120.0f, 3000.0f, once ("xLow", 30.0f) },
        { "xLow 30 -> 3000, once", 30.0f, 3000.0f, once ("xLow", 3000.0f) },
        { "xHigh 16000 -> 1000, once", 120.0f, 16000.0f, once ("xHigh", 1000.0f) },
        { "xHigh 1000 -> 16000, once", 120.0f, 1000.0f, once ("xHigh", 16000.0f) },
        { "xLow swept 30 -> 3000 in 0.5 s", 30.0f, 3000.0f, sweep (true) },
        { "xLow swept 3000 -> 30 in 0.5 s", 3000.0f, 3000.0f, sweep (false) },
        { "xLow, xHigh random every block, 1 s", 120.0f, 3000.0f,
          [] (vstest::ProcessorDriver& d, int block, int perSecond, juce::Random& random)
          {
              if (block >= perSecond)
                  return false;
              setNormalised (d, "xLow", random.nextFloat());
              setNormalised (d, "xHigh", random.nextFloat());
              return true;
          } },
        { "nothing changed (control)", 120.0f, 3000.0f,
          [] (vstest::ProcessorDriver&, int block, int, juce::Random&) { return block == 0; } },
    };
}

// Output peak during and up to 0.5 s after the move over the steady peak before and after it, in dB.
double burstDb (const Move& move, const Signal& signal, double rate, int block, int solo)
{
    vstest::ProcessorDriver d (rate, block, true);
    d.set ("multiband", 1.0f);
    d.set ("solo", (float) solo);
    d.set ("xLow", move.startLow);
    d.set ("xHigh", move.startHigh);
    const auto half = (int) (0.5 * rate);
    d.runBlocks ((int) rate, signal, vstest::silence);
    const size_t before = d.outL.size();
    d.runBlocks (half, signal, vstest::silence);
    const size_t start = d.outL.size();

    juce::Random random (19);
    const int perSecond = (int) std::lround (rate / block);
    for (int b = 0; move.step (d, b, perSecond, random); ++b)
        d.run (block, signal, vstest::silence);
    d.runBlocks (half, signal, vstest::silence);
    const size_t settled = d.outL.size();
    d.runBlocks (half, signal, vstest::silence);
    // A soloed band's stopband residue counts as no louder than 50 dB below the input.
    const float steady = std::max ({ peakOf (d, before, start), peakOf (d, settled, d.outL.size()), 0.5f * 0.00316f });
    return 20.0 * std::log10 (peakOf (d, start, settled) / steady);
}

int table (double rate, int block, int solo)
{
    std::printf ("%.0f Hz, %d-sample blocks, solo %d\n", rate, block, solo);
    std::printf ("| change | 60 Hz tone | 1 kHz tone | 5 kHz tone | noise |\n|---|---|---|---|---|\n");
    for (const auto& move : moves())
    {
        std::printf ("| %s |", move.name);
        for (const auto& signal : { tone (60.0, rate), tone (1000.0, rate), tone (5000.0, rate), noise() })
            std::printf (" %+.1f |", burstDb (move, signal, rate, block, solo));
        std::printf ("\n");
        std::fflush (stdout);
    }
    return 0;
}

int worst()
{
    const double rate = 48000.0;
    std::printf ("| change | worst over tones and phases |\n|---|---|\n");
    for (const auto& move : moves())
    {
        if (std::strstr (move.name, "once") == nullptr)
            continue;
        double worstDb = -200.0, worstHz = 0.0;
        for (double hz : { 30.0, 40.0, 50.0, 60.0, 80.0, 100.0, 150.0, 300.0, 1000.0, 2000.0, 5000.0, 10000.0 })
            for (int k = 0; k < 12; ++k)
            {
                const double db = burstDb (move, tone (hz, rate, 2.0 * pi * k / 12.0), rate, 256, 0);
                if (db > worstDb)
                    worstDb = db, worstHz = hz;
            }
        std::printf ("| %s | %+.1f (%.0f Hz) |\n", move.name, worstDb, worstHz);
        std::fflush (stdout);
    }
    return 0;
}

struct Fixed
{
    float xLow, xHigh;
    double rate;
};

constexpr Fixed fixedSettings[] { { 120.0f, 3000.0f, 48000.0 }, { 30.0f, 1000.0f, 44100.0 },
                                  { 3000.0f, 16000.0f, 96000.0 }, { 700.0f, 5000.0f, 48000.0 } };

// One minute of noise per fixed setting and solo mode, both channels, one after the other.
int writeNoise (const char* path)
{
    std::ofstream file (path, std::ios::binary);
    for (const auto& f : fixedSettings)
        for (int solo = 0; solo <= 3; ++solo)
        {
            vstest::ProcessorDriver d (f.rate, 256, true);
            d.set ("multiband", 1.0f);
            d.set ("solo", (float) solo);
            d.set ("xLow", f.xLow);
            d.set ("xHigh", f.xHigh);
            d.runBlocks ((int) (60.0 * f.rate), noise(), vstest::silence);
            file.write (reinterpret_cast<const char*> (d.outL.data()), (std::streamsize) (d.outL.size() * sizeof (float)));
            file.write (reinterpret_cast<const char*> (d.outR.data()), (std::streamsize) (d.outR.size() * sizeof (float)));
        }
    return file.good() ? 0 : 1;
}

std::vector<float> readAll (const char* path)
{
    std::ifstream file (path, std::ios::binary | std::ios::ate);
    std::vector<float> v ((size_t) file.tellg() / sizeof (float));
    file.seekg (0);
    file.read (reinterpret_cast<char*> (v.data()), (std::streamsize) (v.size() * sizeof (float)));
    return v;
}

int compare (const char* pathA, const char* pathB)
{
    const auto a = readAll (pathA), b = readAll (pathB);
    size_t expected = 0;
    for (const auto& f : fixedSettings)
        expected += 4 * 2 * (size_t) (60.0 * f.rate);
    if (a.size() != expected || b.size() != expected)
        return std::printf ("not two runs of this tool\n"), 1;
    size_t offset = 0;
    const char* soloNames[] { "all bands", "low", "mid", "high" };
    for (const auto& f : fixedSettings)
        for (int solo = 0; solo <= 3; ++solo)
        {
            const size_t n = 2 * (size_t) (60.0 * f.rate);
            double peak = 0.0, sumSq = 0.0, maxDiff = 0.0;
            for (size_t i = offset; i < offset + n; ++i)
            {
                peak = std::max (peak, (double) std::fabs (a[i]));
                sumSq += (double) a[i] * a[i];
                maxDiff = std::max (maxDiff, (double) std::fabs (a[i] - b[i]));
            }
            const double rms = std::sqrt (sumSq / (double) n);
            std::printf ("xLow %.0f xHigh %.0f at %.0f Hz, %-9s: largest difference %.3g, %.1f dB below the peak, %.1f dB below the RMS\n",
                         f.xLow, f.xHigh, f.rate, soloNames[solo], maxDiff, 20.0 * std::log10 (peak / maxDiff),
                         20.0 * std::log10 (rms / maxDiff));
            offset += n;
        }
    return 0;
}
// Music-like main signal (a tone and noise) and a kick on the sidechain every 0.5 s.
float music (int64_t n, int ch)
{
    return 0.15f * (float) std::sin (2.0 * pi * 220.0 * (double) n / 48000.0) + 0.3f * noise() (n, ch);
}

float kick (int64_t n, int)
{
    const double t = (double) (n % 24000) / 48000.0;
    return (float) (0.8 * std::exp (-t * 30.0) * std::sin (2.0 * pi * 60.0 * t));
}

int parameters()
{
    juce::Random random (23);
    std::printf ("| parameter | worst jump, dB over the steady peak |\n|---|---|\n");
    const vstest::ProcessorDriver names;
    const auto& all = names.proc->getParameters();
    for (int index = 0; index < all.size(); ++index)
    {
        double worst = -200.0;
        for (int trial = 0; trial < 24; ++trial)
        {
            vstest::ProcessorDriver d (48000.0, 256);
            auto& params = d.proc->getParameters();
            for (auto* p : params)
                p->setValueNotifyingHost (random.nextFloat());
            for (const char* id : { "bypass", "listen" })
                d.set (id, 0.0f);
            auto* p = params[index];
            const auto pick = [&random] { const int k = random.nextInt (4); return k == 0 ? 0.0f : k == 1 ? 1.0f : random.nextFloat(); };
            const float from = pick(), to = pick();
            p->setValueNotifyingHost (from);
            d.runBlocks (48000, music, kick);
            const size_t before = d.outL.size();
            d.runBlocks (9600, music, kick);
            const size_t start = d.outL.size();
            p->setValueNotifyingHost (to);
            d.runBlocks (9600, music, kick);
            const size_t settled = d.outL.size();
            d.runBlocks (24000, music, kick);
            d.runBlocks (9600, music, kick);
            const size_t after = d.outL.size() - 9600;
            const float steady = std::max ({ peakOf (d, before, start), peakOf (d, after, d.outL.size()), 1.0e-3f });
            worst = std::max (worst, 20.0 * std::log10 (peakOf (d, start, settled) / steady));
        }
        std::printf ("| %s | %+.1f |\n", all[index]->getName (64).toRawUTF8(), worst);
        std::fflush (stdout);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    if (argc >= 2 && argc != 3 && argc <= 5 && std::strcmp (argv[1], "--table") == 0)
    {
        const double rate = argc >= 4 ? std::atof (argv[2]) : 48000.0;
        const int block = argc >= 4 ? std::atoi (argv[3]) : 256;
        const int solo = argc == 5 ? std::atoi (argv[4]) : 0;
        if (rate >= 8000.0 && rate <= 384000.0 && block >= 1 && block <= 8192 && solo >= 0 && solo <= 3)
            return table (rate, block, solo);
    }
    if (argc == 2 && std::strcmp (argv[1], "--worst") == 0)
        return worst();
    if (argc == 2 && std::strcmp (argv[1], "--parameters") == 0)
        return parameters();
    if (argc == 3 && std::strcmp (argv[1], "--noise") == 0)
        return writeNoise (argv[2]);
    if (argc == 4 && std::strcmp (argv[1], "--compare") == 0)
        return compare (argv[2], argv[3]);
    std::fprintf (stderr, "usage: %s --table [RATE BLOCK [SOLO]] | --worst | --parameters | --noise FILE | --compare FILE_A FILE_B\n", argv[0]);
    return 2;
}
