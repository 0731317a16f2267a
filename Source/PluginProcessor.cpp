/*
 * Sets the plugin up and keeps its stored curves in step with the lookup tables the engine reads.
 * The constructor fills eight rows of two curves, renders them all, then starts the timer and
 * binds the raw parameter pointers. Later changes go through setCurve, or through pushAllCurves
 * after a bulk change, and both render under curveLock. The destructor holds off the message
 * thread before it stops the timer.
 */
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"

VexloSidechainProcessor::VexloSidechainProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VEXLO_SIDECHAIN", createLayout())
{
    // A negative entry means "not received yet": handleUploadNote refuses to commit while one
    // remains.
    std::fill (std::begin (uploadValues), std::end (uploadValues), -1.0f);
    std::fill (std::begin (uploadSnapshot), std::end (uploadSnapshot), 0.0f);
    std::fill (std::begin (uploadHigh), std::end (uploadHigh), -1);

    bypassParam = apvts.getParameter (vs::param::id (vs::param::bypass));

    auto duckA = vs::Curve::defaultDuckA();
    auto duckB = vs::Curve::defaultDuckB();
    duckA.sanitise();
    duckB.sanitise();
    const auto ring = vs::Curve::ringDefault();
    // Rows 0 to 3 hold the duck curves A and B; rows 4 to 7 hold the ring curve in both slots.
    for (int row = 0; row < 8; ++row)
    {
        curves[(size_t) row][0] = row < 4 ? duckA : ring;
        curves[(size_t) row][1] = row < 4 ? duckB : ring;
    }
    pushAllCurves();

    // Up to 256 positions fit without a memory allocation.
    noteOnPositions.reserve (256);
    startTimer (66);
    raw.bind (apvts);
}

VexloSidechainProcessor::~VexloSidechainProcessor()
{
    // Must come first: otherwise a timer callback could still be running on the message thread
    // while the members are destroyed.
    teardown.begin();
    stopTimer();
}

const juce::String VexloSidechainProcessor::getName() const { return "Vexlo Sidechain"; }
void VexloSidechainProcessor::releaseResources() {}
double VexloSidechainProcessor::getTailLengthSeconds() const { return 0.0; }
bool VexloSidechainProcessor::acceptsMidi() const { return true; }
bool VexloSidechainProcessor::producesMidi() const { return false; }
bool VexloSidechainProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorParameter* VexloSidechainProcessor::getBypassParameter() const { return bypassParam; }
bool VexloSidechainProcessor::hasEditor() const { return true; }
int VexloSidechainProcessor::getNumPrograms() { return 1; }
int VexloSidechainProcessor::getCurrentProgram() { return 0; }
void VexloSidechainProcessor::setCurrentProgram (int) {}
const juce::String VexloSidechainProcessor::getProgramName (int) { return {}; }
void VexloSidechainProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* VexloSidechainProcessor::createEditor()
{
    return new VexloSidechainEditor (*this);
}

bool VexloSidechainProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                       : layouts.outputBuses.getReference (0);
    const auto mainIn = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                     : layouts.inputBuses.getReference (0);
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    // The main input must match the output, mono or stereo.
    if (! isMonoOrStereo (mainOut) || mainIn != mainOut)
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);
        // The sidechain is judged on its own: it may be disabled, or mono beside a stereo main
        // bus.
        if (sidechain.size() > 0 && ! isMonoOrStereo (sidechain))
            return false;
    }
    return true;
}

juce::AudioProcessorValueTreeState::ParameterLayout VexloSidechainProcessor::createLayout()
{
    // The qualified name matters: a plain createLayout() would call this member again without end.
    return vs::param::createLayout();
}

void VexloSidechainProcessor::setCurve (int row, int slot, const vs::Curve& curve)
{
    jassert (row >= 0 && row < 8 && slot >= 0 && slot < 2);
    // Guards the stored curve and also serialises the table writers, as CurveLut requires. The
    // mutex is not recursive, so a caller must not already hold it.
    const std::lock_guard<std::mutex> lock (curveLock);
    auto& stored = curves[(size_t) row][(size_t) slot];
    // The caller may pass the stored curve itself, after editing it in place; then it only needs
    // rendering.
    if (&stored != &curve)
        stored = curve;
    engine.luts[row][slot].renderAndPublish (stored);
}

void VexloSidechainProcessor::pushAllCurves()
{
    // Takes the lock itself, so code that fills `curves` under curveLock must release it before
    // calling this.
    const std::lock_guard<std::mutex> lock (curveLock);
    for (int row = 0; row < 8; ++row)
        for (int slot = 0; slot < 2; ++slot)
            engine.luts[row][slot].renderAndPublish (curves[(size_t) row][(size_t) slot]);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexloSidechainProcessor();
}
