// Entry point of the standalone application only: the framework's own, behind a check for a display.
// Without an X display the framework's standalone window dereferences a missing display and the
// process dies with SIGSEGV, so the check runs before any of the framework starts.
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

juce::JUCEApplicationBase* juce_CreateApplication(); // the framework's standalone application

namespace
{
// Opens and closes the display the framework would open, through the same dynamically loaded Xlib.
bool displayReachable()
{
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    auto* openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto* closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    void* display = openDisplay != nullptr ? openDisplay (nullptr) : nullptr;
    if (display != nullptr && closeDisplay != nullptr)
        closeDisplay (display);
    dlclose (x11);
    return display != nullptr;
}
} // namespace

int main (int argc, char* argv[])
{
    if (! displayReachable())
    {
        const char* name = std::getenv ("DISPLAY");
        if (name != nullptr && *name != '\0')
            std::fprintf (stderr, "%s: no X display at DISPLAY=%s; set DISPLAY or start it from a desktop session.\n",
                          JucePlugin_Name, name);
        else
            std::fprintf (stderr, "%s: no X display (DISPLAY is not set); set DISPLAY or start it from a desktop session.\n",
                          JucePlugin_Name);
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
