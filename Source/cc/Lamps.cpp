/*
 * Makes and paints the pictures behind the controls: lamps, knob caps and images stretched in nine
 * slices. Photographs come from the embedded resources; where one is missing, the code falls back
 * to plain shapes or draws nothing. drawLed asks lampImage for an unlit and a lit picture, which
 * are recoloured pixel by pixel on first use and then served from a cache keyed by colour and
 * state. Knob caps are held in function statics, so repainting a control does not repeat the pixel
 * work.
 */
#include "cc/Lamps.h"
#include "cc/KeptUntilShutdown.h"
#include "cc/Palette.h"

#include "BinaryData.h"

#include <cmath>
#include <map>

namespace cc
{
namespace
{
juce::Image decodeResource (const char* name)
{
    // An unknown name gives a null pointer, and the result is then an invalid image that callers
    // detect with isValid.
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (name, size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

// Nearest integer, halves to even.
int roundHalfEven (float v)
{
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (v);
}
} // namespace

juce::Image caldraPart (const char* name)
{
    return decodeResource (name);
}

std::vector<NineCell> nineCells (int imageWidth, int imageHeight, juce::Rectangle<float> area,
                                 float frac, float maxInset)
{
    // The source corners are squares cut from the shorter side. A 100 x 60 image with frac 0.34
    // gives 20.4, so s is 20 and the source columns are 20, 60 and 20 wide.
    const int s = roundHalfEven ((float) juce::jmin (imageWidth, imageHeight) * frac);
    // Capping the inset at half the area keeps opposite corners from overlapping. An 80 x 24 area
    // with maxInset 8.64 keeps 8.64, while a height of 10 would reduce it to 5 and leave the
    // middle row with no height.
    const float d = juce::jmin (maxInset, area.getWidth() * 0.5f, area.getHeight() * 0.5f);

    const int sx[] = { 0, s, imageWidth - s, imageWidth };
    const int sy[] = { 0, s, imageHeight - s, imageHeight };
    const float dx[] = { area.getX(), area.getX() + d, area.getRight() - d, area.getRight() };
    const float dy[] = { area.getY(), area.getY() + d, area.getBottom() - d, area.getBottom() };

    std::vector<NineCell> cells;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
        {
            const int sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
            const float dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
            // A frac of 0.5 or more, or a small area, collapses the middle cells to zero or less;
            // those have nothing to draw.
            if (sw <= 0 || sh <= 0 || dw <= 0.0f || dh <= 0.0f)
                continue;
            cells.push_back ({ { sx[col], sy[row], sw, sh }, { dx[col], dy[row], dw, dh } });
        }
    return cells;
}

void drawNine (juce::Graphics& g, const juce::Image& img, juce::Rectangle<float> area, float frac, float maxInset)
{
    if (! img.isValid())
        return;

    // The saved state gives the caller its fill and resampling quality back. The opacity must be
    // set to full here because images are drawn with the opacity of the current fill, which may be
    // a translucent shadow colour.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    for (const auto& cell : nineCells (img.getWidth(), img.getHeight(), area, frac, maxInset))
        g.drawImage (img.getClippedImage (cell.source), cell.dest, juce::RectanglePlacement::stretchToFit);
}

float lensMask (float r)
{
    // The weight is 1 up to r = 0.70 and falls in a straight line to 0 at 0.74, so 0.72 gives 0.5
    // and the lens blends softly into the rim.
    return juce::jlimit (0.0f, 1.0f, (0.74f - r) / 0.04f);
}

std::uint32_t lampKey (juce::Colour colour, bool lit)
{
    // Opaque red gives 0x01ff0000 when lit and 0x00ff0000 when not. Colours that differ only in
    // alpha share one cache entry.
    return ((lit ? 1u : 0u) << 24) | (colour.getARGB() & 0x00ffffffu);
}

juce::Image recolourLamp (const juce::Image& photo, juce::Colour colour, bool lit)
{
    if (! photo.isValid())
        return {};

    const int w = photo.getWidth(), h = photo.getHeight();
    // Half the width serves as centre and unit on both axes, so the lens mask is centred on a
    // square photograph. The 0.5 added below measures from the middle of each pixel.
    const float half = (float) w * 0.5f;
    juce::Image out (juce::Image::ARGB, w, h, true);

    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
            const auto p = photo.getPixelAt (i, j);
            const float r = std::hypot ((float) i + 0.5f - half, (float) j + 0.5f - half) / half;
            const float m = lensMask (r);
            if (m <= 0.0f)
            {
                out.setPixelAt (i, j, p);
                continue;
            }

            const float R = p.getFloatRed(), G = p.getFloatGreen(), B = p.getFloatBlue();
            // The three weights add up to 1, so white has a lightness of 1 and black 0.
            const float L = std::sqrt (0.241f * R * R + 0.691f * G * G + 0.068f * B * B);
            // Highlights start at a lightness of 0.86. At 0.93 t is 0.5, which mixes in 42.5%
            // white when lit and 30% when unlit; darker pixels give a negative t that is clamped
            // to no white.
            const float t = (L - 0.86f) / 0.14f;

            const auto tint = lit ? colour.withMultipliedBrightness (juce::jmin (L * 1.15f, 1.0f))
                                  : colour.withMultipliedSaturation (0.8f).withMultipliedBrightness (L * 0.55f);
            const float k = lit ? 0.85f : 0.6f;
            // Taking the photograph's alpha keeps its transparent parts transparent whatever the
            // lamp colour.
            const auto q = tint.interpolatedWith (juce::Colours::white, juce::jlimit (0.0f, 1.0f, t) * k)
                               .withAlpha (p.getAlpha());
            out.setPixelAt (i, j, p.interpolatedWith (q, m));
        }
    return out;
}

const juce::Image& lampImage (juce::Colour colour, bool lit)
{
    using Cache = KeptUntilShutdown<std::map<std::uint32_t, juce::Image>>;
    static Cache* kept = nullptr;
    auto& cache = Cache::get (kept, [] { return std::map<std::uint32_t, juce::Image>(); });

    const auto cacheKey = lampKey (colour, lit);
    if (auto found = cache.find (cacheKey); found != cache.end())
        return found->second;

    const auto photo = decodeResource (lit ? "lamp_on_sidechain_png" : "lamp_off_sidechain_png");
    // An empty result is cached too, so a missing photograph is looked up once per key. The
    // returned reference stays valid when other lamps are added, because std::map does not move
    // its elements; drawLed relies on this when it holds two at once.
    return cache.emplace (cacheKey, recolourLamp (photo, colour, lit)).first->second;
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, float level)
{
    // The picture is larger than the visible lens, whose soft edge is centred on 0.72 of the
    // half-width. A size of 7 therefore needs a square of about 9.7.
    const float s = size, v = juce::jlimit (0.0f, 1.0f, level), a = s / 0.72f;
    const auto circle = [centre] (float radius)
    { return juce::Rectangle<float> (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius); };

    if (v > 0.02f)
    {
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.35f * v), centre, colour.withAlpha ((juce::uint8) 0),
                                                 centre.translated (1.8f * s, 0.0f), true));
        g.fillEllipse (circle (1.8f * s));
    }

    // The shadow ends up 0.05 a to the right of the centre and 0.08 a below it.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.fillEllipse (centre.x - a / 2 + 0.08f * a, centre.y - a / 2 + 0.11f * a, 0.94f * a, 0.94f * a);

    const auto& unlit = lampImage (colour, false);
    const auto& litImage = lampImage (colour, true);
    // Without a photograph the lamp is a flat disc whose colour moves from dark to bright with the
    // level.
    if (! unlit.isValid())
    {
        g.setColour (colour.darker (2.2f).interpolatedWith (colour.brighter (0.5f), v));
        g.fillEllipse (circle (0.5f * s));
        return;
    }

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    const auto square = circle (0.5f * a);
    g.drawImage (unlit, square, juce::RectanglePlacement::stretchToFit);

    // The lit picture is laid over the unlit one with the level as its opacity, so 0.4 shows 40%
    // of the lit lamp.
    if (v > 0.01f)
    {
        if (litImage.isValid())
        {
            g.setOpacity (v);
            g.drawImage (litImage, square, juce::RectanglePlacement::stretchToFit);
        }
        g.setOpacity (1.0f);
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.6f).withAlpha (0.3f * v), centre,
                                                 colour.withAlpha ((juce::uint8) 0), centre.translated (0.9f * s, 0.0f), true));
        g.fillEllipse (circle (0.9f * s));
    }
}

