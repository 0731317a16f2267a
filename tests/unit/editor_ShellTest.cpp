/*
 * Checks the editor as a window: construction and teardown, the look-and-feel shared between
 * editors, skin switching, size limits, and fixed control positions. Controls are laid out once in
 * a 1240 by 818 design space inside content, and a transform on content scales them to the window.
 * The skin and the default look-and-feel are process-wide, so the order in which editors are
 * created, painted and destroyed matters to these tests. The stored "uiScale" is read at
 * construction, so it has to be set before open().
 */
#include "editor_TestSupport.h"

#include <cmath>
#include <functional>

using EditorShell = edtest::EditorTest;

namespace
{
// JUCE has a default look-and-feel of its own even when none is installed, so the type is tested
// rather than the address. The pointer form of dynamic_cast gives null for any other type.
bool kitLookAndFeelInstalled()
{
    return dynamic_cast<cc::RuvadOzidLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}
} // namespace

TEST_F (EditorShell, ConstructsPaintsAndTearsDown)
{
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 1240);
    EXPECT_EQ (e.getHeight(), 818);
    EXPECT_EQ (e.content.getBounds(), juce::Rectangle<int> (0, 0, 1240, 818));
    EXPECT_TRUE (e.content.isOpaque());
    EXPECT_TRUE (e.content.isVisible());
    EXPECT_EQ ((int) e.getProperties()["vsSkin"], 0);

    const auto shot = edtest::snapshot (e);
    EXPECT_EQ (shot.getWidth(), 1240);
    // Looked at after the snapshot, because it is painting that the cache serves.
    EXPECT_TRUE (e.backgroundCache.isValid());
    close();
    // The state belongs to the processor and must outlive the editor.
    EXPECT_TRUE (processor.apvts.state.isValid());
}

TEST_F (EditorShell, TwoEditorsShareOneLookAndFeelAndTheLastReleasesIt)
{
    // Built directly, because open() would close the first editor before making the second.
    auto first = std::make_unique<VexloSidechainEditor> (processor);
    EXPECT_TRUE (kitLookAndFeelInstalled());
    auto* shared = &first->sharedLookAndFeel->lookAndFeel;

    auto second = std::make_unique<VexloSidechainEditor> (processor);
    EXPECT_EQ (&second->sharedLookAndFeel->lookAndFeel, shared);

    // The processor is told before the editor is destroyed, in the same order as close() uses.
    processor.editorBeingDeleted (first.get());
    first.reset();
    EXPECT_TRUE (kitLookAndFeelInstalled());
    // The address must be unchanged: the remaining editor keeps using the same object, not a
    // replacement.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    edtest::snapshot (*second); // still paints with the shared look-and-feel

    processor.editorBeingDeleted (second.get());
    second.reset();
    EXPECT_FALSE (kitLookAndFeelInstalled());
}

TEST_F (EditorShell, PaintSwitchesTheKitBackToItsOwnSkin)
{
    auto& e = open();
    // Stands in for an editor with another skin in the same process, since the skin is one global
    // setting.
    cc::setSkin (cc::Skin::caldra);
    // The snapshot runs paint, and that is where the skin is put back.
    edtest::snapshot (e);
    EXPECT_EQ (cc::getSkin(), cc::Skin::sidechain);
    EXPECT_EQ (cc::neon, juce::Colour (0xff5fd6ff));
    auto& lf = e.sharedLookAndFeel->lookAndFeel;
    // The outline is the neon colour above with its alpha reduced to 0x80.
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::outlineColourId).getARGB(), 0x805fd6ffu); // colours followed

    // Painting in the skin already current leaves the look-and-feel's colours alone.
    const juce::Colour byHand (0xff123456);
    // Works as a marker: a paint that applied the skin's colours again would overwrite it.
    lf.setColour (juce::TooltipWindow::outlineColourId, byHand);
    edtest::snapshot (e);
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::outlineColourId), byHand);
}

