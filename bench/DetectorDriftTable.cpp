// Triggers the sidechain detector fires on keys whose hits are known, through the real processor
// (256-sample blocks, default settings, Trigger Source Sidechain).
//   vexlo_detector_drift            triggers over 20 s for the long kicks and the kicks with noise,
//                                   behind 8 leading silences spread over 64 RMS windows, at 44.1,
//                                   48 and 96 kHz (39 kicks each)
//   vexlo_detector_drift --beats    triggers in each 0.5 s beat for the keys with one huge sample
//                                   (Sustained bursts, and a kick's tail in Transient mode)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include "support/KeyMaterial.h"
#include "support/ProcessorDriver.h"

namespace
{
constexpr int blockSize = 256;
const double rates[] { 44100.0, 48000.0, 96000.0 };

struct Run
{
    int total = 0;
    std::vector<int> perBeat;
};

// Runs `seconds` of the key behind `leading` samples of silence; counts triggers per beat of the key.
Run runKey (vstest::KeyMaterial key, int64_t leading, double seconds)
{
    vstest::ProcessorDriver d (key.sampleRate, blockSize);
    if (key.sustained())
        d.set (vs::param::detMode, 1.0f);
    const int64_t length = leading + (int64_t) std::lround (seconds * key.sampleRate);
    const auto beatLength = (int64_t) std::lround (vstest::KeyMaterial::period * key.sampleRate);
    Run run;
    run.perBeat.assign ((size_t) std::lround (seconds / vstest::KeyMaterial::period), 0);
    auto& count = d.proc->engine.display.triggerCount;
    const int before = count.load();
    int last = before;
    while (d.samplesDone < length)
    {
        const int n = (int) std::min<int64_t> (blockSize, length - d.samplesDone);
        d.run (n, vstest::silence, [&] (int64_t i, int) { return key (i - leading); });
        d.outL.clear();
        d.outR.clear();
        const int now = count.load();
        // A hit fires in its first samples: the block's last sample is in the hit's beat.
        const int64_t beat = std::max<int64_t> (0, d.samplesDone - 1 - leading) / beatLength;
        if (beat < (int64_t) run.perBeat.size())
            run.perBeat[(size_t) beat] += now - last;
        last = now;
    }
    run.total = last - before;
    return run;
}

int rmsLength (double rate)
{
    vs::Detector detector;
    detector.prepare (rate);
    return detector.settings.rmsLength;
}

void phaseTable()
{
    std::printf ("Triggers over 20 s (39 kicks), behind leading silences of k/8 of 64 RMS windows\n");
    std::printf ("%-8s %-16s", "rate", "key");
    for (int k = 0; k < 8; ++k)
        std::printf (" %5d", k);
    std::printf ("\n");
    for (const auto kind : { vstest::KeyMaterial::longKicks, vstest::KeyMaterial::kicksAndNoise })
        for (const double rate : rates)
        {
            std::printf ("%-8g %-16s", rate, vstest::KeyMaterial::name (kind));
            for (int k = 0; k < 8; ++k)
            {
                const int64_t leading = (int64_t) k * 64 * rmsLength (rate) / 8;
                std::printf (" %5d", runKey ({ kind, rate }, leading, 20.0).total);
                std::fflush (stdout);
            }
            std::printf ("\n");
        }
}

void beatTable()
{
    std::printf ("Triggers in each 0.5 s beat of the key (the huge sample is in beat 3), 10 s\n");
    for (const auto kind : { vstest::KeyMaterial::hugeInBurst, vstest::KeyMaterial::hugeInKickTail })
        for (const double rate : rates)
        {
            const auto run = runKey ({ kind, rate }, 0, 10.0);
            std::printf ("%-8g %-30s", rate, vstest::KeyMaterial::name (kind));
            for (const int c : run.perBeat)
                std::printf (" %d", c);
            std::printf ("   total %d\n", run.total);
        }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    if (argc == 2 && std::strcmp (argv[1], "--beats") == 0)
        beatTable();
    else
        phaseTable();
    return 0;
}
