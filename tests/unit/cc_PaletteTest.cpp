/*
 * Checks the global palette and the functions that switch it, map colours through it and pick from
 * it. Switching the skin rewrites the palette colours in place, so the tests keep pointers to read
 * the live value and copies to remember an earlier one. Mapping takes a colour captured under
 * either skin, finds its column by RGB and returns that column's colour in the current skin with
 * the alpha kept. A component's skin is read from a property of its top-level component, and the
 * look-and-feel's colours are applied again only when the skin really changes.
 */
#include "cc_TestSupport.h"

using cctest::CcSkin;

namespace
{
struct SkinnedCase
{
    cc::Skin current;
    // Both are ARGB: the colour handed in, captured under either skin, and the exact value
    // expected back under the current one.
    juce::uint32 in, out;
};

class CcSkinned : public CcSkin, public ::testing::WithParamInterface<SkinnedCase>
{
};

TEST_P (CcSkinned, MapsColumnToCurrentSkinKeepingAlpha)
{
    const auto& c = GetParam();
    // The switch must come first, because the mapping goes to whichever skin is current at the
    // call.
    cc::setSkin (c.current);
    EXPECT_EQ (cc::skinned (juce::Colour (c.in)).getARGB(), c.out);
}

// In the first case the RGB ff7be3 is found as the sidechain vexlo and comes back as the caldra
// ff8a24 with alpha 0x80 untouched. The match is exact: 121618 is one step of green away from the
// caldra panel 121518 and passes through unchanged. GoogleTest needs unique names of letters,
// digits and underscores, so the index leads, as in c0_caldra.
INSTANTIATE_TEST_SUITE_P (Cases, CcSkinned, ::testing::Values (
    SkinnedCase { cc::Skin::caldra, 0x80ff7be3, 0x80ff8a24 },    // vexlo at alpha 80
    SkinnedCase { cc::Skin::sidechain, 0xff4dff7a, 0xff5fd6ff }, // caldra neon back to ours
    SkinnedCase { cc::Skin::caldra, 0xff060912, 0xff0c0e10 },    // column 0, no palette colour
    SkinnedCase { cc::Skin::caldra, 0x33060912, 0x330c0e10 },
    SkinnedCase { cc::Skin::caldra, 0xff121618, 0xff121618 },    // fixed plate, near caldra panel
    SkinnedCase { cc::Skin::caldra, 0x12345678, 0x12345678 },    // foreign colour, alpha kept
    SkinnedCase { cc::Skin::sidechain, 0xffffb63b, 0xffffb63b },
    SkinnedCase { cc::Skin::caldra, 0x00ffb63b, 0x00ffc93c }),   // alpha 0 stays 0
    [] (const ::testing::TestParamInfo<SkinnedCase>& p)
    { return "c" + std::to_string (p.index) + (p.param.current == cc::Skin::caldra ? "_caldra" : "_sidechain"); });

// The whole skin table as published: every column of both skins reaches its palette colour, and
// cc::skinned maps each to the same column of the current skin (column 0 has no palette colour).
TEST_F (CcSkin, SkinTableHoldsThePublishedColours)
{
    struct Column
    {
        const char* name;
        // Points at the live palette entry, so it shows the new value after a switch; null for the
        // column that has no palette colour.
        const juce::Colour* palette;
        juce::uint32 sidechain, caldra;
    };
    // A new column needs RGB values of its own: two columns equal in one skin but different in the
    // other could not both map correctly.
    const Column table[] = {
        { "bg", nullptr, 0xff060912, 0xff0c0e10 },         { "panel", &cc::panel, 0xff0b1020, 0xff121518 },
        { "panelEdge", &cc::panelEdge, 0xff2a3550, 0xff2f363c }, { "glass", &cc::glass, 0xff04070f, 0xff0b0d0f },
        { "crt", &cc::crt, 0xff02040a, 0xff020803 },       { "outside", &cc::outside, 0xff04060c, 0xff050607 },
        { "text", &cc::text, 0xffe6f3ff, 0xffe2f3e4 },     { "dim", &cc::dim, 0xffbccbe0, 0xffaec6b2 },
        { "osdGreen", &cc::osdGreen, 0xffd8ffd8, 0xffc8ffc8 }, { "neon", &cc::neon, 0xff5fd6ff, 0xff4dff7a },
        { "accent", &cc::accent, 0xffb08cff, 0xffa6ff3c }, { "layerA", &cc::layerA, 0xff45c8ff, 0xff36e6c8 },
        { "layerB", &cc::layerB, 0xffff5cc6, 0xffeef4e6 }, { "layerC", &cc::layerC, 0xffff4b5c, 0xffff5a36 },
        { "vexlo", &cc::vexlo, 0xffff7be3, 0xffff8a24 },   { "amber", &cc::amber, 0xffffb63b, 0xffffc93c },
    };
    const auto atAlpha = [] (juce::uint32 argb, juce::uint8 a) { return juce::Colour (argb).withAlpha (a); };
    // Caldra comes first, so the loop ends in the sidechain skin.
    for (const auto skin : { cc::Skin::caldra, cc::Skin::sidechain })
    {
        cc::setSkin (skin);
        const bool caldra = skin == cc::Skin::caldra;
        for (const auto& c : table)
        {
            SCOPED_TRACE (juce::String (c.name) + (caldra ? " caldra" : " sidechain"));
            const auto mine = caldra ? c.caldra : c.sidechain, other = caldra ? c.sidechain : c.caldra;
            if (c.palette != nullptr)
            {
                EXPECT_EQ (c.palette->getARGB(), mine);
            }
            // The other skin's colour has to arrive at this skin's value with alpha 0x80 kept,
            // while a colour already in the current skin maps to itself. For neon under caldra,
            // 805fd6ff becomes 804dff7a and ff4dff7a stays.
            EXPECT_EQ (cc::skinned (atAlpha (other, 0x80)), atAlpha (mine, 0x80));
            EXPECT_EQ (cc::skinned (juce::Colour (mine)).getARGB(), mine);
        }
    }
}

TEST_F (CcSkin, SetSkinSwitchesSkinnableColoursOnlyAndRestores)
{
    const juce::Colour* skinnable[] = { &cc::panel, &cc::panelEdge, &cc::glass, &cc::crt, &cc::outside, &cc::text,
                                        &cc::dim, &cc::osdGreen, &cc::neon, &cc::accent, &cc::layerA, &cc::layerB,
                                        &cc::layerC, &cc::vexlo, &cc::amber };
    const juce::Colour* fixed[] = { &cc::plate, &cc::plateAlt, &cc::strip, &cc::key, &cc::edge,
                                    &cc::ink, &cc::keyOn, &cc::lcdBg, &cc::lcdInk };
    // The values are copied before the first switch, because the pointers above will show the
    // changed colours afterwards.
    std::vector<juce::uint32> start, fixedStart;
    for (auto* c : skinnable) start.push_back (c->getARGB());
    for (auto* c : fixed) fixedStart.push_back (c->getARGB());

    EXPECT_EQ (cc::getSkin(), cc::Skin::sidechain);
    EXPECT_EQ (cc::neon.getARGB(), 0xff5fd6ffu);
    EXPECT_EQ (cc::panel.getARGB(), 0xff0b1020u);

    cc::setSkin (cc::Skin::caldra);
    EXPECT_EQ (cc::getSkin(), cc::Skin::caldra);
    EXPECT_EQ (cc::neon.getARGB(), 0xff4dff7au);
    EXPECT_EQ (cc::amber.getARGB(), 0xffffc93cu);
    EXPECT_EQ (cc::panel.getARGB(), 0xff121518u);
    // Every listed colour has to differ between the skins, so a table entry with the same value in
    // both would fail here.
    for (size_t i = 0; i < std::size (skinnable); ++i)
        EXPECT_NE (skinnable[i]->getARGB(), start[i]) << i;

    cc::setSkin (cc::Skin::sidechain);
    for (size_t i = 0; i < std::size (skinnable); ++i)
        EXPECT_EQ (skinnable[i]->getARGB(), start[i]) << i;
    for (size_t i = 0; i < std::size (fixed); ++i)
        EXPECT_EQ (fixed[i]->getARGB(), fixedStart[i]) << i;

    cc::setSkin (static_cast<cc::Skin> (7)); // outside the table: ignored
    EXPECT_EQ (cc::getSkin(), cc::Skin::sidechain);
    EXPECT_EQ (cc::neon.getARGB(), 0xff5fd6ffu);
}

// These are globals that the zone notch test changes and puts back. A test that left them changed
// could break this one, depending on the order of the run.
TEST_F (CcSkin, CaseBoltStartValues)
{
    EXPECT_FLOAT_EQ (cc::caseBoltClearance, 29.0f);
    EXPECT_TRUE (cc::caseBolts.empty());
}

TEST_F (CcSkin, RowColourFollowsSkin)
{
    // The rows hold pointers, so the expected colour follows the skin. Rows 4 and 7 share vexlo,
    // and the rows on either side of the range, -1 and 8, fall back to the colour of row 0.
    const std::pair<int, juce::Colour*> rows[] = { { 0, &cc::neon }, { 1, &cc::layerC }, { 2, &cc::amber },
                                                   { 3, &cc::layerA }, { 4, &cc::vexlo }, { 7, &cc::vexlo },
                                                   { 8, &cc::neon }, { -1, &cc::neon } };
    for (auto skin : { cc::Skin::sidechain, cc::Skin::caldra })
    {
        cc::setSkin (skin);
        for (const auto& [row, colour] : rows)
            EXPECT_EQ (cc::rowColour (row), *colour) << row;
    }
    // Relies on the loop ending in caldra, whose layerC is 0xffff5a36.
    EXPECT_EQ (cc::rowColour (1).getARGB(), 0xffff5a36u);
}

TEST_F (CcSkin, UseSkinOfReadsTopLevelProperty)
{
    cc::RuvadOzidLookAndFeel lf;
    // The child carries the look-and-feel and the top component the property, so the call has to
    // climb the hierarchy for one and refresh the other.
    juce::Component top, child;
    top.addAndMakeVisible (child);
    child.setLookAndFeel (&lf);
    const auto comboText = [&] { return lf.findColour (juce::ComboBox::textColourId); };

    // A colour set by hand shows whether the look-and-feel's colours were applied again.
    const juce::Colour byHand (0xff123456);
    lf.setColour (juce::ComboBox::textColourId, byHand);
    cc::useSkinOf (child); // no property: nothing changes
    EXPECT_EQ (cc::getSkin(), cc::Skin::sidechain);
    EXPECT_EQ (comboText(), byHand);

    child.getProperties().set ("vsSkin", 1); // only the top-level component counts
    cc::useSkinOf (child);
    EXPECT_EQ (cc::getSkin(), cc::Skin::sidechain);

    top.getProperties().set ("vsSkin", 0); // equal to the current skin
    cc::useSkinOf (child);
    // Asking for the skin already in use leaves the hand-set colour alone, so the colours are not
    // applied again without a change.
    EXPECT_EQ (comboText(), byHand);

    // Value 1 stands for caldra and 0 for sidechain. This first real change overwrites the
    // hand-set colour with the caldra neon.
    top.getProperties().set ("vsSkin", 1);
    cc::useSkinOf (child);
    EXPECT_EQ (cc::getSkin(), cc::Skin::caldra);
    EXPECT_EQ (comboText().getARGB(), 0xff4dff7au); // the look-and-feel followed

    top.getProperties().set ("vsSkin", 5); // outside the table
    cc::useSkinOf (child);
    EXPECT_EQ (cc::getSkin(), cc::Skin::caldra);
    child.setLookAndFeel (nullptr);
}
} // namespace
