#include "ScreenTexts.h"
#include "ScopeStyle.h"
#include "cc/SkinKit.h"

using scope::withAlphaByte;

namespace
{
// Width of a text in a font: JUCE 7 has no GlyphArrangement::getStringBounds overload for a
// font and string, so the font's own measure stands in for it.
float textWidth (const juce::Font& f, const juce::String& text)
{
    return f.getStringWidthFloat (text);
}

// Text drawn with a drop shadow 2 units right and down.
void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification just, juce::Colour colour)
{
    g.setColour (withAlphaByte (juce::Colours::black, 0xb2));
    g.drawText (text, area.translated (2.0f, 2.0f), just, false);
    g.setColour (colour);
    g.drawText (text, area, just, false);
}

// The room a text's sticker leaves around its area for the glyphs' overhang and the shadow.
juce::Rectangle<float> stickerAreaFor (juce::Rectangle<float> area)
{
    return area.expanded (8.0f).withTrimmedRight (-2.0f).withTrimmedBottom (-2.0f);
}
} // namespace

bool ScreenTexts::Sticker::Key::operator== (const Key& o) const noexcept
{
    return text == o.text && font == o.font && colour == o.colour && area == o.area && scale == o.scale && layout == o.layout;
}

bool ScreenTexts::LineLayout::Key::operator== (const Key& o) const noexcept
{
    return first == o.first && rest == o.rest && font == o.font && area == o.area && just == o.just;
}

juce::Rectangle<int> ScreenTexts::Sticker::pixels() const noexcept
{
    return image.isValid() ? juce::Rectangle<int> (at.x, at.y, image.getWidth(), image.getHeight()) : juce::Rectangle<int>();
}

void ScreenTexts::Sticker::clear()
{
    key = {};
    image = {};
    // The canvas is cleared only where the last image lay: a canvas without one is made anew.
    canvas = {};
    rows.clear();
    add.clear();
    alpha.clear();
}

void ScreenTexts::draw (juce::Graphics& screen, juce::Image& screenImage, const Words& words, bool caldra, int innerW, int innerH,
                        float scale)
{
    const auto colours = scope::coloursFor (caldra);
    const float Tw = (float) std::max (0, innerW - 28);
    const float Th = (float) std::max (0, innerH - 20);

    const auto bigFont = cc::font (17.0f, true);
    drawText (screen, screenImage, wordSticker, words.transport, bigFont, { 22.0f, 18.0f, Tw, 20.0f }, juce::Justification::topLeft,
              colours.white, scale);
    drawLineInTwo (screen, screenImage, timecodeSticker, timecodeRestSticker, timecodeLayout,
                   { words.position, words.runningTime, bigFont, { 22.0f, 18.0f, std::max (0.0f, Tw - 22.0f), 20.0f },
                     juce::Justification::topRight },
                   colours.white, scale);

    if (words.recordDot)
    {
        juce::Graphics::ScopedSaveState save (screen);
        screen.addTransform (juce::AffineTransform::translation (-8.0f, -8.0f).scaled (scale));
        screen.setColour (juce::Colour (0xffff2a2a));
        screen.fillEllipse (Tw + 10.0f, 22.0f, 11.0f, 11.0f);
    }

    // Bottom line: status and gain reduction.
    const float bh = std::min (Th, 18.0f);
    const juce::Rectangle<float> bottom (22.0f, 18.0f + Th - bh, Tw, bh);
    drawText (screen, screenImage, statusSticker, words.status, cc::font (13.0f, true), bottom, juce::Justification::bottomLeft,
              cc::osdGreen, scale);
    drawLineInTwo (screen, screenImage, grSticker, grRestSticker, grLayout,
                   { words.grValue, words.grRest, cc::font (12.0f, true), bottom, juce::Justification::bottomRight }, colours.grLine, scale);

    drawLegend (screen, screenImage, words.legend, innerW, scale);
}

// A text with its shadow (2 units right and down) and room for the glyphs' overhang.
void ScreenTexts::drawText (juce::Graphics& screen, juce::Image& screenImage, Sticker& sticker, const juce::String& text,
                            const juce::Font& font, juce::Rectangle<float> area, juce::Justification just, juce::Colour colour, float scale)
{
    drawSticker (screen, screenImage, sticker, { text, font, colour, area, scale }, stickerAreaFor (area),
                 [&] (juce::Graphics& g)
                 {
                     g.setFont (font);
                     shadowedText (g, text, area, just, colour);
                 });
}

