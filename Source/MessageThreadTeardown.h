#pragma once
#include <optional>
#include <juce_events/juce_events.h>

// A processor is destroyed on whichever thread the host picks. The LV2 wrapper deletes it on the
// host's thread while the wrapper's own message thread keeps running timers: a callback of ours or
// of the parameter tree could still be running, or (the tree's) restart itself, while the members
// go. The VST3 wrapper deletes its processor under the message manager's lock; this gives every
// format the same. Declared as the owner's first member, so that it is released last; the owner's
// destructor takes it before anything else.
class MessageThreadTeardown
{
public:
    // Blocks the message thread between two messages until the owner is gone. Nothing to do on the
    // message thread itself, where no callback can be in flight, or without a message manager.
    void begin()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && ! mm->isThisTheMessageThread() && ! mm->currentThreadHasLockedMessageManager())
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;
};
