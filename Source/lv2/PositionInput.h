#pragma once
#include <cstdint>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

// JUCE 7.0.5's LV2 wrapper reads MIDI, parameters and the host's transport from one atom input.
// Ardour fills an input that accepts MIDI only when a MIDI stream is wired to it, but sends
// time:Position to an input that accepts nothing else. The bundle therefore declares one more
// input, after JUCE's ports, for time:Position only; the entry points merge its events into the
// sequence the wrapper reads.
namespace vs::lv2
{
constexpr uint32_t controlInputPort = 6;    // JUCE's input: 4 audio inputs and 2 outputs come first
constexpr uint32_t positionInputPort = 11;  // after JUCE's last port ("enabled")

struct PositionUrids
{
    LV2_URID sequence = 0, object = 0, blank = 0, position = 0;
};

PositionUrids mapPositionUrids (const LV2_URID_Map& map) noexcept;

// Writes into `out`, which holds `capacity` bytes in all, the events of `control` in their order
// with the time:Position objects of `position` merged in by time. Either input may be null; a
// sequence is read only as far as its own size says, and a malformed event ends its sequence.
// Returns false, with `out` unusable, when the control events alone do not fit; positions that do
// not fit are left out.
bool mergePositions (const LV2_Atom_Sequence* control, const LV2_Atom_Sequence* position,
                     const PositionUrids& urids, LV2_Atom_Sequence* out, uint32_t capacity) noexcept;

// Whether a host's sequence carries any event.
bool hasEvents (const LV2_Atom_Sequence* sequence, const PositionUrids& urids) noexcept;
} // namespace vs::lv2
