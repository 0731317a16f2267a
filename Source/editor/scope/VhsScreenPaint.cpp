/*
 * Paints one frame of the scope and gathers what it shows. The engine's display values and the raw
 * parameters are read into two plain structs, one for the picture and one for the texts, so the
 * drawing layers get settled values. The picture is drawn first, then composed into the screen
 * image, which receives snow and texts before it goes onto the component. The texts are gathered
 * after the picture is drawn, because the legend quotes its display gain.
 */
#include "VhsScreen.h"
#include <cmath>
#include "PluginProcessor.h"
#include "cc/SkinKit.h"

namespace
{
float rawValue (const std::atomic<float>* p)
{
    const float v = p != nullptr ? p->load() : 0.0f;
    return std::isfinite (v) ? v : 0.0f;
}

bool rawOn (const std::atomic<float>* p) { return rawValue (p) > 0.5f; }

// A double made safe to truncate into 64 bits.
juce::int64 wholePart (double v)
{
    if (! std::isfinite (v))
        return 0;
    // Casting a double beyond the 64-bit range is undefined. The limit of 1e15 also lies where
    // doubles still hold each whole number exactly.
    return static_cast<juce::int64> (juce::jlimit (-1.0e15, 1.0e15, v));
}
} // namespace

// The frame, the picture, the screen composed from it, the texts over the screen, and the screen
// with its glass edge onto the component.
void VhsScreen::paint (juce::Graphics& g)
{
    cc::useSkinOf (*this);
    const bool caldra = cc::getSkin() == cc::Skin::caldra;
    const int innerW = std::max (0, getWidth() - 2 * scope::screenInset);
    const int innerH = std::max (0, getHeight() - 2 * scope::screenInset);
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto shown = pictureView (caldra, innerW, innerH);

    composition.prepare ({ getWidth(), getHeight(), scale, caldra, composition.hasBackdrop(), shown.pw, shown.ph });
    composition.drawFrame (g);
    picture.draw (processor.engine.scope, shown, activity, noise, rng);
    const ScreenComposition::Motion motion { animTime, noise, glitch };
    composition.compose (picture, motion, rng);
    {
        // The braces end this context, so its drawing is finished before drawScreen uses the
        // image.
        juce::Graphics sg (composition.screen());
        composition.drawSnow (sg, motion, rng);
        texts.draw (sg, composition.screen(), words (caldra), caldra, innerW, innerH, scale);
    }
    composition.drawScreen (g);
}

ScopePicture::View VhsScreen::pictureView (bool caldra, int innerW, int innerH) const
{
    const auto& d = processor.engine.display;
    ScopePicture::View v;
    // Half the screen's resolution, but at least 8 by 8, so that a component with no room inside
    // its frame still gets a valid picture size.
    v.pw = std::max (8, innerW / 2);
    v.ph = std::max (8, innerH / 2);
    v.caldra = caldra;
    v.splitView = splitView;
    v.shiftMs = shiftMs;
    v.barMs = barMs();
    v.tempoValid = d.tempoValid.load();
    v.beatsPerBar = d.beatsPerBar.load();
    v.denominator = (int) d.timeSigDenominator.load();
    v.duckOn = rawOn (processor.raw[vs::param::duckOn]);
    v.ringOn = rawOn (processor.raw[vs::param::ringOn]);
    return v;
}

