/*
 * Checks what the processor does around the engine: reporting latency, working out the curve
 * length, publishing the host's position and time signature, and scanning MIDI. The tests drive a
 * ProcessorDriver and then read the processor's fields and the engine's display values. A changed
 * latency has to hold for many blocks before the host is told, so those tests depend on how many
 * samples are run. Some display values carry over between blocks, which makes the order of steps
 * matter.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "support/ProcessorDriver.h"

using vstest::ProcessorDriver;

namespace
{
// Counts the latency reports the host would see.
struct LatencyWatcher : juce::AudioProcessorListener
{
    std::vector<int> reports;
    VexloSidechainProcessor& proc;
    // Registered for exactly the watcher's lifetime, so a watcher has to be declared after its
    // processor and be destroyed first.
    explicit LatencyWatcher (VexloSidechainProcessor& p) : proc (p) { proc.addListener (this); }
    ~LatencyWatcher() override { proc.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        if (d.latencyChanged)
            reports.push_back (proc.getLatencySamples());
    }
};
} // namespace

TEST (EngineFrame, LatencyIsReportedInThe29thBlockAfterAChange)
{
    ProcessorDriver d (48000.0, 512);
    EXPECT_EQ (d.proc->getLatencySamples(), 134);
    LatencyWatcher watch (*d.proc);
    d.runSilence (512);

    d.set (vs::param::lookahead, 5.0f);
    d.runSilence (512);   // first sees 240: nothing counted
    for (int block = 1; block <= 28; ++block)
    {
        d.runSilence (512);
        EXPECT_TRUE (watch.reports.empty()) << "block " << block;
    }
    // 28 * 512 samples are not enough yet; the next block makes it 14848 and brings the report.
    EXPECT_EQ (d.proc->latencyStableSamples, 14336);
    d.runSilence (512);
    ASSERT_EQ (watch.reports.size(), 1u);
    EXPECT_EQ (watch.reports[0], 240);
    EXPECT_EQ (d.proc->reportedLatency.load(), 240);

    d.runSilence (512 * 40);
    EXPECT_EQ (watch.reports.size(), 1u);
}

TEST (EngineFrame, ATotalThatGoesBackBeforeSettlingIsNeverReported)
{
    ProcessorDriver d (48000.0, 512);
    LatencyWatcher watch (*d.proc);
    d.set (vs::param::lookahead, 5.0f);
    // 5120 samples at 240 are well short of the 14336 that were still too few above. Going back to
    // 2.8 ms restores 134, which the host already has.
    d.runSilence (512 * 10);
    d.set (vs::param::lookahead, 2.8f);
    d.runSilence (512 * 60);
    EXPECT_TRUE (watch.reports.empty());
    EXPECT_EQ (d.proc->getLatencySamples(), 134);
}

TEST (EngineFrame, PrepareReportsTheLatencyAtOnce)
{
    ProcessorDriver d (44100.0, 256);
    // 2.8 ms at 44.1 kHz is 123.48 samples, rounded to 123. At 96 kHz below it is 268.8, rounded
    // to 269, plus 960 for 10 ms of pre-duck.
    EXPECT_EQ (d.proc->getLatencySamples(), 123);
    EXPECT_EQ (d.proc->pendingLatency.load(), 123);
    EXPECT_EQ (d.proc->reportedLatency.load(), 123);
    EXPECT_EQ (d.proc->engine.delays.fadeLength, 441);

    d.set (vs::param::preDuck, 10.0f);
    // No block runs after this, so the new values must come from prepareToPlay() itself.
    d.proc->prepareToPlay (96000.0, 64);
    EXPECT_EQ (d.proc->getLatencySamples(), 269 + 960);
    EXPECT_EQ (d.proc->engine.delays.fadeLength, 960);
}

TEST (EngineFrame, SyncLengthFollowsTheHostTempo)
{
    struct Case { bool tempo; double bpm; int division; double ms; };
    // At 120 bpm a quarter note lasts 500 ms, which is division 6; division 10 is three quarters
    // of that. Without a tempo the result is the same as at 120 bpm. At 0.5 bpm a quarter would
    // last 120000 ms, but the length stops at 60000.
    for (const auto c : { Case { true, 120.0, 6, 500.0 }, Case { true, 120.0, 10, 375.0 },
                          Case { false, 0.0, 6, 500.0 }, Case { true, 0.5, 6, 60000.0 } })
    {
        ProcessorDriver d;
        d.set (vs::param::lenMode, 4.0f);
        d.set (vs::param::lenSync, (float) c.division);
        d.playHead.reportsPosition = c.tempo;
        d.playHead.info = {};
        if (c.tempo)
            d.playHead.info.setBpm (c.bpm);
        d.runSilence (64);
        EXPECT_DOUBLE_EQ (d.proc->curveLengthMs.load(), c.ms) << c.bpm << " " << c.division;
    }
}

TEST (EngineFrame, FixedAndFreeLengths)
{
    struct Case { float mode; double ms; };
    for (const auto c : { Case { 0, 50.0 }, Case { 1, 200.0 }, Case { 2, 600.0 }, Case { 3, 1234.5 } })
    {
        ProcessorDriver d;
        // Set in all four cases to show that modes 0 to 2 ignore it.
        d.set (vs::param::lenMs, 1234.5f);
        d.set (vs::param::lenMode, c.mode);
        d.runSilence (16);
        EXPECT_NEAR (d.proc->curveLengthMs.load(), c.ms, 1e-3) << c.mode;
    }
}

TEST (EngineFrame, TimeSignatureAndTransportArePublished)
{
    ProcessorDriver d;
    auto& shown = d.proc->engine.display;
    d.playHead.reportsPosition = true;

    struct Case { int num; int den; double bpb; int shownDen; };
    // Bars are measured in quarter notes, num * 4 / den, so 6/8 gives 3 and 7/16 gives 1.75. A
    // numerator of 0 is rejected: the bar falls back to 4 and the denominator keeps 16 from the
    // case before, so the order of the cases matters.
    for (const auto c : { Case { 6, 8, 3.0, 8 }, Case { 7, 16, 1.75, 16 }, Case { 0, 4, 4.0, 16 }, Case { 1, 64, 0.25, 64 } })
    {
        d.playHead.info = {};
        d.playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.num, c.den });
        d.runSilence (32);
        EXPECT_DOUBLE_EQ (shown.beatsPerBar.load(), c.bpb) << c.num << "/" << c.den;
        EXPECT_EQ (shown.timeSigDenominator.load(), c.shownDen) << c.num << "/" << c.den;
    }

    // Without a time signature the denominator stays and the bar is 4 quarter notes.
    d.playHead.info = {};
    d.playHead.info.setPpqPosition (9.5);
    d.playHead.info.setIsPlaying (true);
    d.playHead.info.setBpm (90.0);
    d.runSilence (32);
    EXPECT_DOUBLE_EQ (shown.beatsPerBar.load(), 4.0);
    EXPECT_EQ (shown.timeSigDenominator.load(), 64);
    EXPECT_TRUE (shown.hostPlaying.load());
    EXPECT_TRUE (shown.tempoValid.load());
    EXPECT_DOUBLE_EQ (shown.bpm.load(), 90.0);
    // Bars of 4 quarter notes start at 0, 4 and 8, so position 9.5 lies in the bar from 8.
    EXPECT_DOUBLE_EQ (shown.barStartPpq.load(), 8.0);

    // No play head at all: defaults, position kept.
    d.playHead.reportsPosition = false;
    d.runSilence (32);
    EXPECT_FALSE (shown.hostPlaying.load());
    EXPECT_FALSE (shown.tempoValid.load());
    EXPECT_DOUBLE_EQ (shown.bpm.load(), 120.0);
    EXPECT_DOUBLE_EQ (shown.ppqPosition.load(), 9.5);
    EXPECT_DOUBLE_EQ (shown.barStartPpq.load(), 0.0);
}

TEST (EngineFrame, MidiScanCountsHeldNotesAndKeeps256Positions)
{
    ProcessorDriver d;
    juce::MidiBuffer midi;
    for (int i = 0; i < 300; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), i);
    d.run (512, vstest::silence, vstest::silence, midi);
    // The count goes up with each note-on, even for 300 of the same key, while the position list
    // stops at 256 entries, samples 0 to 255.
    EXPECT_EQ (d.proc->heldNotes, 300);
    ASSERT_EQ (d.proc->noteOnPositions.size(), 256u);
    EXPECT_EQ (d.proc->noteOnPositions.back(), 255);
    EXPECT_GE (d.proc->noteOnPositions.capacity(), 256u);
}

TEST (EngineFrame, NoteOffsAllNotesOffAndLongEvents)
{
    struct Case { const char* what; std::vector<juce::MidiMessage> messages; int startHeld; int held; };
    // A note-off or a velocity-0 note-on takes one off the count, while controllers 120 and 123
    // set it to 0, still on channel 13. The sysex payload 0x90 0x3c looks like the start of a
    // note-on and must not be taken for one.
    const std::vector<Case> cases {
        { "note-off at 0 stays 0", { juce::MidiMessage::noteOff (1, 60) }, 0, 0 },
        { "velocity-0 note-on releases", { juce::MidiMessage::noteOn (3, 60, (juce::uint8) 0) }, 2, 1 },
        { "controller 120 on channel 13", { juce::MidiMessage::controllerEvent (13, 120, 0) }, 5, 0 },
        { "controller 123", { juce::MidiMessage::allNotesOff (2) }, 5, 0 },
        { "other controller", { juce::MidiMessage::controllerEvent (1, 7, 100) }, 5, 5 },
        { "channels 14-16 never count", { juce::MidiMessage::noteOn (14, 60, (juce::uint8) 1), juce::MidiMessage::noteOn (15, 2, (juce::uint8) 9),
                                          juce::MidiMessage::noteOn (16, 2, (juce::uint8) 9), juce::MidiMessage::noteOff (16, 2) }, 1, 1 },
        { "sysex ignored", { juce::MidiMessage::createSysExMessage ("\x90\x3c", 2) }, 0, 0 },
    };
    for (const auto& c : cases)
    {
        ProcessorDriver d;
        // Preset so that a release shows up as a lower count; from 0 it must not go negative.
        d.proc->heldNotes = c.startHeld;
        juce::MidiBuffer midi;
        for (const auto& m : c.messages)
            midi.addEvent (m, 0);
        d.run (64, vstest::silence, vstest::silence, midi);
        EXPECT_EQ (d.proc->heldNotes, c.held) << c.what;
        EXPECT_TRUE (d.proc->noteOnPositions.empty()) << c.what;
    }
}

TEST (EngineFrame, UploadChannelsNeverTrigger)
{
    ProcessorDriver d;
    d.set (vs::param::source, 1.0f);
    for (int channel = 14; channel <= 16; ++channel)
    {
        d.run (256, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (10, channel, 5));
        EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 0) << channel;
    }
    // Channel 13 does trigger on the same processor, which shows that the zero counts above come
    // from the channel and not from the setup.
    d.run (256, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (10, 13));
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 1);
}

TEST (EngineFrame, MidiTriggersFireOncePerSampleAndNeverBeyondTheBlock)
{
    ProcessorDriver d;
    d.set (vs::param::source, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 100);   // beyond a 64-sample block
    d.run (64, vstest::silence, vstest::silence, midi);
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 1);
    // The two notes at sample 5 share one trigger and the one at 100 gives none, but all three
    // count as held.
    EXPECT_EQ (d.proc->heldNotes, 3);
}

TEST (EngineFrame, MonoMainBusPassesItsOneChannel)
{
    ProcessorDriver d (48000.0, 512, true, 1);
    d.set (vs::param::lookahead, 0.0f);
    d.set (vs::param::duckOn, 0.0f);
    d.run (64, [] (int64_t i, int) { return (float) i; }, vstest::silence);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (d.outL[(size_t) i], (float) i);
    // Input sample 5 has the value 5, so a write to the right line would show here.
    EXPECT_TRUE (d.proc->engine.delays.right[5] == 0.0f);
}

TEST (EngineFrame, EmptyBlockStillPublishes)
{
    ProcessorDriver d;
    // A stale reading that has to be replaced although no sample is processed; an idle envelope
    // shows 0 dB and phase 1.
    d.proc->engine.display.gainReductionDb.store (-12.0f);
    d.run (0, vstest::silence, vstest::silence);
    EXPECT_FLOAT_EQ (d.proc->engine.display.gainReductionDb.load(), 0.0f);
    EXPECT_FLOAT_EQ (d.proc->engine.display.playheadPhase.load(), 1.0f);
}

TEST (EngineFrame, NotesAndControllersNeedThreeBytesWithDataBelow0x80)
{
    struct Case { const char* what; std::vector<juce::uint8> bytes; int startHeld; int held; int positions; };
    // The malformed releases start from 2 or 3 held notes, so wrongly accepting one would lower
    // the count to 1 or 0.
    const std::vector<Case> cases {
        { "well-formed note-on", { 0x90, 60, 100 }, 0, 1, 1 },
        { "note data byte 0x80", { 0x90, 0x80, 100 }, 0, 0, 0 },
        { "velocity byte 0xFF", { 0x90, 60, 0xFF }, 0, 0, 0 },
        { "two-byte note-on", { 0x90, 60 }, 0, 0, 0 },
        { "two-byte note-off", { 0x80, 60 }, 2, 2, 0 },
        { "note-off velocity 0x90", { 0x80, 60, 0x90 }, 2, 2, 0 },
        { "two-byte all notes off", { 0xB0, 123 }, 3, 3, 0 },
        { "all notes off value 0x80", { 0xB0, 123, 0x80 }, 3, 3, 0 },
        { "well-formed all notes off", { 0xB0, 123, 0 }, 3, 0, 0 },
    };
    for (const auto& c : cases)
    {
        ProcessorDriver d;
        d.proc->heldNotes = c.startHeld;
        juce::MidiBuffer midi;
        // The bytes are passed raw so that short messages and data bytes above 0x7F can be put
        // into the buffer.
        midi.addEvent (c.bytes.data(), (int) c.bytes.size(), 3);
        d.run (64, vstest::silence, vstest::silence, midi);
        EXPECT_EQ (d.proc->heldNotes, c.held) << c.what;
        EXPECT_EQ ((int) d.proc->noteOnPositions.size(), c.positions) << c.what;
    }
}
