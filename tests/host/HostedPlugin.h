#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>

// Helpers for driving the built plug-in binaries through the framework's hosting classes.
namespace vhost
{
enum class Format
{
    vst3,
    lv2
};

inline void PrintTo (Format format, std::ostream* os) { *os << (format == Format::vst3 ? "VST3" : "LV2"); }

const char* formatName (Format format);
const char* binaryPath (Format format);

// Loads the plug-in binary of `format` as a host would; fails the current test when it cannot.
std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate = 48000.0, int blockSize = 512);

// Runs the message loop for a while: for a case that keeps something open while the loop runs,
// never to wait for something. Must be called on the message thread.
void pumpMessages (int milliseconds);

// Runs the message loop until done() holds, for at most timeoutMs (a deadline against what never
// comes, generous for a loaded machine); returns done(). Must be called on the message thread.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000);

// Runs whatever the message loop has pending right now (posted messages, X events already arrived)
// and returns as soon as nothing is left, without waiting for anything new.
void dispatchPendingMessages();

// Deletes a hosted editor as a host must with the framework's X11 embedding: the embedding
// component of both hosting wrappers answers a configure event of the embedded window with an
// asynchronous call to itself that holds a plain pointer, so whatever is already queued has to run
// while the editor still exists. Nothing new is waited for: the editor's own timers and asynchronous
// calls still meet a close at any moment.
void deleteEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor);

// Parameters are found by their display name, which both formats carry unchanged.
juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& name);
void setNormalised (juce::AudioPluginInstance& plugin, const juce::String& name, float value);
void setChoice (juce::AudioPluginInstance& plugin, const juce::String& name, int index);
void setSwitch (juce::AudioPluginInstance& plugin, const juce::String& name, bool on);
// The VST3 wrapper adds a "MIDI CC" parameter per channel and controller, which carries MIDI
// input rather than state; everything else is one of the plug-in's 41 parameters.
bool isOwnParameter (const juce::AudioProcessorParameter& p);
std::vector<float> parameterValues (juce::AudioPluginInstance& plugin);

// Latency the host sees: the VST3 wrapper reports it asynchronously (through the plug-in's own
// message thread, then this one's) and the LV2 wrapper through its latency port after a run. Pumps
// messages until the host sees `expected` (see pumpUntil), as a loaded machine may take a while to
// pass the report on; returns what the host sees then.
int awaitLatency (juce::AudioPluginInstance& plugin, int expected);
// Prepares, runs one silent block and waits for the latency as above.
int latencyAfterPrepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int expected);

// A play head that is either stopped without position or rolling at a fixed tempo.
struct RollingPlayHead : juce::AudioPlayHead
{
    bool playing = false;
    double bpm = 128.0;
    double sampleRate = 48000.0;
    juce::int64 samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override;
    void advance (int numSamples) { samplePosition += numSamples; }
};

// Test signals: noise and a tone on the main bus, short kicks on the sidechain, MIDI notes on
// channel 1; every source has something to trigger on.
struct SignalSource
{
    enum class Kind
    {
        music,
        silence,
        loud
    };

    Kind kind = Kind::music;
    double sampleRate = 48000.0;
    juce::int64 position = 0;
    juce::Random random { 1234 };

    void fill (juce::AudioBuffer<float>& buffer, int mainChannels, int sidechainChannels, juce::MidiBuffer& midi);
};

struct RunResult
{
    bool finite = true;
    juce::int64 subnormals = 0;
    juce::int64 nonZero = 0;
    float peak = 0.0f;
    juce::int64 samples = 0;

    void merge (const RunResult& other);
};

// Processes `numSamples` in blocks whose sizes are taken in turn from `blockSizes` and examines
// the main output channels. `beforeBlock` runs before each block (parameter changes and such).
RunResult process (juce::AudioPluginInstance& plugin, SignalSource& source, RollingPlayHead* playHead,
                   const std::vector<int>& blockSizes, juce::int64 numSamples,
                   const std::function<void (int blockIndex)>& beforeBlock = {});

// An audio thread that keeps processing `source` in chunks of `chunkSamples` until stopped, as a
// host's audio callback does while its message thread works on the same instance.
class BackgroundAudio
{
public:
    BackgroundAudio (juce::AudioPluginInstance& plugin, SignalSource source, std::vector<int> blockSizes,
                     juce::int64 chunkSamples);
    ~BackgroundAudio();

    // Stops the thread and returns what it processed.
    RunResult stop();

private:
    std::atomic<bool> running { true };
    RunResult result;
    std::thread thread;
};

// The plug-in's own state block inside the host's state block of either format.
std::optional<juce::MemoryBlock> pluginStateOf (Format format, const juce::MemoryBlock& hostBlock);
// A copy of `hostBlock` (one the host saved) carrying `pluginState` in place of the plug-in's own block.
juce::MemoryBlock withPluginState (Format format, const juce::MemoryBlock& hostBlock, const juce::MemoryBlock& pluginState);
} // namespace vhost
