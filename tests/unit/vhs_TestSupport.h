#pragma once

// Shared fixture of the scope's tests: a processor, a scope of the editor's size, mouse events,
// a host-notification counter, headless rendering, and one change of what a scope shows made
// between two paints.
#include <cmath>
#include <memory>
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "cc/SkinKit.h"
#include "editor/scope/VhsScreen.h"
#include "engine/Transport.h"
#include "support/FakePlayHead.h"

namespace vhstest
{
// Counts the host notifications that carry only the non-parameter-state flag.
struct HostNotes : juce::AudioProcessorListener
{
    int stateChanges = 0;
    int others = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        if (d.nonParameterStateChanged && ! d.latencyChanged && ! d.parameterInfoChanged && ! d.programChanged)
            ++stateChanges;
        else
            ++others;
    }
};

// One change of what a scope shows, made as the product makes it (to the scope's window or to the
// processor it reads; none for a change of scale alone), and the physical pixels per unit of the
// paints before and after it.
struct ScopeChange
{
    const char* name;
    void (*change) (VexloSidechainProcessor&, VhsScreen&);
    float scaleBefore = 1.0f, scaleAfter = 1.0f;
};

inline void PrintTo (const ScopeChange& c, std::ostream* os)
{
    *os << c.name;
}

// The editor marks its window with its skin; the scope paints in the skin of its top-level component.
inline void caldraWindow (VexloSidechainProcessor&, VhsScreen& s)
{
    s.getProperties().set ("vsSkin", static_cast<int> (cc::Skin::caldra));
}

// The host's play head as a processed block reads and publishes it: playing at 120 BPM, at quarter
// note 6.5 of a bar that began at 4, in the given time signature.
inline void hostPlays (VexloSidechainProcessor& p, int numerator, int denominator)
{
    vstest::FakePlayHead head;
    head.play (120.0, 6.5);
    head.info.setPpqPositionOfLastBarStart (4.0);
    head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
    const auto t = vs::readTransport (&head);
    vs::publishTimeSignature (t, p.engine.display);
    vs::publishTransport (t, p.engine.display);
}

class ScopeTest : public ::testing::Test
{
protected:
    static constexpr int width = 1132, height = 186;
    std::unique_ptr<VexloSidechainProcessor> proc = std::make_unique<VexloSidechainProcessor>();
    HostNotes notes;

    void SetUp() override { proc->addListener (&notes); }
    void TearDown() override
    {
        proc->removeListener (&notes);
        cc::setSkin (cc::Skin::sidechain);
    }

    juce::ValueTree ui() { return proc->apvts.state.getOrCreateChildWithName ("UI", nullptr); }
    vs::DisplayValues& display() { return proc->engine.display; }
    vs::ScopeHistory& history() { return proc->engine.scope; }

    std::unique_ptr<VhsScreen> makeScope (int w = width, int h = height)
    {
        auto s = std::make_unique<VhsScreen> (*proc);
        s->setSize (w, h);
        return s;
    }

    void setRaw (const char* id, float v) { proc->apvts.getRawParameterValue (id)->store (v); }

    // Metre and tempo as the engine publishes them.
    void setTransport (bool playing, double bpm, double beatsPerBar, int denominator, double ppq = 0.0, double barStart = 0.0)
    {
        display().hostPlaying = playing;
        display().tempoValid = playing;
        display().bpm = bpm;
        display().beatsPerBar = beatsPerBar;
        display().timeSigDenominator = denominator;
        display().ppqPosition = ppq;
        display().barStartPpq = barStart;
    }

    static juce::MouseEvent event (juce::Component& c, juce::Point<float> pos, juce::Point<float> downAt, int mods, int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys (mods), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, downAt, now, clicks, false };
    }

    // At `scale` physical pixels per unit, as a display of that scale or a zoomed editor paints it.
    static juce::Image render (juce::Component& c, float scale = 1.0f)
    {
        juce::Image img (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale)),
                         juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale)), true);
        juce::Graphics g (img);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
        return img;
    }

    // A bar of four kicks ducking the output, with the ring on, as the engine writes it.
    void playKicks()
    {
        setTransport (true, 120.0, 4.0, 4, 6.5, 4.0);
        setRaw ("duckOn", 1.0f);
        setRaw ("ringOn", 1.0f);
        display().gainReductionDb = -9.3f;
        auto& h = history();
        for (int i = 0; i < vs::ScopeHistory::numColumns; ++i)
        {
            const float sinceBeat = (float) (i % 1024) / 1024.0f;
            const float duck = 1.0f - 0.85f * std::exp (-sinceBeat * 5.0f);
            h.scopeScPeak[i] = 0.6f * std::exp (-sinceBeat * 9.0f);
            h.scopeOutPeak[i] = 0.5f * duck * (0.7f + 0.3f * std::sin ((float) i * 0.3f));
            h.scopeMinGain[i] = duck;
            h.scopeRingMax[i] = 0.6f * std::exp (-sinceBeat * 3.0f);
            h.scopeHit[i] = i % 1024 == 0 ? 1 : 0;
        }
        h.scopeWriteColumn = 2560;
    }

    // Two scopes of the editor's size, each painted in the state before the change and again after
    // it. `kept` brings what it keeps up to the change; `remade` painted its first frame at another
    // width, which remakes everything it keeps, so its second paint is the new state drawn from
    // nothing. Both keep their height and so take the same noise: their second paints must match.
    struct Repainted
    {
        std::unique_ptr<VhsScreen> kept, remade;
        juce::Image keptPaint, remadePaint;
    };

    Repainted repaintAcross (const ScopeChange& c)
    {
        Repainted r { makeScope(), makeScope (width - 100, height), {}, {} };
        render (*r.kept, c.scaleBefore);
        render (*r.remade, c.scaleBefore);
        for (auto* s : { r.kept.get(), r.remade.get() })
            if (c.change != nullptr)
                c.change (*proc, *s);
        r.remade->setSize (width, height);
        r.keptPaint = render (*r.kept, c.scaleAfter);
        r.remadePaint = render (*r.remade, c.scaleAfter);
        return r;
    }

    static void writePng (const juce::Image& img, const char* name)
    {
        const juce::File out (juce::String (VEXLO_TEST_OUTPUT_DIR) + "/" + name);
        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat().writeImageToStream (img, stream);
    }
};

inline bool near (juce::Colour a, juce::Colour b, int tol)
{
    return std::abs (a.getRed() - b.getRed()) <= tol && std::abs (a.getGreen() - b.getGreen()) <= tol
        && std::abs (a.getBlue() - b.getBlue()) <= tol;
}

// The pixels where two pictures of one size differ, and the smallest rectangle holding them.
inline int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int>& where)
{
    int differing = 0;
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                ++differing;
                where = where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
            }
    return differing;
}

inline bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
{
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace vhstest
