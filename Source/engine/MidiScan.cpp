#include "MidiScan.h"

namespace vs
{
MidiKind classifyMidi (const uint8_t* data, int size) noexcept
{
    // Longer events (SysEx, meta) are never notes or controllers.
    if (data == nullptr || size < 1 || size > 3)
        return MidiKind::ignored;

    const int status = data[0];
    if (status < 0x80 || status >= 0xF0)
        return MidiKind::ignored;

    const int type = status & 0xF0;
    if (type != 0x80 && type != 0x90 && type != 0xB0)
        return MidiKind::ignored;

    // Notes and controllers are three bytes with both data bytes below 0x80; anything else
    // is malformed and must not count, trigger or index the upload arrays.
    if (size != 3 || data[1] >= 0x80 || data[2] >= 0x80)
        return MidiKind::ignored;

    const int channelIndex = status & 0x0F;
    const int data1 = data[1];
    const int data2 = data[2];
    const bool noteOn = type == 0x90 && data2 > 0;

    if (channelIndex >= 13)
        return noteOn ? MidiKind::uploadNote : MidiKind::ignored;

    if (noteOn)
        return MidiKind::triggerOn;
    if (type == 0x80 || type == 0x90)
        return MidiKind::triggerOff;
    if (type == 0xB0 && (data1 == 120 || data1 == 123))
        return MidiKind::allNotesOff;
    return MidiKind::ignored;
}
} // namespace vs
