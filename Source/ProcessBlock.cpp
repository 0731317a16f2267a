#include "PluginProcessor.h"
#include <algorithm>
#include <cmath>
#include "engine/BlockParams.h"
#include "engine/Latency.h"
#include "engine/MidiScan.h"
#include "engine/Transport.h"

namespace
{
// Where one block's audio lives: the main pair is read and written in place.
struct BlockIO
{
    float* main[2] { nullptr, nullptr };
    int numMainChannels = 0;          // as the host gives it (may exceed 2)
    const float* sc[2] { nullptr, nullptr };
    int scChannels = 0;               // 0..2
    int numSamples = 0;
};

// Per-block switches and rates of the trigger stages.
struct TriggerSetup
{
    bool useSidechain = false;
    bool useMidi = false;
    bool useTempo = false;
    bool midiHold = false;            // a trigger note held in Sustained mode
    double ppq = 0.0;
    double beatsPerSample = 0.0;
};

BlockIO mapBuses (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    BlockIO io;
    io.numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();

    const int mainIn = p.getBusCount (true) > 0 ? p.getChannelCountOfBus (true, 0) : 0;
    const int mainOut = p.getBusCount (false) > 0 ? p.getChannelCountOfBus (false, 0) : 0;
    io.numMainChannels = std::min ({ mainIn, mainOut, bufferChannels });
    for (int ch = 0; ch < std::min (io.numMainChannels, 2); ++ch)
        io.main[ch] = buffer.getWritePointer (ch);

    // The sidechain follows the main input's channels; a disabled bus (the standalone
    // wrapper's case) or a buffer too short for it leaves the detector without input.
    if (p.getBusCount (true) >= 2 && p.getBus (true, 1) != nullptr && p.getBus (true, 1)->isEnabled())
    {
        const int offset = mainIn;
        const int available = std::max (0, bufferChannels - offset);
        io.scChannels = std::min ({ 2, p.getChannelCountOfBus (true, 1), available });
        for (int ch = 0; ch < io.scChannels; ++ch)
            io.sc[ch] = buffer.getReadPointer (offset + ch);
    }
    return io;
}

TriggerSetup setUpTriggers (const vs::BlockParams& p, const vs::Transport& t, const BlockIO& io,
                            int heldNotes, double engineRate)
{
    TriggerSetup s;
    s.useSidechain = (p.source == 0 || p.source == 3) && io.scChannels > 0;
    s.useMidi = p.source == 1 || p.source == 3;
    s.useTempo = p.source == 2 && t.isPlaying && t.ppqValid;
    s.midiHold = s.useMidi && p.detector.detMode == 1 && heldNotes > 0;
    s.ppq = t.ppq;
    s.beatsPerSample = t.bpm / 60.0 / engineRate;
    return s;
}

void clearSurplusOutputs (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    const int last = std::min (p.getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int ch = p.getTotalNumInputChannels(); ch < last; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

// Stage a: the mono sidechain sample, before the sidechain gain; bad samples enter as 0.
template <int ScChannels>
inline float sidechainMono (const float* const* sc, int i) noexcept
{
    using vs::DelayLines;
    if constexpr (ScChannels == 0)
        return 0.0f;
    else if constexpr (ScChannels == 1)
        return DelayLines::finiteOrZero (sc[0][i]);
    else
        return DelayLines::finiteOrZero ((DelayLines::finiteOrZero (sc[0][i]) + DelayLines::finiteOrZero (sc[1][i])) * 0.5f);
}

// Stage i for one band: ring first, then ducking in the stereo mode.
inline void processBand (vs::Ring& ring, const vs::BlockParams& params, int b, float ringCurve, float gain,
                         float& l, float& r) noexcept
{
    ring.processBand (b, ringCurve, l, r);
    if (params.duckOn)
        vs::duckPair (params.stereo, gain, l, r);
}

// The band's ring curve at the envelope phase; 0 while idle or counting down.
inline float ringCurveValue (const vs::BlockTables& tables, const vs::EnvelopeRun& envRun, int b, int k) noexcept
{
    return envRun.curvePlaying[k] ? vs::readLut (tables.ring[b], envRun.phase[k]) : 0.0f;
}

// The per-sample stages a..k. Stages a to f read nothing that g to k write, so they run ahead
// over short runs of samples (keeping their state in registers) and g to k then take their
// results sample by sample: every sample sees exactly what the stage order a..k gives it.
// The bus shapes and the band count are fixed per instantiation.
template <bool Multiband, int Channels, int ScChannels>
void runSampleLoop (vs::Engine& engine, const vs::BlockParams& params, const BlockIO& io,
                    const TriggerSetup& trig, const vs::BlockTables& tables,
                    const std::vector<int>& noteOnPositions)
{
    constexpr int runLength = vs::EnvelopeRun::maxLength;
    auto& env = engine.envelope;
    vs::MidiTriggers midiTriggers { noteOnPositions.data(), noteOnPositions.size(), 0 };
    const int delaySamples = params.totalDelaySamples();
    float* const main[2] { io.main[0], io.main[1] };

    float scMono[runLength];
    bool trigger[runLength] {};
    bool holdActive[runLength] {};
    vs::EnvelopeRun envRun;
    // A local copy: the output samples written below cannot then be taken for its fields.
    vs::OutputStage output = engine.output;

    for (int start = 0; start < io.numSamples; start += runLength)
    {
        const int n = std::min (runLength, io.numSamples - start);

        // a: sidechain mono value
        for (int k = 0; k < n; ++k)
            scMono[k] = sidechainMono<ScChannels> (io.sc, start + k);

        // b: sidechain detector
        if (trig.useSidechain)
            engine.detector.processRun (scMono, n, trigger, holdActive);
        else
            for (int k = 0; k < n; ++k)
                trigger[k] = holdActive[k] = false;

        // c: MIDI note-ons; a held note holds the curve in Sustained mode
        if (trig.useMidi)
            for (int k = 0; k < n; ++k)
            {
                trigger[k] = midiTriggers.fires (start + k) || trigger[k];
                holdActive[k] = holdActive[k] || trig.midiHold;
            }

        // d: tempo grid (stopped for the whole block when the source does not run)
        if (trig.useTempo)
            for (int k = 0; k < n; ++k)
            {
                const double pos = trig.ppq + (start + k) * trig.beatsPerSample;
                trigger[k] = engine.tempoGrid.step (pos, params.rateBeats, trig.beatsPerSample) || trigger[k];
            }

        // e: trigger start, countdown, hit flags, phase advance, sustained hold
        // f: band targets and gains
        env.processRun<Multiband> (trigger, holdActive, n, tables, params, engine.display.triggerCount, envRun);

        for (int k = 0; k < n; ++k)
        {
            const int i = start + k;
            if (envRun.hitHeard[k])
                env.hitLanded = true;

            // g: delay lines
            float input[2] { 0.0f, 0.0f };
            for (int ch = 0; ch < Channels; ++ch)
                input[ch] = main[ch][i];
            const auto delayed = engine.delays.stepChannels<Channels> (delaySamples, input, scMono[k]);

            // h: ring carrier from the delayed sidechain
            engine.ring.carrierStep (delayed.scDelayed);

            // i: per band: split, ring, ducking; sum of the bands
            float processed[2];
            float mixDry[2] { delayed.dry[0], delayed.dry[1] };
            if constexpr (Multiband)
            {
                float bandSignal[4][2] {};
                engine.split.process (delayed.dry, bandSignal, mixDry);
                processed[0] = processed[1] = 0.0f;
                for (int b = 1; b <= 3; ++b)
                {
                    if (params.solo != 0 && params.solo != b)
                        continue;
                    const float ringCurve = params.ringOn ? ringCurveValue (tables, envRun, b, k) : 0.0f;
                    processBand (engine.ring, params, b, ringCurve, envRun.bandGains[b][k],
                                 bandSignal[b][0], bandSignal[b][1]);
                    processed[0] += bandSignal[b][0];
                    processed[1] += bandSignal[b][1];
                }
            }
            else
            {
                processed[0] = delayed.dry[0];
                processed[1] = delayed.dry[1];
                const float ringCurve = params.ringOn ? ringCurveValue (tables, envRun, 0, k) : 0.0f;
                processBand (engine.ring, params, 0, ringCurve, envRun.bandGains[0][k], processed[0], processed[1]);
            }

            // j: bypass fade, mix, output gain, listen, write channels 0 and 1
            const float bypassMix = output.stepBypass();
            float out[2];
            for (int ch = 0; ch < 2; ++ch)
                out[ch] = output.output (delayed.dry[ch], mixDry[ch], processed[ch], delayed.scDelayed, bypassMix);
            for (int ch = 0; ch < Channels; ++ch)
                main[ch][i] = out[ch];

            // k: scope column gathering and completion
            engine.scope.columnStep (out[0], delayed.scDelayed, envRun.meterGain[k], params.duckOn,
                                     engine.ring.ringNow, env.hitLanded);
        }
    }
    engine.output = output;
}

template <bool Multiband, int Channels>
void runSampleLoopForSidechain (int scChannels, vs::Engine& e, const vs::BlockParams& p, const BlockIO& io,
                                const TriggerSetup& t, const vs::BlockTables& tables, const std::vector<int>& notes)
{
    if (scChannels >= 2)
        runSampleLoop<Multiband, Channels, 2> (e, p, io, t, tables, notes);
    else if (scChannels == 1)
        runSampleLoop<Multiband, Channels, 1> (e, p, io, t, tables, notes);
    else
        runSampleLoop<Multiband, Channels, 0> (e, p, io, t, tables, notes);
}

template <bool Multiband>
void runSampleLoopForBuses (vs::Engine& e, const vs::BlockParams& p, const BlockIO& io,
                            const TriggerSetup& t, const vs::BlockTables& tables, const std::vector<int>& notes)
{
    const int channels = std::min (io.numMainChannels, 2);
    if (channels == 2)
        runSampleLoopForSidechain<Multiband, 2> (io.scChannels, e, p, io, t, tables, notes);
    else if (channels == 1)
        runSampleLoopForSidechain<Multiband, 1> (io.scChannels, e, p, io, t, tables, notes);
    else
        runSampleLoopForSidechain<Multiband, 0> (io.scChannels, e, p, io, t, tables, notes);
}

void runSamples (vs::Engine& engine, const vs::BlockParams& params, const BlockIO& io,
                 const TriggerSetup& trig, const vs::BlockTables& tables, const std::vector<int>& noteOnPositions)
{
    if (! trig.useTempo)
        engine.tempoGrid.stop();
    if (params.multiband)
        runSampleLoopForBuses<true> (engine, params, io, trig, tables, noteOnPositions);
    else
        runSampleLoopForBuses<false> (engine, params, io, trig, tables, noteOnPositions);
}
} // namespace

void VexloSidechainProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts have been seen to pass 0 or garbage before a device runs.
    const double sr = std::isfinite (newSampleRate) && newSampleRate > 0.0
                          ? std::clamp (newSampleRate, 1000.0, 1536000.0)
                          : 48000.0;
    const int maxBlock = std::clamp (maximumExpectedSamplesPerBlock, 0, 1 << 20);

    sampleRate = sr;
    engine.prepare (sr, maxBlock);
    pushAllCurves();
    heldNotes = 0;

    const int latency = vs::takeSnapshot (raw, sr, 120.0).totalDelaySamples();
    pendingLatency.store (latency);
    reportedLatency.store (latency);
    setLatencySamples (latency);
}

void VexloSidechainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const BlockIO io = mapBuses (*this, buffer);