// The sticker is drawn in the screen's device pixels at the same place, to the fraction of a
// pixel, as the painter's drawing would fall on the screen itself; only its used part is kept.
void ScreenTexts::drawSticker (juce::Graphics& screen, juce::Image& screenImage, Sticker& sticker, const Sticker::Key& wanted,
                               juce::Rectangle<float> area, const Painter& painter, juce::Rectangle<float> ink)
{
    if (sticker.key != wanted)
    {
        sticker.key = wanted;
        const float scale = wanted.scale;
        const auto device = (area.translated (-8.0f, -8.0f) * scale).getSmallestIntegerContainer();
        const int w = std::max (1, device.getWidth()), h = std::max (1, device.getHeight());
        // The canvas is drawn on again where it is clear: only the part drawn last time is cleared.
        if (sticker.canvas.getWidth() != w || sticker.canvas.getHeight() != h)
            sticker.canvas = juce::Image (juce::Image::ARGB, w, h, true);
        else if (sticker.image.isValid())
            sticker.canvas.clear (juce::Rectangle<int> (sticker.at.x, sticker.at.y, sticker.image.getWidth(), sticker.image.getHeight())
                                  - sticker.canvasAt);
        // Given where the painter draws, the canvas is drawn and searched only there.
        auto inked = juce::Rectangle<int> (w, h);
        if (! ink.isEmpty())
            inked = inked.getIntersection ((ink.translated (-8.0f, -8.0f) * scale).getSmallestIntegerContainer() - device.getPosition());
        {
            juce::Graphics ig (sticker.canvas);
            ig.reduceClipRegion (inked);
            ig.addTransform (juce::AffineTransform::translation (-8.0f, -8.0f).scaled (scale)
                                 .translated ((float) -device.getX(), (float) -device.getY()));
            painter (ig);
        }
        auto used = inked.isEmpty() ? juce::Rectangle<int>() : usedArea (sticker.canvas.getClippedImage (inked));
        if (! used.isEmpty())
            used += inked.getPosition();
        sticker.image = used.isEmpty() ? juce::Image() : sticker.canvas.getClippedImage (used);
        sticker.canvasAt = device.getPosition();
        sticker.at = device.getPosition() + used.getPosition();
        prepareBlend (sticker);
    }
    if (sticker.image.isValid())
        blitSticker (screen, screenImage, sticker);
}

void ScreenTexts::LineLayout::update (const Key& wanted)
{
    if (valid && key == wanted)
        return;
    key = wanted;
    valid = true;
    const auto whole = wanted.first + wanted.rest;
    const int cut = wanted.first.length();
    const auto arrange = [&] (juce::Rectangle<float> a)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText (wanted.font, whole, 0.0f, 0.0f, a.getWidth(), false);
        arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), a.getX(), a.getY(), a.getWidth(), a.getHeight(), wanted.just);
        return arrangement;
    };
    onScreen = arrange (wanted.area);
    shadowed.clear();
    headInk = tailInk = {};
    splits = onScreen.getNumGlyphs() == whole.length() && wanted.rest.startsWith ("  ");
    std::vector<float> places;
    if (splits)
    {
        shadowed = arrange (wanted.area.translated (2.0f, 2.0f));
        headInk = glyphInk (onScreen, shadowed, 0, cut);
        tailInk = glyphInk (onScreen, shadowed, cut, whole.length());
        // The tail is kept for its text and the exact places of its glyphs and their shadows.
        for (auto* arrangement : { &onScreen, &shadowed })
            for (int i = cut; i < arrangement->getNumGlyphs(); ++i)
            {
                const auto& glyph = arrangement->getGlyph (i);
                places.push_back (glyph.getLeft());
                places.push_back (glyph.getBaselineY());
            }
    }
    if (places != tailPlaces)
    {
        tailPlaces = std::move (places);
        ++tailVersion;
    }
}

