#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

namespace cc
{
// Row index of the skin table, the value of the current skin and of the "vsSkin" property.
enum class Skin : int
{
    sidechain = 0,
    caldra = 1
};

// Skinnable colours: always hold the current skin's values.
extern juce::Colour panel, panelEdge, glass, crt, outside, text, dim, osdGreen,
    neon, accent, layerA, layerB, layerC, vexlo, amber;

// Fixed colours that no skin changes.
extern juce::Colour plate, plateAlt, strip, key, edge, ink, keyOn, lcdBg, lcdInk;

// Case bolts of the caldra zones, in the coordinates the zones are drawn in.
extern std::vector<juce::Point<float>> caseBolts;
extern float caseBoltClearance;

// Makes a skin current: copies its row into the skinnable colours.
// Values outside the table are ignored.
void setSkin (Skin skin);
Skin getSkin();

// Maps a colour of either skin to the same column of the current skin, keeping its alpha.
juce::Colour skinned (juce::Colour c);

// Switches to the skin that the top-level component publishes as "vsSkin".
void useSkinOf (juce::Component& comp);

// Colour of curve row 0..7 (rows 0..3 are also the band colours).
juce::Colour rowColour (int row);
} // namespace cc
