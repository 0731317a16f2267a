#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cc
{
// A raised panel zone.
void drawZone (juce::Graphics& g, juce::Rectangle<float> area, bool alt, float radius);

// The title strip at the top of a zone, text upper-cased, with a lamp (or a dot) in the colour.
void drawSectionTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour);

// A small glowing box with a value, centred in the area.
void drawValueTag (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour);

// A cross-head screw.
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float r);

// The metal frame of a screen.
void drawScreenBezel (juce::Graphics& g, juce::Rectangle<float> area, float radius);

// The product logo, as large as fits and centred.
void drawLogo (juce::Graphics& g, juce::Rectangle<float> area);

// The geometry of drawValueTag: the box and the font height it uses.
struct ValueTagLayout
{
    juce::Rectangle<float> box;
    float fontHeight;
};
ValueTagLayout valueTagLayout (juce::Rectangle<float> area, const juce::String& text);
} // namespace cc
