#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdint>
#include <vector>

namespace cc
{
// A photograph of the sibling skin from the embedded resources, or an empty image.
juce::Image caldraPart (const char* name);

// One cell of a nine-slice drawing: the image rectangle and where it goes.
struct NineCell
{
    juce::Rectangle<int> source;
    juce::Rectangle<float> dest;
};

// The cells that drawNine draws, row by row from the top, cells of zero or negative size left out.
std::vector<NineCell> nineCells (int imageWidth, int imageHeight, juce::Rectangle<float> area,
                                 float frac, float maxInset);

// Draws an image stretched over an area so that its corners keep their shape.
void drawNine (juce::Graphics& g, const juce::Image& img, juce::Rectangle<float> area, float frac, float maxInset);

// Weight of the recoloured lens at a distance r (in half-widths) from the photograph's centre.
float lensMask (float r);

// Cache key of a lamp: the lit flag above the colour's RGB; the alpha plays no part.
std::uint32_t lampKey (juce::Colour colour, bool lit);

// The lamp photograph with its lens recoloured to a colour, the metal rim left as it is.
juce::Image recolourLamp (const juce::Image& photo, juce::Colour colour, bool lit);

// The recoloured lamp from the process-wide cache (empty when the photograph is missing).
const juce::Image& lampImage (juce::Colour colour, bool lit);

// A lamp of visible diameter size at a brightness level 0..1.
void drawLed (juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, float level);

// The cap drawn in code for a skin (320 x 320, facing upwards).
juce::Image drawnKnobCap (bool caldra);

// The knob cap of the current skin, pointing straight up; built once per skin.
const juce::Image& knobCapImage();
} // namespace cc
