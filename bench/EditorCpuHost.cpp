// A small real-time host for measuring what the open editor costs (needs an X display, e.g. Xvfb):
//   vexlo_editor_host [--editor | --floor] [--scale S] [--display-scale D] [--idle] [--seconds N]
//   vexlo_editor_host --ticks N [--scale S] [--display-scale D]
// The processor runs in-process on an audio thread paced in real time (256-sample blocks at 48 kHz:
// a pad on the main input, a kick every 0.5 s on the sidechain, 120 BPM), unless --idle is given.
// With --editor its editor is shown in a window of its own, at the window scale S (stored as
// "uiScale") and, with D, at the global desktop scale D (2 paints four physical pixels per unit).
// After 3 s of warm-up it reads the process's utime + stime from /proc over N seconds (20 unless
// told) and prints one line: CPU % of one core (and the message thread's share), and the audio
// thread's mean and 99th-percentile time per block in microseconds. bench/editor_cpu.sh runs the
// whole table under Xvfb.
// --ticks replays N animation frames instead, the same on every run: no audio thread and no timers;
// each frame processes one tick of audio, runs the editor's frame timers by hand and has the
// window paint what they asked for, through JUCE's own repaint path (clear, paint, copy to X).
// It prints the message thread's CPU time per frame; callgrind counts the frames alone:
//   xvfb-run -a valgrind --tool=callgrind --toggle-collect='*liveTick*' vexlo_editor_host --ticks 60
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "EditorRig.h"
#include "editor/PluginEditor.h"
#include <ctime>

namespace juce
{
// The framework's Linux message pump (its runDispatchLoopUntil needs modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;

// Without a window manager Xlib reports BadAtom; its default handler would end the program.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    if (auto* setHandler = x11 != nullptr ? reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")) : nullptr)
        setHandler ([] (void*, void*) { return 0; });
}

