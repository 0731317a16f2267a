/*
 * Checks that a newly built processor reports its product name.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"
TEST (Shell, Name) { VexloSidechainProcessor p; EXPECT_EQ (p.getName(), "Vexlo Sidechain"); }
