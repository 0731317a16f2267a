/*
 * Checks how position events from one LV2 atom sequence are merged into the control events of
 * another, and how the merge behaves on malformed or cramped buffers. Sequence builds the input in
 * raw memory as a host would, mergePositions writes into a further Sequence, and events() walks
 * the result back into (frame, type) pairs for comparison. The bounds cases spoil copies of one
 * small valid pair of inputs and look at the bytes after the stated capacity.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "lv2/PositionInput.h"

namespace
{
// The test's own numbers; they only have to differ from each other and from the two below.
const vs::lv2::PositionUrids urids { 1, 2, 3, 4 };
constexpr LV2_URID midiEvent = 5, patchSet = 6;

// A host's sequence: events of a type, an object class (0: a 3-byte MIDI message) at a frame.
struct Sequence
{
    // 64-bit words give the 8-byte alignment atoms need. The 8192 bytes leave room beyond the
    // largest capacity used, 4096, for the guard check.
    std::vector<uint64_t> words = std::vector<uint64_t> (1024, 0);

    // An atom's size leaves out its own 8-byte header, so an empty sequence has size 8, its body
    // header, and not 0.
    Sequence() { get()->atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), urids.sequence }; }
    LV2_Atom_Sequence* get() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }

    // Appends at the current end without sorting or checking for room, so callers add events in
    // frame order.
    LV2_Atom_Event* add (int64_t frame, LV2_URID type, LV2_URID objectClass = 0)
    {
        // get() + 1 is just past the 16-byte sequence header. The size includes the 8-byte body
        // header, which is subtracted to get the offset of the next free byte.
        auto* e = reinterpret_cast<LV2_Atom_Event*> (reinterpret_cast<uint8_t*> (get() + 1) + get()->atom.size - sizeof (LV2_Atom_Sequence_Body));
        e->time.frames = frame;
        e->body.type = type;
        e->body.size = objectClass != 0 ? (uint32_t) sizeof (LV2_Atom_Object_Body) : 3;
        // The size then grows by the padded event: 16 + 3 bytes round up to 24 for MIDI, while 16
        // + 8 is already 24 for an object.
        if (objectClass != 0)
            reinterpret_cast<LV2_Atom_Object_Body*> (e + 1)->otype = objectClass;
        get()->atom.size += (uint32_t) ((sizeof (LV2_Atom_Event) + e->body.size + 7) & ~size_t (7));
        return e;
    }
};

// What the merged sequence holds: (frame, type) per event.
std::vector<std::pair<int64_t, LV2_URID>> events (const LV2_Atom_Sequence* s)
{
    std::vector<std::pair<int64_t, LV2_URID>> result;
    const auto* at = reinterpret_cast<const uint8_t*> (s + 1);
    // Trusts the size in the header, so this suits only a sequence that was completely written.
    const auto* end = at + s->atom.size - sizeof (LV2_Atom_Sequence_Body);
    while (at < end)
    {
        const auto* e = reinterpret_cast<const LV2_Atom_Event*> (at);
        result.emplace_back (e->time.frames, e->body.type);
        // Must step by the same padded size that add() uses, or the next header is read from the
        // wrong place.
        at += (sizeof (LV2_Atom_Event) + e->body.size + 7) & ~size_t (7);
    }
    return result;
}
} // namespace

TEST (Lv2PositionInput, PositionsJoinTheControlEventsInTimeOrder)
{
    Sequence control, position, out;
    control.add (0, urids.object, patchSet);
    control.add (100, midiEvent);
    control.add (300, midiEvent);
    position.add (100, urids.object, urids.position);
    position.add (200, urids.blank, urids.position);
    position.add (250, urids.object, patchSet);   // not a position: this input takes nothing else
    position.add (260, midiEvent);

    ASSERT_TRUE (vs::lv2::mergePositions (control.get(), position.get(), urids, out.get(), 4096));
    // At frame 100 the control event comes before the position. The patchSet object at frame 0
    // stays because it came through the control input; the one at 250 came through the position
    // input and is dropped.
    const std::vector<std::pair<int64_t, LV2_URID>> expected {
        { 0, urids.object }, { 100, midiEvent }, { 100, urids.object }, { 200, urids.blank }, { 300, midiEvent }
    };
    EXPECT_EQ (events (out.get()), expected);
    EXPECT_EQ (out.get()->atom.type, urids.sequence);
    EXPECT_TRUE (vs::lv2::hasEvents (position.get(), urids));
    EXPECT_FALSE (vs::lv2::hasEvents (Sequence().get(), urids));
    EXPECT_FALSE (vs::lv2::hasEvents (nullptr, urids));
}

// The host's sequences are read no further than they say, and the merged one never overruns.
TEST (Lv2PositionInput, BoundsOfTheSequences)
{
    Sequence control, position;
    control.add (10, midiEvent);
    position.add (5, urids.object, urids.position);

    struct Case
    {
        const char* what;
        // Damages the copies made for one case; a lambda without captures converts to this plain
        // function pointer.
        void (*spoil) (Sequence& control, Sequence& position);
        uint32_t capacity;
        bool merged;
        // Compared only when the merge is expected to succeed and does.
        std::vector<std::pair<int64_t, LV2_URID>> expected;
    };
    // With one event a sequence has size 8 + 24 = 32. The MIDI body ends at 8 + 16 + 3 = 27, so
    // cutting 5 bytes still leaves it whole, while the position fills all 32 and is lost with one
    // byte. When room is short the control event wins although the position is earlier: 56 bytes
    // hold the header and one event, but not a second.
    const Case cases[] {
        { "no position input", [] (Sequence&, Sequence& p) { p.get()->atom.type = 0; }, 4096, true, { { 10, midiEvent } } },
        { "a position longer than its sequence",
          [] (Sequence&, Sequence& p) { reinterpret_cast<LV2_Atom_Event*> (p.get() + 1)->body.size = 1u << 30; }, 4096, true, { { 10, midiEvent } } },
        { "a sequence shorter than its header", [] (Sequence&, Sequence& p) { p.get()->atom.size = 4; }, 4096, true, { { 10, midiEvent } } },
        { "a position object without a body",
          [] (Sequence&, Sequence& p) { reinterpret_cast<LV2_Atom_Event*> (p.get() + 1)->body.size = 4; }, 4096, true, { { 10, midiEvent } } },
        { "no control input", [] (Sequence& c, Sequence&) { c.get()->atom.type = 0; }, 4096, true, { { 5, urids.object } } },
        // A sequence's size counts its 8-byte body header: an event it cuts short, by as little as
        // a byte of its body or as much as that header, is not read.
        { "a position cut a byte short", [] (Sequence&, Sequence& p) { p.get()->atom.size -= 1; }, 4096, true, { { 10, midiEvent } } },
        { "a position cut 8 bytes short", [] (Sequence&, Sequence& p) { p.get()->atom.size -= 8; }, 4096, true, { { 10, midiEvent } } },
        { "a control event cut 8 bytes short", [] (Sequence& c, Sequence&) { c.get()->atom.size -= 8; }, 4096, true, { { 5, urids.object } } },
        { "a control event cut in its padding only", [] (Sequence& c, Sequence&) { c.get()->atom.size -= 5; }, 4096, true,
          { { 5, urids.object }, { 10, midiEvent } } },
        // A sequence header is 16 bytes, a 3-byte MIDI event 24 and a position 24.
        { "room for the control event only", [] (Sequence&, Sequence&) {}, 16 + 24 + 16, true, { { 10, midiEvent } } },
        { "room for both", [] (Sequence&, Sequence&) {}, 16 + 24 + 24, true, { { 5, urids.object }, { 10, midiEvent } } },
        { "no room for the control event", [] (Sequence&, Sequence&) {}, 16 + 24 - 1, false, {} },
        { "no room for a header", [] (Sequence&, Sequence&) {}, 8, false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Copying a Sequence copies its words, and get() works from the copy's own storage, so
        // damage does not reach the next case.
        Sequence ctl = control, pos = position, out;
        c.spoil (ctl, pos);
        // A guard after the capacity shows any write past it.
        std::memset (out.words.data(), 0xab, out.words.size() * sizeof (uint64_t));
        const bool merged = vs::lv2::mergePositions (ctl.get(), pos.get(), urids, out.get(), c.capacity);
        EXPECT_EQ (merged, c.merged);
        if (merged)
        {
            EXPECT_EQ (events (out.get()), c.expected);
        }
        const auto* bytes = reinterpret_cast<const uint8_t*> (out.words.data());
        // Checked after a refused merge too: a failure may not write past the capacity either.
        for (size_t i = c.capacity; i < c.capacity + 64; ++i)
            ASSERT_EQ (bytes[i], 0xab) << "written at byte " << i;
    }
}
