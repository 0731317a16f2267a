// The LV2 entry's table of what each instance holds: any number of instances, found by handle
// while others come and go on other threads, and everything given back when they go.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>
#include "lv2/InstanceTable.h"

namespace
{
// A value that knows how many of its kind are alive.
struct Held
{
    static inline std::atomic<int> alive { 0 };
    explicit Held (uintptr_t n) : number (n) { ++alive; }
    ~Held() { --alive; }
    uintptr_t number;
};

using Table = vs::lv2::InstanceTable<Held>;

// Handles look like what instantiate returns: distinct, aligned heap addresses.
const void* handle (uintptr_t n) { return reinterpret_cast<const void*> (0x10000 + 48 * n); }

void add (Table& t, uintptr_t n) { t.add (handle (n), std::make_unique<Held> (n)); }

bool holds (const Table& t, uintptr_t n)
{
    const auto* v = t.find (handle (n));
    return v != nullptr && v->number == n;
}
} // namespace

TEST (Lv2InstanceTable, ManyInstancesAliveAtOnce)
{
    {
        Table t;
        EXPECT_EQ (t.find (handle (0)), nullptr);
        for (uintptr_t n = 0; n < 1000; ++n)
            add (t, n);
        EXPECT_EQ (t.size(), 1000u);
        for (uintptr_t n = 0; n < 1000; ++n)
            ASSERT_TRUE (holds (t, n)) << n;
        EXPECT_EQ (t.find (handle (1000)), nullptr);
        EXPECT_EQ (t.find (nullptr), nullptr);

        for (uintptr_t n = 0; n < 1000; n += 2)
            t.remove (handle (n));
        EXPECT_EQ (Held::alive, 500);
        for (uintptr_t n = 0; n < 1000; ++n)
            ASSERT_EQ (t.find (handle (n)) != nullptr, n % 2 == 1) << n;
        t.remove (handle (0));   // already gone
        t.remove (handle (5000)); // never there
        EXPECT_EQ (t.size(), 500u);

        // Grown by doubling, the newest holds at most 4 slots per entry, and every table ever made
        // sums to less than twice the newest.
        EXPECT_LT (t.slotsHeld(), 2u * 4 * 1000);
    }
    EXPECT_EQ (Held::alive, 0) << "the table's end gives back what it still held";
}

// Hosts create and free instances all session long: the table neither fills up nor grows, and
// each removal gives back what its instance held.
TEST (Lv2InstanceTable, InstancesComingAndGoingGiveBackWhatTheyHeld)
{
    Table t;
    for (uintptr_t n = 0; n < 5; ++n)
        add (t, n);
    const auto held = t.slotsHeld();
    // A freed instance's address is often the next one's: both kinds of handle.
    for (uintptr_t round = 0; round < 100000; ++round)
    {
        const uintptr_t n = round % 3 == 0 ? 10 : 10 + round;
        add (t, n);
        ASSERT_TRUE (holds (t, n)) << round;
        t.remove (handle (n));
        ASSERT_EQ (t.find (handle (n)), nullptr) << round;
    }
    EXPECT_EQ (t.slotsHeld(), held);
    EXPECT_EQ (t.size(), 5u);
    EXPECT_EQ (Held::alive, 5);
    for (uintptr_t n = 0; n < 5; ++n)
    {
        EXPECT_TRUE (holds (t, n));
        t.remove (handle (n));
    }
    EXPECT_EQ (Held::alive, 0);
}

// Instances keep running on two threads while two others create and free hundreds, growing the
// table several times over.
TEST (Lv2InstanceTable, RunningInstancesAreFoundWhileOthersComeAndGo)
{
    Table t;
    for (uintptr_t n = 0; n < 16; ++n)
        add (t, n);

    std::atomic<bool> done { false };
    std::atomic<int> misses { 0 };
    auto runner = [&] (uintptr_t first)
    {
        while (! done.load())
            for (uintptr_t n = first; n < first + 8; ++n)
                if (! holds (t, n))
                    ++misses;
    };
    auto host = [&] (uintptr_t first)
    {
        for (int round = 0; round < 4; ++round)
        {
            for (uintptr_t n = first; n < first + 300; ++n)
                add (t, n);
            for (uintptr_t n = first; n < first + 300; ++n)
                if (! holds (t, n))
                    ++misses;
            for (uintptr_t n = first; n < first + 300; ++n)
                t.remove (handle (n));
        }
    };
    std::thread a (runner, 0), b (runner, 8);
    std::thread c (host, 1000), d (host, 2000);
    c.join();
    d.join();
    done = true;
    a.join();
    b.join();
    EXPECT_EQ (misses.load(), 0);
    EXPECT_EQ (t.size(), 16u);
    for (uintptr_t n = 0; n < 16; ++n)
        t.remove (handle (n));
    EXPECT_EQ (Held::alive, 0);
}
