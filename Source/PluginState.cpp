#include "PluginProcessor.h"
#include <cmath>
#include <tuple>

namespace
{
juce::Identifier curveKey (int row, int slot)
{
    return "b" + juce::String (row) + "s" + juce::String (slot);
}

// A state may carry "nan" or "inf" texts; the framework would pass them on as values.
bool isFiniteNumber (const juce::var& v)
{
    return std::isfinite ((double) v);
}

// Non-finite parameter values become the parameter's default.
void mendParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM") || ! child.hasProperty ("value"))
            continue;
        if (isFiniteNumber (child.getProperty ("value")))
            continue;

        if (auto* param = apvts.getParameter (child.getProperty ("id").toString()))
            child.setProperty ("value", param->convertFrom0to1 (param->getDefaultValue()), nullptr);
        else
            child.removeProperty ("value", nullptr);
    }
}

// A block may name one property twice; the framework keeps both and readers see the first while the
// next save writes the last. Keep the first everywhere, so what is played is what is saved.
void dropDuplicateProperties (juce::ValueTree tree)
{
    juce::NamedValueSet unique;
    bool duplicates = false;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (unique.contains (name))
            duplicates = true;
        else
            unique.set (name, tree.getProperty (name));
    }
    if (duplicates)
    {
        tree.removeAllProperties (nullptr);
        for (const auto& property : unique)
            tree.setProperty (property.name, property.value, nullptr);
    }
    for (auto child : tree)
        dropDuplicateProperties (child);
}

// Our writer names every element and property in plain ASCII. A name that is not a plain XML name
// (e.g. bytes that are not valid UTF-8) is rewritten by each save and restore, so a saved block
// would not restore to itself: such elements and properties are dropped.
bool isPlainXmlName (const juce::String& name)
{
    // The bytes are checked, not the decoded characters: an overlong sequence decodes to ASCII.
    for (auto* p = name.toRawUTF8(); *p != 0; ++p)
        if ((unsigned char) *p >= 0x80)
            return false;
    return juce::XmlElement::isValidXmlName (name);
}

void dropUnwritableNames (juce::ValueTree tree)
{
    for (int i = tree.getNumProperties(); --i >= 0;)
        if (const auto name = tree.getPropertyName (i); ! isPlainXmlName (name.toString()))
            tree.removeProperty (name, nullptr);
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        if (isPlainXmlName (child.getType().toString()))
            dropUnwritableNames (child);
        else
            tree.removeChild (i, nullptr);
    }
}

// Our writer puts "<?" only in the declaration at the start; elsewhere it can send the framework's
// XML reader into an endless loop, so such text is refused before parsing.
bool hasLaterProcessingInstruction (const char* text, size_t length)
{
    for (size_t i = 1; i + 1 < length; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            return true;
    return false;
}

// Non-finite view numbers are dropped, so every reader takes its default for them.
void mendViewSettings (juce::ValueTree& tree)
{
    auto ui = tree.getChildWithName ("UI");
    if (! ui.isValid())
        return;

    for (int i = ui.getNumProperties(); --i >= 0;)
    {
        const auto name = ui.getPropertyName (i);
        if (! isFiniteNumber (ui.getProperty (name)))
            ui.removeProperty (name, nullptr);
    }
}
} // namespace

void VexloSidechainProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    auto curvesTree = state.getOrCreateChildWithName ("CURVES", nullptr);

    const std::lock_guard<std::mutex> lock (curveLock);
    for (int row = 0; row < 8; ++row)
        for (int slot = 0; slot < 2; ++slot)
            curvesTree.setProperty (curveKey (row, slot),
                                    juce::String (curves[(size_t) row][(size_t) slot].toString()), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VexloSidechainProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    // A block cut short still says how long its text was; the framework would parse the rest.
    const auto textLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength > (juce::uint32) sizeInBytes - 8)
        return;
    if (hasLaterProcessingInstruction (static_cast<const char*> (data) + 8, (size_t) sizeInBytes - 8))
        return;
    // Our writer writes UTF-8; the framework's XML reader steps over a broken multi-byte sequence
    // past the end of its text, so such text is refused before parsing.
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data) + 8, (int) textLength))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || ! tree.hasType (apvts.state.getType()))
        return;
    dropDuplicateProperties (tree);
    dropUnwritableNames (tree);

    const auto curvesTree = tree.getChildWithName ("CURVES");
    if (curvesTree.isValid())
    {
        std::vector<std::tuple<int, int, vs::Curve>> restored;
        for (int row = 0; row < 8; ++row)
            for (int slot = 0; slot < 2; ++slot)
            {
                const auto text = curvesTree.getProperty (curveKey (row, slot)).toString();
                if (text.isNotEmpty())
                    restored.emplace_back (row, slot, vs::Curve::fromString (text.toStdString()));
            }

        const std::lock_guard<std::mutex> lock (curveLock);
        for (auto& [row, slot, curve] : restored)
            curves[(size_t) row][(size_t) slot] = std::move (curve);
    }

    mendParameterValues (tree, apvts);
    mendViewSettings (tree);
    apvts.replaceState (tree);
    pushAllCurves();

    if (sampleRate > 0.0)
    {
        const auto latency = (int) (std::lround (raw[vs::param::lookahead]->load() * 0.001 * sampleRate)
                                    + std::lround (raw[vs::param::preDuck]->load() * 0.001 * sampleRate));
        pendingLatency = latency;
        reportedLatency = latency;
        setLatencySamples (latency);
    }

    auto ui = apvts.state.getOrCreateChildWithName ("UI", nullptr);
    ui.setProperty ("curvesVersion", (int) ui.getProperty ("curvesVersion", 0) + 1, nullptr);
}
