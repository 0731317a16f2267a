#pragma once

#include <juce_events/juce_events.h>

#include <utility>

namespace cc
{
// A value made once and kept until the framework shuts down, which deletes it before its leak
// detectors count at exit. A plain function-local static would outlive them whenever its contents
// (glyphs, images) were first made after it, and would be reported as leaked.
template <typename T>
class KeptUntilShutdown : private juce::DeletedAtShutdown
{
public:
    // The value kept in slot (a pointer of the caller's, null at start), made by make() on the first
    // call, and again only after a framework shutdown has deleted it.
    template <typename Make>
    static T& get (KeptUntilShutdown*& slot, Make&& make)
    {
        if (slot == nullptr)
            slot = new KeptUntilShutdown (slot, std::forward<Make> (make)());
        return slot->value;
    }

private:
    KeptUntilShutdown (KeptUntilShutdown*& s, T v) : slot (s), value (std::move (v)) {}
    ~KeptUntilShutdown() override { slot = nullptr; }

    KeptUntilShutdown*& slot;
    T value;
};
} // namespace cc
