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
    const int channelIndex = status & 0x0F;
    const int data1 = size > 1 ? data[1] : 0;
    const int data2 = size > 2 ? data[2] : 0;
    const bool noteOn = type == 0x90 && size >= 3 && data2 > 0;

    if (channelIndex >= 13)
        return noteOn ? MidiKind::uploadNote : MidiKind::ignored;

    if (noteOn)
        return MidiKind::triggerOn;
    if ((type == 0x80 && size >= 2) || (type == 0x90 && size >= 2))
        return MidiKind::triggerOff;
    if (type == 0xB0 && size >= 2 && (data1 == 120 || data1 == 123))
        return MidiKind::allNotesOff;
    return MidiKind::ignored;
}
} // namespace vs
