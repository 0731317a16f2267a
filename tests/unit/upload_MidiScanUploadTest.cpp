/*
 * Sends whole uploads as raw MIDI bytes through the processor's audio block and looks at what
 * reaches the upload state. One test sends a complete line upload, checks that its notes trigger
 * nothing although MIDI is the trigger source, and then calls timerCallback to install the curve.
 * The other follows a good upload with malformed events and compares the stored arrays before and
 * after.
 */
#include <gtest/gtest.h>
#include <vector>
#include "support/ProcessorDriver.h"

// Uploads arriving through the processor's MIDI input, as a sender program would send them.
namespace
{
// Takes raw bytes so that a test can also build broken events, such as data bytes above 0x7F or a
// message cut short.
void addBytes (juce::MidiBuffer& m, std::initializer_list<int> bytes, int offset)
{
    std::vector<juce::uint8> data;
    for (int b : bytes)
        data.push_back ((juce::uint8) b);
    m.addEvent (data.data(), (int) data.size(), offset);
}

juce::MidiBuffer lineUpload()
{
    juce::MidiBuffer m;
    int offset = 0;
    // 0x9D, 0x9E and 0x9F are note-ons on channels 14, 15 and 16.
    addBytes (m, { 0x9D, 0, 100 }, offset++); // reset
    for (int n = 0; n < 128; ++n)
    {
        const int units = n * 125;
        addBytes (m, { 0x9E, n, units / 126 + 1 }, offset);
        // Both parts share one sample offset; MidiBuffer keeps events of equal time in the order
        // they were added, so the high part still arrives first.
        addBytes (m, { 0x9F, n, units % 126 + 1 }, offset);
        offset += 1;
    }
    addBytes (m, { 0x9D, 1, 100 }, offset); // commit
    return m;
}
} // namespace

TEST (UploadThroughMidi, LineUploadInstallsTwoPointsWithoutTriggering)
{
    vstest::ProcessorDriver d;
    d.set (vs::param::source, 1.0f); // MIDI triggers
    // The upload ends at offset 129 (reset at 0, pairs at 1..128), so one block of 512 samples
    // holds it all.
    d.run (512, vstest::silence, vstest::silence, lineUpload());

    EXPECT_EQ (d.proc->heldNotes, 0);
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 0);
    EXPECT_TRUE (d.proc->engine.envelope.idle);
    ASSERT_TRUE (d.proc->uploadReady.load());

    d.proc->timerCallback();
    vs::Curve curve;
    {
        const std::lock_guard<std::mutex> lock (d.proc->curveLock);
        curve = d.proc->curves[0][0];
    }
    ASSERT_EQ (curve.points.size(), 2u);
    EXPECT_FLOAT_EQ (curve.points[0].y, 0.0f);
    EXPECT_FLOAT_EQ (curve.points[1].y, 1.0f);
    EXPECT_EQ ((int) d.proc->apvts.state.getChildWithName ("UI").getProperty ("curvesVersion"), 1);
}

TEST (UploadThroughMidi, MalformedEventsChangeNothing)
{
    vstest::ProcessorDriver d;
    d.run (512, vstest::silence, vstest::silence, lineUpload());
    // Installing the good upload lowers uploadReady, so the last check speaks for the malformed
    // block alone.
    d.proc->timerCallback();
    const std::vector<float> values (std::begin (d.proc->uploadValues), std::end (d.proc->uploadValues));
    const std::vector<int> highs (std::begin (d.proc->uploadHigh), std::end (d.proc->uploadHigh));

    juce::MidiBuffer m;
    addBytes (m, { 0x9E, 0x85, 0x10 }, 0);       // note data byte above 0x7F
    addBytes (m, { 0x9F, 0xFF, 0x10 }, 1);
    addBytes (m, { 0x9E, 0x05, 0x90 }, 2);       // velocity data byte above 0x7F
    addBytes (m, { 0x9D, 0x00 }, 3);             // reset cut short
    addBytes (m, { 0xF0, 0x9D, 0x00, 0x40, 0xF7 }, 4); // SysEx hiding a reset
    addBytes (m, { 0x8D, 0x00, 0x40 }, 5);       // note-off reset
    addBytes (m, { 0x9D, 0x00, 0x00 }, 6);       // note-on with velocity 0
    addBytes (m, { 0xBD, 0x00, 0x40 }, 7);       // controller on the reset channel
    d.run (512, vstest::silence, vstest::silence, m);

    EXPECT_EQ (std::vector<float> (std::begin (d.proc->uploadValues), std::end (d.proc->uploadValues)), values);
    EXPECT_EQ (std::vector<int> (std::begin (d.proc->uploadHigh), std::end (d.proc->uploadHigh)), highs);
    EXPECT_FALSE (d.proc->uploadReady.load());
}