// utime + stime in seconds from a /proc stat file: of the process, or of one of its threads.
double cpuSeconds (const char* statFile)
{
    std::ifstream in (statFile);
    std::string stat ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind (')');
    if (close == std::string::npos)
        return 0.0;
    // After the command name come the state (field 3) and then numbers; utime and stime are fields 14 and 15.
    std::istringstream fields (stat.substr (close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n)
    {
        if (n == 14) utime = std::stoull (field);
        if (n == 15) stime = std::stoull (field);
    }
    return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
}

double processCpuSeconds() { return cpuSeconds ("/proc/self/stat"); }
// The calling thread's (the message thread's, called from main).
double threadCpuSeconds() { return cpuSeconds ("/proc/thread-self/stat"); }

// Plays blocks at the pace of a 48 kHz device and keeps each block's processing time.
class AudioThread
{
public:
    explicit AudioThread (vbench::EditorRig& r) : rig (r), thread ([this] { run(); }) {}
    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    void startRecording() { recording = true; }
    std::vector<double> stop()
    {
        running = false;
        thread.join();
        thread = std::thread ([] {});
        return times;
    }

private:
    vbench::EditorRig& rig;
    std::atomic<bool> running { true }, recording { false };
    std::vector<double> times;
    std::thread thread;

    void run()
    {
        times.reserve (200000);
        const auto period = std::chrono::duration<double> (vbench::blockSize / vbench::sampleRate);
        const auto start = Clock::now();
        for (long n = 0; running; ++n)
        {
            std::this_thread::sleep_until (start + std::chrono::duration_cast<Clock::duration> (period * (double) n));
            rig.fill();
            const auto t0 = Clock::now();
            rig.process();
            const auto us = std::chrono::duration<double, std::micro> (Clock::now() - t0).count();
            if (recording && times.size() < times.capacity())
                times.push_back (us);
        }
    }
};

void runMessagesFor (double seconds)
{
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    while (Clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// The floor under the scope's cost: a window of the editor's size in which only an opaque
// area of the scope's size is repainted every 33 ms with a ready-made image, copied one to one.
struct FloorWindow : juce::Component, juce::Timer
{
    struct Screen : juce::Component
    {
        juce::Image image;
        Screen() { setOpaque (true); }
        void paint (juce::Graphics& g) override
        {
            const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
            const int w = juce::roundToInt ((float) getWidth() * scale), h = juce::roundToInt ((float) getHeight() * scale);
            if (image.getWidth() != w || image.getHeight() != h)
            {
                image = juce::Image (juce::Image::RGB, w, h, true);
                juce::Graphics ig (image);
                ig.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::black, 0.0f, (float) h, false));
                ig.fillAll();
            }
            g.addTransform (juce::AffineTransform::scale (1.0f / scale));
            g.drawImageAt (image, 0, 0);
        }
    } screen;

    explicit FloorWindow (float scale)
    {
        setOpaque (true);
        addAndMakeVisible (screen);
        setSize (juce::roundToInt (1240.0f * scale), juce::roundToInt (818.0f * scale));
        screen.setBounds (juce::Rectangle<int> (62, 110, 1116, 170).transformedBy (juce::AffineTransform::scale (scale)));
        startTimer (33);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
    void timerCallback() override { screen.repaint(); }
};

// CPU time of the calling thread in milliseconds.
double threadMs()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec * 1000.0 + (double) ts.tv_nsec / 1.0e6;
}

// One animation frame as the message thread lives it: the frame timers' callbacks (the editor's
// own timer every third frame, as 100 ms against 33) and the window's repaint of what they asked for.
void runFrame (VexloSidechainEditor& editor, int frame)
{
    editor.scope.timerCallback();
    editor.curveEditor.timerCallback();
    if (frame % 3 == 0)
        editor.timerCallback();
    if (auto* peer = editor.getPeer())
        peer->performAnyPendingRepaintsNow();
}

// The counted frames (the warm-up runs the same steps uncounted).
__attribute__ ((noinline)) void liveTick (VexloSidechainEditor& editor, int frame)
{
    runFrame (editor, frame);
}

// Counts the window's refresh ticks: the window hands its last image to the X server and takes
// the server's word that it is done on such a tick; a new paint waits for that.
struct VBlankCount : juce::ComponentPeer::VBlankListener
{
    int count = 0;
    void onVBlank() override { ++count; }
};

int replayTicks (vbench::EditorRig& rig, juce::AudioProcessorEditor& base, int frames)
{
    auto& editor = dynamic_cast<VexloSidechainEditor&> (base);
    for (juce::Timer* t : { (juce::Timer*) &editor, (juce::Timer*) &editor.scope, (juce::Timer*) &editor.curveEditor })
        t->stopTimer();
    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return 1;
    VBlankCount vblanks;
    peer->addVBlankListener (&vblanks);
    // Long enough, even on a loaded machine or under valgrind, for the server to have answered
    // the last frame's copy, so that the next frame paints in full inside liveTick.
    const auto settle = [&]
    {
        const auto until = Clock::now() + std::chrono::milliseconds (60);
        for (const int ticks = vblanks.count + 6; vblanks.count < ticks || Clock::now() < until;)
            juce::dispatchNextMessageOnSystemQueue (false);
    };
    const auto audioOfOneFrame = [&]
    {
        for (int i = 0; i < 1600 / vbench::blockSize + 1; ++i) // 1/30 s of audio, in whole blocks
            rig.processOne();
        settle();
    };
    for (int n = 0; n < 30; ++n) // every cache built, the picture running
    {
        audioOfOneFrame();
        runFrame (editor, n);
    }
    // The scope's half-resolution picture changes on every paint (its noise specks): a frame whose
    // picture did not change was not painted inside liveTick, and the count would be off.
    const auto pictureSum = [&] { return vbench::hashPixels (vbench::hashStart, editor.scope.getContentImage()); };
    std::vector<double> ms;
    int missed = 0;
    for (int n = 0; n < frames; ++n)
    {
        audioOfOneFrame();
        const auto before = pictureSum();
        const double t0 = threadMs();
        liveTick (editor, n);
        ms.push_back (threadMs() - t0);
        missed += pictureSum() == before ? 1 : 0;
    }
    peer->removeVBlankListener (&vblanks);
    double mean = 0.0;
    for (double v : ms)
        mean += v;
    mean /= (double) ms.size();
    std::sort (ms.begin(), ms.end());
    std::printf ("ticks %d  message thread per frame: mean %.3f ms  median %.3f ms%s\n", frames, mean, ms[ms.size() / 2],
                 missed > 0 ? ("  (" + std::to_string (missed) + " frames painted outside the count: not comparable)").c_str() : "");
    return 0;
}

// Ends the blocking message wait at least every 50 ms.
struct Tick : juce::Timer
{
    Tick() { startTimer (50); }
    ~Tick() override { stopTimer(); }
    void timerCallback() override {}
};
} // namespace

