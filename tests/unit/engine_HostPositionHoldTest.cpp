#include <gtest/gtest.h>
#include "engine/HostPositionHold.h"
#include "support/ProcessorDriver.h"

namespace
{
constexpr double rate = 48000.0;

vs::Transport position (double bpm, double ppq, bool playing = true)
{
    vs::Transport t;
    t.hasPosition = true;
    t.bpm = bpm;
    t.ppq = ppq;
    t.ppqValid = true;
    t.isPlaying = playing;
    return t;
}

// What Ardour and jalv send: frame, bar (from 0), tempo and metre, but no beat position.
vs::Transport frameAndBar (double bpm, int64_t frame, int64_t bar, int numerator = 4, int denominator = 4)
{
    auto t = position (bpm, 0.0);
    t.ppqValid = false;
    t.bpmValid = true;
    t.beatsPerBar = numerator * 4.0 / denominator;
    t.timeSigDenominator = denominator;
    t.timeInSamples = frame;
    t.timeValid = true;
    t.barCount = bar;
    t.barCountValid = true;
    return t;
}

const vs::Transport none;   // what the play head gives in a run without a position
} // namespace

TEST (EngineHostPositionHold, ContinuesAPlayingPositionByThePreviousBlock)
{
    vs::HostPositionHold hold;
    auto first = position (90.0, 10.0);
    first.beatsPerBar = 3.0;
    first.timeSigDenominator = 4;
    hold.next (first, 480, rate);

    const auto second = hold.next (none, 256, rate);
    EXPECT_TRUE (second.tempoValid());
    EXPECT_DOUBLE_EQ (second.ppq, 10.0 + 480 * 90.0 / 60.0 / rate);
    EXPECT_EQ (second.bpm, 90.0);
    EXPECT_EQ (second.beatsPerBar, 3.0);
    EXPECT_EQ (second.timeSigDenominator, 4);

    // Each block moves on by the length of the one before it.
    EXPECT_DOUBLE_EQ (hold.next (none, 512, rate).ppq, second.ppq + 256 * 90.0 / 60.0 / rate);
}

TEST (EngineHostPositionHold, NewPositionsStopsAndNoPositionAtAll)
{
    // Never a position: the block keeps what the play head gave.
    vs::HostPositionHold hold;
    EXPECT_FALSE (hold.next (none, 512, rate).tempoValid());

    // A new position wins over the continued one.
    hold.next (position (120.0, 0.0), 512, rate);
    EXPECT_EQ (hold.next (position (140.0, 32.0), 512, rate).ppq, 32.0);
    EXPECT_DOUBLE_EQ (hold.next (none, 512, rate).ppq, 32.0 + 512 * 140.0 / 60.0 / rate);

    // A stop ends it; the stopped position, its tempo and time signature stay.
    auto stopped = position (100.0, 40.0, false);
    stopped.beatsPerBar = 3.0;
    hold.next (stopped, 512, rate);
    for (int block = 0; block < 3; ++block)
    {
        const auto t = hold.next (none, 512, rate);
        EXPECT_FALSE (t.isPlaying);
        EXPECT_EQ (t.ppq, 40.0);
        EXPECT_EQ (t.bpm, 100.0);
        EXPECT_EQ (t.beatsPerBar, 3.0);
    }

    // Playing without a beat position: playing at that tempo, with nothing to move on.
    auto noPpq = position (110.0, 0.0);
    noPpq.ppqValid = false;
    hold.next (noPpq, 512, rate);
    const auto t = hold.next (none, 512, rate);
    EXPECT_TRUE (t.isPlaying);
    EXPECT_FALSE (t.tempoValid());
    EXPECT_EQ (t.bpm, 110.0);

    // A prepare forgets it.
    hold.next (position (140.0, 0.0), 512, rate);
    hold.reset();
    EXPECT_FALSE (hold.next (none, 512, rate).tempoValid());
    EXPECT_EQ (hold.next (none, 512, rate).bpm, 120.0);
}

