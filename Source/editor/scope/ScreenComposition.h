#pragma once
#include <functional>
#include <utility>
#include <vector>
#include <juce_graphics/juce_graphics.h>
#include "ScopePicture.h"
#include "ScopeStyle.h"
#include "cc/WindowRenderer.h"

// The scope's screen at the display's physical resolution, drawn one image pixel to one physical
// pixel: the frame around it, the picture's rows widened to the screen's width, the two-row strips
// placed with their jitter, the tracking band and the scanline overlay of each row, the glitch snow,
// and the glass edge.
//
// Keeps the frame layer (with the backdrop behind it), the frame under the screen, the overlay of
// each row, the glass outline and the widened picture rows. All of it is made again when a field of
// Key changes or invalidate() is called (the backdrop's pixels changed); the widened rows are worked
// out again only where the picture notes a change.
class ScreenComposition
{
public:
    struct Key
    {
        int width = 0, height = 0; // the component's size in units
        float scale = 0.0f;        // physical pixels per unit
        bool caldra = false;
        bool backdrop = false;
        int pictureWidth = 0, pictureHeight = 0;

        bool operator== (const Key& o) const noexcept;
        bool operator!= (const Key& o) const noexcept { return ! operator== (o); }
    };

    // What moves on the screen from frame to frame.
    struct Motion
    {
        float animTime = 0.0f, noise = 0.0f, glitch = -1.0f;
    };

    // What lies behind the scope, painted in the scope's units into the frame layer.
    void setBackdrop (std::function<void (juce::Graphics&)> painter);
    bool hasBackdrop() const noexcept { return backdrop != nullptr; }
    void invalidate() noexcept { made = false; }

    // Brings everything kept up to the key.
    void prepare (const Key& wanted);
    // The frame around the screen (the screen's inside is left to drawScreen).
    void drawFrame (juce::Graphics& g) const;
    // The screen image: the picture's changes widened, the strips with band and overlay, and the
    // frame where no strip lies. Takes the strips' jitter from noise.
    void compose (ScopePicture& picture, const Motion& motion, scope::Noise& noise);
    // Glitch snow (from noise), then band and overlay on the rows it may touch.
    void drawSnow (juce::Graphics& sg, const Motion& motion, scope::Noise& noise);
    // The screen image onto the component inside its rounded corners, and the glass edge.
    void drawScreen (juce::Graphics& g);

    juce::Image& screen() noexcept { return screenImage; }
    // Where the last frame placed each two-row strip of the picture, in component units.
    const std::vector<juce::Point<int>>& stripOrigins() const noexcept { return origins; }

private:
    Key key;
    bool made = false;
    int innerW = 0, innerH = 0;
    juce::Point<int> origin;
    std::function<void (juce::Graphics&)> backdrop;

    juce::Image frameLayer, screenImage, screenBase;
    // The screen's rounded outline, the glass edge stroked along it, and their edge tables.
    juce::Path screenOutline, glassEdge;
    cc::KeptPathTable cornerClip, edgeClip, glassFill;

    // Each picture row widened to the screen's width as blue, green and red bytes, and where each
    // device column takes its two source pixels from.
    std::vector<std::uint8_t> widenedRows;
    std::vector<int> columnSource, firstColumn;
    bool widenAll = true;

    // The tracking band and the scanline overlay of one screen row, each a premultiplied grey as
    // the value it adds and the share (of 256) it lets through; the overlay's last pixel may differ
    // where the width ends inside it.
    struct RowOverlay
    {
        struct Layer
        {
            unsigned value = 0, through = 256;
            unsigned over (unsigned v) const noexcept { return std::min (255u, value + ((v * through) >> 8)); }
        };
        Layer band, scan, scanLast;
        bool any() const noexcept { return band.through != 256 || scan.through != 256 || scanLast.through != 256; }
        std::uint8_t apply (unsigned v, bool last) const noexcept { return (std::uint8_t) (last ? scanLast : scan).over (band.over (v)); }
    };
    std::vector<std::pair<juce::PixelARGB, juce::PixelARGB>> scanlineRows;
    std::vector<RowOverlay> rowOverlays;
    std::vector<int> rowCoverLeft, rowCoverRight;
    juce::Range<int> snowRows;
    std::vector<juce::Point<int>> origins;

    void makeFrameLayer();
    void makeScanlines();
    void makeGlass();
    void widen (const ScopePicture& picture);
    void setRowOverlays (const Motion& motion);
    void placeStrips (int ph, const Motion& motion, scope::Noise& noise);
    // A strip's shift, its device columns on the screen, and its first device row.
    struct Place
    {
        int dx, from, to, top;
    };
    Place placeOf (int r) const noexcept;
    int coveredFrom (Place next, int from, int to) const noexcept;
    // Vector code, built apart with compose (ScreenStrips.cpp).
    void drawStrips (int ph);
    void fillGaps();
    const RowOverlay* overlayOf (int y) const noexcept;
};
