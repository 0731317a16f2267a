// The plug-in's LV2 entry point: JUCE's descriptor (its lv2_descriptor is renamed at compile time)
// with connect_port and run wrapped, so that the time:Position input the bundle declares after
// JUCE's ports reaches the wrapper's own input. The handle stays JUCE's, so that the UI's
// instance access and the state interface work unchanged; what each instance needs besides is
// found by its handle in a table of any size, without locks or allocation in run.
#include <cstring>
#include <memory>
#include <new>
#include <lv2/core/lv2.h>
#include "lv2/InstanceTable.h"
#include "lv2/PositionInput.h"

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);

namespace
{
// Position events come a few at a time; the host's own control sequence is at most its buffer
// (Ardour's are 32 KiB). A block whose control sequence does not fit runs without the position.
constexpr uint32_t mergedCapacity = 128 * 1024;

struct Extra
{
    vs::lv2::PositionUrids urids;
    const LV2_Atom_Sequence* control = nullptr;    // the host's buffer for JUCE's input
    const LV2_Atom_Sequence* position = nullptr;   // the host's buffer for ours
    std::unique_ptr<uint64_t[]> merged { new uint64_t[mergedCapacity / sizeof (uint64_t)] };
};

// Never destroyed: a host may free its last instances from its own exit handlers, after this
// library's static objects are gone.
vs::lv2::InstanceTable<Extra>& extras()
{
    static auto* table = new vs::lv2::InstanceTable<Extra>;
    return *table;
}

Extra* extraOf (LV2_Handle handle) noexcept { return extras().find (handle); }

const LV2_Descriptor& inner() { return *juce_lv2_descriptor (0); }

const LV2_URID_Map* findMap (const LV2_Feature* const* features) noexcept
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*f)->data);
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char* bundle, const LV2_Feature* const* features)
{
    LV2_Handle handle = inner().instantiate (d, rate, bundle, features);
    const auto* map = findMap (features);
    if (handle == nullptr || map == nullptr)
        return handle;

    // Without memory for its extra the instance runs as JUCE's alone, its position input unheard.
    try
    {
        auto extra = std::make_unique<Extra>();
        extra->urids = vs::lv2::mapPositionUrids (*map);
        extras().add (handle, std::move (extra));
    }
    catch (const std::bad_alloc&) {}
    return handle;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto* extra = extraOf (handle);
    if (port == vs::lv2::positionInputPort)
    {
        // The wrapper would take an index it did not declare for a mistake.
        if (extra != nullptr)
            extra->position = static_cast<const LV2_Atom_Sequence*> (data);
        return;
    }
    if (port == vs::lv2::controlInputPort && extra != nullptr)
        extra->control = static_cast<const LV2_Atom_Sequence*> (data);
    inner().connect_port (handle, port, data);
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    auto* extra = extraOf (handle);
    if (extra == nullptr || ! vs::lv2::hasEvents (extra->position, extra->urids))
    {
        inner().run (handle, numSamples);
        return;
    }
    auto* merged = reinterpret_cast<LV2_Atom_Sequence*> (extra->merged.get());
    if (! vs::lv2::mergePositions (extra->control, extra->position, extra->urids, merged, mergedCapacity))
    {
        inner().run (handle, numSamples);
        return;
    }
    inner().connect_port (handle, vs::lv2::controlInputPort, merged);
    inner().run (handle, numSamples);
    inner().connect_port (handle, vs::lv2::controlInputPort, const_cast<LV2_Atom_Sequence*> (extra->control));
}

void cleanup (LV2_Handle handle)
{
    extras().remove (handle);
    inner().cleanup (handle);
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = []
    {
        LV2_Descriptor d = inner();
        d.instantiate = instantiate;
        d.connect_port = connectPort;
        d.run = run;
        d.cleanup = cleanup;
        return d;
    }();
    return index == 0 ? &descriptor : nullptr;
}