// After blocks held from one position, a new one starts the count again: a locate or a tempo change
// moves on from where the host now is, not from how long the old position was held.
TEST (EngineHostPositionHold, NewPositionAfterHeldBlocksStartsTheCountAgain)
{
    struct Case { const char* what; vs::Transport first, second; double secondPpq, secondBpm; };
    const Case cases[] {
        { "locate back", position (120.0, 64.0), position (120.0, 8.0), 8.0, 120.0 },
        { "tempo change in place", position (120.0, 16.0), position (90.0, 16.0), 16.0, 90.0 },
        { "locate by frame and bar", frameAndBar (120.0, 480000, 5), frameAndBar (120.0, 0, 0), 0.0, 120.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vs::HostPositionHold hold;
        hold.next (c.first, 512, rate);
        for (int block = 0; block < 20; ++block)
            hold.next (none, 512, rate);
        EXPECT_DOUBLE_EQ (hold.next (c.second, 256, rate).ppq, c.secondPpq);
        const double perSample = c.secondBpm / 60.0 / rate;
        EXPECT_DOUBLE_EQ (hold.next (none, 512, rate).ppq, c.secondPpq + 256 * perSample);
        EXPECT_DOUBLE_EQ (hold.next (none, 512, rate).ppq, c.secondPpq + 768 * perSample);
    }
}

TEST (EngineHostPositionHold, BarStartFollowsBarLines)
{
    // 120 bpm at 48 kHz: 24000 samples a beat. The host reported bar start 6 at ppq 7.5 in 3/4.
    struct Case { const char* what; int samples; double expectedBarStart; };
    const Case cases[] {
        { "inside the bar", 24000, 6.0 },
        { "on the next bar line", 36000, 9.0 },
        { "two bars on", 24000 * 5, 12.0 },
    };
    for (const auto& c : cases)
    {
        vs::HostPositionHold hold;
        auto first = position (120.0, 7.5);
        first.lastBarStartPpq = 6.0;
        first.barStartValid = true;
        first.beatsPerBar = 3.0;
        hold.next (first, c.samples, rate);
        const auto next = hold.next (none, 512, rate);
        EXPECT_TRUE (next.barStartValid) << c.what;
        EXPECT_DOUBLE_EQ (next.lastBarStartPpq, c.expectedBarStart) << c.what;
    }
}

// The LV2 wrapper reports a position only in runs that carry one; the host sends it at the start.
TEST (EngineHostPositionHold, Lv2TempoSourceFiresOnEveryBeatAfterOnePosition)
{
    using WT = juce::AudioProcessor::WrapperType;
    struct Case { WT wrapper; int expectedTriggers; };
    // Other formats get a position in every block from their hosts: nothing is continued for them.
    const Case cases[] {
        { juce::AudioProcessor::wrapperType_LV2, 32 },
        { juce::AudioProcessor::wrapperType_VST3, 1 },
        { juce::AudioProcessor::wrapperType_Standalone, 1 },
        { juce::AudioProcessor::wrapperType_Undefined, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.wrapper));
        vstest::ProcessorDriver d (rate, 512, true, 2, c.wrapper);
        d.set ("source", 2.0f);   // Tempo, 1/4
        d.playHead.reportsPosition = true;
        d.playHead.play (120.0, 0.0);
        d.playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
        d.runSilence (512);
        d.playHead.reportsPosition = false;

        // Eight bars of 3/4 at 120 bpm: 24 beats of 24000 samples, then 8 more.
        const int beats = 32;
        d.runSilence (beats * 24000 - 512 - 100);
        EXPECT_EQ (d.proc->engine.display.triggerCount.load(), c.expectedTriggers);

        if (c.wrapper == juce::AudioProcessor::wrapperType_LV2)
        {
            // The display follows the continued transport: playing, 3/4, in the bar of beat 30.
            EXPECT_TRUE (d.proc->engine.display.tempoValid.load());
            EXPECT_EQ (d.proc->engine.display.beatsPerBar.load(), 3.0);
            EXPECT_EQ (d.proc->engine.display.barStartPpq.load(), 30.0);
        }
    }
}

