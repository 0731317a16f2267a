#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // The LV2 host also searches ~/.lv2; a copy installed there would shadow the bundle under test,
    // so home points at an empty folder for this run.
    const auto home = juce::File::createTempFile ("vexlo-host-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        // The hosting classes need the message manager; this thread is the message thread.
        juce::ScopedJuceInitialiser_GUI juceInit;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
