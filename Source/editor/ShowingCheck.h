#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What juce::Component::isShowing answers, for a timer that asks many times a second. Asking
// the X server whether the window is minimised is a round trip that blocks the message thread,
// so that part is asked again only every quarter second; the visibility of the component and its
// parents is read on every call.
class ShowingCheck
{
public:
    bool operator() (const juce::Component& component)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;

        auto* peer = component.getPeer();
        if (peer == nullptr)
            return false;

        const auto now = juce::Time::getMillisecondCounter();
        if (peer != askedPeer || now - askedAt >= recheckMs)
        {
            minimised = peer->isMinimised();
            askedPeer = peer;
            askedAt = now;
        }
        return ! minimised;
    }

private:
    static constexpr juce::uint32 recheckMs = 250;
    const juce::ComponentPeer* askedPeer = nullptr;
    juce::uint32 askedAt = 0;
    bool minimised = false;
};
