/*
 * Keeps the current colours as plain globals and switches them between two skins. setSkin copies
 * one table row into the skinnable colours and records which row it was. skinned() searches both
 * rows for a colour and answers with the current row's colour in the same column, so a colour
 * chosen under one skin follows a later switch. useSkinOf reads the wanted skin from the top-level
 * component and, when it differs, runs setSkin before the look-and-feel picks up the new values.
 */
#include "cc/Palette.h"
#include "cc/LookAndFeel.h"

#include <array>
#include <cstdint>

namespace cc
{
namespace
{
constexpr int numColumns = 16;
constexpr int numSkins = 2;

// Column 0 is the window background, known only to skinned().
constexpr std::array<std::array<std::uint32_t, numColumns>, numSkins> skinTable { {
    { 0xff060912, 0xff0b1020, 0xff2a3550, 0xff04070f, 0xff02040a, 0xff04060c, 0xffe6f3ff, 0xffbccbe0,
      0xffd8ffd8, 0xff5fd6ff, 0xffb08cff, 0xff45c8ff, 0xffff5cc6, 0xffff4b5c, 0xffff7be3, 0xffffb63b },
    { 0xff0c0e10, 0xff121518, 0xff2f363c, 0xff0b0d0f, 0xff020803, 0xff050607, 0xffe2f3e4, 0xffaec6b2,
      0xffc8ffc8, 0xff4dff7a, 0xffa6ff3c, 0xff36e6c8, 0xffeef4e6, 0xffff5a36, 0xffff8a24, 0xffffc93c },
} };

// Must name the same row as the initial values of the colours below, here row 0, until setSkin
// changes both together.
int currentSkin = 0;
} // namespace

juce::Colour panel { skinTable[0][1] }, panelEdge { skinTable[0][2] }, glass { skinTable[0][3] },
    crt { skinTable[0][4] }, outside { skinTable[0][5] }, text { skinTable[0][6] }, dim { skinTable[0][7] },
    osdGreen { skinTable[0][8] }, neon { skinTable[0][9] }, accent { skinTable[0][10] },
    layerA { skinTable[0][11] }, layerB { skinTable[0][12] }, layerC { skinTable[0][13] },
    vexlo { skinTable[0][14] }, amber { skinTable[0][15] };

juce::Colour plate { 0xff121618 }, plateAlt { 0xff181d20 }, strip { 0xff07090a }, key { 0xff2c3337 },
    edge { 0xff000000 }, ink { 0xffeef1f5 }, keyOn { 0xff3a5bff }, lcdBg { 0xff9fae9c }, lcdInk { 0xff1c2619 };

std::vector<juce::Point<float>> caseBolts;
float caseBoltClearance = 29.0f;

void setSkin (Skin skin)
{
    const int row = static_cast<int> (skin);
    if (row < 0 || row >= numSkins)
        return;

    currentSkin = row;
    // Entry i takes table column i + 1, so this order must follow the columns: 15 targets for
    // columns 1 to 15.
    juce::Colour* const targets[] = { &panel, &panelEdge, &glass, &crt, &outside, &text, &dim, &osdGreen,
                                      &neon, &accent, &layerA, &layerB, &layerC, &vexlo, &amber };
    for (int col = 1; col < numColumns; ++col)
        *targets[col - 1] = juce::Colour (skinTable[(size_t) row][(size_t) col]);
}

Skin getSkin()
{
    return static_cast<Skin> (currentSkin);
}

juce::Colour skinned (juce::Colour c)
{
    // Alpha is left out of the comparison. With caldra current, 0x805fd6ff matches row 0, column 9
    // and becomes 0x804dff7a.
    const auto rgb = c.getARGB() & 0x00ffffffu;
    for (const auto& row : skinTable)
        for (size_t col = 0; col < row.size(); ++col)
            if ((row[col] & 0x00ffffffu) == rgb)
                return juce::Colour ((skinTable[(size_t) currentSkin][col] & 0x00ffffffu) | (c.getARGB() & 0xff000000u));
    return c;
}

void useSkinOf (juce::Component& comp)
{
    auto* top = &comp;
    while (auto* parent = top->getParentComponent())
        top = parent;

    // Without the property the value is void and the current skin stays.
    const auto& value = top->getProperties()["vsSkin"];
    if (value.isVoid())
        return;

    const int skin = static_cast<int> (value);
    if (skin == currentSkin || skin < 0 || skin >= numSkins)
        return;

    setSkin (static_cast<Skin> (skin));
    if (auto* lf = dynamic_cast<RuvadOzidLookAndFeel*> (&comp.getLookAndFeel()))
        lf->applySkinColours();
}

juce::Colour rowColour (int row)
{
    switch (row)
    {
        case 1: return layerC;
        case 2: return amber;
        case 3: return layerA;
        case 4: case 5: case 6: case 7: return vexlo;
        default: return neon;
    }
}
} // namespace cc