// A shadowed line of text as two stickers cut at a run of spaces, from one glyph layout of the
// whole line: the head is drawn again when the line changes, the tail only when its own text or
// place does. The glyphs land where drawing the line at once puts them, and the two parts' pixels
// do not meet (the spaces are wider than a glyph's shadow and soft edge).
void ScreenTexts::drawLineInTwo (juce::Graphics& screen, juce::Image& screenImage, Sticker& head, Sticker& tail, LineLayout& layout,
                                 const LineLayout::Key& line, juce::Colour colour, float scale)
{
    layout.update (line);
    const auto whole = line.first + line.rest;
    const int cut = line.first.length();
    const bool splits = layout.splits;
    const auto glyphs = [&] (int from, int to)
    {
        return [&, from, to] (juce::Graphics& g)
        {
            g.setFont (line.font);
            for (const bool shadow : { true, false })
            {
                g.setColour (shadow ? withAlphaByte (juce::Colours::black, 0xb2) : colour);
                if (! splits)
                {
                    g.drawText (whole, shadow ? line.area.translated (2.0f, 2.0f) : line.area, line.just, false);
                    continue;
                }
                auto part = shadow ? layout.shadowed : layout.onScreen;
                part.removeRangeOfGlyphs (to, -1);
                part.removeRangeOfGlyphs (0, from);
                part.draw (g);
            }
        };
    };

    const auto stickerArea = stickerAreaFor (line.area);
    drawSticker (screen, screenImage, head, { whole, line.font, colour, line.area, scale }, stickerArea,
                 glyphs (0, splits ? cut : whole.length()), splits ? layout.headInk : juce::Rectangle<float>());
    if (splits)
        drawSticker (screen, screenImage, tail, { line.rest, line.font, colour, line.area, scale, layout.tailVersion }, stickerArea,
                     glyphs (cut, whole.length()), layout.tailInk);
    else
        tail.clear();
}

juce::Rectangle<float> ScreenTexts::glyphInk (const juce::GlyphArrangement& line, const juce::GlyphArrangement& shadow, int from, int to)
{
    // The glyphs' boxes, with room for soft edges and glyphs that reach beyond their advance.
    return line.getBoundingBox (from, to - from, true).getUnion (shadow.getBoundingBox (from, to - from, true)).expanded (4.0f);
}

std::vector<ScreenTexts::ShownText> ScreenTexts::shown() const
{
    std::vector<ShownText> texts;
    for (const auto& [sticker, rest] : { std::pair<const Sticker*, const Sticker*> { &wordSticker, nullptr },
                                         { &timecodeSticker, &timecodeRestSticker }, { &statusSticker, nullptr },
                                         { &grSticker, &grRestSticker } })
        if (sticker->key.text.isNotEmpty())
            texts.push_back ({ sticker->key.text, sticker->key.colour,
                               rest != nullptr ? sticker->pixels().getUnion (rest->pixels()) : sticker->pixels() });
    return texts;
}

void ScreenTexts::drawLegend (juce::Graphics& screen, juce::Image& screenImage, const std::vector<LegendItem>& items, int innerW, float scale)
{
    juce::String text;
    for (const auto& item : items)
        text << item.text << "|" << juce::String::toHexString ((juce::int64) item.colour.getARGB()) << "|";

    const juce::Rectangle<float> area (0.0f, 10.0f, (float) innerW + 16.0f, 30.0f);
    drawSticker (screen, screenImage, legendSticker, { text, {}, {}, area, scale }, area, [&] (juce::Graphics& g)
    {
        const auto f = cc::font (12.0f, true);
        g.setFont (f);
        float total = 0.0f;
        for (const auto& item : items)
            total += textWidth (f, item.text) + 30.0f;

        float x = 8.0f + (float) innerW / 2.0f - total / 2.0f;
        for (const auto& item : items)
        {
            const float tw = textWidth (f, item.text);
            g.setColour (withAlphaByte (item.colour, 0x40));
            g.fillRoundedRectangle (x - 2.0f, 18.0f, 14.0f, 14.0f, 3.0f);
            g.setColour (item.colour);
            g.fillRoundedRectangle (x + 1.0f, 21.0f, 8.0f, 8.0f, 2.0f);
            g.setColour (withAlphaByte (juce::Colours::black, 0xb2));
            g.drawText (item.text, juce::Rectangle<float> (x + 15.0f, 18.0f, tw + 2.0f, 14.0f), juce::Justification::centredLeft, true);
            g.setColour (item.colour.brighter (0.3f));
            g.drawText (item.text, juce::Rectangle<float> (x + 14.0f, 17.0f, tw + 2.0f, 14.0f), juce::Justification::centredLeft, true);
            x += tw + 30.0f;
        }
    });
}
