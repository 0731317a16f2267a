#include "Engine.h"
#include "Curve.h"

namespace vs
{
Engine::Engine()
{
    // Built-in tables first, so every table is valid before the processor pushes its curves.
    const Curve duck = Curve::defaultDuckA();
    const Curve ringCurve = Curve::ringDefault();
    for (int row = 0; row < 8; ++row)
        for (auto& lut : luts[row])
            lut.renderAndPublish (row < 4 ? duck : ringCurve);
}
void Engine::prepare (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    delays.prepare (newSampleRate, samplesPerBlock);
    detector.prepare (newSampleRate);
    envelope.prepare();
    output.prepare (newSampleRate);
    split.reset();
    ring.reset (newSampleRate);
    tempoGrid.stop();
    smoothCacheMs = -1.0f;
    scope.reset();
}
} // namespace vs
