/*
 * Provides two-channel arithmetic in single and double precision, with one interface over two
 * implementations chosen by __SSE2__. A caller loads a FloatPair, widens it to DoublePair for the
 * precise work, then narrows and stores the result. The operators work lane by lane and return new
 * values, so left and right never mix. A function added to one branch is needed in the other too,
 * or callers of it build on only some targets.
 */
#pragma once
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vs
{
// Both channels of a stereo pair side by side: in the low lanes of a vector register where
// there is one, else as two plain numbers. Each lane takes exactly the scalar operations, so
// either form gives the same bits.
struct FloatPair
{
#if defined(__SSE2__)
    __m128 v;

    static FloatPair load (const float (&pair)[2]) noexcept
    {
        // Reads just the pair's 8 bytes and zeroes the upper lanes. It needs no 16-byte alignment,
        // and a full-width load would run past the end of the last pair in a buffer.
        return { _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pair))) };
    }
    // This fills all four lanes, but the upper two never reach memory, since store writes the low
    // two only.
    static FloatPair both (float x) noexcept { return { _mm_set1_ps (x) }; }
    static FloatPair of (float left, float right) noexcept { return { _mm_setr_ps (left, right, 0.0f, 0.0f) }; }
    void store (float (&pair)[2]) const noexcept
    {
        // Writes exactly 8 bytes, so the next pair of an interleaved buffer stays untouched.
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (pair), _mm_castps_si128 (v));
    }
    FloatPair operator+ (FloatPair o) const noexcept { return { _mm_add_ps (v, o.v) }; }
    FloatPair operator- (FloatPair o) const noexcept { return { _mm_sub_ps (v, o.v) }; }
    FloatPair operator* (FloatPair o) const noexcept { return { _mm_mul_ps (v, o.v) }; }
#else
    float l, r;

    static FloatPair load (const float (&pair)[2]) noexcept { return { pair[0], pair[1] }; }
    static FloatPair both (float x) noexcept { return { x, x }; }
    static FloatPair of (float left, float right) noexcept { return { left, right }; }
    void store (float (&pair)[2]) const noexcept
    {
        pair[0] = l;
        pair[1] = r;
    }
    FloatPair operator+ (FloatPair o) const noexcept { return { l + o.l, r + o.r }; }
    FloatPair operator- (FloatPair o) const noexcept { return { l - o.l, r - o.r }; }
    FloatPair operator* (FloatPair o) const noexcept { return { l * o.l, r * o.r }; }
#endif
};

struct DoublePair
{
#if defined(__SSE2__)
    __m128d v;

    // _mm_set_pd takes the high lane first, hence right before left; swapping them would exchange
    // the channels.
    static DoublePair of (double left, double right) noexcept { return { _mm_set_pd (right, left) }; }
    static DoublePair both (double x) noexcept { return { _mm_set1_pd (x) }; }
    static DoublePair widen (FloatPair f) noexcept { return { _mm_cvtps_pd (f.v) }; }
    // This is where precision is lost: each lane rounds to float, whereas widen is exact.
    FloatPair narrow() const noexcept { return { _mm_cvtpd_ps (v) }; }
    // Takes two separate references because the channels' values may lie in different objects,
    // such as one filter state per channel.
    void storeTo (double& left, double& right) const noexcept
    {
        _mm_storel_pd (&left, v);
        _mm_storeh_pd (&right, v);
    }
    DoublePair operator+ (DoublePair o) const noexcept { return { _mm_add_pd (v, o.v) }; }
    DoublePair operator- (DoublePair o) const noexcept { return { _mm_sub_pd (v, o.v) }; }
    DoublePair operator* (DoublePair o) const noexcept { return { _mm_mul_pd (v, o.v) }; }
#else
    double l, r;

    static DoublePair of (double left, double right) noexcept { return { left, right }; }
    static DoublePair both (double x) noexcept { return { x, x }; }
    static DoublePair widen (FloatPair f) noexcept { return { (double) f.l, (double) f.r }; }
    FloatPair narrow() const noexcept { return { (float) l, (float) r }; }
    void storeTo (double& left, double& right) const noexcept
    {
        left = l;
        right = r;
    }
    DoublePair operator+ (DoublePair o) const noexcept { return { l + o.l, r + o.r }; }
    DoublePair operator- (DoublePair o) const noexcept { return { l - o.l, r - o.r }; }
    DoublePair operator* (DoublePair o) const noexcept { return { l * o.l, r * o.r }; }
#endif
};
} // namespace vs
