#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include <juce_graphics/juce_graphics.h>

// The scope's on-screen texts (transport word, timecode, record dot, status and gain-reduction
// lines) and its legend, drawn onto the screen image in device pixels.
//
// Keeps each text as a sticker: drawn once into an image at the device resolution, then only
// blended onto the screen until a field of its Key (text, font, colour, area, scale) changes. A
// line drawn in two parts keeps its glyph layout while its texts, font, area and justification
// hold; the part that changes less (the tail) is drawn again only when its own text or the places
// of its glyphs change.
class ScreenTexts
{
public:
    struct LegendItem
    {
        juce::String text;
        juce::Colour colour;
    };

    // What the screen says this frame.
    struct Words
    {
        juce::String transport, position, runningTime, status, grValue, grRest;
        bool recordDot = false;
        std::vector<LegendItem> legend;
    };

    // Draws the texts onto the screen image through `screen`, a context drawing into it.
    void draw (juce::Graphics& screen, juce::Image& screenImage, const Words& words, bool caldra, int innerW, int innerH, float scale);

    // A text as the last frame drew it: its colour and where its pixels lie, in device pixels from
    // the screen's corner.
    struct ShownText
    {
        juce::String text;
        juce::Colour colour;
        juce::Rectangle<int> pixels;
    };
    std::vector<ShownText> shown() const;

    // Where glyphs from..to - 1 of a laid-out line and of its shadow's layout draw: a text's part is
    // drawn and searched for its pixels only there.
    static juce::Rectangle<float> glyphInk (const juce::GlyphArrangement& line, const juce::GlyphArrangement& shadow, int from, int to);

private:
    struct Sticker
    {
        struct Key
        {
            juce::String text;
            juce::Font font;
            juce::Colour colour;
            juce::Rectangle<float> area;
            float scale = 0.0f;
            std::uint32_t layout = 0; // which layout of its line the glyphs' places came from

            bool operator== (const Key& o) const noexcept;
            bool operator!= (const Key& o) const noexcept { return ! operator== (o); }
        };
        Key key;
        juce::Image image;          // the used part of the canvas
        juce::Point<int> at;
        juce::Image canvas;         // drawn into, and kept while its size holds
        juce::Point<int> canvasAt;

        // The used part as the blend over the screen needs it, in runs of pixels that are not
        // clear: per byte of a screen pixel, the premultiplied value the sticker adds and its alpha.
        struct Row
        {
            int y, x, n;
        };
        std::vector<Row> rows;
        std::vector<std::uint8_t> add, alpha;

        juce::Rectangle<int> pixels() const noexcept;
        void clear();
    };

    // The glyph layout of a line drawn in two parts, kept while its key holds.
    struct LineLayout
    {
        struct Key
        {
            juce::String first, rest;
            juce::Font font;
            juce::Rectangle<float> area;
            juce::Justification just { 0 };

            bool operator== (const Key& o) const noexcept;
        };
        Key key;
        bool valid = false;
        bool splits = false;
        juce::GlyphArrangement onScreen, shadowed;
        juce::Rectangle<float> headInk, tailInk;
        std::vector<float> tailPlaces; // left and baseline of each glyph of the tail and of its shadow
        std::uint32_t tailVersion = 0; // counts changes of tailPlaces

        void update (const Key& wanted);
    };

    Sticker wordSticker, timecodeSticker, timecodeRestSticker, statusSticker, grSticker, grRestSticker, legendSticker;
    LineLayout timecodeLayout, grLayout;

    using Painter = std::function<void (juce::Graphics&)>;
    static void drawSticker (juce::Graphics& screen, juce::Image& screenImage, Sticker& sticker, const Sticker::Key& wanted,
                             juce::Rectangle<float> area, const Painter& painter, juce::Rectangle<float> ink = {});
    // The smallest rectangle holding every pixel of an ARGB image that is not clear.
    static juce::Rectangle<int> usedArea (const juce::Image& image);
    static void prepareBlend (Sticker& sticker);
    static void blitSticker (juce::Graphics& screen, juce::Image& screenImage, const Sticker& sticker);
    void drawText (juce::Graphics& screen, juce::Image& screenImage, Sticker& sticker, const juce::String& text, const juce::Font& font,
                   juce::Rectangle<float> area, juce::Justification just, juce::Colour colour, float scale);
    void drawLineInTwo (juce::Graphics& screen, juce::Image& screenImage, Sticker& head, Sticker& tail, LineLayout& layout,
                        const LineLayout::Key& line, juce::Colour colour, float scale);
    void drawLegend (juce::Graphics& screen, juce::Image& screenImage, const std::vector<LegendItem>& items, int innerW, float scale);
};
