#pragma once
#include "CurveLut.h"

namespace vs
{
// All DSP state of the processor; owned by the audio thread except where a field says otherwise.
struct Engine
{
    Engine();

    double sampleRate = 48000.0;
    CurveLut luts[8][2];
};
} // namespace vs
