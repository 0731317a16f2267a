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

// The interpolation position of curve phase p (0..1, clamped; NaN lands on entry 0) in a
// 1024-entry table, in single precision throughout. One position serves every table read at
// the same phase.
struct LutPosition
{
    int i0 = 0, i1 = 1;
    float f = 0.0f;

    explicit LutPosition (double p) noexcept
    {
        const float t = (float) p;
        float x = t > 1.0f ? (float) (CurveLut::size - 1) : t * (float) (CurveLut::size - 1);
        if (! (x >= 0.0f))
            x = 0.0f;
        i0 = (int) x;
        i1 = (i0 < CurveLut::size - 2 ? i0 : CurveLut::size - 2) + 1;
        f = x - (float) i0;
    }

    float read (const float* table) const noexcept { return table[i0] + (table[i1] - table[i0]) * f; }
};

// Interpolated read of a 1024-entry table at curve phase p.
inline float readLut (const float* table, double p) noexcept
{
    return LutPosition (p).read (table);
}
} // namespace vs
