#pragma once

// Renders a component as usual and records the texts it draws, read back from the glyphs that reach
// the renderer: each run of glyphs on one baseline, in one colour and font, becomes one text. Spaces
// are restored from the gaps between glyphs, which the monospaced typefaces of the kit make exact.
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace testsupport
{
struct DrawnText
{
    juce::String text;
    juce::Colour colour;
    juce::Point<float> start; // position of the first glyph, in the drawing's own coordinates
};

class TextRecorder : private juce::LowLevelGraphicsSoftwareRenderer
{
public:
    // Draws the component and everything in it, returning the texts in drawing order.
    static std::vector<DrawnText> texts (juce::Component& c)
    {
        return textsOf (c.getWidth(), c.getHeight(), [&c] (juce::Graphics& g) { c.paintEntireComponent (g, true); });
    }

    // The texts a drawing function draws.
    template <typename Fn>
    static std::vector<DrawnText> textsOf (int w, int h, Fn&& draw)
    {
        return record (w, h, draw).runs;
    }

    // Every plain colour a drawing function fills or strokes with, in order.
    template <typename Fn>
    static std::vector<juce::Colour> coloursOf (int w, int h, Fn&& draw)
    {
        return record (w, h, draw).used;
    }

private:
    explicit TextRecorder (const juce::Image& img) : juce::LowLevelGraphicsSoftwareRenderer (img) {}

    struct Record
    {
        std::vector<DrawnText> runs;
        std::vector<juce::Colour> used;
    };

    template <typename Fn>
    static Record record (int w, int h, Fn&& draw)
    {
        juce::Image img (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
        TextRecorder recorder (img);
        {
            juce::Graphics g (recorder);
            draw (g);
        }
        return { recorder.runs, recorder.used };
    }

    void saveState() override
    {
        fills.push_back (fills.back());
        LowLevelGraphicsSoftwareRenderer::saveState();
    }

    void restoreState() override
    {
        if (fills.size() > 1)
            fills.pop_back();
        LowLevelGraphicsSoftwareRenderer::restoreState();
    }

    void setFill (const juce::FillType& f) override
    {
        fills.back() = f.colour;
        if (f.isColour())
            used.push_back (f.colour);
        LowLevelGraphicsSoftwareRenderer::setFill (f);
    }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        const auto& font = getFont();
        const juce::Point<float> at (t.mat02, t.mat12);
        const auto ch = charOf (font, glyph);
        const float advance = font.getStringWidthFloat ("M");
        auto* run = runs.empty() ? nullptr : &runs.back();
        const bool continues = run != nullptr && run->colour == fills.back() && font == lastFont
                            && std::abs (at.y - lastAt.y) < 0.01f && at.x > lastAt.x && advance > 0.0f;
        if (continues)
        {
            const int gaps = juce::roundToInt ((at.x - lastAt.x) / advance) - 1;
            run->text << juce::String::repeatedString (" ", juce::jmax (0, gaps)) << juce::String::charToString (ch);
        }
        else
        {
            runs.push_back ({ juce::String::charToString (ch), fills.back(), at });
        }
        lastAt = at;
        lastFont = font;
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    // The character a glyph number stands for in that font's typeface ('?' when not known).
    juce::juce_wchar charOf (const juce::Font& font, int glyph)
    {
        auto typeface = font.getTypefacePtr();
        auto& table = glyphTables[typeface.get()];
        if (table.empty() && typeface != nullptr)
        {
            juce::String all;
            for (juce::juce_wchar c = 33; c < 127; ++c)
                all << juce::String::charToString (c);
            all << juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb6\xe2\x96\xa0\xe2\x9d\x9a")); // play, stop, pause bar
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (all, glyphs, offsets);
            for (int i = 0; i < glyphs.size() && i < all.length(); ++i)
                table.emplace (glyphs[i], all[i]);
        }
        const auto found = table.find (glyph);
        return found != table.end() ? found->second : '?';
    }

    std::vector<juce::Colour> fills { juce::Colours::black };
    std::vector<DrawnText> runs;
    std::vector<juce::Colour> used;
    juce::Point<float> lastAt;
    juce::Font lastFont;
    std::map<const juce::Typeface*, std::map<int, juce::juce_wchar>> glyphTables;
};
} // namespace testsupport
