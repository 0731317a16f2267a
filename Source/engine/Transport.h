#pragma once
#include <cstdint>

namespace juce { class AudioPlayHead; }

namespace vs
{
struct DisplayValues;

// The host transport as one block sees it; the defaults apply to whatever the host leaves out.
struct Transport
{
    double bpm = 120.0;
    bool bpmValid = false;
    double ppq = 0.0;
    bool ppqValid = false;
    double lastBarStartPpq = 0.0;
    bool barStartValid = false;
    double beatsPerBar = 4.0;
    bool isPlaying = false;
    int timeSigDenominator = 0;   // 0 = no usable time signature this block
    bool hasPosition = false;     // the play head reported a position for this block
    int64_t timeInSamples = 0;
    bool timeValid = false;
    int64_t barCount = 0;         // whole bars before the position, from 0
    bool barCountValid = false;

    // Tempo running with a position: the tempo grid and the bar-locked scope can follow it.
    bool tempoValid() const noexcept { return isPlaying && ppqValid; }
    // Quarter notes per bar for display and scope, never below 0.25.
    double displayBeatsPerBar() const noexcept;
    double displayBarStart() const noexcept;
};

// Reads the play head (which may be null or report nothing). Non-finite host values count as
// not supplied.
Transport readTransport (juce::AudioPlayHead* playHead) noexcept;

// The time signature is stored as soon as the block reads it.
void publishTimeSignature (const Transport& t, DisplayValues& out) noexcept;
// The rest of the transport, stored before the sample loop.
void publishTransport (const Transport& t, DisplayValues& out) noexcept;
} // namespace vs