TEST_F (EditorShell, WindowLimitsAndAspectAreFixed)
{
    auto& e = open();
    auto* c = e.getConstrainer();
    ASSERT_NE (c, nullptr);
    // The limits are 0.6 and 1.75 times the design size, rounded to whole pixels: 818 * 0.6 =
    // 490.8 gives 491, and 818 * 1.75 = 1431.5 gives 1432.
    EXPECT_EQ (c->getMinimumWidth(), 744);
    EXPECT_EQ (c->getMinimumHeight(), 491);
    EXPECT_EQ (c->getMaximumWidth(), 2170);
    EXPECT_EQ (c->getMaximumHeight(), 1432);
    EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), 1240.0 / 818.0);
    EXPECT_TRUE (e.isResizable());
}

// A stored "uiScale" and the window size it must lead to. A void value stands for a property that
// is absent.
struct ScaleCase
{
    const char* name;
    juce::var stored;
    int width, height;
};

TEST_F (EditorShell, InitialSizeComesFromUiScaleClampedAndRounded)
{
    // The scale is clamped to 0.6 and 1.75, then both sides are rounded with halves going to the
    // even number: 818 * 1.25 = 1022.5 gives 1022, while 818 * 0.75 = 613.5 gives 614. NaN and
    // infinity fall back to 1. Text that is no number converts to 0 and so ends at the minimum.
    const ScaleCase cases[] = {
        { "absent", juce::var(), 1240, 818 },      { "one", 1.0, 1240, 818 },
        { "below minimum", 0.3, 744, 491 },       { "above maximum", 2.5, 2170, 1432 },
        { "half to even", 1.25, 1550, 1022 },     { "saved as text", "0.75", 930, 614 },
        { "not a number", std::nan (""), 1240, 818 }, { "infinite", HUGE_VAL, 1240, 818 },
        { "garbage text", "abc", 744, 491 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.stored.isVoid())
            ui().removeProperty ("uiScale", nullptr);
        else
            ui().setProperty ("uiScale", c.stored, nullptr);

        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        // Both axes take their scale from the width, so the picture keeps its proportions although
        // the height is rounded. At the minimum that is 744 / 1240 = 0.6, not 491 / 818.
        EXPECT_FLOAT_EQ (e.content.getTransform().mat00, (float) c.width / 1240.0f);
        EXPECT_FLOAT_EQ (e.content.getTransform().mat11, (float) c.width / 1240.0f);
        // Construction never writes the scale back (compared as values: turning NaN into text is
        // undefined inside the framework).
        const auto after = ui().getProperty ("uiScale");
        if (c.stored.isDouble())
        {
            ASSERT_TRUE (after.isDouble());
            const double was = c.stored, now = after;
            // NaN is not equal to itself, so it needs its own test; infinity passes the plain
            // comparison.
            EXPECT_TRUE (now == was || (std::isnan (now) && std::isnan (was)));
        }
        else
            EXPECT_TRUE (after.equalsWithSameType (c.stored));
        close();
    }
}

