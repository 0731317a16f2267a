#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cc
{
// The embedded typeface of that resource name, or null when it is absent or unreadable.
juce::Typeface::Ptr loadTypeface (const char* resourceName);

// The two embedded weights, loaded once and kept until the framework shuts down (null for good when
// loading failed).
juce::Typeface::Ptr typefaceBold();
juce::Typeface::Ptr typefaceMedium();

// The one font factory: the embedded monospaced typeface at the given height, or the
// platform's monospaced font when the typeface could not be loaded.
juce::Font font (float size, bool bold);

// The font built from a given typeface (null: the platform fallback); font() goes through it.
juce::Font fontFrom (juce::Typeface::Ptr typeface, float size, bool bold);
} // namespace cc