ScreenTexts::Words VhsScreen::words (bool caldra) const
{
    const auto colours = scope::coloursFor (caldra);
    const auto& d = processor.engine.display;
    // Read once, so the transport word and the record dot agree within a frame.
    const bool playing = d.hostPlaying.load();
    ScreenTexts::Words w;

    // Bypass wins over the host's playing state. The words hold bytes outside ASCII, hence the
    // explicit UTF-8.
    w.transport = rawOn (processor.raw[vs::param::bypass]) ? juce::String (juce::CharPointer_UTF8 ("\xe2\x9d\x9a\xe2\x9d\x9a PAUSE"))
                : playing                                  ? juce::String (juce::CharPointer_UTF8 ("PLAY \xe2\x96\xb6"))
                                                           : juce::String (juce::CharPointer_UTF8 ("STOP \xe2\x96\xa0"));

    // Timecode. The position changes eight times a second at 120 BPM, the running time once a second.
    const double barStart = d.barStartPpq.load();
    const double ppq = d.ppqPosition.load();
    const double bpb = d.beatsPerBar.load();
    // The small addition keeps a bar start just under a whole bar from counting as the bar before:
    // 11.9999999 in 4/4 is bar 4, not 3.
    const auto bar = wholePart (std::floor (barStart / std::max (bpb, 0.25) + 1e-6)) + 1;
    const double pos = std::max (0.0, ppq - barStart);
    // Quarter notes per beat, 0.5 in 6/8. There, a bar start of 12 and a position of 13.3 give bar
    // 5; the remaining 1.3 is 2.6 beats, so beat 3, and the 0.3 left over is 1.2 sixteenths, so
    // the text reads 5.3.2.
    const double q = 4.0 / std::max (1, (int) d.timeSigDenominator.load());
    const auto beat = wholePart (std::floor (pos / q)) + 1;
    const auto sixteenth = wholePart (std::floor (std::fmod (pos, q) * 4.0)) + 1;
    // Converted at the current tempo, so a tempo change moves the whole running time. Position 250
    // at 120 BPM is 125 seconds, shown as 0:02:05; positions before zero show 0:00:00.
    const auto total = std::max<juce::int64> (0, wholePart (ppq * 60.0 / std::max (d.bpm.load(), 1.0)));
    w.position = juce::String (bar) + "." + juce::String (beat) + "." + juce::String (sixteenth);
    w.runningTime = "   SP  " + juce::String (total / 3600) + ":" + juce::String ((total / 60) % 60).paddedLeft ('0', 2) + ":"
                  + juce::String (total % 60).paddedLeft ('0', 2);

    // Record dot, blinking once a second.
    w.recordDot = playing && std::fmod (animTime, 1.0f) < 0.55f;

    const bool duck = rawOn (processor.raw[vs::param::duckOn]);
    const bool ring = rawOn (processor.raw[vs::param::ringOn]);
    const juce::String mode = duck && ring ? "DUCK+RING" : duck ? "DUCK" : ring ? "RING" : "THRU";
    // Limited before the cast, since a float outside the range of int has no defined result.
    const int source = (int) juce::jlimit (-1.0f, 1000.0f, rawValue (processor.raw[vs::param::source]));
    const int detMode = (int) juce::jlimit (-1.0f, 1000.0f, rawValue (processor.raw[vs::param::detMode]));
    w.status = "CH-A  " + mode + "  " + Choices::sources()[source].toUpperCase();
    if (source != 2)
        w.status << "  " << Choices::detModes()[detMode].toUpperCase();

    // The number changes on nearly every frame while ducking; the rest of the line does not.
    const float gr = d.gainReductionDb.load();
    // A reduction smaller than 0.05 dB would round to zero, so it reads 0.0 without a minus sign,
    // as does a value that is no number.
    w.grValue = "GR " + (gr > -0.05f || ! std::isfinite (gr) ? juce::String ("0.0") : scope::oneDecimal (gr)) + " dB";
    w.grRest = "   1 BAR";
    // A smaller shift would round to 0 ms and is left out.
    if (shiftMs > 0.5)
        w.grRest << "  SHIFT " << juce::String (wholePart (std::round (shiftMs))) << " ms";
    w.grRest << "   DRAG: SHIFT   DBL-CLICK: BEAT 1";

    const float gain = picture.displayGain();
    // The factor appears only once it would read more than x1.0.
    w.legend.push_back ({ gain > 1.05f ? "SIDECHAIN x" + scope::oneDecimal (gain) : juce::String ("SIDECHAIN"), colours.sidechain });
    w.legend.push_back ({ "OUTPUT", colours.output });
    if (duck)
        w.legend.push_back ({ "GAIN", colours.gain });
    if (ring)
        w.legend.push_back ({ "RING", cc::amber });
    return w;
}
