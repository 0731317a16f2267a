/*
 * Checks the resources compiled into the program and the fonts built from them. The resource tests
 * look data up by name, compare its first bytes with its file kind, decode the pictures and the
 * logo, and expect unknown names to give null and a size of 0. The font tests then go through the
 * typefaces: one shared instance per weight, a platform monospaced font when the typeface is null,
 * and an outline for the symbols in the editor's texts.
 */
#include "cc/Fonts.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "BinaryData.h"

namespace
{
// A width of 0 marks data that is not decoded as a picture, so the fonts and the logo are checked
// by size and first bytes only.
struct Present
{
    const char* name;
    const char* magic;
    int width, height;
};

TEST (CcResources, PresentResourcesHaveTheirKindAndSize)
{
    const Present cases[] = {
        { "JetBrainsMonoBold_ttf", "\x00\x01\x00\x00", 0, 0 },
        { "JetBrainsMonoMedium_ttf", "\x00\x01\x00\x00", 0, 0 },
        { "bg_sidechain_jpg", "\xff\xd8\xff", 2480, 1635 },
        { "knob_sidechain_png", "\x89PNG", 320, 320 },
        { "lamp_off_sidechain_png", "\x89PNG", 320, 320 },
        { "lamp_on_sidechain_png", "\x89PNG", 320, 320 },
        { "kebb_logo_sphere_svg", "<?xml", 0, 0 },
    };
    for (const auto& c : cases)
    {
        int size = -1;
        const char* data = BinaryData::getNamedResource (c.name, size);
        ASSERT_NE (data, nullptr) << c.name;
        ASSERT_GT (size, 4) << c.name;
        // The font entries' magic starts with a zero byte, so as a C string it is empty and strlen
        // would give 0, a comparison that passes for whatever data. Those compare 4 bytes; the
        // others use their own length, at most the 5 of "<?xml", which the size check above keeps
        // inside the data.
        const size_t magicLength = std::string (c.magic).empty() ? 4 : std::strlen (c.magic);
        EXPECT_EQ (std::memcmp (data, c.magic, magicLength), 0) << c.name;
        EXPECT_EQ (data[size], 0) << c.name; // zero byte after the data
        if (c.width > 0)
        {
            // A failed decode gives a null image of width 0, which the size checks below report.
            const auto img = juce::ImageFileFormat::loadFrom (data, (size_t) size);
            EXPECT_EQ (img.getWidth(), c.width) << c.name;
            EXPECT_EQ (img.getHeight(), c.height) << c.name;
            // JPEG has no alpha channel, so only the pictures with a _png name are asked for one.
            if (juce::String (c.name).endsWith ("_png"))
            {
                EXPECT_TRUE (img.hasAlphaChannel()) << c.name;
            }
        }
    }
}

TEST (CcResources, AbsentEmptyAndNullNamesGiveNothing)
{
    for (const char* name : { "knob_caldra_png", "knob_v2_png", "button_caldra_png", "combo_caldra_png",
                              "bezel_caldra_png", "plate_caldra_png", "bg_caldra_jpg", "tube_caldra_png",
                              "", (const char*) nullptr })
    {
        // Starts at a value the lookup must overwrite, so the 0 below shows that a miss sets the
        // size too.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name ? name : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST (CcResources, LogoIsWhiteOnlyWithItsViewBox)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("kebb_logo_sphere_svg", size);
    ASSERT_NE (data, nullptr);
    const juce::String svg (juce::CharPointer_UTF8 (data), (size_t) size);
    EXPECT_TRUE (svg.contains ("viewBox=\"0 0 3810 3811\""));
    auto xml = juce::parseXML (svg);
    ASSERT_NE (xml, nullptr);
    // Counts the colours checked, as the loop would pass without comparing anything if no child
    // had a fill or stroke.
    int colours = 0;
    for (auto* e : xml->getChildByName ("g")->getChildIterator())
        for (const char* attr : { "fill", "stroke" })
            if (e->hasAttribute (attr) && e->getStringAttribute (attr) != "none")
            {
                EXPECT_EQ (e->getStringAttribute (attr), "#ffffff");
                ++colours;
            }
    EXPECT_GT (colours, 5);
    EXPECT_NE (juce::Drawable::createFromImageData (data, (size_t) size), nullptr);
}

TEST (CcFonts, EmbeddedWeightsAreSharedAndSized)
{
    ASSERT_NE (cc::typefaceBold(), nullptr);
    ASSERT_NE (cc::typefaceMedium(), nullptr);
    EXPECT_NE (cc::typefaceBold().get(), cc::typefaceMedium().get());

    const auto bold = cc::font (13.0f, true), medium = cc::font (13.0f, false);
    EXPECT_EQ (bold.getTypefacePtr().get(), cc::typefaceBold().get());
    EXPECT_EQ (medium.getTypefacePtr().get(), cc::typefaceMedium().get());
    // Another height must not load the typeface again: fonts of 13 and 20 share one instance.
    EXPECT_EQ (cc::font (20.0f, true).getTypefacePtr().get(), bold.getTypefacePtr().get());
    EXPECT_FLOAT_EQ (bold.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (medium.getHeight(), 13.0f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (medium.isBold());
    EXPECT_TRUE (bold.getTypefaceName().contains ("JetBrains Mono"));
    // Monospaced: an "i" is as wide as an "M".
    EXPECT_FLOAT_EQ (medium.getStringWidthFloat ("iiii"), medium.getStringWidthFloat ("MMMM"));
}

TEST (CcFonts, MissingTypefaceFallsBackToPlatformMonospace)
{
    EXPECT_EQ (cc::loadTypeface ("no_such_font_ttf"), nullptr);
    EXPECT_EQ (cc::loadTypeface (nullptr), nullptr);

    const auto bold = cc::fontFrom (nullptr, 14.0f, true);
    EXPECT_EQ (bold.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (bold.getHeight(), 14.0f);

    // Zero comes out as 0.1, the smallest height a juce::Font takes.
    const auto tiny = cc::fontFrom (nullptr, 0.0f, false);
    EXPECT_EQ (tiny.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (tiny.getHeight(), 0.1f);
}

// Every symbol the editor's texts use must have an outline in both weights.
TEST (CcFonts, EditorSymbolsHaveGlyphs)
{
    const juce::String texts[] = { juce::CharPointer_UTF8 ("\xe2\x9d\x9a\xe2\x9d\x9a PAUSE"),
                                   juce::CharPointer_UTF8 ("PLAY \xe2\x96\xb6"),
                                   juce::CharPointer_UTF8 ("STOP \xe2\x96\xa0"),
                                   "RM<>AM", "BANDS  (MULTIBAND)", "CURVE +0.60", "> -24.0 dB", "1/4 T" };
    for (bool bold : { true, false })
    {
        auto typeface = bold ? cc::typefaceBold() : cc::typefaceMedium();
        for (const auto& s : texts)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (s, glyphs, offsets);
            // Glyphs are looked up by character index below, so there must be one for each
            // character, spaces included.
            ASSERT_EQ (glyphs.size(), s.length()) << s;
            for (int i = 0; i < s.length(); ++i)
            {
                if (s[i] == ' ')
                    continue;
                juce::Path outline;
                typeface->getOutlineForGlyph (glyphs[i], outline);
                EXPECT_FALSE (outline.isEmpty()) << s << " char " << i;
            }
        }
    }
}

TEST (CcFonts, HeavyBarIsTheEmbeddedRectangle)
{
    // The pause bar comes from our own font: a plain upright rectangle, not a fallback's glyph.
    auto typeface = cc::typefaceBold();
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (juce::String (juce::CharPointer_UTF8 ("\xe2\x9d\x9aH")), glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 2);
    juce::Path bar, h;
    typeface->getOutlineForGlyph (glyphs[0], bar);
    typeface->getOutlineForGlyph (glyphs[1], h);
    EXPECT_NEAR (bar.getBounds().getBottom(), h.getBounds().getBottom(), 1e-3); // sits on the baseline
    EXPECT_NEAR (bar.getBounds().getY(), h.getBounds().getY(), 1e-3);           // as tall as a capital
    // offsets[i] is where glyph i starts and offsets[2] is where the H ends, so this compares the
    // bar's advance, counted from 0, with the H's.
    EXPECT_NEAR (offsets[1], offsets[2] - offsets[1], 1e-4);                    // one cell wide
}
} // namespace
