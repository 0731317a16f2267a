#pragma once
#include <vector>
#include <juce_graphics/juce_graphics.h>
#include "ScopeStyle.h"
#include "engine/ScopeHistory.h"

// The half-resolution picture of one bar: background and beat grid, the traces, the hit marks, the
// play line and the noise specks.
//
// Keeps the grid alone and the traces over it. The traces are drawn again in the columns whose
// values or hit marks changed since the last draw, and whole when a field of Key changes. The play
// line and the specks are put on a copy of the traces every frame; which of its pixels may differ
// from the last picture is noted (Changes) until the screen has taken them.
class ScopePicture
{
public:
    // What the picture shows besides the history, as the component and the engine give it.
    struct View
    {
        int pw = 8, ph = 8;
        bool caldra = false, splitView = false;
        double shiftMs = 0.0, barMs = 0.0;
        bool tempoValid = false;
        double beatsPerBar = 4.0;
        int denominator = 4;
        bool duckOn = false, ringOn = false;
    };

    // What shapes the whole picture; when any of it changes the traces are drawn again entirely.
    struct Key
    {
        int pw = 0, ph = 0;
        bool caldra = false, splitView = false, shifted = false;
        double c0 = 0.0;
        bool tempoValid = false;
        int lines = 0, strongEvery = 0;
        float displayGain = 0.0f;
        bool duckOn = false, ringOn = false;

        bool operator== (const Key& o) const noexcept;
        bool operator!= (const Key& o) const noexcept { return ! operator== (o); }
    };

    // The picture's pixels that may differ from the picture the screen last took: everything, or
    // whole columns and single pixels.
    struct Changes
    {
        bool all = true;
        std::vector<juce::Range<int>> columns;
        std::vector<juce::Point<int>> pixels;
    };

    // One frame: the traces brought up to the history, then play line and specks (taken from noise).
    void draw (const vs::ScopeHistory& history, const View& view, float activity, float noiseLevel, scope::Noise& noise);

    const juce::Image& image() const noexcept { return picture; }
    const Changes& changes() const noexcept { return changed; }
    // The screen has brought itself up to the changes noted so far.
    void changesTaken() noexcept;
    // The sidechain trace's automatic gain, from the loudest column of the history.
    float displayGain() const noexcept { return gain; }

private:
    juce::Image picture;
    Changes changed;
    float gain = 1.0f;
    int playColumn = -1;
    std::vector<juce::Point<int>> speckPixels;

    // The picture up to its hit marks, the grid alone, and the columns they were drawn from.
    juce::Image traceLayer, traceScratch, gridLayer;
    Key tracedKey;
    std::vector<float> columnOut, columnSc, columnGain, columnRing;
    std::vector<float> tracedOut, tracedSc, tracedGain, tracedRing;
    std::vector<std::uint8_t> markedColumns, tracedMarks;
    // The traces' paths and outlines, storage kept between paints.
    juce::Path strokeOutline, strokeOnSubRows, tracePath, traceArea, traceFringe;

    struct Painter;
    struct Span
    {
        int pa, pb, fa, fb;
        bool fillsShorter() const noexcept { return fa != pa || fb != pb; }
    };

    Key keyFor (const vs::ScopeHistory& history, const View& view);
    void reduceColumns (const vs::ScopeHistory& history, const Key& key);
    void markHits (const vs::ScopeHistory& history, const Key& key);
    juce::Range<int> redrawTraces (const Key& key);
    void takeColumns (juce::Range<int> columns);
    void putPlayLineAndSpecks (juce::Range<int> tracesChanged, double playX, juce::Colour playLine, juce::Colour speck, float speckOpacity,
                               int specks, scope::Noise& noise);
    void paintGrid (juce::Graphics& g, const Key& key) const;
    void paintTraces (juce::Image& target, int from, int to, const Key& key);
    void drawSidechain (const Painter& p, const Key& key, Span span, float opacity);
    void drawOutput (const Painter& p, const Key& key, Span span);
    void drawGainLine (const Painter& p, const Key& key, Span span);
    void drawRing (const Painter& p, const Key& key, Span span);
};
