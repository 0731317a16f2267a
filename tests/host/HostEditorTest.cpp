#include <atomic>
#include <cmath>
#include <thread>
#include "HostFixture.h"
#include "support/XSession.h"

namespace
{
constexpr int designWidth = 1240;
constexpr int designHeight = 818;

bool platformScaleIsOne()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display == nullptr || juce::approximatelyEqual (display->scale, 1.0);
}
} // namespace

class HostEditor : public HostTest {};
VEXLO_HOST_TEST_FORMATS (HostEditor);

TEST_P (HostEditor, OpensAndClosesRepeatedlyWhileTheAudioThreadRuns)
{
    auto plugin = loadPrepared (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->hasEditor());
    // On Linux both hosting wrappers embed the plug-in's view in an X11 window (XEmbedComponent)
    // while the editor is being created, so neither can create one without a display.
    if (! testsupport::hasDisplay())
        GTEST_SKIP() << vhost::formatName (format()) << " hosting embeds the editor in an X11 window; no DISPLAY is set";
    ASSERT_TRUE (testsupport::ignoreXErrors()) << "cannot install an X error handler";

    // The editor's timers read what the engine publishes from the audio thread; kicks on the
    // sidechain keep those values moving the whole time.
    vhost::BackgroundAudio audio (*plugin, vhost::SignalSource {}, { 256, 64 }, 4800);

    // Open times in milliseconds of message loop; 0 closes before any timer or async call
    // of the new view has run.
    const int openTimes[] { 300, 0, 150, 20, 250 };
    for (int openFor : openTimes)
    {
        SCOPED_TRACE ("open for " + std::to_string (openFor) + " ms");
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());

        // A host shows the editor in a window of its own.
        editor->addToDesktop (0);
        editor->setVisible (true);
        vhost::pumpMessages (openFor);

        const int w = editor->getWidth(), h = editor->getHeight();
        if (platformScaleIsOne())
        {
            EXPECT_EQ (w, designWidth);
            EXPECT_EQ (h, designHeight);
        }
        else
        {
            ASSERT_GT (h, 0);
            EXPECT_NEAR ((double) w / h, (double) designWidth / designHeight, 0.01) << w << " x " << h;
        }

        vhost::deleteEditor (editor);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
        vhost::pumpMessages (10);
    }

    const auto result = audio.stop();
    EXPECT_GT (result.samples, 0);
    EXPECT_TRUE (result.finite);

    // The instance goes after its last editor, with the message loop still running.
    plugin.reset();
    vhost::pumpMessages (50);
}
