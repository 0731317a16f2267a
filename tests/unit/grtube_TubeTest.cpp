// The gain-reduction tube: ballistics, timer lifetime and drawing.
#include <memory>
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "cc/SkinKit.h"
#include "editor/GrTube.h"

namespace
{
// Owns a processor and a tube of 40 by 186 pixels. The tube is built from a reference to the
// processor, so proc must stay declared first: members are built in order and destroyed in
// reverse.
class GrTubeTest : public ::testing::Test
{
protected:
    std::unique_ptr<VexloSidechainProcessor> proc = std::make_unique<VexloSidechainProcessor>();
    GrTube tube { *proc };

    void SetUp() override { tube.setSize (40, 186); }
    // Calls the timer callback directly after setting the reduction, so one call is exactly one
    // tick and no message loop or waiting is involved.
    void tick (float db)
    {
        proc->engine.display.gainReductionDb = db;
        tube.timerCallback();
    }
    juce::Image render()
    {
        // Starts fully transparent, so a pixel's alpha shows what the tube itself painted there.
        juce::Image img (juce::Image::ARGB, 40, 186, true);
        juce::Graphics g (img);
        tube.paintEntireComponent (g, true);
        return img;
    }
};

// Sums the three channels to a value from 0 to 3 and ignores alpha.
float brightness (juce::Colour c) { return c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue(); }
} // namespace

TEST_F (GrTubeTest, LevelRisesAtOnceAndFallsByFifteenPercentPerTick)
{
    struct Case { std::vector<float> db; std::vector<float> level; };
    // The level is the reduction divided by -12 dB, held to 0..1: -6 dB gives 0.5 and -24 dB gives
    // 1. A fall covers 15 % of the distance to the new target, so 0.75 heading for 0.5 lands on
    // 0.75 - 0.15 * 0.25 = 0.7125. Positive and NaN readings give 0.
    const Case cases[] = {
        { { -6.0f }, { 0.5f } },
        { { -24.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, 0.85f, 0.7225f, 0.614125f } },
        { { -3.0f, -9.0f, -6.0f }, { 0.25f, 0.75f, 0.7125f } },
        { { 2.0f }, { 0.0f } },
        { { std::numeric_limits<float>::quiet_NaN() }, { 0.0f } },
    };
    for (const auto& c : cases)
    {
        // A new tube starts each case at level 0, while the processor is shared.
        GrTube fresh (*proc);
        for (size_t i = 0; i < c.db.size(); ++i)
        {
            proc->engine.display.gainReductionDb = c.db[i];
            fresh.timerCallback();
            EXPECT_NEAR (fresh.getLevel(), c.level[i], 1e-5) << "tick " << i;
        }
    }
}

TEST_F (GrTubeTest, FullScaleFallsBelowOnePercentAfter29Ticks)
{
    tick (-12.0f);
    int ticks = 0;
    while (tube.getLevel() >= 0.01f)
    {
        tick (0.0f);
        ++ticks;
    }
    // 0.85 to the power 28 is about 0.0106 and to the power 29 about 0.0090, so the 29th tick is
    // the first below 0.01.
    EXPECT_EQ (ticks, 29);
}

TEST_F (GrTubeTest, TimerRunsOnlyWhileVisible)
{
    EXPECT_FALSE (tube.isVisible());
    EXPECT_FALSE (tube.isTimerRunning()) << "hidden in skin 0: never runs";
    tube.setVisible (true);
    EXPECT_TRUE (tube.isTimerRunning());
    EXPECT_EQ (tube.getTimerInterval(), 33);
    tube.setVisible (false);
    EXPECT_FALSE (tube.isTimerRunning());
}

TEST_F (GrTubeTest, FilamentAndHaloBrightenWithTheLevel)
{
    const auto idle = render();
    tick (-12.0f);
    const auto full = render();
    // Mean brightness over the 20 by 130 pixel middle of the tube, on the 0..3 scale.
    const auto glow = [] (const juce::Image& img)
    {
        float sum = 0.0f;
        for (int y = 30; y < 160; ++y)
            for (int x = 10; x < 30; ++x)
                sum += brightness (img.getPixelAt (x, y));
        return sum / (130.0f * 20.0f);
    };
    EXPECT_GT (glow (full), glow (idle) + 0.1f);
    EXPECT_GT (full.getPixelAt (5, 90).getAlpha(), idle.getPixelAt (5, 90).getAlpha());
    // 0.08 * 255 = 20.4, stored as 20.
    EXPECT_EQ (idle.getPixelAt (5, 90).getAlpha(), 20) << "neon at 0.08";
}

TEST_F (GrTubeTest, MetalCapsRunLightToDark)
{
    const auto img = render();
    // One row in the top cap and one in the bottom cap; columns 8 and 31 mirror each other across
    // the 40 pixel width.
    for (int y : { 10, 176 })
    {
        EXPECT_GT (brightness (img.getPixelAt (8, y)), brightness (img.getPixelAt (31, y)) + 0.5f) << y;
        EXPECT_EQ (img.getPixelAt (8, y).getAlpha(), 255);
    }
    EXPECT_EQ (img.getPixelAt (20, 2).getAlpha(), 255) << "top pin";
    EXPECT_EQ (img.getPixelAt (20, 184).getAlpha(), 255) << "bottom pin";
    EXPECT_EQ (img.getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (GrTubeTest, EmptyComponentDrawsNothing)
{
    tube.setSize (0, 0);
    tick (-12.0f);
    // Larger than the empty component, so stray drawing would land on a visible pixel.
    juce::Image img (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (img);
        tube.paintEntireComponent (g, true);
    }
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ (img.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F (GrTubeTest, WritesPictures)
{
    juce::Image sheet (juce::Image::ARGB, 4 * 50, 196, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (cc::panel);
        int i = 0;
        for (float db : { 0.0f, -3.0f, -6.0f, -12.0f })
        {
            // A new tube rises to its level in a single tick, so no picture carries over the
            // previous one's fall.
            GrTube t (*proc);
            t.setSize (40, 186);
            proc->engine.display.gainReductionDb = db;
            t.timerCallback();
            g.drawImageAt (t.createComponentSnapshot (t.getLocalBounds(), true, 1.0f), 5 + 50 * i++, 5);
        }
    }
    const juce::File out (juce::String (VEXLO_TEST_OUTPUT_DIR) + "/grtube_levels.png");
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, stream));
}
