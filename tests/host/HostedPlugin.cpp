/*
 * Loads a built plug-in binary through JUCE's hosting classes, runs generated audio and MIDI
 * through it, and measures what comes out. The test steps work on one loaded instance: set
 * parameters by name, process blocks, and pump the message loop where the wrappers report
 * asynchronously. The processing loop joins the signal source, the optional play head and the
 * result counters, and the background thread repeats that same loop. A separate pair of functions
 * takes the plug-in's own state out of a host state block and puts another in its place.
 */
#include "HostedPlugin.h"
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>

namespace juce
{
// The framework's Linux event loop, one round of it; its plug-in wrappers declare it the same way.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vhost
{
const char* formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }
const char* binaryPath (Format format) { return format == Format::vst3 ? VEXLO_VST3_PATH : VEXLO_LV2_PATH; }

// Scans the binary for plug-in descriptions, picks the one with the expected name and instantiates
// it. Both failure paths record a test failure and return null, so callers have to check the
// pointer before using it.
std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::StringArray identifiers;
    const juce::File binary (binaryPath (format));

    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        identifiers.add (binary.getFullPathName());
    }
    else
    {
        // The LV2 format finds plug-ins by URI after loading the bundles of a search path.
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        identifiers = pluginFormat->searchPathsForPlugins (juce::FileSearchPath (binary.getParentDirectory().getFullPathName()),
                                                           false, false);
    }

    juce::OwnedArray<juce::PluginDescription> found;
    for (const auto& id : identifiers)
        pluginFormat->findAllTypesForFile (found, id);

    const juce::PluginDescription* description = nullptr;
    for (auto* d : found)
        if (d->name == "Vexlo Sidechain")
            description = d;

    if (description == nullptr)
    {
        ADD_FAILURE() << formatName (format) << ": no plug-in found in " << binary.getFullPathName();
        return nullptr;
    }

    juce::AudioPluginFormatManager manager;
    // The manager takes ownership of the format here, so pluginFormat is null from this line on.
    // The description still points into `found`, which has to stay alive until the instance has
    // been created.
    manager.addFormat (pluginFormat.release());
    juce::String error;
    auto instance = manager.createPluginInstance (*description, sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << formatName (format) << ": cannot instantiate: " << error;
    return instance;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    // A steady clock keeps the deadline unaffected by changes to the system time. done() is tested
    // before any pumping, so a condition that already holds costs no wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done() && std::chrono::steady_clock::now() < deadline)
        pumpMessages (5);
    // Asked once more because the last round of pumping may have met the condition just as the
    // deadline passed. done() therefore runs at least twice and has to be repeatable.
    return done();
}

void dispatchPendingMessages()
{
    // The bound only guards against a loop that never runs dry; a few rounds empty it.
    for (int round = 0; round < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++round)
    {
    }
}

void deleteEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    dispatchPendingMessages();
    editor.reset();
}

// Returns the first parameter with this exact name. A miss fails the test and gives null, which
// makes the setters below do nothing instead of crashing.
juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (256) == name)
            return p;
    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

void setNormalised (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
{
    if (auto* p = parameter (plugin, name))
        p->setValue (value);
}

void setChoice (juce::AudioPluginInstance& plugin, const juce::String& name, int index)
{
    if (auto* p = parameter (plugin, name))
    {
        // Choices are spread evenly over 0 to 1: with three steps, index 1 becomes 1 / 2 = 0.5 and
        // index 2 becomes 1.0. The minimum of two steps keeps the divisor from being zero.
        const int steps = std::max (2, p->getNumSteps());
        p->setValue ((float) index / (float) (steps - 1));
    }
}

void setSwitch (juce::AudioPluginInstance& plugin, const juce::String& name, bool on)
{
    setNormalised (plugin, name, on ? 1.0f : 0.0f);
}

bool isOwnParameter (const juce::AudioProcessorParameter& p)
{
    return ! p.getName (256).startsWith ("MIDI CC ");
}

// Values come in the plug-in's own parameter order, so two snapshots of the same instance can be
// compared index by index.
std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        if (isOwnParameter (*p))
            values.push_back (p->getValue());
    return values;
}

int awaitLatency (juce::AudioPluginInstance& plugin, int expected)
{
    // The outcome of the wait is ignored on purpose: after a timeout the caller gets the latency
    // actually seen, and its own comparison then shows the wrong number.
    pumpUntil ([&] { return plugin.getLatencySamples() == expected; });
    return plugin.getLatencySamples();
}

int latencyAfterPrepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int expected)
{
    plugin.prepareToPlay (sampleRate, blockSize);
    SignalSource silence;
    silence.kind = SignalSource::Kind::silence;
    process (plugin, silence, nullptr, { blockSize }, blockSize);
    return awaitLatency (plugin, expected);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> RollingPlayHead::getPosition() const
{
    PositionInfo info;
    // A stopped play head still returns a position, but one with no tempo, time or beat filled in.
    if (! playing)
        return info;
    const double seconds = (double) samplePosition / sampleRate;
    const double ppq = seconds * bpm / 60.0;
    info.setIsPlaying (true);
    info.setBpm (bpm);
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (ppq);
    // A 4/4 bar is four quarter notes long, so the bar start is the position rounded down to a
    // multiple of 4. At 128 bpm and 48 kHz, sample 96000 is 2 s or about 4.27 quarter notes, and
    // its bar starts at 4.
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    return info;
}

// Writes main channels first and sidechain channels straight after them, so the buffer needs at
// least the sum of both counts. `position` carries over between calls, which keeps tone, kicks and
// notes continuous across block borders of any size.
void SignalSource::fill (juce::AudioBuffer<float>& buffer, int mainChannels, int sidechainChannels, juce::MidiBuffer& midi)
{
    midi.clear();
    buffer.clear();
    const int n = buffer.getNumSamples();
    if (kind == Kind::silence)
    {
        position += n;
        return;
    }

    const float level = kind == Kind::loud ? 1.0f : 0.3f;
    // At 48 kHz a kick starts every 1920 samples and a note every 2400.
    const auto kickPeriod = (juce::int64) (0.04 * sampleRate);
    const auto notePeriod = (juce::int64) (0.05 * sampleRate);
    for (int i = 0; i < n; ++i)
    {
        const auto t = position + i;
        const double seconds = (double) t / sampleRate;
        const float tone = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * seconds);
        for (int ch = 0; ch < mainChannels; ++ch)
            buffer.setSample (ch, i, level * (0.5f * tone + 0.5f * (random.nextFloat() * 2.0f - 1.0f)));

        // A decaying 60 Hz burst at the start of every kick period.
        const double sinceKick = (double) (t % kickPeriod) / sampleRate;
        const float kick = (float) (std::exp (-sinceKick * 60.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * sinceKick));
        for (int ch = 0; ch < sidechainChannels; ++ch)
            buffer.setSample (mainChannels + ch, i, level * kick);

        // Tested per sample against the running position, so events land on the same samples
        // however the run is cut into blocks. At 48 kHz a note starts at 0 and ends at 1200, and
        // the next one starts at 2400.
        if (t % notePeriod == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), i);
        else if (t % notePeriod == notePeriod / 2)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36), i);
    }
    position += n;
}

// The source and block sizes are copied into the thread, but the plug-in is held by reference and
// must outlive this object. `running` and `result` are declared before `thread`, so both are
// initialised by the time the loop first uses them.
BackgroundAudio::BackgroundAudio (juce::AudioPluginInstance& plugin, SignalSource source,
                                  std::vector<int> blockSizes, juce::int64 chunkSamples)
    : thread ([this, &plugin, source, blockSizes, chunkSamples]() mutable
              {
                  while (running.load())
                      result.merge (process (plugin, source, nullptr, blockSizes, chunkSamples));
              })
{
}

BackgroundAudio::~BackgroundAudio()
{
    stop();
}

// Lets the current chunk finish, then joins. The result is read only after the join, since the
// thread writes it without a lock. The joinable check allows a second call, such as the
// destructor's after an explicit stop.
RunResult BackgroundAudio::stop()
{
    running = false;
    if (thread.joinable())
        thread.join();
    return result;
}

void RunResult::merge (const RunResult& other)
{
    finite = finite && other.finite;
    subnormals += other.subnormals;
    nonZero += other.nonZero;
    peak = std::max (peak, other.peak);
    samples += other.samples;
}

