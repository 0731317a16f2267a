#pragma once

// Shared fixture of the editor tests: one processor, at most one editor at a time, headless.
#include "editor/PluginEditor.h"
#include "support/ScreenProbe.h"

#include <gtest/gtest.h>
#include <memory>

namespace juce
{
// The framework's Linux message pump; its public runDispatchLoopUntil needs modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace edtest
{
inline void runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

class EditorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        close();
        runPendingMessages();
        cc::setSkin (cc::Skin::sidechain);
    }

    VexloSidechainEditor& open()
    {
        close();
        editor = std::make_unique<VexloSidechainEditor> (processor);
        return *editor;
    }

    void close()
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    juce::ValueTree ui() { return processor.apvts.state.getOrCreateChildWithName ("UI", nullptr); }

    void setParam (const juce::String& id, float plainValue)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // No view state, the given multiband switch, and every curve of the table as curveAt (row, slot) gives.
    template <typename CurveAt>
    void resetTo (bool multiband, CurveAt&& curveAt)
    {
        processor.apvts.state.removeChild (ui(), nullptr);
        setParam ("multiband", multiband ? 1.0f : 0.0f);
        for (int row = 0; row < 8; ++row)
            for (int s = 0; s < 2; ++s)
                processor.setCurve (row, s, curveAt (row, s));
    }

    float param (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    VexloSidechainProcessor processor;
    std::unique_ptr<VexloSidechainEditor> editor;
};

// Whether the screen shows each of these parts of the content as a full repaint draws it now.
inline ::testing::AssertionResult shownAsDrawn (testsupport::ScreenProbe& screen, juce::Component& content,
                                                std::initializer_list<juce::Component*> parts)
{
    const auto shown = screen.show(), drawn = screen.fresh();
    for (auto* part : parts)
    {
        const auto area = content.getLocalArea (part, part->getLocalBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (shown.getPixelAt (x, y) != drawn.getPixelAt (x, y))
                    return ::testing::AssertionFailure() << "stale pixel at " << x << ", " << y << " in the part at "
                                                         << area.toString();
    }
    return ::testing::AssertionSuccess();
}

inline juce::Image snapshot (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}
} // namespace edtest