    const vs::Transport transport = vs::readTransport (getPlayHead());
    vs::publishTimeSignature (transport, engine.display);

    noteOnPositions.clear();
    vs::scanMidi (midi, heldNotes, noteOnPositions,
                  [this] (int channel, int note, int velocity) { handleUploadNote (channel, note, velocity); });

    const vs::BlockParams params = vs::takeSnapshot (raw, sampleRate, transport.bpm);
    curveLengthMs.store (params.lengthMs);

    const int latency = params.totalDelaySamples();
    if (vs::LatencyReport { pendingLatency, reportedLatency, latencyStableSamples }
            .update (latency, io.numSamples, sampleRate))
        setLatencySamples (latency);

    clearSurplusOutputs (*this, buffer);

    engine.detector.updateBlock (params.detector);
    engine.split.updateCoefficients (params.xLow, params.xHigh, engine.sampleRate);
    engine.ring.beginBlock (params.ringOn, params.ringCarrier, params.ringEnv, params.ringBias, params.ringDepth,
                            params.ringTone, engine.sampleRate);
    if (params.smooth != engine.smoothCacheMs)
    {
        engine.envelope.setSmoothing (params.smooth, engine.sampleRate);
        engine.ring.setSmoothing (params.smooth, engine.sampleRate);
        engine.smoothCacheMs = params.smooth;
    }

    const TriggerSetup triggers = setUpTriggers (params, transport, io, heldNotes, engine.sampleRate);
    engine.envelope.beginBlock (params, engine.sampleRate);
    engine.output.beginBlock (params);

    const vs::BlockTables tables = vs::acquireTables (engine.luts);
    engine.envelope.resetUnusedBands (params.multiband);

    vs::publishTransport (transport, engine.display);
    engine.scope.beginBlock (transport.tempoValid(), transport.ppq,
                             transport.barStartValid ? transport.lastBarStartPpq : 0.0,
                             transport.displayBeatsPerBar(), transport.bpm, engine.sampleRate);

    if (io.numSamples > 0 && engine.isPrepared())
        runSamples (engine, params, io, triggers, tables, noteOnPositions);

    engine.display.playheadPhase.store (engine.envelope.playheadPhase());
    engine.display.gainReductionDb.store (engine.envelope.gainReductionDb());
}