// `blockSizes` must hold at least one positive size: an empty list has no largest element, and
// zeros alone would never reach `numSamples`. The list repeats and the last block is cut to fit,
// so { 512, 15, 480 } over 960 samples runs as 512, 15 and 433.
RunResult process (juce::AudioPluginInstance& plugin, SignalSource& source, RollingPlayHead* playHead,
                   const std::vector<int>& blockSizes, juce::int64 numSamples,
                   const std::function<void (int)>& beforeBlock)
{
    RunResult result;
    const int mainIn = plugin.getBus (true, 0) != nullptr ? plugin.getBus (true, 0)->getNumberOfChannels() : 0;
    const auto* scBus = plugin.getBus (true, 1);
    const int scIn = scBus != nullptr && scBus->isEnabled() ? scBus->getNumberOfChannels() : 0;
    const int mainOut = plugin.getBus (false, 0) != nullptr ? plugin.getBus (false, 0)->getNumberOfChannels() : 0;
    // Input and output share one buffer, so it needs room for whichever side has more channels.
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int largest = *std::max_element (blockSizes.begin(), blockSizes.end());

    juce::AudioBuffer<float> buffer (channels, std::max (1, largest));
    juce::MidiBuffer midi;
    plugin.setPlayHead (playHead);

    juce::int64 done = 0;
    for (int block = 0; done < numSamples; ++block)
    {
        const int size = (int) std::min<juce::int64> (blockSizes[(size_t) block % blockSizes.size()], numSamples - done);
        // The buffer was allocated for the largest block, and the last argument lets smaller
        // blocks reuse that memory.
        buffer.setSize (channels, size, false, false, true);
        source.fill (buffer, mainIn, scIn, midi);
        if (beforeBlock)
            beforeBlock (block);
        plugin.processBlock (buffer, midi);
        // Advanced only after the block, so the plug-in sees the position of the block's first
        // sample.
        if (playHead != nullptr)
            playHead->advance (size);

        for (int ch = 0; ch < mainOut; ++ch)
        {
            const float* out = buffer.getReadPointer (ch);
            for (int i = 0; i < size; ++i)
            {
                const float v = out[i];
                if (! std::isfinite (v))
                    result.finite = false;
                else if (std::fpclassify (v) == FP_SUBNORMAL)
                    ++result.subnormals;
                // Counted per channel, and subnormals and NaN count as non-zero too. A NaN leaves
                // the peak unchanged because its comparison is false, so `finite` has to be
                // checked as well.
                if (v != 0.0f)
                    ++result.nonZero;
                result.peak = std::max (result.peak, std::abs (v));
            }
        }
        done += size;
    }
    result.samples = done;
    // Detached so that the plug-in keeps no pointer to a play head that may end with the caller's
    // scope.
    plugin.setPlayHead (nullptr);
    return result;
}

namespace
{
// Where the LV2 wrapper keeps its state string in the host's Turtle text: the quoted value after this key.
constexpr const char* lv2StateKey = "StateString>";

struct QuotedRange
{
    int start = -1; // first character inside the quotes
    int end = -1;   // the closing quote
};

// Finds the first quoted value after the key, and gives -1 for both ends if the key or either
// quote is missing. In `StateString> "abcd"` the opening quote is at 13, so the range is 14 to 18.
QuotedRange lv2StateRange (const juce::String& text)
{
    const int key = text.indexOf (lv2StateKey);
    if (key < 0)
        return {};
    const int open = text.indexOfChar (key, '"');
    if (open < 0)
        return {};
    const int close = text.indexOfChar (open + 1, '"');
    if (close < 0)
        return {};
    return { open + 1, close };
}
} // namespace

// The VST3 host block is binary-wrapped XML with the state as base64 text in its IComponent
// element; the LV2 block is plain text. No value means the state could not be found or decoded,
// which differs from a state that is empty.
std::optional<juce::MemoryBlock> pluginStateOf (Format format, const juce::MemoryBlock& hostBlock)
{
    juce::MemoryBlock state;
    if (format == Format::vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return std::nullopt;
        if (! state.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
            return std::nullopt;
        return state;
    }

    const auto text = hostBlock.toString();
    const auto range = lv2StateRange (text);
    if (range.start < 0 || ! state.fromBase64Encoding (text.substring (range.start, range.end)))
        return std::nullopt;
    return state;
}

// Returns an empty block when the host block cannot be parsed or, for LV2, has no state string.
juce::MemoryBlock withPluginState (Format format, const juce::MemoryBlock& hostBlock, const juce::MemoryBlock& pluginState)
{
    juce::MemoryBlock result;
    if (format == Format::vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());
        if (xml == nullptr)
            return result;
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            // The old text has to go first, since reading joins all text in the element and would
            // run both encodings together.
            component->deleteAllTextElements();
            component->addTextElement (pluginState.toBase64Encoding());
        }
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    const auto text = hostBlock.toString();
    const auto range = lv2StateRange (text);
    if (range.start < 0)
        return result;
    // The range excludes the quotes, so both stay in place around the new text.
    const auto replaced = text.substring (0, range.start) + pluginState.toBase64Encoding() + text.substring (range.end);
    result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return result;
}
} // namespace vhost
