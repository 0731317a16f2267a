#include "ScreenTexts.h"
#include <cstring>
#include "ScopeStyle.h"
#include "../cc/SkinKit.h"
#include "../cc/Vectorise.h"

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

// The alpha of an ARGB pixel read as one native word.
#if JUCE_BIG_ENDIAN
constexpr std::uint32_t alphaBits = 0xffu << (8 * (3 - juce::PixelARGB::indexA));
#else
constexpr std::uint32_t alphaBits = 0xffu << (8 * juce::PixelARGB::indexA);
#endif

// Whether any of n ARGB pixels is not clear: one OR over the row, which the compiler widens.
VEXLO_VECTORISE bool anyNotClear (const std::uint32_t* row, int n) noexcept
{
    std::uint32_t any = 0;
    for (int x = 0; x < n; ++x)
        any |= row[x];
    return (any & alphaBits) != 0;
}

// From the first to the last pixel of row y that is not clear; empty when the row is clear.
juce::Range<int> usedSpan (const juce::Image::BitmapData& px, int y) noexcept
{
    const auto* r = reinterpret_cast<const std::uint32_t*> (px.getLinePointer (y));
    if (! anyNotClear (r, px.width))
        return {};
    int left = 0, right = px.width - 1;
    while ((r[left] & alphaBits) == 0)
        ++left;
    while ((r[right] & alphaBits) == 0)
        --right;
    return { left, right + 1 };
}

// The smallest rectangle holding every pixel that is not clear.
juce::Rectangle<int> usedArea (const juce::Image& image)
{
    const juce::Image::BitmapData px (image, juce::Image::BitmapData::readOnly);
    int x0 = px.width, y0 = px.height, x1 = -1, y1 = -1;
    for (int y = 0; y < px.height; ++y)
    {
        const auto span = usedSpan (px, y);
        if (span.isEmpty())
            continue;
        x0 = std::min (x0, span.getStart());
        x1 = std::max (x1, span.getEnd() - 1);
        y0 = std::min (y0, y);
        y1 = y;
    }
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

static_assert (sizeof (juce::PixelRGB) == 3, "the screen's pixels are three bytes");

// PixelRGB::blend of a premultiplied pixel, one byte at a time: the value it adds plus what
// its alpha lets through of the byte (256 - alpha of 256), at most 255. A clear pixel adds 0 and
// lets all through.
VEXLO_VECTORISE void blendBytes (std::uint8_t* out, const std::uint8_t* add, const std::uint8_t* alpha, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const auto through = (std::uint16_t) (256 - alpha[j]);
        const auto v = (std::uint16_t) (add[j] + (std::uint16_t) ((std::uint16_t) (out[j] * through) >> 8));
        out[j] = (std::uint8_t) (v > 255 ? 255 : v);
    }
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

void ScreenTexts::prepareBlend (Sticker& sticker)
{
    sticker.rows.clear();
    if (! sticker.image.isValid())
    {
        sticker.add.clear();
        sticker.alpha.clear();
        return;
    }
    // Runs of pixels that are not clear; runs a few clear pixels apart are kept as one, which
    // blends the same (a clear pixel changes nothing) in fewer calls.
    constexpr int joinGap = 6;
    const juce::Image::BitmapData px (sticker.image, juce::Image::BitmapData::readOnly);
    const auto pixel = [&px] (int x, int y) { return reinterpret_cast<const juce::PixelARGB*> (px.getLinePointer (y))[x]; };
    size_t bytes = 0;
    for (int y = 0; y < px.height; ++y)
    {
        const auto span = usedSpan (px, y);
        for (int x = span.getStart(); x < span.getEnd();)
        {
            int end = x + 1;
            for (int clear = 0; end < span.getEnd() && clear < joinGap; ++end)
                clear = pixel (end, y).getAlpha() == 0 ? clear + 1 : 0;
            while (pixel (end - 1, y).getAlpha() == 0)
                --end;
            sticker.rows.push_back ({ y, x, end - x });
            bytes += (size_t) (end - x) * 3;
            x = end;
            while (x < span.getEnd() && pixel (x, y).getAlpha() == 0)
                ++x;
        }
    }
    sticker.add.resize (bytes);
    sticker.alpha.resize (bytes);
    auto* add = sticker.add.data();
    auto* alpha = sticker.alpha.data();
    for (const auto& r : sticker.rows)
        for (int x = r.x; x < r.x + r.n; ++x)
        {
            const auto p = pixel (x, r.y);
            // The screen pixel's own byte order, taken from the screen's pixel type.
            juce::PixelRGB value;
            value.set (p);
            std::memcpy (add, &value, 3);
            add += 3;
            std::memset (alpha, p.getAlpha(), 3);
            alpha += 3;
        }
}

// The sticker over the screen image with the framework's own blend, as drawing it at its place
// would do. Where the screen is not drawn to plainly, the framework draws it.
void ScreenTexts::blitSticker (juce::Graphics& screen, juce::Image& screenImage, const Sticker& sticker)
{
    const auto area = sticker.pixels();
    const bool plain = screenImage.getFormat() == juce::Image::RGB && sticker.image.getFormat() == juce::Image::ARGB
                    && screen.getClipBounds().contains (area) && ! screen.isClipEmpty();
    if (! plain)
    {
        screen.setOpacity (1.0f);
        screen.drawImageAt (sticker.image, sticker.at.x, sticker.at.y);
        return;
    }
    const juce::Image::BitmapData dst (screenImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                       juce::Image::BitmapData::readWrite);
    size_t offset = 0;
    for (const auto& row : sticker.rows)
    {
        blendBytes (dst.getPixelPointer (row.x, row.y), sticker.add.data() + offset, sticker.alpha.data() + offset, row.n * 3);
        offset += (size_t) row.n * 3;
    }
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
