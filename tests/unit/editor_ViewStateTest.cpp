/*
 * Checks how view state passes between the editor and the "UI" child of the processor's state
 * tree. Selections are written there at once and so travel with getStateInformation(). In the
 * other direction a change of "curvesVersion" or a restored state posts a refresh, which updates
 * the scope only when runPendingMessages() delivers it. Tests therefore check values before and
 * after that call. A refresh leaves the selection alone; a stored band is read when an editor is
 * constructed.
 */
#include "editor_TestSupport.h"

#include <cmath>
#include <thread>

using EditorViewState = edtest::EditorTest;

TEST_F (EditorViewState, AFirstEditorWritesOnlyWhatItShows)
{
    // Uses getChildWithName() because ui() would create the child and spoil the check.
    ASSERT_FALSE (processor.apvts.state.getChildWithName ("UI").isValid());
    // With ring off and nothing stored, the editor opens on ducking: module 1, page 1.
    setParam ("ringOn", 0.0f);
    auto& e = open();
    EXPECT_EQ (e.band, 0);
    EXPECT_EQ (e.slot, 0);
    EXPECT_EQ (e.module, 1);
    EXPECT_EQ (e.page, 1);
    EXPECT_FALSE (e.linkToggle.getToggleState());

    const auto written = processor.apvts.state.getChildWithName ("UI");
    ASSERT_TRUE (written.isValid());
    for (const char* key : { "slot", "page", "scopeZoom", "scopeView" })
        EXPECT_TRUE (written.hasProperty (key)) << key;
    // These stay absent until the user chooses, so a later opening can work out band and module
    // again from the switches.
    for (const char* key : { "band", "module", "uiScale", "linkBands" })
        EXPECT_FALSE (written.hasProperty (key)) << key;
}

TEST_F (EditorViewState, SelectionWritesTravelWithTheSavedState)
{
    setParam ("multiband", 1.0f);
    {
        auto& e = open();
        e.selectBand (3);
        e.selectModule (1);
        e.selectSlot (1);
        // Comes after selectModule(), which would otherwise move the page back to 1.
        e.setRightPage (2);
        e.linkToggle.triggerClick();
        // triggerClick() only posts the click, so it must be delivered before close() destroys the
        // button.
        edtest::runPendingMessages();
        close();
    }
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // Declared before its editor, so it is destroyed after it.
    VexloSidechainProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    VexloSidechainEditor e (other);
    EXPECT_EQ (e.band, 3);
    EXPECT_EQ (e.slot, 1);
    EXPECT_EQ (e.module, 1);
    EXPECT_EQ (e.page, 2);
    EXPECT_TRUE (e.linkToggle.getToggleState());
    EXPECT_TRUE (e.curveEditor.link);
}

TEST_F (EditorViewState, CurvesVersionRefreshesTheScopeLater)
{
    auto& e = open();
    ASSERT_DOUBLE_EQ (e.scope.shiftMs, 0.0);
    ui().setProperty ("barShiftMs", 123.5, nullptr);
    ui().setProperty ("scSplitView", true, nullptr);
    EXPECT_DOUBLE_EQ (e.scope.shiftMs, 0.0); // only the version counter triggers a refresh

    // Setting a property to the value it already has sends no notification, so each refresh in
    // these tests needs a new number.
    ui().setProperty ("curvesVersion", 1, nullptr);
    EXPECT_DOUBLE_EQ (e.scope.shiftMs, 0.0); // posted, not run inline
    edtest::runPendingMessages();
    EXPECT_DOUBLE_EQ (e.scope.shiftMs, 123.5);
    EXPECT_TRUE (e.scope.splitView);
    // The refresh takes the values as stored and writes nothing back.
    EXPECT_DOUBLE_EQ ((double) ui()["barShiftMs"], 123.5);

    // A shift that is not a number leaves the bar unshifted.
    ui().setProperty ("barShiftMs", std::nan (""), nullptr);
    // Moves from 1 to 2, as storing 1 again would trigger nothing.
    ui().setProperty ("curvesVersion", 2, nullptr);
    edtest::runPendingMessages();
    EXPECT_DOUBLE_EQ (e.scope.shiftMs, 0.0);
}

