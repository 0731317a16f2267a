// processBlock at 48 kHz with 256-sample blocks, stereo main plus stereo sidechain.
// Reports seconds per stereo sample (shown with an SI prefix, "n" = ns).
// `vexlo_bench --instructions default|heaviest BLOCKS` runs 400 warm-up blocks and then BLOCKS
// blocks without the benchmark library. Instructions per stereo sample:
//   valgrind --tool=callgrind --toggle-collect='VexloSidechainProcessor::processBlock*'
//       vexlo_bench --instructions default 2000      (and the same with 0 blocks)
//   (Ir of the first - Ir of the second) / (2000 x 256)
// `vexlo_bench --digest` prints a hash of every output sample of a scripted run, so a faster
// build can be checked to produce the same samples bit for bit; `vexlo_bench --dump PREFIX` writes
// that run's samples (PREFIX.default.f32, PREFIX.heaviest.f32: left and right of each block in turn,
// 32-bit floats) and the trigger count after each block (PREFIX.*.triggers, one per line), so two
// builds' outputs can be compared where they differ.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "PluginProcessor.h"
#include "support/FakePlayHead.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

enum class Setting { defaultFullBand, heaviest };

// A kick every 500 ms on the sidechain and a two-tone signal on the main bus.
struct Rig
{
    std::unique_ptr<VexloSidechainProcessor> proc = std::make_unique<VexloSidechainProcessor>();
    vstest::FakePlayHead playHead;
    juce::AudioBuffer<float> buffer { 4, blockSize };
    juce::MidiBuffer midi;
    juce::MidiBuffer notes;
    long sample = 0;

    explicit Rig (Setting setting)
    {
        auto layout = proc->getBusesLayout();
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
        proc->setBusesLayout (layout);
        playHead.play (124.0, 0.0);
        proc->setPlayHead (&playHead);

        if (setting == Setting::heaviest)
        {
            set (vs::param::source, 3.0f);        // SC + MIDI
            set (vs::param::multiband, 1.0f);
            set (vs::param::ringOn, 1.0f);
            set (vs::param::ringTone, 2000.0f);   // tone low-pass on
            set (vs::param::ringEnv, 60.0f);
            set (vs::param::ringBias, 30.0f);
            set (vs::param::stereo, 1.0f);        // mid
            set (vs::param::preDuck, 3.0f);
            set (vs::param::mix, 80.0f);
            set (vs::param::outGain, -3.0f);
            for (int band = 0; band < 4; ++band)
                set (vs::param::morph (band), 40.0f);
            notes.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 17);
            notes.addEvent (juce::MidiMessage::noteOff (1, 36), 200);
        }
        proc->prepareToPlay (sampleRate, blockSize);
        for (int k = 0; k < 400; ++k)
            processOne();
    }

    ~Rig() { proc->setPlayHead (nullptr); }

    void set (vs::param::Index i, float value)
    {
        auto* p = proc->apvts.getParameter (vs::param::id (i));
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // One second of signal, made once; a block copies its part so the timing holds only processBlock.
    static constexpr long loopLength = 48000;
    std::vector<float> mainLoop = makeLoop (true);
    std::vector<float> kickLoop = makeLoop (false);

    static std::vector<float> makeLoop (bool main)
    {
        std::vector<float> v ((size_t) loopLength);
        for (long n = 0; n < loopLength; ++n)
        {
            const long k = n % 24000;
            v[(size_t) n] = main ? 0.3f * std::sin (0.031f * (float) n) + 0.1f * std::sin (0.0021f * (float) n)
                                 : (k < 2400 ? 0.9f * std::sin (0.015f * (float) k) * (1.0f - (float) k / 2400.0f) : 0.0f);
        }
        return v;
    }

    void fill()
    {
        const size_t start = (size_t) (sample % loopLength);
        for (int i = 0; i < blockSize; ++i)
        {
            const size_t n = (start + (size_t) i) % (size_t) loopLength;
            buffer.setSample (0, i, mainLoop[n]);
            buffer.setSample (1, i, -0.8f * mainLoop[n]);
            buffer.setSample (2, i, kickLoop[n]);
            buffer.setSample (3, i, kickLoop[n]);
        }
    }

    void processOne()
    {
        fill();
        // A note every ~0.7 s for the MIDI part of SC + MIDI.
        const bool withNotes = notes.getNumEvents() > 0 && (sample / blockSize) % 128 == 0;
        proc->processBlock (buffer, withNotes ? notes : midi);
        sample += blockSize;
        playHead.advance (blockSize, sampleRate);
    }
};

