#pragma once
#include <optional>
#include <juce_events/juce_events.h>

// A processor is destroyed on whichever thread the host picks. The LV2 wrapper deletes it on the
// host's thread while the wrapper's own message thread keeps running timers: a callback of ours or
// of the parameter tree could still be running, or (the tree's) restart itself, while the members
// go. The VST3 wrapper deletes its processor under the message manager's lock; this gives every
// format the same. The owner's destructor takes it before anything else and stops the owner's timer.
// Declared as the owner's first member, so that it is released after the owner's other members (the
// parameter tree among them); the owner's base classes (the processor with its parameters, the
// timer) are destroyed after it is released, once no callback of ours can reach them.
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
