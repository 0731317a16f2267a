// Milliseconds per frame of the editor's painting (thread CPU time), headless, with the scope animating.
// `vexlo_paint_bench [frames]` renders, for the editor at scale 1.0, at 1.4, and at 1.0 on a display
// of pixel scale 2, the same sequence of frames: each frame processes the audio of one scope tick
// (a pad, a kick every 0.5 s, 120 BPM), advances the scope's animation one step and then paints
//   scope   the scope alone, into an image at the physical resolution;
//   frame   the editor clipped to the scope's bounds, which is what a scope tick repaints;
//   window  what a scope tick costs in a window: the editor clipped to the area the tick repaints,
//           cleared first and painted through the look-and-feel's renderer, as the framework's
//           Linux window does it (without the copy to the X server);
//   editor  the whole editor.
// The generator and animation states are the same on every run, so runs compare.
// `vexlo_paint_bench FRAMES CONFIG` runs one configuration only: 1.0, 1.4 or phys2;
// `vexlo_paint_bench FRAMES CONFIG window` paints only the window column, once per frame.
// `vexlo_paint_bench --png DIR` writes one frame of each configuration as PNG instead.
// `vexlo_paint_bench --hash [FRAMES]` prints, per configuration, one hash of every frame's pixels
// (the scope alone and the window path), with the bar shift switched on halfway: equal hashes
// before and after a change of the drawing code mean the same pictures.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "EditorRig.h"
#include "editor/PluginEditor.h"

namespace
{
struct Config
{
    const char* name;
    double editorScale;
    float displayScale;
};

constexpr Config configs[] { { "1.0", 1.0, 1.0f }, { "1.4", 1.4, 1.0f }, { "phys 2", 1.0, 2.0f } };
constexpr int samplesPerTick = 1600; // one 1/30 s animation step at 48 kHz

struct Stats
{
    std::vector<double> ms;
    double mean() const
    {
        double s = 0.0;
        for (double v : ms)
            s += v;
        return ms.empty() ? 0.0 : s / (double) ms.size();
    }
    double median() const
    {
        auto v = ms;
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }
};

// CPU time of this thread, which other processes on a busy machine do not inflate.
double threadMs()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec * 1000.0 + (double) ts.tv_nsec / 1.0e6;
}

template <typename Fn>
double timeMs (Fn&& fn)
{
    const double t0 = threadMs();
    fn();
    return threadMs() - t0;
}

struct Session
{
    vbench::EditorRig rig;
    std::unique_ptr<VexloSidechainEditor> editor;
    long tickEnd = 0;

    explicit Session (double editorScale)
    {
        rig.proc->apvts.state.getOrCreateChildWithName ("UI", nullptr).setProperty ("uiScale", editorScale, nullptr);
        for (const char* id : { "duckOn", "ringOn" })
            if (auto* p = rig.proc->apvts.getParameter (id))
                p->setValueNotifyingHost (1.0f);
        editor = std::make_unique<VexloSidechainEditor> (*rig.proc);
    }

    ~Session()
    {
        rig.proc->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // The audio of one tick, then the scope's animation step and the play line's poll.
    void tick()
    {
        tickEnd += samplesPerTick;
        while (rig.sample < tickEnd)
            rig.processOne();
        editor->scope.advanceFrame();
    }
};

void paintInto (juce::Image& img, juce::Component& c, float scale, juce::Rectangle<int> clip)
{
    juce::Graphics g (img);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    c.paintEntireComponent (g, true);
}

// As the framework's Linux window repaints `area`: cleared, then painted through the context the
// look-and-feel creates for it. Kept out of line so that callgrind can count it alone:
//   valgrind --tool=callgrind --toggle-collect='*paintAsWindow*' vexlo_paint_bench 30 1.0
__attribute__ ((noinline)) void paintAsWindow (juce::Image& img, juce::Component& c, float scale, juce::Rectangle<int> area)
{
    const auto device = (area.toFloat() * scale).getSmallestIntegerContainer();
    img.clear (device);
    auto context = c.getLookAndFeel().createGraphicsContext (img, {}, juce::RectangleList<int> (device));
    juce::Graphics g (*context);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
}

juce::Image imageFor (juce::Component& c, float scale)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                        juce::roundToInt ((float) c.getHeight() * scale), true);
}

void writePngs (const char* dir)
{
    for (const auto& cfg : configs)
    {
        Session s (cfg.editorScale);
        for (int i = 0; i < 45; ++i)
            s.tick();
        auto& scope = s.editor->scope;
        const float scopeScale = (float) cfg.editorScale * cfg.displayScale;
        auto scopeImg = imageFor (scope, scopeScale);
        paintInto (scopeImg, scope, scopeScale, {});
        auto editorImg = imageFor (*s.editor, cfg.displayScale);
        paintInto (editorImg, *s.editor, cfg.displayScale, {});
        for (auto [img, what] : { std::pair { &scopeImg, "scope" }, std::pair { &editorImg, "editor" } })
        {
            juce::String name (cfg.name);
            const juce::File out (juce::String (dir) + "/paint_" + what + "_" + name.replace (" ", "") + ".png");
            out.deleteFile();
            juce::FileOutputStream stream (out);
            juce::PNGImageFormat().writeImageToStream (*img, stream);
        }
    }
}

