#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>
#include "ShowingCheck.h"
#include "../cc/WindowRenderer.h"

class VexloSidechainProcessor;

// The one-bar scope, drawn as a video-tape screen. Reads the engine's published scope
// history and display values only; its view settings live in the "UI" state child.
class VhsScreen : public juce::Component,
                  public juce::SettableTooltipClient,
                  public juce::Timer
{
public:
    explicit VhsScreen (VexloSidechainProcessor& processor);
    ~VhsScreen() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // Bar shift in ms, wrapped into one bar, written to "UI"."barShiftMs".
    void setShiftMs (double ms);
    // Horizontal zoom 1..32 and first visible column, written to "UI"."scopeZoom"/"scopeView".
    void setView (float zoom, float start);

    // One animation step (what the timer does while the scope is showing).
    void advanceFrame();

    // What lies behind the scope, painted in the scope's units. Given one, the scope draws it into
    // its cached frame and paints as an opaque component, so its owner is not repainted behind it
    // on every frame. backdropChanged() asks for the frame to be drawn again.
    void setBackdrop (std::function<void (juce::Graphics&)> painter);
    void backdropChanged() noexcept { layerScale = 0.0f; }

    // The editor assigns these directly when the state changes behind its back (no write-back).
    bool splitView = false;
    double shiftMs = 0.0;

    float getZoom() const noexcept { return zoom; }
    float getView() const noexcept { return view; }
    float getActivity() const noexcept { return activity; }
    float getNoise() const noexcept { return noise; }
    float getGlitch() const noexcept { return glitch; }
    float getAnimTime() const noexcept { return animTime; }
    float getDisplayGain() const noexcept { return displayGain; }
    // The half-resolution picture built by the last paint.
    const juce::Image& getContentImage() const noexcept { return contentImage; }
    // Where the last paint placed each two-row strip of the picture, in component units.
    const std::vector<juce::Point<int>>& getStripOrigins() const noexcept { return stripOrigins; }

    // Length of one bar at the published tempo and metre.
    double barMs() const noexcept;

    // The on-screen texts as the last paint drew them (transport word, timecode, status and
    // gain-reduction lines), each in its colour: they reach the screen as cached images.
    struct ShownText
    {
        juce::String text;
        juce::Colour colour;
        juce::Rectangle<int> pixels; // where its pixels lie, in device pixels from the screen's corner
    };
    std::vector<ShownText> shownTexts() const;

    // Where glyphs from..to - 1 of a laid-out line and of its shadow's layout draw: a text's part is
    // drawn and searched for its pixels only there.
    static juce::Rectangle<float> glyphInk (const juce::GlyphArrangement& line, const juce::GlyphArrangement& shadow, int from, int to);

private:
    VexloSidechainProcessor& processor;
    juce::Image contentImage;
    juce::Image scanlineImage;
    std::uint64_t rngState = 0x5eed;
    float animTime = 0.0f;
    float glitch = -1.0f;
    float noise = 0.15f;
    std::int32_t lastTriggerCount = 0;
    ShowingCheck showing;
    float activity = 0.0f;
    float displayGain = 1.0f;
    float zoom = 1.0f;
    float view = 0.0f;
    double shiftAtPress = 0.0;
    bool dragMoved = false;
    std::vector<float> columnOut, columnSc, columnGain, columnRing;

    juce::ValueTree uiTree();
    void toggleSplitView();
    void notifyHost();

    // drand48-style generator: visual noise only.
    std::uint32_t nextBits() noexcept;
    float randomFloat() noexcept;
    int randomBelow (int n) noexcept;

    // Something drawn once into an image at the physical resolution and then only copied onto
    // the screen until what it shows or the scale changes: the texts and the legend.
    struct Sticker
    {
        juce::String key;
        juce::Font font;
        juce::Colour colour;
        juce::Rectangle<float> area;
        float scale = 0.0f;
        juce::Image image;
        juce::Point<int> at;
        std::vector<float> places; // where the glyphs of a line's kept part were drawn
        juce::Image canvas;        // drawn into, and kept while its size holds; image is its used part
        juce::Point<int> canvasAt;

        // The used part as the blend over the screen needs it, in runs of pixels that are not
        // clear: per byte of a screen pixel, the premultiplied value the sticker adds and its alpha.
        struct Row
        {
            int y, x, n;
        };
        std::vector<Row> rows;
        std::vector<std::uint8_t> add, alpha;
    };

    // Everything below is at the display's physical resolution and drawn one image pixel to one
    // physical pixel: the frame, the screen composed per frame, and the picture's rows widened to
    // the screen's width (kept, and worked out again where the picture changed).
    std::function<void (juce::Graphics&)> backdrop;
    juce::Image frameLayer;
    juce::Image screenImage;
    juce::Image screenBase;
    std::vector<std::uint8_t> widenedRows;
    std::vector<int> columnSource, firstColumn;
    float widenedWidth = 0.0f;
    std::vector<std::pair<juce::PixelARGB, juce::PixelARGB>> scanlineRows;
    float layerScale = 0.0f;
    int layerSkin = -1;
    std::vector<juce::Point<int>> stripOrigins;
    // The screen's rounded outline, the glass edge stroked along it, and their edge tables.
    juce::Path screenOutline, glassEdge;
    float glassScale = 0.0f;
    cc::KeptPathTable cornerClip, edgeClip, glassFill;
    Sticker wordSticker, timecodeSticker, timecodeRestSticker, statusSticker, grSticker, grRestSticker, legendSticker;

    // The glyph layout of a line drawn in two parts, kept while its texts, font and place hold.
    struct LineLayout
    {
        juce::String first, rest;
        juce::Font font;
        juce::Rectangle<float> area;
        juce::Justification just { 0 };
        bool valid = false;
        bool splits = false;
        juce::GlyphArrangement onScreen, shadowed;
        juce::Rectangle<float> headInk, tailInk;
        std::vector<float> tailPlaces; // left and baseline of each glyph of the tail and of its shadow
    };
    LineLayout timecodeLayout, grLayout;

    // What shapes the whole picture; when any of it changes the picture is drawn again entirely.
    struct TraceKey
    {
        int pw = 0, ph = 0;
        bool caldra = false, splitView = false, shifted = false;
        double c0 = 0.0;
        bool tempoValid = false;
        int lines = 0, strongEvery = 0;
        float displayGain = 0.0f;
        bool duckOn = false, ringOn = false;

        bool operator== (const TraceKey& o) const noexcept
        {
            return pw == o.pw && ph == o.ph && caldra == o.caldra && splitView == o.splitView && shifted == o.shifted
                && c0 == o.c0 && tempoValid == o.tempoValid && lines == o.lines && strongEvery == o.strongEvery
                && displayGain == o.displayGain && duckOn == o.duckOn && ringOn == o.ringOn;
        }
    };

    // The picture up to its hit marks, and the columns it was drawn from.
    juce::Image traceLayer, traceScratch;
    juce::Image gridLayer; // the background and the beat grid alone, which the columns do not change
    juce::Path strokeOutline, strokeOnSubRows;
    juce::Path tracePath, traceArea, traceFringe; // the traces' paths, storage kept between paints
    TraceKey tracedKey;
    std::vector<float> tracedOut, tracedSc, tracedGain, tracedRing;
    std::vector<std::uint8_t> markedColumns, tracedMarks;

    // The picture is kept between paints. These are its pixels that may differ from the last
    // picture (whole columns and single pixels), and where its play line and specks lie.
    struct PictureChanges
    {
        bool all = true;
        std::vector<juce::Range<int>> columns;
        std::vector<juce::Point<int>> pixels;
    };
    PictureChanges pictureChanges;
    int playColumn = -1;
    std::vector<juce::Point<int>> speckPixels;

    void renderContent (int pw, int ph);
    void updatePicture (juce::Range<int> tracesChanged, double playX, juce::Colour speck, float speckOpacity);
    void paintGrid (juce::Graphics& g, const TraceKey& key);
    void paintTraces (juce::Image& target, int from, int to, const TraceKey& key);
    void updateFrameLayer (float scale, bool caldra);
    void widenPicture (float deviceWidth);
    void updateScreenBase (juce::Point<int> origin);
    // The tracking band and the scanline overlay of one screen row, each a premultiplied grey as
    // the value it adds and the share (of 256) it lets through; the overlay's last pixel may differ
    // where the width ends inside it.
    struct RowOverlay
    {
        struct Layer
        {
            unsigned value = 0, through = 256;
            unsigned over (unsigned v) const noexcept;
        };
        Layer band, scan, scanLast;
        bool any() const noexcept { return band.through != 256 || scan.through != 256 || scanLast.through != 256; }
        std::uint8_t apply (unsigned value, bool last) const noexcept;
    };
    std::vector<RowOverlay> rowOverlays;
    std::vector<int> rowCoverLeft, rowCoverRight;
    juce::Range<int> snowRows;

    void updateScanlines (int innerW, int innerH, float scale);
    void composeStrips (int innerH, float scale, juce::Point<int> origin);
    void drawOverlays (juce::Graphics& g, int innerW, int innerH, float scale);
    void drawSticker (juce::Graphics& screen, Sticker& sticker, bool changed, juce::Rectangle<float> area, float scale,
                      const std::function<void (juce::Graphics&)>& painter, juce::Rectangle<float> ink = {});
    static void prepareBlend (Sticker& sticker);
    void blitSticker (juce::Graphics& screen, const Sticker& sticker);
    void drawTexts (juce::Graphics& screen, int innerW, int innerH, float scale);
    void drawLineInTwo (juce::Graphics& screen, Sticker& head, Sticker& tail, LineLayout& layout, const juce::String& first, const juce::String& rest,
                        const juce::Font& font, juce::Rectangle<float> area, juce::Justification just, juce::Colour colour, float scale);
    void drawLegend (juce::Graphics& screen, int innerW, float scale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VhsScreen)
};
