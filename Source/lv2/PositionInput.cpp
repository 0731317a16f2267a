/*
 * Merges two LV2 atom sequences into one buffer in time order, keeping from the second only its
 * time:Position objects. Cursor does the bounds-checked walking for both hasEvents and
 * mergePositions, while append does the bounds-checked writing. The merge walks the control
 * sequence twice, first to total its padded size and then to copy, so that positions can never
 * take room a later control event needs. The type ids must come from mapPositionUrids with the
 * host's own map, since each comparison here is by number.
 */
#include "PositionInput.h"
#include <cstring>
#include <lv2/time/time.h>

namespace vs::lv2
{
namespace
{
// Events start on 64-bit boundaries.
uint32_t padded (uint32_t size) noexcept { return (size + 7u) & ~7u; }

// Walks a host's sequence without trusting more than its stated size.
struct Cursor
{
    const uint8_t* body = nullptr;   // the first event
    uint32_t size = 0;               // bytes of events
    uint32_t offset = 0;

    Cursor (const LV2_Atom_Sequence* s, const PositionUrids& urids) noexcept
    {
        if (s != nullptr && s->atom.type == urids.sequence && s->atom.size >= sizeof (LV2_Atom_Sequence_Body))
        {
            body = reinterpret_cast<const uint8_t*> (s + 1);
            // The atom's size counts the 8-byte sequence body but not the 8-byte atom header, so
            // only the body is taken off.
            size = s->atom.size - (uint32_t) sizeof (LV2_Atom_Sequence_Body);
        }
    }

    // The current event, or null at the end or at an event that overruns the sequence.
    const LV2_Atom_Event* event() const noexcept
    {
        // offset never passes size, because next() clamps it, so this unsigned subtraction cannot
        // wrap.
        if (body == nullptr || size - offset < sizeof (LV2_Atom_Event))
            return nullptr;
        const auto* e = reinterpret_cast<const LV2_Atom_Event*> (body + offset);
        return e->body.size <= size - offset - sizeof (LV2_Atom_Event) ? e : nullptr;
    }

    // Call only while event() is non-null, as its result is dereferenced unchecked.
    void next() noexcept
    {
        const auto* e = event();
        const auto step = padded ((uint32_t) sizeof (LV2_Atom_Event) + e->body.size);
        // A last event may come without its padding: with 3 body bytes it takes 19 but steps 24,
        // and the clamp then ends the walk at size.
        offset = step <= size - offset ? offset + step : size;
    }
};

bool isPosition (const LV2_Atom_Event& e, const PositionUrids& urids) noexcept
{
    // The size test must precede the read of otype, which would otherwise lie beyond a short body.
    if ((e.body.type != urids.object && e.body.type != urids.blank) || e.body.size < sizeof (LV2_Atom_Object_Body))
        return false;
    return reinterpret_cast<const LV2_Atom_Object*> (&e.body)->body.otype == urids.position;
}

uint32_t eventBytes (const LV2_Atom_Event& e) noexcept { return padded ((uint32_t) sizeof (LV2_Atom_Event) + e.body.size); }

// Appends an event to `out` if it fits with `reserved` bytes to spare.
bool append (LV2_Atom_Sequence* out, uint32_t capacity, const LV2_Atom_Event& e, uint32_t reserved) noexcept
{
    const uint32_t bytes = (uint32_t) sizeof (LV2_Atom_Event) + e.body.size;
    const uint32_t used = (uint32_t) sizeof (LV2_Atom) + out->atom.size;
    const uint32_t total = padded (bytes);
    // Each test guards the subtraction in the next, so none wraps.
    if (used > capacity || reserved > capacity - used || total > capacity - used - reserved)
        return false;
    auto* to = reinterpret_cast<uint8_t*> (out) + used;
    std::memcpy (to, &e, bytes);
    std::memset (to + bytes, 0, total - bytes);
    // Growing by the padded total keeps the next event on a 64-bit boundary.
    out->atom.size += total;
    return true;
}
} // namespace

PositionUrids mapPositionUrids (const LV2_URID_Map& map) noexcept
{
    PositionUrids u;
    u.sequence = map.map (map.handle, LV2_ATOM__Sequence);
    u.object = map.map (map.handle, LV2_ATOM__Object);
    u.blank = map.map (map.handle, LV2_ATOM__Blank);
    u.position = map.map (map.handle, LV2_TIME__Position);
    return u;
}

bool hasEvents (const LV2_Atom_Sequence* sequence, const PositionUrids& urids) noexcept
{
    // Events of any type count, so a true result does not promise a position.
    return Cursor (sequence, urids).event() != nullptr;
}

bool mergePositions (const LV2_Atom_Sequence* control, const LV2_Atom_Sequence* position,
                     const PositionUrids& urids, LV2_Atom_Sequence* out, uint32_t capacity) noexcept
{
    if (capacity < sizeof (LV2_Atom_Sequence))
        return false;
    out->atom.type = urids.sequence;
    out->atom.size = (uint32_t) sizeof (LV2_Atom_Sequence_Body);
    const bool controlValid = control != nullptr && control->atom.type == urids.sequence
                           && control->atom.size >= sizeof (LV2_Atom_Sequence_Body);
    out->body.unit = controlValid ? control->body.unit : 0;
    out->body.pad = 0;

    // The control events all go in, so positions take only the room they leave.
    uint32_t controlLeft = 0;
    for (Cursor c (control, urids); c.event() != nullptr; c.next())
        controlLeft += eventBytes (*c.event());
    if (controlLeft > capacity - (uint32_t) sizeof (LV2_Atom_Sequence))
        return false;

    Cursor c (control, urids), p (position, urids);
    for (;;)
    {
        const auto* ce = c.event();
        const auto* pe = p.event();
        if (ce == nullptr && pe == nullptr)
            return true;
        // On equal frames the control event goes first.
        if (ce != nullptr && (pe == nullptr || ce->time.frames <= pe->time.frames))
        {
            // Lowered before the append, so that the event isn't also counted against itself as
            // reserved room.
            controlLeft -= eventBytes (*ce);
            append (out, capacity, *ce, controlLeft);
            c.next();
            continue;
        }
        // With capacity 64, 16 bytes used and 24 reserved, a 32-byte position is skipped, yet a
        // later one of 24 would fit.
        if (isPosition (*pe, urids))
            append (out, capacity, *pe, controlLeft);
        p.next();
    }
}
} // namespace vs::lv2
