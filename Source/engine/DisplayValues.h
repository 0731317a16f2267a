#pragma once
#include <atomic>
#include <cstdint>

namespace vs
{
// Values the audio thread publishes for the editor; each is one atomic store per block
// (the trigger counter one increment per trigger). Readers may see values of two blocks.
struct DisplayValues
{
    std::atomic<float> playheadPhase { 1.0f };
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> ppqPosition { 0.0 };
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> barStartPpq { 0.0 };
    std::atomic<double> beatsPerBar { 4.0 };
    std::atomic<int32_t> timeSigDenominator { 4 };
    std::atomic<int32_t> triggerCount { 0 };
    std::atomic<bool> tempoValid { false };
};
} // namespace vs