TEST (EngineHostPositionHold, Lv2StopsWithTheHost)
{
    vstest::ProcessorDriver d (rate, 512, true, 2, juce::AudioProcessor::wrapperType_LV2);
    d.set ("source", 2.0f);
    d.playHead.reportsPosition = true;
    d.playHead.play (120.0, 0.0);
    d.runSilence (512);
    d.playHead.reportsPosition = false;
    d.runSilence (48000);
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 3);   // beats 0, 1 and 2

    // The host reports a stop once; nothing fires afterwards.
    d.playHead.reportsPosition = true;
    d.playHead.info.setIsPlaying (false);
    d.runSilence (512);
    d.playHead.reportsPosition = false;
    d.runSilence (96000);
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 3);
    EXPECT_FALSE (d.proc->engine.display.hostPlaying.load());
}

// A stopped host tells its tempo once: the Sync length keeps it in the runs that follow.
TEST (EngineHostPositionHold, Lv2SyncLengthKeepsTheStoppedHostTempo)
{
    struct Case { juce::AudioProcessor::WrapperType wrapper; double expectedMs; };
    const Case cases[] {
        { juce::AudioProcessor::wrapperType_LV2, 60000.0 / 90.0 },
        { juce::AudioProcessor::wrapperType_VST3, 500.0 },   // today's fallback of 120 bpm
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.wrapper));
        vstest::ProcessorDriver d (rate, 512, true, 2, c.wrapper);
        d.set ("lenMode", 4.0f);   // Sync, 1/4
        d.playHead.reportsPosition = true;
        d.playHead.info = {};
        d.playHead.info.setBpm (90.0);
        d.runSilence (512);
        EXPECT_DOUBLE_EQ (d.proc->curveLengthMs.load(), 60000.0 / 90.0);
        d.playHead.reportsPosition = false;
        d.runSilence (4096);
        EXPECT_DOUBLE_EQ (d.proc->curveLengthMs.load(), c.expectedMs);
    }
}

