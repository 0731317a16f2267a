#include "cc/Fonts.h"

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

juce::Typeface::Ptr typefaceBold()
{
    static const juce::Typeface::Ptr typeface = loadTypeface ("JetBrainsMonoBold_ttf");
    return typeface;
}

juce::Typeface::Ptr typefaceMedium()
{
    static const juce::Typeface::Ptr typeface = loadTypeface ("JetBrainsMonoMedium_ttf");
    return typeface;
}

juce::Font fontFrom (juce::Typeface::Ptr typeface, float size, bool bold)
{
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (size);

    return juce::Font (juce::Font::getDefaultMonospacedFontName(), bold ? "Bold" : "Regular", size);
}

juce::Font font (float size, bool bold)
{
    return fontFrom (bold ? typefaceBold() : typefaceMedium(), size, bold);
}
} // namespace cc
