#include "cc_TestSupport.h"

using cctest::CcSkin;

namespace
{
struct SkinnedCase
{
    cc::Skin current;
    juce::uint32 in, out;
};

class CcSkinned : public CcSkin, public ::testing::WithParamInterface<SkinnedCase>
{
};

TEST_P (CcSkinned, MapsColumnToCurrentSkinKeepingAlpha)
{
    const auto& c = GetParam();
    cc::setSkin (c.current);
    EXPECT_EQ (cc::skinned (juce::Colour (c.in)).getARGB(), c.out);
}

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

TEST_F (CcSkin, SetSkinSwitchesSkinnableColoursOnlyAndRestores)
{
    const juce::Colour* skinnable[] = { &cc::panel, &cc::panelEdge, &cc::glass, &cc::crt, &cc::outside, &cc::text,
                                        &cc::dim, &cc::osdGreen, &cc::neon, &cc::accent, &cc::layerA, &cc::layerB,
                                        &cc::layerC, &cc::vexlo, &cc::amber };
    const juce::Colour* fixed[] = { &cc::plate, &cc::plateAlt, &cc::strip, &cc::key, &cc::edge,
                                    &cc::ink, &cc::keyOn, &cc::lcdBg, &cc::lcdInk };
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

TEST_F (CcSkin, CaseBoltStartValues)
{
    EXPECT_FLOAT_EQ (cc::caseBoltClearance, 29.0f);
    EXPECT_TRUE (cc::caseBolts.empty());
}

TEST_F (CcSkin, RowColourFollowsSkin)
{
    const std::pair<int, juce::Colour*> rows[] = { { 0, &cc::neon }, { 1, &cc::layerC }, { 2, &cc::amber },
                                                   { 3, &cc::layerA }, { 4, &cc::vexlo }, { 7, &cc::vexlo },
                                                   { 8, &cc::neon }, { -1, &cc::neon } };
    for (auto skin : { cc::Skin::sidechain, cc::Skin::caldra })
    {
        cc::setSkin (skin);
        for (const auto& [row, colour] : rows)
            EXPECT_EQ (cc::rowColour (row), *colour) << row;
    }
    EXPECT_EQ (cc::rowColour (1).getARGB(), 0xffff5a36u);
}

TEST_F (CcSkin, UseSkinOfReadsTopLevelProperty)
{
    cc::RuvadOzidLookAndFeel lf;
    juce::Component top, child;
    top.addAndMakeVisible (child);
    child.setLookAndFeel (&lf);
    const auto comboText = [&] { return lf.findColour (juce::ComboBox::textColourId); };

    cc::useSkinOf (child); // no property: nothing changes
    EXPECT_EQ (cc::getSkin(), cc::Skin::sidechain);
    EXPECT_EQ (comboText(), cc::lcdInk);

    child.getProperties().set ("vsSkin", 1); // only the top-level component counts
    cc::useSkinOf (child);
    EXPECT_EQ (cc::getSkin(), cc::Skin::sidechain);

    top.getProperties().set ("vsSkin", 0); // equal to the current skin
    cc::useSkinOf (child);
    EXPECT_EQ (comboText(), cc::lcdInk);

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
