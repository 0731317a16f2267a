#include "PluginProcessor.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// Stage a over a run: the mono sidechain samples, before the sidechain gain; bad samples enter as 0.
template <int ScChannels>
inline void sidechainMonoRun (const float* const* sc, int start, int n, float* out) noexcept
{
    using vs::DelayLines;
    if constexpr (ScChannels == 0)
    {
        std::fill (out, out + n, 0.0f);
    }
    else if constexpr (ScChannels == 1)
    {
        DelayLines::finiteOrZeroRun (sc[0] + start, out, n);
    }
    else
    {
        const float* l = sc[0] + start;
        const float* r = sc[1] + start;
        int k = 0;
#if defined(__SSE2__)
        // Four samples per step, each lane with the scalar operations below.
        const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 maxFinite = _mm_set1_ps (FLT_MAX);
        const __m128 half = _mm_set1_ps (0.5f);
        auto finite = [&] (__m128 v) { return _mm_and_ps (v, _mm_cmple_ps (_mm_and_ps (v, absMask), maxFinite)); };
        for (; k + 4 <= n; k += 4)
            _mm_storeu_ps (out + k, finite (_mm_mul_ps (_mm_add_ps (finite (_mm_loadu_ps (l + k)),
                                                                    finite (_mm_loadu_ps (r + k))), half)));
#endif
        for (; k < n; ++k)
            out[k] = DelayLines::finiteOrZero ((DelayLines::finiteOrZero (l[k]) + DelayLines::finiteOrZero (r[k])) * 0.5f);
    }
}

// Stage j's write of the run's pairs into the output channels.
template <int Channels>
inline void writeOutput (const float (*out)[2], int n, float* left, float* right) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    if constexpr (Channels == 2)
        for (; k + 4 <= n; k += 4)
        {
            const __m128 a = _mm_loadu_ps (out[k]);
            const __m128 b = _mm_loadu_ps (out[k + 2]);
            _mm_storeu_ps (left + k, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (right + k, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
        }
#endif
    for (; k < n; ++k)
    {
        if constexpr (Channels >= 1)
            left[k] = out[k][0];
        if constexpr (Channels >= 2)
            right[k] = out[k][1];
    }
}

// Stage i, ducking of one band's pairs over a run in the block's stereo mode.
template <int StereoMode>
inline void duckRun (const float* gains, int n, float (*pairs)[2]) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    if constexpr (StereoMode == 1 || StereoMode == 2)
    {
        // Two samples per step. The right channel's "x - s" is formed as x + (-s), which IEEE
        // arithmetic defines to be the same number, zeros included.
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 rightSign = _mm_castsi128_ps (_mm_setr_epi32 (0, (int) 0x80000000, 0, (int) 0x80000000));
        for (; k + 2 <= n; k += 2)
        {
            const __m128 a = _mm_loadu_ps (pairs[k]);
            const __m128 l = _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 2, 0, 0));
            const __m128 r = _mm_shuffle_ps (a, a, _MM_SHUFFLE (3, 3, 1, 1));
            const __m128 m = _mm_mul_ps (_mm_add_ps (l, r), half);
            const __m128 sd = _mm_mul_ps (_mm_sub_ps (l, r), half);
            const __m128 g2 = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (gains + k)));
            const __m128 g = _mm_unpacklo_ps (g2, g2);
            const __m128 y = StereoMode == 1 ? _mm_add_ps (_mm_mul_ps (g, m), _mm_xor_ps (sd, rightSign))
                                             : _mm_add_ps (m, _mm_xor_ps (_mm_mul_ps (g, sd), rightSign));
            _mm_storeu_ps (pairs[k], y);
        }
    }
#endif
    for (; k < n; ++k)
        vs::duckPair (StereoMode, gains[k], pairs[k][0], pairs[k][1]);
}

// sum[k] += band[k] for both channels of n pairs.
inline void addPairsRun (float (*sum)[2], const float (*band)[2], int n) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2)
        _mm_storeu_ps (sum[k], _mm_add_ps (_mm_loadu_ps (sum[k]), _mm_loadu_ps (band[k])));
#endif
    for (; k < n; ++k)
    {
        sum[k][0] += band[k][0];
        sum[k][1] += band[k][1];
    }
}

