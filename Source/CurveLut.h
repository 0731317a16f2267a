#pragma once
#include <array>
#include <atomic>

namespace vs
{
struct Curve;

// Triple-buffered lookup table of one curve: writers render into the buffer that is neither
// published nor in use; the audio thread claims the published one at the start of a block.
struct CurveLut
{
    static constexpr int size = 1024;

    std::array<std::array<float, size>, 3> buffers {};
    std::atomic<int> published { 0 };
    std::atomic<int> inUse { 0 };

    // Writer side; callers serialise writers (the processor holds its curve lock).
    int chooseFreeBuffer() const noexcept;
    void renderAndPublish (const Curve& curve);

    // Audio thread: claim the newest published buffer for the coming block.
    const float* acquire() noexcept;
};

// Interpolated read of a 1024-entry table at curve phase p (0..1, clamped); NaN reads entry 0.
float readLut (const float* table, double p) noexcept;
} // namespace vs
