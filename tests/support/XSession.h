#pragma once

// Real windows on an X display for tests: whether a display is there, a forgiving X error handler,
// and the X server's own pointer driven through the XTest extension, so the framework receives its
// mouse input as it would from a user. Xlib and XTest are loaded at run time, as the framework does.
#include <cstdlib>
#include <dlfcn.h>

namespace testsupport
{
inline bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != '\0';
}

// Tests that move the X pointer run only where VEXLO_DRIVE_POINTER=1 says that is wanted.
inline bool pointerMayBeDriven()
{
    const char* allowed = std::getenv ("VEXLO_DRIVE_POINTER");
    return allowed != nullptr && allowed[0] == '1';
}

// Without a window manager some window properties name atoms that do not exist (BadAtom). The
// framework installs its forgiving X error handler only in applications, so a test program would
// otherwise be ended by Xlib's default handler. True when the handler is in place.
inline bool ignoreXErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        void* x11 = dlopen ("libX11.so.6", RTLD_LAZY); // stays loaded, as the framework's copy does
        auto* setHandler = x11 != nullptr ? reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")) : nullptr;
        if (setHandler == nullptr)
            return false;
        setHandler ([] (void*, void*) { return 0; });
        return true;
    }();
    return installed;
}

// The X server's pointer and keyboard: moves and presses of the left button and of the control key,
// as a user's mouse and keyboard make them.
class ServerInput
{
public:
    ServerInput()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY);
        xtst = dlopen ("libXtst.so.6", RTLD_LAZY);
        if (x11 == nullptr || xtst == nullptr)
            return;
        auto* open = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        flush = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XFlush"));
        sync = reinterpret_cast<int (*) (void*, int)> (dlsym (x11, "XSync"));
        closeDisplay = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XCloseDisplay"));
        motion = reinterpret_cast<int (*) (void*, int, int, int, unsigned long)> (dlsym (xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<int (*) (void*, unsigned, int, unsigned long)> (dlsym (xtst, "XTestFakeButtonEvent"));
        key = reinterpret_cast<int (*) (void*, unsigned, int, unsigned long)> (dlsym (xtst, "XTestFakeKeyEvent"));
        keycodeOf = reinterpret_cast<unsigned char (*) (void*, unsigned long)> (dlsym (x11, "XKeysymToKeycode"));
        if (open != nullptr && flush != nullptr && sync != nullptr && closeDisplay != nullptr && motion != nullptr
            && button != nullptr && key != nullptr && keycodeOf != nullptr)
            display = open (nullptr);
    }

    ~ServerInput()
    {
        if (display != nullptr)
        {
            if (held)
                release();
            if (controlHeld)
                control (false);
            closeDisplay (display);
        }
    }

    bool available() const { return display != nullptr; }

    // Positions in the screen's physical pixels.
    void moveTo (int x, int y) { send ([&] { motion (display, -1, x, y, 0); }); }
    void press() { held = true; send ([&] { button (display, 1, 1, 0); }); }
    void release() { held = false; send ([&] { button (display, 1, 0, 0); }); }
    void control (bool down)
    {
        controlHeld = down;
        send ([&] { key (display, keycodeOf (display, 0xffe3 /* Control_L */), down ? 1 : 0, 0); });
    }

private:
    template <typename Fn>
    void send (Fn&& fn)
    {
        if (display == nullptr)
            return;
        fn();
        flush (display);
        sync (display, 0);
    }

    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    bool held = false, controlHeld = false;
    int (*flush) (void*) = nullptr;
    int (*sync) (void*, int) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    int (*motion) (void*, int, int, int, unsigned long) = nullptr;
    int (*button) (void*, unsigned, int, unsigned long) = nullptr;
    int (*key) (void*, unsigned, int, unsigned long) = nullptr;
    unsigned char (*keycodeOf) (void*, unsigned long) = nullptr;
};
} // namespace testsupport