inline void duckRun (int stereoMode, const float* gains, int n, float (*pairs)[2]) noexcept
{
    if (stereoMode == 1)
        duckRun<1> (gains, n, pairs);
    else if (stereoMode == 2)
        duckRun<2> (gains, n, pairs);
    else
        duckRun<0> (gains, n, pairs);
}

// Stage i for the full band without ring modulation in "Stereo" mode: g x L and g x R,
// two samples per step.
inline void duckStereoRun (const float* gains, const float (*in)[2], int n, float (*out)[2]) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2)
    {
        const __m128 g = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (gains + k)));
        _mm_storeu_ps (out[k], _mm_mul_ps (_mm_loadu_ps (in[k]), _mm_unpacklo_ps (g, g)));
    }
#endif
    for (; k < n; ++k)
    {
        out[k][0] = in[k][0] * gains[k];
        out[k][1] = in[k][1] * gains[k];
    }
}

// Stage i for one band over a run: ring first, then ducking in the stereo mode.
inline void processBandRun (vs::Engine& engine, const vs::BlockParams& params, const vs::EnvelopeRun& envRun, int b,
                            const float* modulator, int n, float (*pairs)[2], float* ringNow) noexcept
{
    if (params.ring.on)
        engine.ring.bandRun (b, envRun.ringCurve[b], modulator, n, pairs, ringNow);
    if (params.duckOn)
        duckRun (params.stereo, envRun.bandGains[b], n, pairs);
}

// The per-sample stages a..k. No stage reads what a later stage of the same sample writes, and
// each keeps its own state, so every stage runs over a short run of samples before the next one
// takes its results: each sample sees exactly what the stage order a..k gives it, while each
// stage keeps its state in registers. The bus shapes and the band count are fixed per instantiation.
template <bool Multiband, int Channels, int ScChannels>
void runSampleLoop (vs::Engine& engine, const vs::BlockParams& params, const BlockIO& io,
                    const TriggerSetup& trig, const vs::BlockTables& tables,
                    const std::vector<int>& noteOnPositions)
{
    constexpr int runLength = vs::EnvelopeRun::maxLength;
    auto& env = engine.envelope;
    vs::MidiTriggers midiTriggers { noteOnPositions.data(), noteOnPositions.size(), 0 };
    const int delaySamples = params.totalDelaySamples();

    float scMono[runLength];
    bool trigger[runLength] {};
    bool holdActive[runLength] {};
    vs::EnvelopeRun envRun;
    float dry[runLength][2];
    float scDelayed[runLength];
    float modulator[runLength];
    float ringNow[runLength];
    float bands[4][runLength][2];
    float mixDry[runLength][2];
    float out[runLength][2];

    if (! params.ring.on)
        for (int b = Multiband ? 1 : 0; b <= (Multiband ? 3 : 0); ++b)
            if (! Multiband || params.solo == 0 || params.solo == b)
                engine.ring.holdOff (b);

    for (int start = 0; start < io.numSamples; start += runLength)
    {
        const int n = std::min (runLength, io.numSamples - start);

        // a: sidechain mono value
        sidechainMonoRun<ScChannels> (io.sc, start, n, scMono);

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
        if (params.ring.on)
            env.processRun<Multiband, true> (trigger, holdActive, n, tables, params.envelope, engine.display.triggerCount, envRun);
        else
            env.processRun<Multiband, false> (trigger, holdActive, n, tables, params.envelope, engine.display.triggerCount, envRun);

        // g: delay lines
        const float* input[2] { io.main[0] != nullptr ? io.main[0] + start : nullptr,
                                io.main[1] != nullptr ? io.main[1] + start : nullptr };
        engine.delays.processRun<Channels> (delaySamples, input, scMono, n, dry, scDelayed);

        // h: ring carrier from the delayed sidechain
        if (params.ring.on)
        {
            engine.ring.carrierRun (scDelayed, n, modulator);
            std::fill (ringNow, ringNow + n, 0.0f);
        }

        // i: per band: split, ring, ducking; sum of the bands
        float (*processed)[2] = bands[0];
        if constexpr (Multiband)
        {
            engine.split.processRun (dry, n, bands[1], bands[2], bands[3], mixDry);
            for (int k = 0; k < n; ++k)
                processed[k][0] = processed[k][1] = 0.0f;
            for (int b = 1; b <= 3; ++b)
            {
                if (params.solo != 0 && params.solo != b)
                    continue;
                processBandRun (engine, params, envRun, b, modulator, n, bands[b], ringNow);
                addPairsRun (processed, bands[b], n);
            }
        }
        else
        {
            if (! params.ring.on && params.duckOn && params.stereo == 0)
            {
                duckStereoRun (envRun.bandGains[0], dry, n, processed);
            }
            else
            {
                for (int k = 0; k < n; ++k)
                {
                    processed[k][0] = dry[k][0];
                    processed[k][1] = dry[k][1];
                }
                processBandRun (engine, params, envRun, 0, modulator, n, processed, ringNow);
            }
        }

        // j: bypass fade, mix, output gain, listen, write channels 0 and 1
        engine.output.outputRun (dry, Multiband ? mixDry : dry, processed, scDelayed, n, out);
        writeOutput<Channels> (out, n, io.main[0] + start, Channels >= 2 ? io.main[1] + start : nullptr);

        // k: scope column gathering and completion
        engine.scope.columnRun (out, scDelayed, envRun.meterGain, params.duckOn, params.ring.on ? ringNow : nullptr,
                                envRun.hitHeard, n, env.hitLanded);
    }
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
    lv2Position.reset();

    const int latency = vs::takeSnapshot (raw, sr, 120.0).totalDelaySamples();
    pendingLatency.store (latency);
    reportedLatency.store (latency);
    setLatencySamples (latency);
}

void VexloSidechainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const BlockIO io = mapBuses (*this, buffer);

    vs::Transport transport = vs::readTransport (getPlayHead());
    // LV2 hosts send a position only when it changes; between those runs the wrapper has none.
    if (wrapperType == wrapperType_LV2)
        transport = lv2Position.next (transport, io.numSamples, sampleRate);
    vs::publishTimeSignature (transport, engine.display);

    noteOnPositions.clear();
    vs::scanMidi (midi, heldNotes, noteOnPositions,
                  [this] (int channel, int note, int velocity) { handleUploadNote (channel, note, velocity); });

    const vs::BlockParams params = vs::takeSnapshot (raw, sampleRate, transport.bpm);
    curveLengthMs.store (params.envelope.lengthMs);

    const int latency = params.totalDelaySamples();
    if (vs::LatencyReport { pendingLatency, reportedLatency, latencyStableSamples }
            .update (latency, io.numSamples, sampleRate))
        setLatencySamples (latency);

    clearSurplusOutputs (*this, buffer);

    engine.detector.updateBlock (params.detector);
    engine.split.updateCoefficients (params.split, engine.sampleRate);
    engine.ring.beginBlock (params.ring, engine.sampleRate);
    if (params.smooth != engine.smoothCacheMs)
    {
        engine.envelope.setSmoothing (params.smooth, engine.sampleRate);
        engine.ring.setSmoothing (params.smooth, engine.sampleRate);
        engine.smoothCacheMs = params.smooth;
    }

    const TriggerSetup triggers = setUpTriggers (params, transport, io, heldNotes, engine.sampleRate);
    engine.envelope.beginBlock (params.envelope, engine.sampleRate);
    engine.output.beginBlock (params.output);

    const vs::BlockTables tables = vs::acquireTables (engine.luts);
    engine.envelope.resetUnusedBands (params.multiband);

    vs::publishTransport (transport, engine.display);
    engine.scope.beginBlock (transport.tempoValid(), transport.ppq,
                             transport.barStartValid ? transport.lastBarStartPpq : 0.0,
                             transport.displayBeatsPerBar(), transport.bpm, engine.sampleRate);

    if (io.numSamples > 0 && engine.isPrepared())
        runSamples (engine, params, io, triggers, tables, noteOnPositions);

    engine.display.playheadPhase.store (engine.envelope.playheadPhase());
    // Gain reduction is shown only while ducking is on.
    engine.display.gainReductionDb.store (params.duckOn ? engine.envelope.gainReductionDb() : 0.0f);
}