TEST (EngineHostPositionHold, BeatPositionFromTheFrameWhenTheHostsBarCountAgrees)
{
    auto stopped = frameAndBar (120.0, 480000, 5);
    stopped.isPlaying = false;
    auto noBar = frameAndBar (120.0, 480000, 5);
    noBar.barCountValid = false;
    auto noFrame = frameAndBar (120.0, 480000, 5);
    noFrame.timeValid = false;
    auto noTempo = frameAndBar (120.0, 480000, 5);
    noTempo.bpmValid = false;
    auto noMetre = frameAndBar (120.0, 480000, 5);
    noMetre.timeSigDenominator = 0;
    auto withBeat = frameAndBar (120.0, 480000, 5);
    withBeat.ppq = 3.0;
    withBeat.ppqValid = true;

    // 120 bpm at 48 kHz: 24000 samples a quarter note.
    struct Case { const char* what; vs::Transport reported; bool ppqValid; double ppq; bool barStartValid; double barStart; };
    const Case cases[] {
        { "on a bar line", frameAndBar (120.0, 480000, 5), true, 20.0, true, 20.0 },
        { "inside the bar", frameAndBar (120.0, 540000, 5), true, 22.5, true, 20.0 },
        { "last sample of the bar", frameAndBar (120.0, 575999, 5), true, 575999 / 24000.0, true, 20.0 },
        { "a sample before the bar line the host counts", frameAndBar (120.0, 479999, 5), true, 479999 / 24000.0, true, 20.0 },
        { "90 bpm in 3/4", frameAndBar (90.0, 528000, 5, 3, 4), true, 16.5, true, 15.0 },
        { "6/8", frameAndBar (120.0, 600000, 8, 6, 8), true, 25.0, true, 24.0 },
        { "the host counts another bar (tempo changed before)", frameAndBar (120.0, 540000, 4), false, 0.0, false, 0.0 },
        { "two samples before the bar line", frameAndBar (120.0, 479998, 5), false, 0.0, false, 0.0 },
        { "stopped", stopped, false, 0.0, false, 0.0 },
        { "no bar count", noBar, false, 0.0, false, 0.0 },
        { "no frame", noFrame, false, 0.0, false, 0.0 },
        { "no tempo", noTempo, false, 0.0, false, 0.0 },
        { "no time signature", noMetre, false, 0.0, false, 0.0 },
        { "the host's own beat position wins", withBeat, true, 3.0, false, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vs::HostPositionHold hold;
        const auto t = hold.next (c.reported, 512, rate);
        EXPECT_EQ (t.ppqValid, c.ppqValid);
        EXPECT_EQ (t.barStartValid, c.barStartValid);
        if (c.ppqValid)
        {
            EXPECT_DOUBLE_EQ (t.ppq, c.ppq);
        }
        if (c.barStartValid)
        {
            EXPECT_EQ (t.lastBarStartPpq, c.barStart);
        }
        // The runs that follow carry it on.
        const auto next = hold.next (none, 512, rate);
        EXPECT_EQ (next.tempoValid(), c.ppqValid && c.reported.isPlaying);
        if (next.tempoValid())
        {
            EXPECT_DOUBLE_EQ (next.ppq, t.ppq + 512 * t.bpm / 60.0 / rate);
        }
    }
}

// Ardour and jalv send the frame and bar without a beat position, once when playback starts and
// once when it stops.
TEST (EngineHostPositionHold, Lv2TempoSourceFiresOnEveryBeatFromTheFrameAndBar)
{
    using WT = juce::AudioProcessor::WrapperType;
    struct Case { const char* what; WT wrapper; int64_t bar; int expectedTriggers; };
    const Case cases[] {
        { "LV2", juce::AudioProcessor::wrapperType_LV2, 2, 24 },
        { "LV2, the host counts another bar", juce::AudioProcessor::wrapperType_LV2, 3, 0 },
        { "VST3", juce::AudioProcessor::wrapperType_VST3, 2, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vstest::ProcessorDriver d (rate, 512, true, 2, c.wrapper);
        d.set ("source", 2.0f);   // Tempo, 1/4
        d.playHead.reportsPosition = true;
        d.playHead.info = {};
        d.playHead.info.setIsPlaying (true);
        d.playHead.info.setBpm (120.0);
        d.playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        d.playHead.info.setTimeInSamples (192000);   // quarter note 8, the start of bar 3
        d.playHead.info.setBarCount (c.bar);
        d.runSilence (512);
        d.playHead.reportsPosition = false;

        // 24 beats of 24000 samples.
        d.runSilence (24 * 24000 - 512 - 100);
        EXPECT_EQ (d.proc->engine.display.triggerCount.load(), c.expectedTriggers);
        EXPECT_EQ (d.proc->engine.display.tempoValid.load(), c.expectedTriggers > 0);
        if (c.expectedTriggers > 0)
        {
            EXPECT_EQ (d.proc->engine.display.barStartPpq.load(), 28.0);
        }

        // The stop: nothing fires afterwards.
        d.playHead.reportsPosition = true;
        d.playHead.info.setIsPlaying (false);
        d.playHead.info.setTimeInSamples (192000 + 24 * 24000);
        d.playHead.info.setBarCount (c.bar + 6);
        d.runSilence (512);
        d.playHead.reportsPosition = false;
        d.runSilence (4 * 24000);
        EXPECT_EQ (d.proc->engine.display.triggerCount.load(), c.expectedTriggers);
        EXPECT_FALSE (d.proc->engine.display.hostPlaying.load());
    }
}

// A day of 32-sample blocks after one reported position: the held position stays where the host's
// transport is, to well within a sample.
TEST (EngineHostPositionHold, NoDriftAfterADayOfSmallBlocks)
{
    struct Case { double sampleRate; double bpm; };
    const Case cases[] { { 48000.0, 120.0 }, { 96000.0, 120.0 } };
    constexpr int block = 32;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.bpm << " bpm");
        vs::HostPositionHold hold;
        const double start = 3.0;
        hold.next (position (c.bpm, start), block, c.sampleRate);
        const auto blocks = (int64_t) (24.0 * 3600.0 * c.sampleRate) / block;
        vs::Transport t;
        for (int64_t b = 1; b < blocks; ++b)
            t = hold.next (none, block, c.sampleRate);

        // Where the host is at the start of the last block, in samples from the reported position.
        const auto elapsed = (blocks - 1) * block;
        const double heldSamples = (t.ppq - start) * 60.0 / c.bpm * c.sampleRate;
        const double drift = heldSamples - (double) elapsed;
        EXPECT_LT (std::abs (drift), 0.01) << "drift " << drift << " samples";
    }
}