juce::Image drawnKnobCap (bool caldra)
{
    constexpr float c = 160.0f, R = 153.6f;
    juce::Image img (juce::Image::ARGB, 320, 320, true);
    juce::Graphics g (img);

    // Angles run clockwise from the top, the same convention drawRotarySlider uses to place its
    // dots.
    const auto at = [] (float angle, float radius)
    { return juce::Point<float> (c + radius * std::sin (angle), c - radius * std::cos (angle)); };
    const auto disc = [] (float radius) { return juce::Rectangle<float> (c - radius, c - radius, 2 * radius, 2 * radius); };

    const float f = (caldra ? 0.76f : 0.82f) * R;

    g.setColour (juce::Colour (caldra ? 0xff08090au : 0xff1a1e27u));
    g.fillEllipse (disc (R));

    const int ridges = caldra ? 60 : 72;
    for (int i = 0; i < ridges; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
        juce::Colour col;
        // Even ridges are dark. The odd ones gain up to 60% of a lighter grey, strongest where a +
        // pi/4 is a full turn, which is the upper left.
        if (caldra)
            col = (i % 2 == 0) ? juce::Colour (0xff050606)
                               : juce::Colour (0xff2a2f34).interpolatedWith (juce::Colour (0xff70787f),
                                     0.6f * (0.5f + 0.5f * std::cos (a + juce::MathConstants<float>::pi / 4)));
        else
            col = juce::Colour ((i % 2 == 0) ? 0xff0d1016u : 0xff4a5263u);
        g.setColour (col);
        const auto p0 = at (a, (caldra ? 0.8f : 0.86f) * R), p1 = at (a, (caldra ? 0.985f : 0.99f) * R);
        g.drawLine ({ p0, p1 }, caldra ? 5.0f : 3.0f);
    }

    if (caldra)
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a4045), c - 0.5f * f, c - 0.6f * f,
                                                 juce::Colour (0xff0a0b0c), c + 0.5f * f, c + 0.7f * f, true));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff59627a), c - 0.4f * f, c - 0.5f * f,
                                                 juce::Colour (0xff0c0f15), c + 0.6f * f, c + 0.8f * f, true));
    g.fillEllipse (disc (f));

    if (caldra)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x29), c - 0.3f * f, c - f,
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0), c, c - 0.1f * f, false));
        g.fillEllipse (c - 0.75f * f, c - 0.92f * f, 1.5f * f, 0.9f * f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
        g.drawEllipse (disc (f), 3.0f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x404c7dffu), c, c - f,
                                                 juce::Colour (0x00000000u), c, c, false));
        g.fillEllipse (c - 0.8f * f, c - 0.95f * f, 1.6f * f, f);
        g.setColour (juce::Colour (0x30b08cffu));
        g.drawEllipse (disc (f), 2.0f);
        // This cap carries its own pointer, a bar centred on x = 160. The other has none, as
        // drawRotarySlider paints a marker over it.
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (155.0f, c - f + 10.0f, 10.0f, 0.55f * f, 4.0f);
    }
    return img;
}

const juce::Image& knobCapImage()
{
    // The skin is tested on each call, so a switch takes effect at the next paint, and each static
    // is filled only when its skin is first used.
    if (getSkin() == Skin::caldra)
    {
        static const juce::Image caldraCap = []
        {
            auto photo = decodeResource ("knob_caldra_png");
            return photo.isValid() ? photo : drawnKnobCap (true);
        }();
        return caldraCap;
    }

    static const juce::Image sidechainCap = []
    {
        // The first name that decodes wins; the drawn cap is used only if both fail.
        for (const char* name : { "knob_sidechain_png", "knob_v2_png" })
            if (auto photo = decodeResource (name); photo.isValid())
                return photo;
        return drawnKnobCap (false);
    }();
    return sidechainCap;
}
} // namespace cc