int main (int argc, char** argv)
{
    bool withEditor = false, idle = false, floor = false;
    int ticks = 0;
    double scale = 1.0, displayScale = 1.0, seconds = 20.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--editor") withEditor = true;
        else if (a == "--idle") idle = true;
        else if (a == "--floor") floor = withEditor = true;
        else if (a == "--scale" && hasValue) scale = std::atof (argv[++i]);
        else if (a == "--display-scale" && hasValue) displayScale = std::atof (argv[++i]);
        else if (a == "--ticks" && hasValue) { ticks = std::max (1, std::atoi (argv[++i])); withEditor = true; }
        else if (a == "--seconds" && hasValue) seconds = std::max (1.0, std::atof (argv[++i]));
        else
        {
            std::fprintf (stderr, "usage: %s [--editor | --floor | --ticks N] [--scale S] [--display-scale D] [--idle] [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    const char* display = std::getenv ("DISPLAY");
    if (withEditor && (display == nullptr || *display == '\0'))
    {
        std::fprintf (stderr, "the editor needs an X display (run under xvfb-run)\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    ignoreXErrors();
    if (displayScale != 1.0)
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) displayScale);

    vbench::EditorRig rig;
    rig.proc->apvts.state.getOrCreateChildWithName ("UI", nullptr).setProperty ("uiScale", scale, nullptr);
    for (const char* id : { "duckOn", "ringOn" })
        if (auto* p = rig.proc->apvts.getParameter (id))
            p->setValueNotifyingHost (1.0f);
    if (idle)
    {
        rig.playHead.info.setIsPlaying (false);
        rig.processOne(); // publishes the stopped transport once
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<FloorWindow> floorWindow;
    if (floor)
    {
        floorWindow = std::make_unique<FloorWindow> ((float) scale);
        floorWindow->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        floorWindow->setVisible (true);
    }
    else if (withEditor)
    {
        editor.reset (rig.proc->createEditorIfNeeded());
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        editor->setVisible (true);
    }

    if (ticks > 0)
    {
        runMessagesFor (1.0);
        const int result = replayTicks (rig, *editor, ticks);
        rig.proc->editorBeingDeleted (editor.get());
        editor.reset();
        return result;
    }

    Tick tick;
    std::unique_ptr<AudioThread> audio;
    if (! idle)
        audio = std::make_unique<AudioThread> (rig);

    runMessagesFor (3.0);
    if (audio != nullptr)
        audio->startRecording();
    const double cpu0 = processCpuSeconds(), message0 = threadCpuSeconds();
    const auto t0 = Clock::now();
    runMessagesFor (seconds);
    const double cpu1 = processCpuSeconds(), message1 = threadCpuSeconds();
    const double wall = std::chrono::duration<double> (Clock::now() - t0).count();

    std::vector<double> times;
    if (audio != nullptr)
        times = audio->stop();
    double mean = 0.0, p99 = 0.0;
    if (! times.empty())
    {
        for (double t : times)
            mean += t;
        mean /= (double) times.size();
        std::sort (times.begin(), times.end());
        p99 = times[times.size() * 99 / 100];
    }

    std::printf ("editor %-4s scale %.2f display %.1f %-9s cpu %6.2f %%  (message thread %5.2f %%)  block mean %7.2f us  p99 %7.2f us  (%zu blocks)\n",
                 floor ? "floor" : withEditor ? "open" : "none", scale, displayScale, idle ? "idle" : "animating",
                 100.0 * (cpu1 - cpu0) / wall, 100.0 * (message1 - message0) / wall, mean, p99, times.size());

    if (editor != nullptr)
    {
        rig.proc->editorBeingDeleted (editor.get());
        editor.reset();
    }
    audio.reset();
    return 0;
}