TEST_F (EditorShell, ControlsSitAtTheirDesignPositions)
{
    auto& e = open();
    using R = juce::Rectangle<int>;
    // Bounds in design coordinates. Some overlap, such as ringDepthKnob and depthKnob, because
    // they belong to different pages; hidden controls keep their bounds, so all can be checked
    // without changing page.
    const std::pair<juce::Component*, R> placed[] = {
        { &e.bypassToggle, { 1090, 54, 88, 32 } },     { &e.multibandToggle, { 970, 54, 112, 32 } },
        { &e.duckToggle, { 882, 54, 72, 32 } },        { &e.ringToggle, { 804, 54, 72, 32 } },
        { &e.scope, { 54, 102, 1132, 186 } },          { &e.curveEditor, { 64, 338, 750, 236 } },
        { &e.fineButton, { 1121, 300, 58, 24 } },      { &e.ringDepthKnob, { 901, 330, 109, 122 } },
        { &e.envFollowKnob, { 1010, 330, 109, 122 } }, { &e.carrierBox, { 849, 493, 103, 28 } },
        { &e.biasKnob, { 955, 452, 109, 122 } },       { &e.toneKnob, { 1064, 452, 109, 122 } },
        { &e.depthKnob, { 925, 330, 170, 178 } },      { &e.stereoBox, { 925, 538, 170, 28 } },
        { &e.detHpfKnob, { 846, 350, 60, 100 } },      { &e.holdKnob, { 906, 350, 60, 100 } },
        { &e.lookaheadKnob, { 990, 350, 60, 100 } },   { &e.preDuckKnob, { 1050, 350, 60, 100 } },
        { &e.smoothKnob, { 1110, 350, 60, 100 } },     { &e.xLowKnob, { 846, 472, 76, 102 } },
        { &e.xHighKnob, { 922, 472, 76, 102 } },       { &e.soloBox, { 1032, 505, 132, 28 } },
        { &e.sourceBox, { 64, 620, 124, 28 } },        { &e.detModeBox, { 64, 656, 124, 28 } },
        { &e.listenToggle, { 64, 692, 124, 28 } },     { &e.scGainKnob, { 196, 618, 89, 148 } },
        { &e.sensKnob, { 285, 618, 89, 148 } },        { &e.threshKnob, { 374, 618, 89, 148 } },
        { &e.lenModeBox, { 494, 620, 124, 28 } },      { &e.lenSyncBox, { 494, 656, 124, 28 } },
        { &e.rateBox, { 494, 692, 124, 28 } },         { &e.lengthKnob, { 626, 618, 88, 148 } },
        { &e.mixKnob, { 804, 618, 150, 148 } },        { &e.outputKnob, { 985, 618, 112, 148 } },
    };
    int index = 0;
    for (const auto& [component, bounds] : placed)
    {
        SCOPED_TRACE (index++);
        EXPECT_EQ (component->getBounds(), bounds);
        // Bounds are relative to the parent, so they only mean design coordinates if the parent is
        // content.
        EXPECT_EQ (component->getParentComponent(), &e.content);
    }

    // The panels share the edges 54 and 1186 and leave gaps of 10: the curve panel ends at 54 +
    // 770 = 824, the right panel starts at 834 and ends at 834 + 352 = 1186.
    EXPECT_EQ (e.headerRect, R (54, 46, 1132, 48));
    EXPECT_EQ (e.curvePanelRect, R (54, 296, 770, 284));
    EXPECT_EQ (e.rightPanelRect, R (834, 296, 352, 284));
    EXPECT_EQ (e.triggerZoneRect, R (54, 590, 420, 182));
    EXPECT_EQ (e.timeZoneRect, R (484, 590, 240, 182));
    EXPECT_EQ (e.outputZoneRect, R (734, 590, 452, 182));

    // The tube belongs to the sibling skin only.
    EXPECT_FALSE (e.tube.isVisible());
    EXPECT_EQ (e.tube.getParentComponent(), &e.content);
}

namespace
{
// Writes one picture for viewing by eye. The ASSERT macros need a void function, and on failure
// they leave this helper only, not the calling test.
void writePng (const juce::Image& image, const char* name)
{
    const juce::File file (juce::String (VEXLO_TEST_OUTPUT_DIR) + "/" + name);
    // FileOutputStream continues at the end of an existing file, so an old picture must go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace

TEST_F (EditorShell, SnapshotOfTheWholeWindow)
{
    // Multiband brings up the band and link buttons, so the picture shows the fullest header.
    setParam ("multiband", 1.0f);
    auto& e = open();
    const auto shot = edtest::snapshot (e);
    writePng (shot, "editor_snapshot.png");

    // The ring and fine pages, for a look at the other right-panel layouts.
    e.selectModule (0);
    writePng (edtest::snapshot (e, 0.75f), "editor_snapshot_ring.png");
    // Has to follow selectModule(), which sets the page itself.
    e.setRightPage (2);
    writePng (edtest::snapshot (e, 0.75f), "editor_snapshot_fine.png");

    // The background is opaque everywhere: the window never shows through.
    const juce::Image::BitmapData pixels (shot, juce::Image::BitmapData::readOnly);
    // Samples a coarse grid, 23 rows by 31 columns, instead of each of about a million pixels.
    for (int y = 0; y < shot.getHeight(); y += 37)
        for (int x = 0; x < shot.getWidth(); x += 41)
            ASSERT_EQ (pixels.getPixelColour (x, y).getAlpha(), 255) << x << ", " << y;
}

TEST_F (EditorShell, ProcessorCreatesThisEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<VexloSidechainEditor*> (created.get()), nullptr);
    // The unique_ptr deletes the editor at the end of the scope, so the processor must be told
    // before that. The fixture's own editor pointer stays empty, and its close() has nothing to
    // do.
    processor.editorBeingDeleted (created.get());
}
