#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <juce_graphics/juce_graphics.h>
#include "cc/SkinKit.h"

// Colours and small drawing helpers the scope's parts share.
namespace scope
{
inline juce::Colour withAlphaByte (juce::Colour c, int a)
{
    return c.withAlpha (static_cast<juce::uint8> (a));
}

inline juce::Colour withOpacity (juce::Colour c, float a)
{
    return c.withAlpha (static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (a * 255.0f))));
}

// What juce::String (v, 1) gives for a finite value: the framework formats it through a
// std::ostream made for each call, which costs more than the rest of a text's frame.
inline juce::String oneDecimal (float v)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.1f", (double) v);
    return text;
}

struct Colours
{
    juce::Colour bgTop, bgBottom, gridWeak, gridStrong, divider, sidechain, gain, ring, speck, white, grLine, output;
    float speckOpacity;
};

inline Colours coloursFor (bool caldra)
{
    if (caldra)
        return { juce::Colour (0xff04160a), juce::Colour (0xff010603), juce::Colour (0x661f6a35), juce::Colour (0x663fbf62),
                 juce::Colour (0x593fbf62), juce::Colour (0xff36e6c8), juce::Colour (0xffeaffd8), cc::amber, cc::neon,
                 juce::Colour (0xffd6ffd6), juce::Colour (0xb2d6ffd6), cc::neon, 0.12f };
    return { juce::Colour (0xff111a48), juce::Colour (0xff070a1e), juce::Colour (0x593a4a8a), juce::Colour (0x666a7ad0),
             juce::Colour (0x596a7ad0), cc::layerB, cc::neon, cc::amber, juce::Colours::white,
             juce::Colours::white, withAlphaByte (juce::Colours::white, 0xb2), juce::Colour (0xffb7c0ff), 0.18f };
}

// The screen's inside starts 8 units in from the component's corner, on every side.
constexpr int screenInset = 8;

// drand48-style generator: visual noise only. The picture's specks, the strips' jitter and the
// snow take from one sequence in that order each frame.
class Noise
{
public:
    std::uint32_t nextBits() noexcept
    {
        state = (state * 0x5DEECE66DULL + 0xBULL) & ((1ULL << 48) - 1);
        return static_cast<std::uint32_t> (state >> 16);
    }
    float randomFloat() noexcept { return std::min (static_cast<float> (nextBits() * (1.0 / 4294967296.0)), 0.99999988f); }
    int randomBelow (int n) noexcept
    {
        return static_cast<int> ((static_cast<std::uint64_t> (nextBits()) * static_cast<std::uint64_t> (std::max (0, n))) >> 32);
    }

private:
    std::uint64_t state = 0x5eed;
};
} // namespace scope
