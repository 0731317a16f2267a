#pragma once
#include <cstdint>
#include <vector>
#include <juce_audio_basics/juce_audio_basics.h>

namespace vs
{
// What one MIDI event means to the trigger scan.
enum class MidiKind
{
    ignored,
    uploadNote,   // note-on with velocity > 0 on channel 14, 15 or 16
    triggerOn,    // note-on with velocity > 0 on channels 1 to 13
    triggerOff,   // note-off or note-on with velocity 0 on channels 1 to 13
    allNotesOff   // controller 120 or 123 on channels 1 to 13
};

MidiKind classifyMidi (const uint8_t* data, int size) noexcept;

// Most trigger positions one block keeps; the vector's capacity is reserved for them.
constexpr size_t maxNoteOnPositions = 256;

// Visits every event of the block in order: counts held trigger notes, records the sample
// offsets of trigger note-ons (at most 256) and hands upload notes to `onUpload`
// (channel 14..16, note, velocity).
template <typename OnUpload>
void scanMidi (const juce::MidiBuffer& midi, int& heldNotes, std::vector<int>& noteOnPositions,
               OnUpload&& onUpload) noexcept
{
    for (const auto event : midi)
    {
        switch (classifyMidi (event.data, event.numBytes))
        {
            case MidiKind::uploadNote:
                onUpload ((event.data[0] & 0x0F) + 1, (int) event.data[1], (int) event.data[2]);
                break;
            case MidiKind::triggerOn:
                ++heldNotes;
                if (noteOnPositions.size() < maxNoteOnPositions)
                    noteOnPositions.push_back (event.samplePosition);
                break;
            case MidiKind::triggerOff:
                heldNotes = std::max (heldNotes, 1) - 1;
                break;
            case MidiKind::allNotesOff:
                heldNotes = 0;
                break;
            case MidiKind::ignored:
                break;
        }
    }
}

// Stage c: walks the block's note-on positions; several note-ons at or before a sample give
// one trigger there. Positions at or beyond the block length never fire.
struct MidiTriggers
{
    const int* positions = nullptr;
    size_t count = 0;
    size_t cursor = 0;

    bool fires (int sample) noexcept
    {
        if (cursor >= count || sample < positions[cursor])
            return false;
        while (cursor < count && positions[cursor] <= sample)
            ++cursor;
        return true;
    }
};
} // namespace vs
