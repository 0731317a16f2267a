#pragma once
#include <cstdint>
#include "Crossover.h"
#include "CurveLut.h"
#include "Detector.h"
#include "DelayLines.h"
#include "DisplayValues.h"
#include "Envelope.h"
#include "OutputStage.h"
#include "Ring.h"
#include "ScopeHistory.h"
#include "TempoGrid.h"

namespace vs
{
// All DSP state of the processor; owned by the audio thread except where a field says otherwise.
struct Engine
{
    Engine();

    double sampleRate = 48000.0;
    CurveLut luts[8][2];

    Detector detector;
    TempoGrid tempoGrid;
    Envelope envelope;
    float smoothCacheMs = -1.0f;    // "smooth" the smoother coefficients were made for
    DelayLines delays;
    BandSplit split;
    Ring ring;
    OutputStage output;

    // Published for the editor (atomics).
    DisplayValues display;
    // One bar of display history, published for the scope (plain stores).
    ScopeHistory scope;

    // Resets everything prepareToPlay resets; sizes the detector windows and delay lines.
    void prepare (double newSampleRate, int samplesPerBlock);
    bool isPrepared() const noexcept { return ! delays.left.empty() && ! detector.rmsWindow.empty(); }
};
} // namespace vs