TEST_F (EditorViewState, ARefreshArrivingAfterCloseDoesNothing)
{
    open();
    // Leaves a refresh in the queue that outlives the editor. When it is delivered below, it must
    // notice that its target is gone; reaching the end is the whole check.
    ui().setProperty ("curvesVersion", 5, nullptr);
    close();
    edtest::runPendingMessages();
    SUCCEED();
}

TEST_F (EditorViewState, StateRestoreRefreshesScopeButKeepsTheSelection)
{
    setParam ("multiband", 1.0f);
    auto& e = open();
    // MID, since multiband is on and no band is stored. The state restored below holds band 1, so
    // the two can be told apart.
    ASSERT_EQ (e.band, 2);

    // A state saved elsewhere with another band, shift and layout.
    VexloSidechainProcessor other;
    other.apvts.getParameter ("multiband")->setValueNotifyingHost (1.0f);
    auto otherUi = other.apvts.state.getOrCreateChildWithName ("UI", nullptr);
    otherUi.setProperty ("band", 1, nullptr);
    otherUi.setProperty ("barShiftMs", 250.0, nullptr);
    otherUi.setProperty ("scSplitView", true, nullptr);
    juce::MemoryBlock saved;
    other.getStateInformation (saved);

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    edtest::runPendingMessages();
    EXPECT_DOUBLE_EQ (e.scope.shiftMs, 250.0);
    EXPECT_TRUE (e.scope.splitView);
    // Still 2 although the tree now says 1; the stored band takes effect at the reopening below.
    EXPECT_EQ (e.band, 2);

    // The editor still listens to the restored tree.
    ui().setProperty ("barShiftMs", 10.0, nullptr);
    // ui() looks the child up again, so this write goes to the tree that came with the restore.
    ui().setProperty ("curvesVersion", 99, nullptr);
    edtest::runPendingMessages();
    EXPECT_DOUBLE_EQ (e.scope.shiftMs, 10.0);

    close();
    auto& reopened = open();
    EXPECT_EQ (reopened.band, 1);
}

TEST_F (EditorViewState, MidiCurveUploadRedrawsWithoutTouch)
{
    auto& e = open();
    auto& screen = testsupport::ScreenProbe::attach (e.curveEditor);
    const auto shownBefore = screen.show();
    // Counting up from the current value, or from 0 if absent, makes sure the write below is a
    // real change.
    const int before = (int) ui().getProperty ("curvesVersion", 0);
    ui().setProperty ("barShiftMs", 42.0, nullptr);
    // What the processor's upload timer does once a curve is installed.
    vs::Curve uploaded;
    uploaded.points = { { 0, 1, 0 }, { 0.4f, 0.2f, 0 }, { 1, 0.6f, 0 } };
    processor.setCurve (0, 0, uploaded);
    // Follows setCurve(), so the refresh it posts finds the new curve in place.
    ui().setProperty ("curvesVersion", before + 1, nullptr);
    edtest::runPendingMessages();
    EXPECT_DOUBLE_EQ (e.scope.shiftMs, 42.0);

    // The curve editor on screen shows the new curve as a full repaint draws it.
    const auto shown = screen.show();
    // Both comparisons are needed: this one shows that the picture changed, the next that no part
    // of it is stale.
    EXPECT_FALSE (testsupport::sameImage (shown, shownBefore));
    EXPECT_TRUE (testsupport::sameImage (shown, screen.fresh()));
}

TEST_F (EditorViewState, RestoreOnTheHostsThreadOnlyPostsTheRefresh)
{
    auto& e = open();
    VexloSidechainProcessor other;
    other.apvts.state.getOrCreateChildWithName ("UI", nullptr).setProperty ("barShiftMs", 77.0, nullptr);
    juce::MemoryBlock saved;
    other.getStateInformation (saved);

    // Restores from a second thread, as a host may. Joining at once means the restore has
    // finished, while no message has yet been delivered on this thread.
    std::thread host ([&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); });
    host.join();
    // Still the old value: the restore must leave the editor's update to the message queue.
    EXPECT_DOUBLE_EQ (e.scope.shiftMs, 0.0);
    edtest::runPendingMessages();
    EXPECT_DOUBLE_EQ (e.scope.shiftMs, 77.0);
}
