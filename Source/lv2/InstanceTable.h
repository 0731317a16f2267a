#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vs::lv2
{
// What each plug-in instance holds besides the wrapper's own object, found by the instance's
// handle. Any number of instances: the table grows as they come. find() takes no lock and
// allocates nothing, so run() may use it from any thread; add() and remove() (instantiate and
// cleanup) are serialised by a mutex and may allocate.
//
// An open-addressing hash table published through an atomic pointer. A removed entry leaves a
// marker that a later add() takes over, so instances coming and going never grow the table;
// it grows, to twice its size, only when more than half of it holds live entries. A grown-out
// table is kept until the table itself goes, because a find() on another thread may still be
// reading it: they sum to less than the newest one.
template <typename Value>
class InstanceTable
{
public:
    InstanceTable() = default;
    InstanceTable (const InstanceTable&) = delete;
    InstanceTable& operator= (const InstanceTable&) = delete;

    ~InstanceTable()
    {
        if (const auto* t = current.load (std::memory_order_acquire))
            for (size_t i = 0; i <= t->mask; ++i)
                if (isHandle (t->slots[i].key.load (std::memory_order_relaxed)))
                    delete t->slots[i].value.load (std::memory_order_relaxed);
    }

    // Takes `value` for `handle`, which must not be in the table (null handles are refused).
    void add (const void* handle, std::unique_ptr<Value> value)
    {
        if (! isHandle (handle) || value == nullptr)
            return;
        const std::lock_guard<std::mutex> lock (writing);
        Table* t = current.load (std::memory_order_relaxed);
        if (t == nullptr || 2 * (live + 1) > t->mask + 1)
            t = grow (t);

        Slot& slot = freeSlot (*t, handle);
        slot.value.store (value.release(), std::memory_order_relaxed);
        slot.key.store (handle, std::memory_order_release);
        ++live;
    }

    // The value of `handle`, or null.
    Value* find (const void* handle) const noexcept
    {
        const Table* t = current.load (std::memory_order_acquire);
        if (t == nullptr || ! isHandle (handle))
            return nullptr;
        const Slot* slot = slotOf (*t, handle);
        return slot != nullptr ? slot->value.load (std::memory_order_relaxed) : nullptr;
    }

    // Destroys the value of `handle`, if it has one. No find() of this handle may run meanwhile.
    void remove (const void* handle)
    {
        if (! isHandle (handle))
            return;
        Value* value = nullptr;
        {
            const std::lock_guard<std::mutex> lock (writing);
            Table* t = current.load (std::memory_order_relaxed);
            if (t == nullptr)
                return;
            Slot* slot = slotOf (*t, handle);
            if (slot == nullptr)
                return;
            value = slot->value.exchange (nullptr, std::memory_order_relaxed);
            slot->key.store (removed(), std::memory_order_release);
            --live;
        }
        delete value;
    }

    size_t size() const
    {
        const std::lock_guard<std::mutex> lock (writing);
        return live;
    }

    // Slots of every table made, grown-out ones included: what the table holds in memory.
    size_t slotsHeld() const
    {
        const std::lock_guard<std::mutex> lock (writing);
        size_t n = 0;
        for (const auto& t : tables)
            n += t->mask + 1;
        return n;
    }

private:
    struct Slot
    {
        std::atomic<const void*> key { nullptr };
        std::atomic<Value*> value { nullptr };
    };

    struct Table
    {
        explicit Table (unsigned bits) : shift (64 - bits), mask ((size_t (1) << bits) - 1), slots (new Slot[mask + 1]) {}

        // Handles are heap addresses: Fibonacci hashing spreads their aligned low bits.
        size_t home (const void* handle) const noexcept
        {
            return (size_t) (((uint64_t) (uintptr_t) handle * 0x9E3779B97F4A7C15ull) >> shift);
        }

        unsigned shift;
        size_t mask;
        std::unique_ptr<Slot[]> slots;
    };

    static const void* removed() noexcept
    {
        static const char marker = 0;
        return &marker;
    }

    static bool isHandle (const void* k) noexcept { return k != nullptr && k != removed(); }

    // The slot holding `handle`, or null: probing ends at an empty slot or after the whole table.
    static Slot* slotOf (const Table& t, const void* handle) noexcept
    {
        size_t i = t.home (handle);
        for (size_t probed = 0; probed <= t.mask; ++probed, i = (i + 1) & t.mask)
        {
            const void* k = t.slots[i].key.load (std::memory_order_acquire);
            if (k == handle)
                return &t.slots[i];
            if (k == nullptr)
                return nullptr;
        }
        return nullptr;
    }

    // The first empty or removed slot from `handle`'s home; the table is never more than half full.
    static Slot& freeSlot (const Table& t, const void* handle) noexcept
    {
        size_t i = t.home (handle);
        while (isHandle (t.slots[i].key.load (std::memory_order_relaxed)))
            i = (i + 1) & t.mask;
        return t.slots[i];
    }

    // Moves the live entries into a table twice the size (the first holds 64) and publishes it.
    Table* grow (const Table* old)
    {
        unsigned bits = 6;
        if (old != nullptr)
            while ((size_t (1) << bits) <= old->mask + 1)
                ++bits;
        auto made = std::make_unique<Table> (bits);
        if (old != nullptr)
            for (size_t i = 0; i <= old->mask; ++i)
            {
                const void* k = old->slots[i].key.load (std::memory_order_relaxed);
                if (! isHandle (k))
                    continue;
                Slot& slot = freeSlot (*made, k);
                slot.value.store (old->slots[i].value.load (std::memory_order_relaxed), std::memory_order_relaxed);
                slot.key.store (k, std::memory_order_relaxed);
            }
        Table* t = made.get();
        tables.push_back (std::move (made));
        current.store (t, std::memory_order_release);
        return t;
    }

    mutable std::mutex writing;
    std::vector<std::unique_ptr<Table>> tables;   // every table made; the last is current
    std::atomic<Table*> current { nullptr };
    size_t live = 0;
};
} // namespace vs::lv2
