#pragma once

// Shared fixture of the scope's tests: a processor, a scope of the editor's size, mouse events,
// a host-notification counter and headless rendering.
#include <memory>
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "cc/SkinKit.h"
#include "editor/scope/VhsScreen.h"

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

    static juce::Image render (juce::Component& c)
    {
        juce::Image img (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (img);
        c.paintEntireComponent (g, true);
        return img;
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

inline bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
{
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace vhstest
