/*
 * Lets one TEST_P body cover both VST3 and LV2: a suite derives from the fixture, the macro
 * instantiates it for the two formats, and the load helper follows the current parameter.
 */
#pragma once
#include <gtest/gtest.h>
#include "HostedPlugin.h"

// Every host test runs once per plug-in format.
class HostTest : public ::testing::TestWithParam<vhost::Format>
{
protected:
    vhost::Format format() const { return GetParam(); }

    std::unique_ptr<juce::AudioPluginInstance> loadPrepared (double sampleRate = 48000.0, int blockSize = 512)
    {
        auto plugin = vhost::load (format(), sampleRate, blockSize);
        // A failed load comes back as null and unprepared, so callers assert on it first.
        if (plugin != nullptr)
            plugin->prepareToPlay (sampleRate, blockSize);
        return plugin;
    }
};

inline std::string formatTestName (const ::testing::TestParamInfo<vhost::Format>& param)
{
    return vhost::formatName (param.param);
}

#define VEXLO_HOST_TEST_FORMATS(suite) \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, ::testing::Values (vhost::Format::vst3, vhost::Format::lv2), formatTestName)
