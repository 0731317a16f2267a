#include "editor_TestSupport.h"

using EditorResize = edtest::EditorTest;

// Headless, the editor is never showing: size changes rescale at once and store the scale.
TEST_F (EditorResize, HiddenEditorRescalesAndStoresTheScale)
{
    auto& e = open();
    e.setSize (930, 614);
    EXPECT_FALSE (e.gestureActive);
    EXPECT_TRUE (e.content.isVisible());
    EXPECT_FLOAT_EQ (e.content.getTransform().mat00, 0.75f);
    EXPECT_DOUBLE_EQ ((double) ui()["uiScale"], (double) (930.0f / 1240.0f));
    // The content is never laid out again.
    EXPECT_EQ (e.content.getBounds(), juce::Rectangle<int> (0, 0, 1240, 818));
    EXPECT_EQ (e.depthKnob.getBounds(), juce::Rectangle<int> (925, 330, 170, 178));
}

TEST_F (EditorResize, SnapshotTimerCapturesTheContent)
{
    auto& e = open();
    EXPECT_TRUE (e.shotSettle.isTimerRunning());
    EXPECT_TRUE (e.gestureShot.isNull());

    e.shotSettle.timerCallback(); // fires once
    EXPECT_FALSE (e.shotSettle.isTimerRunning());
    ASSERT_TRUE (e.gestureShot.isValid());
    EXPECT_EQ (e.gestureShot.getWidth(), 1240);
    EXPECT_EQ (e.gestureShot.getHeight(), 818);
    EXPECT_FALSE (e.capturing);

    // At a content scale of 1.75 the snapshot keeps to 4000 pixels at most.
    e.setSize (2170, 1432);
    e.captureGestureShot();
    EXPECT_EQ (e.gestureShot.getWidth(), 2170);
    e.content.setTransform (juce::AffineTransform::scale (4.0f));
    e.captureGestureShot();
    EXPECT_EQ (e.gestureShot.getWidth(), 4000);
}

TEST_F (EditorResize, MouseReleaseRestartsTheSnapshotTimerOnlyWhenIdle)
{
    auto& e = open();
    e.shotSettle.stopTimer();
    const juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, &e.content, &e.content, juce::Time::getCurrentTime(), {},
                                    juce::Time::getCurrentTime(), 1, false);
    e.mouseUp (release);
    EXPECT_TRUE (e.shotSettle.isTimerRunning());

    e.shotSettle.stopTimer();
    e.gestureActive = true;
    e.mouseUp (release);
    EXPECT_FALSE (e.shotSettle.isTimerRunning());
    e.gestureActive = false;
}

TEST_F (EditorResize, GestureCommitShowsTheContentAtTheNewScale)
{
    auto& e = open();
    e.shotSettle.timerCallback();
    ASSERT_TRUE (e.gestureShot.isValid());

    // The state a gesture leaves behind: content hidden, scope stopped, a new size.
    e.gestureActive = true;
    e.content.setVisible (false);
    e.scope.stopTimer();
    e.committing = true; // size the window without going through the hidden-editor path
    e.setSize (1550, 1022);
    e.committing = false;
    e.content.setTransform ({});

    // Painting during the gesture draws only the stretched snapshot.
    const auto during = edtest::snapshot (e);
    EXPECT_EQ (during.getWidth(), 1550);
    EXPECT_EQ (during.getPixelAt (700, 20).getAlpha(), 255);

    e.commitSettle.startTimer (150);
    e.commitSettle.timerCallback();
    EXPECT_FALSE (e.commitSettle.isTimerRunning());
    EXPECT_FALSE (e.gestureActive);
    EXPECT_TRUE (e.content.isVisible());
    EXPECT_TRUE (e.scope.isTimerRunning());
    EXPECT_FLOAT_EQ (e.content.getTransform().mat00, 1.25f);
    EXPECT_DOUBLE_EQ ((double) ui()["uiScale"], 1.25);
    EXPECT_TRUE (e.gestureShot.isNull());
    EXPECT_TRUE (e.shotSettle.isTimerRunning());
}

TEST_F (EditorResize, SettleTimerFiresOncePerStart)
{
    auto& e = open();
    int calls = 0;
    e.commitSettle.callback = [&calls] { ++calls; };
    e.commitSettle.startTimer (150);
    e.commitSettle.timerCallback();
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (e.commitSettle.isTimerRunning());
    e.commitSettle.callback = nullptr;
    e.commitSettle.timerCallback(); // no callback set: nothing happens
    EXPECT_EQ (calls, 1);
}
