/*
 * Loads two embedded typefaces on first use and builds fonts from them, with the platform's
 * monospaced font as the fallback.
 */
#include "cc/Fonts.h"
#include "cc/KeptUntilShutdown.h"

#include "BinaryData.h"

namespace cc
{
juce::Typeface::Ptr loadTypeface (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

namespace
{
using KeptTypeface = KeptUntilShutdown<juce::Typeface::Ptr>;
// Each slot is filled by get() and set back to null by the kept object's destructor, so nothing
// here deletes it.
KeptTypeface* keptBold = nullptr;
KeptTypeface* keptMedium = nullptr;
} // namespace

juce::Typeface::Ptr typefaceBold()
{
    return KeptTypeface::get (keptBold, [] { return loadTypeface ("JetBrainsMonoBold_ttf"); });
}

juce::Typeface::Ptr typefaceMedium()
{
    return KeptTypeface::get (keptMedium, [] { return loadTypeface ("JetBrainsMonoMedium_ttf"); });
}

juce::Font fontFrom (juce::Typeface::Ptr typeface, float size, bool bold)
{
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (size);

    // Only the fallback needs the bold flag, because an embedded typeface already carries its
    // weight.
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), bold ? "Bold" : "Regular", size);
}

juce::Font font (float size, bool bold)
{
    return fontFrom (bold ? typefaceBold() : typefaceMedium(), size, bold);
}
} // namespace cc