void processBlockBench (benchmark::State& state, Setting setting)
{
    Rig rig (setting);
    for (auto _ : state)
    {
        rig.processOne();
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }
    state.counters["per_stereo_sample"] = benchmark::Counter (
        (double) blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE (processBlockBench, DefaultFullBand, Setting::defaultFullBand);
BENCHMARK_CAPTURE (processBlockBench, Heaviest, Setting::heaviest);

__attribute__ ((noinline)) void runMeasuredBlocks (Rig& rig, long blocks)
{
    for (long b = 0; b < blocks; ++b)
        rig.processOne();
}

// Hash of every output sample over a scripted run through sources, modes and delay changes;
// used to check that a faster build still produces the same samples bit for bit.
uint64_t outputDigest (Setting setting, const char* dumpPrefix = nullptr)
{
    Rig rig (setting);
    FILE* samples = nullptr;
    FILE* triggers = nullptr;
    if (dumpPrefix != nullptr)
    {
        const std::string base = std::string (dumpPrefix) + (setting == Setting::heaviest ? ".heaviest" : ".default");
        samples = std::fopen ((base + ".f32").c_str(), "wb");
        triggers = std::fopen ((base + ".triggers").c_str(), "w");
        if (samples == nullptr || triggers == nullptr)
            std::exit (1);
    }
    uint64_t h = 1469598103934665603ull;
    using namespace vs::param;
    const std::pair<Index, float> switches[] { { source, 0.0f }, { lookahead, 5.0f }, { stereo, 1.0f }, { detMode, 1.0f },
                                               { source, 3.0f }, { preDuck, 2.5f }, { stereo, 2.0f }, { bypass, 1.0f },
                                               { bypass, 0.0f }, { morph0, 70.0f }, { listen, 1.0f }, { listen, 0.0f },
                                               { source, 2.0f }, { mix, 35.0f }, { depth0, 60.0f }, { detMode, 0.0f } };
    for (int b = 0; b < 4000; ++b)
    {
        if (b % 250 == 100)
        {
            const auto& [param, value] = switches[(b / 250) % 16];
            rig.set (param, value);
        }
        rig.processOne();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                uint32_t bits;
                const float v = rig.buffer.getSample (ch, i);
                std::memcpy (&bits, &v, 4);
                h = (h ^ bits) * 1099511628211ull;
            }
        if (samples != nullptr)
        {
            for (int ch = 0; ch < 2; ++ch)
                std::fwrite (rig.buffer.getReadPointer (ch), sizeof (float), blockSize, samples);
            std::fprintf (triggers, "%d\n", (int) rig.proc->engine.display.triggerCount.load());
        }
    }
    if (samples != nullptr)
    {
        std::fclose (samples);
        std::fclose (triggers);
    }
    return h;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    if (argc == 4 && std::strcmp (argv[1], "--instructions") == 0)
    {
        Rig rig (std::strcmp (argv[2], "heaviest") == 0 ? Setting::heaviest : Setting::defaultFullBand);
        const long blocks = std::atol (argv[3]);
        runMeasuredBlocks (rig, blocks);
        return 0;
    }
    if (argc == 2 && std::strcmp (argv[1], "--digest") == 0)
    {
        std::printf ("%016llx %016llx\n", (unsigned long long) outputDigest (Setting::defaultFullBand),
                     (unsigned long long) outputDigest (Setting::heaviest));
        return 0;
    }
    if (argc == 3 && std::strcmp (argv[1], "--dump") == 0)
    {
        outputDigest (Setting::defaultFullBand, argv[2]);
        outputDigest (Setting::heaviest, argv[2]);
        return 0;
    }
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
