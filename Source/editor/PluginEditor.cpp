/*
 * Builds, paints and tears down the editor window. The constructor reads the stored view, sets up
 * the controls, settles band, module and page, and sizes the window late, so that the resize this
 * causes finds the content laid out. From then on the 100 ms timer, the two settle timers and the
 * state listener drive it. paint shows the stretched snapshot during a gesture and otherwise fills
 * just what the content leaves bare.
 */
#include "editor/PluginEditor.h"

ContentView::~ContentView() = default;

void ContentView::paint (juce::Graphics& g)
{
    if (painter)
        painter (g);
}

//==============================================================================
VexloSidechainEditor::VexloSidechainEditor (VexloSidechainProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      scope (p),
      curveEditor (p),
      tube (p)
{
    auto ui = uiState();

    mySkin = cc::Skin::sidechain;
    useMySkin();

    // Only the caldra zones read these; they sit on the four corners of the design.
    cc::caseBolts = { { 31.0f, 31.0f }, { 1209.0f, 31.0f }, { 31.0f, 786.0f }, { 1209.0f, 786.0f } };
    cc::caseBoltClearance = 9.0f;

    band = juce::jlimit (0, 3, (int) ui.getProperty ("band", 0));
    slot = (int) ui.getProperty ("slot", 0) > 0 ? 1 : 0;

    // The refresh posted from another thread only copies a handle to this anchor, so create it here.
    juce::Component::SafePointer<VexloSidechainEditor> anchor (this);
    // The listener is registered on this ValueTree object, so the destructor has to remove it from
    // apvts.state itself, not from a copy.
    processorRef.apvts.state.addListener (this);

    setupControls();

    // Set here so that the first timer tick sees no change and does not replace the stored band by
    // 2. The band is then made to fit: 0 without multiband; with it, 1 to 3 stay and 0 becomes 2.
    lastMultiband = rawValue (vs::param::id (vs::param::multiband)) > 0.5f;
    if (! lastMultiband)
        band = 0;
    else if (band == 0)
        band = 2;

    // With no stored module, ring opens if the ring is on, and ducking otherwise.
    const auto storedModule = ui.getProperty ("module", rawValue (vs::param::id (vs::param::ringOn)) > 0.5f ? 0 : 1);
    module = (int) storedModule > 0 ? 1 : 0;
    page = juce::jlimit (0, 2, (int) ui.getProperty ("page", module));

    retarget();
    selectSlot (slot);
    setRightPage (page);
    updateEnablement();

    content.painter = [this] (juce::Graphics& g) { paintContent (g); };
    // The scope keeps the background behind it in its own frame and so is not painted over it
    // again on every frame.
    scope.setBackdrop ([this] (juce::Graphics& g)
    {
        useMySkin();
        const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
        updateBackgroundCache (s);
        // The scope's position, (54, 102), is the design point that has to fall on the origin of
        // the scope's own drawing area.
        drawBackgroundCache (g, s, scope.getPosition().toFloat());
    });
    commitSettle.callback = [this] { settleCommit(); };
    shotSettle.callback = [this] { captureGestureShot(); };

    // true includes nested children, so a release on a control reaches mouseUp and renews the
    // snapshot.
    content.addMouseListener (this, true);
    content.setOpaque (true);
    addAndMakeVisible (content);
    content.setBounds (0, 0, designWidth, designHeight);

    layoutControls();
    sizeWindow();

    if (! gestureActive)
        shotSettle.startTimer (600);
    startTimer (100);
    alignFrameTimers();
}

void VexloSidechainEditor::alignFrameTimers()
{
    for (juce::Timer* t : { static_cast<juce::Timer*> (&scope), static_cast<juce::Timer*> (&tube),
                            static_cast<juce::Timer*> (&curveEditor) })
        if (t->isTimerRunning())
            t->startTimer (t->getTimerInterval());
}

VexloSidechainEditor::~VexloSidechainEditor()
{
    processorRef.apvts.state.removeListener (this);
    commitSettle.stopTimer();
    shotSettle.stopTimer();
    content.removeMouseListener (this);
    // pressWatch is declared after ringToggle and so destroyed before it; the button must not keep
    // a pointer to it.
    ringToggle.removeMouseListener (&pressWatch);
    stopTimer();
}

void VexloSidechainEditor::paint (juce::Graphics& g)
{
    useMySkin();

    if (gestureActive && gestureShot.isValid())
    {
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (gestureShot,
                                juce::AffineTransform::scale ((float) getWidth() / (float) gestureShot.getWidth(),
                                                              (float) getHeight() / (float) gestureShot.getHeight()));
        return;
    }

    // The opaque content covers the window; the framework does not leave a scaled child out of
    // its parent's painting, so only what lies outside it is filled (at most a sliver of a row).
    if (content.isVisible() && content.isOpaque())
    {
        const auto covered = juce::Rectangle<float> ((float) designWidth, (float) designHeight)
                                 .transformedBy (content.getTransform());
        // Rounded inwards, so a partly covered pixel is still filled. At 1000 x 660 the content is
        // 659.68 high: floor gives 659, and the last row gets the outside colour.
        const auto x0 = (int) std::ceil (covered.getX()), y0 = (int) std::ceil (covered.getY());
        g.excludeClipRegion ({ x0, y0, (int) std::floor (covered.getRight()) - x0, (int) std::floor (covered.getBottom()) - y0 });
    }
    g.fillAll (cc::outside);
}

void VexloSidechainEditor::useMySkin()
{
    getProperties().set ("vsSkin", static_cast<int> (mySkin));
    // The skin is held outside the editor, so other code may have changed it since the last paint.
    // Colours are applied again just on a real change.
    if (cc::getSkin() != mySkin)
    {
        cc::setSkin (mySkin);
        sharedLookAndFeel->lookAndFeel.applySkinColours();
    }
}

juce::ValueTree VexloSidechainEditor::uiState()
{
    // Looked up at each call because a state restore can replace the tree, and a kept handle would
    // then write to the old one. nullptr keeps view changes out of any undo history.
    return processorRef.apvts.state.getOrCreateChildWithName ("UI", nullptr);
}

float VexloSidechainEditor::rawValue (const char* parameterId) const
{
    // An unknown id has no value and reads as 0. Values are not normalised, so a choice parameter
    // gives its index.
    if (auto* value = processorRef.apvts.getRawParameterValue (parameterId))
        return value->load();
    return 0.0f;
}

void VexloSidechainEditor::notifyHostOfStateChange()
{
    processorRef.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withNonParameterStateChanged (true));
}
