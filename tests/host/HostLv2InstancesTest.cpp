// Sessions with hundreds of instances of the LV2, created and freed on any thread all session long:
// each instance hears the transport the host sends to its position input (as Ardour does on an
// audio track), and a freed one gives back what it held.
#include <malloc.h>
#include <memory>
#include <thread>
#include "LilvHost.h"

namespace
{
// An instance on the Tempo trigger, with the host's start of playback waiting on its position input.
std::unique_ptr<LilvHost> tempoInstance (Lv2Bundle& b)
{
    auto host = std::make_unique<LilvHost> (b);
    if (host->instance == nullptr)
        return nullptr;
    host->writeParameter (host->control, "source", 2.0f);   // Tempo
    host->writePosition (host->position, 0, 120.0f);
    return host;
}

// Creates `n` instances, each on a thread of its own, one after the other (JUCE 7.0.5's instantiate
// counts its initialisers in a plain int, so a host must not create two at once).
std::vector<std::unique_ptr<LilvHost>> createOnOtherThreads (Lv2Bundle& b, size_t n)
{
    std::vector<std::unique_ptr<LilvHost>> hosts (n);
    for (auto& h : hosts)
        std::thread ([&] { h = tempoInstance (b); }).join();
    return hosts;
}

void freeOnAnotherThread (std::vector<std::unique_ptr<LilvHost>>& hosts)
{
    std::thread ([&] { hosts.clear(); }).join();
}

// Runs every instance block by block, as a host's cycle does, into the last of `beats` beats at
// 120 bpm, as far as countDucks reads; how many instances ducked on every beat.
size_t duckingOnEveryBeat (std::vector<std::unique_ptr<LilvHost>>& hosts, int beats)
{
    std::vector<std::vector<float>> outs (hosts.size());
    for (int done = 0; done < (beats - 1) * 24000 + 200 + 24000 / 4; done += LilvHost::block)
        for (size_t i = 0; i < hosts.size(); ++i)
            hosts[i]->run (outs[i]);
    return (size_t) std::count_if (outs.begin(), outs.end(), [&] (const auto& out) { return countDucks (out, beats) == beats; });
}

size_t heapInUse()
{
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
} // namespace

TEST (HostLv2Instances, HundredsAliveAtOnceEachHearTheirPositionInput)
{
    Lv2Bundle b;
    ASSERT_NE (b.plugin, nullptr);
    constexpr size_t many = 300;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        auto hosts = createOnOtherThreads (b, many);
        ASSERT_EQ ((size_t) std::count (hosts.begin(), hosts.end(), nullptr), 0u);
        // Without the position, the Tempo trigger never fires: the first beat tells.
        EXPECT_EQ (duckingOnEveryBeat (hosts, 1), many);
        freeOnAnotherThread (hosts);
    }
}

// A host that keeps creating and freeing instances: the newest still hear their position input,
// and the memory an instance held comes back when it is freed.
TEST (HostLv2Instances, CreatedAndFreedOverAndOverStillHearIt)
{
    Lv2Bundle b;
    ASSERT_NE (b.plugin, nullptr);
    // What the first instance sets up in the process stays while one is alive: not counted.
    auto first = createOnOtherThreads (b, 1);
    duckingOnEveryBeat (first, 1);
    const auto before = heapInUse();
    for (int i = 0; i < 100; ++i)
    {
        auto one = createOnOtherThreads (b, 1);
        ASSERT_NE (one[0], nullptr);
        std::vector<float> out;
        one[0]->run (out);
        freeOnAnotherThread (one);
    }
    const auto grown = (double) heapInUse() - (double) before;
    EXPECT_LT (grown, 1024.0 * 1024) << "bytes kept by 100 instances created and freed";

    auto hosts = createOnOtherThreads (b, 3);
    EXPECT_EQ (duckingOnEveryBeat (hosts, 2), 3u);
    freeOnAnotherThread (hosts);
    freeOnAnotherThread (first);
}