void printHashes (int frames)
{
    for (const auto& cfg : configs)
    {
        Session s (cfg.editorScale);
        auto& scope = s.editor->scope;
        const float scopeScale = (float) cfg.editorScale * cfg.displayScale;
        auto scopeImg = imageFor (scope, scopeScale);
        auto editorImg = imageFor (*s.editor, cfg.displayScale);
        const auto tickArea = s.editor->getLocalArea (&scope, scope.getLocalBounds().reduced (7));
        std::uint64_t scopeHash = vbench::hashStart, windowHash = scopeHash;
        int glitchFrames = 0;
        for (int i = 0; i < frames; ++i)
        {
            if (i == frames / 2)
                scope.setShiftMs (123.0);
            s.tick();
            glitchFrames += scope.getGlitch() >= 0.0f ? 1 : 0;
            // Every other frame the window path paints first, so that each path also meets
            // frames in which the picture changed since the last paint.
            const auto scopeFrame = [&] { paintInto (scopeImg, scope, scopeScale, {}); scopeHash = vbench::hashPixels (scopeHash, scopeImg); };
            const auto windowFrame = [&] { paintAsWindow (editorImg, *s.editor, cfg.displayScale, tickArea); windowHash = vbench::hashPixels (windowHash, editorImg); };
            if (i % 2 == 0) { scopeFrame(); windowFrame(); }
            else { windowFrame(); scopeFrame(); }
        }
        std::printf ("%-8s scope %016llx  window %016llx  (%d frames, %d with glitch)\n", cfg.name, (unsigned long long) scopeHash,
                     (unsigned long long) windowHash, frames, glitchFrames);
    }
}

void benchmark (int frames, const char* only, bool windowOnly)
{
    std::printf ("%-8s %22s %22s %22s %22s\n", "scale", "scope ms mean/median", "frame ms mean/median", "window ms mean/median",
                 "editor ms mean/median");
    for (const auto& cfg : configs)
    {
        if (only != nullptr && juce::String (cfg.name).removeCharacters (" ") != juce::String (only))
            continue;
        Session s (cfg.editorScale);
        auto& scope = s.editor->scope;
        const float scopeScale = (float) cfg.editorScale * cfg.displayScale;
        auto scopeImg = imageFor (scope, scopeScale);
        auto editorImg = imageFor (*s.editor, cfg.displayScale);
        const auto scopeArea = s.editor->getLocalArea (&scope, scope.getLocalBounds());
        // What a tick asks to repaint: the screen with its glass edge, not the frame around it.
        const auto tickArea = s.editor->getLocalArea (&scope, scope.getLocalBounds().reduced (7));

        // The first paints build every cache; they are not counted.
        for (int i = 0; i < 20; ++i)
        {
            s.tick();
            paintInto (scopeImg, scope, scopeScale, {});
            paintInto (editorImg, *s.editor, cfg.displayScale, {});
        }
        Stats scopeMs, frameMs, windowMs, editorMs;
        for (int i = 0; i < frames; ++i)
        {
            s.tick();
            if (windowOnly)
            {
                // Each frame painted once, as a window does: the window column alone then holds
                // the whole of a frame's work (the traces' and texts' redraws too).
                windowMs.ms.push_back (timeMs ([&] { paintAsWindow (editorImg, *s.editor, cfg.displayScale, tickArea); }));
                continue;
            }
            scopeMs.ms.push_back (timeMs ([&] { paintInto (scopeImg, scope, scopeScale, {}); }));
            frameMs.ms.push_back (timeMs ([&] { paintInto (editorImg, *s.editor, cfg.displayScale, scopeArea); }));
            windowMs.ms.push_back (timeMs ([&] { paintAsWindow (editorImg, *s.editor, cfg.displayScale, tickArea); }));
            editorMs.ms.push_back (timeMs ([&] { paintInto (editorImg, *s.editor, cfg.displayScale, {}); }));
        }
        std::printf ("%-8s %12.3f / %7.3f %12.3f / %7.3f %12.3f / %7.3f %12.3f / %7.3f\n", cfg.name, scopeMs.mean(),
                     scopeMs.median(), frameMs.mean(), frameMs.median(), windowMs.mean(), windowMs.median(), editorMs.mean(),
                     editorMs.median());
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    if (argc == 3 && std::strcmp (argv[1], "--png") == 0)
    {
        writePngs (argv[2]);
        return 0;
    }
    if (argc >= 2 && std::strcmp (argv[1], "--hash") == 0)
    {
        printHashes (argc >= 3 ? std::max (2, std::atoi (argv[2])) : 360);
        return 0;
    }
    benchmark (argc >= 2 ? std::max (10, std::atoi (argv[1])) : 150, argc >= 3 ? argv[2] : nullptr,
               argc >= 4 && std::strcmp (argv[3], "window") == 0);
    return 0;
}
