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
} // namespace vs
