#include "Engine.h"
#include "Curve.h"

namespace vs
{
Engine::Engine()
{
    // Built-in tables first, so every table is valid before the processor pushes its curves.
    const Curve duck = Curve::defaultDuckA();
    const Curve ring = Curve::ringDefault();
    for (int row = 0; row < 8; ++row)
        for (auto& lut : luts[row])
            lut.renderAndPublish (row < 4 ? duck : ring);
}
void Engine::prepare (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    delays.prepare (newSampleRate, samplesPerBlock);
    detector.prepare (newSampleRate);
    envelope.prepare();
    output.prepare (newSampleRate);
    // Crossover states: band split (multiband) hook.
    // Ring carrier, tone filters and ring smoothers: ring hook.
    tempoGrid.stop();
    smoothCacheMs = -1.0f;
    // Scope column state: scope hook.
}
} // namespace vs
