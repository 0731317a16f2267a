#pragma once
// The built LV2 bundle on lilv (the library most LV2 hosts use), read and run as a host does.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/format_types/LV2_SDK/lilv/lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

inline constexpr const char* pluginUri = "https://vexlo.audio/plugins/sidechain";

// The bundle as lilv (the library most LV2 hosts use) reads it.
class Lv2Bundle
{
public:
    Lv2Bundle()
    {
        const auto dir = juce::File (VEXLO_LV2_PATH).getFullPathName() + "/";
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, dir.toRawUTF8());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = uri_ (pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin != nullptr)
            lilv_plugin_get_num_ports (plugin);   // loads the plug-in's data files
    }

    ~Lv2Bundle()
    {
        for (auto* n : nodes)
            lilv_node_free (n);
        lilv_world_free (world);
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;

    // A node kept until the bundle goes.
    const LilvNode* uri (const char* u) { return nodes.emplace_back (uri_ (u)); }

    juce::String text (const LilvNode* subject, const char* predicate)
    {
        LilvNode* n = lilv_world_get (world, subject, uri (predicate), nullptr);
        const juce::String s = n != nullptr ? juce::String::fromUTF8 (lilv_node_as_string (n)) : juce::String();
        lilv_node_free (n);
        return s;
    }

    float number (const LilvNode* subject, const char* predicate, float fallback)
    {
        LilvNode* n = lilv_world_get (world, subject, uri (predicate), nullptr);
        const float v = n != nullptr ? lilv_node_as_float (n) : fallback;
        lilv_node_free (n);
        return v;
    }

    struct Parameter
    {
        juce::String range;
        float minimum = 0.0f, maximum = 0.0f;
        std::map<float, juce::String> scalePoints;   // value -> label
    };

    // Every parameter the host may write, by its label.
    std::map<juce::String, Parameter> parameters()
    {
        std::map<juce::String, Parameter> result;
        LilvNodes* props = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), uri ("http://lv2plug.in/ns/ext/patch#writable"), nullptr);
        LILV_FOREACH (nodes, i, props)
        {
            const LilvNode* prop = lilv_nodes_get (props, i);
            Parameter p;
            p.range = text (prop, LILV_NS_RDFS "range");
            p.minimum = number (prop, LILV_NS_LV2 "minimum", -1.0f);
            p.maximum = number (prop, LILV_NS_LV2 "maximum", -1.0f);
            LilvNodes* points = lilv_world_find_nodes (world, prop, uri (LILV_NS_LV2 "scalePoint"), nullptr);
            LILV_FOREACH (nodes, j, points)
            {
                const LilvNode* point = lilv_nodes_get (points, j);
                p.scalePoints[number (point, LILV_NS_RDF "value", -1.0f)] = text (point, LILV_NS_RDFS "label");
            }
            lilv_nodes_free (points);
            result[text (prop, LILV_NS_RDFS "label")] = p;
        }
        lilv_nodes_free (props);
        return result;
    }

private:
    LilvNode* uri_ (const char* u) { return lilv_new_uri (world, u); }
    std::vector<LilvNode*> nodes;
};

// Atom sequences as a host writes them, event by event, in 64-bit words.
class SequenceBuilder
{
public:
    SequenceBuilder (LV2_URID sequenceType, size_t capacityBytes) : words (capacityBytes / 8, 0), type (sequenceType) { clear(); }

    void clear()
    {
        std::fill (words.begin(), words.end(), 0);
        sequence()->atom.type = type;
        sequence()->atom.size = sizeof (LV2_Atom_Sequence_Body);
    }

    // An object event at `frame` whose properties follow; ends with the next event or clear().
    void beginObject (int64_t frame, LV2_URID objectType, LV2_URID objectClass)
    {
        event = append (sizeof (LV2_Atom_Event) + sizeof (LV2_Atom_Object_Body));
        auto* e = reinterpret_cast<LV2_Atom_Event*> (bytes() + event);
        e->time.frames = frame;
        e->body.type = objectType;
        e->body.size = sizeof (LV2_Atom_Object_Body);
        reinterpret_cast<LV2_Atom_Object_Body*> (e + 1)->otype = objectClass;
    }

    void midi (int64_t frame, LV2_URID midiType, uint8_t status, uint8_t note, uint8_t velocity)
    {
        event = append (sizeof (LV2_Atom_Event) + 3);
        auto* e = reinterpret_cast<LV2_Atom_Event*> (bytes() + event);
        e->time.frames = frame;
        e->body.type = midiType;
        e->body.size = 3;
        const uint8_t message[] { status, note, velocity };
        std::memcpy (e + 1, message, 3);
    }

    template <typename Value>
    void property (LV2_URID key, LV2_URID valueType, Value value)
    {
        const auto at = append (sizeof (LV2_Atom_Property_Body) + sizeof (Value));
        auto* p = reinterpret_cast<LV2_Atom_Property_Body*> (bytes() + at);
        p->key = key;
        p->value.type = valueType;
        p->value.size = sizeof (Value);
        std::memcpy (p + 1, &value, sizeof (Value));
        reinterpret_cast<LV2_Atom_Event*> (bytes() + event)->body.size += (uint32_t) ((sizeof (LV2_Atom_Property_Body) + sizeof (Value) + 7) & ~size_t (7));
    }

    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }

private:
    uint8_t* bytes() { return reinterpret_cast<uint8_t*> (words.data()); }

    size_t append (size_t size)
    {
        const auto at = sizeof (LV2_Atom) + sequence()->atom.size;
        const auto padded = (size + 7) & ~size_t (7);
        EXPECT_LE (at + padded, words.size() * 8);
        sequence()->atom.size += (uint32_t) padded;
        return at;
    }

    std::vector<uint64_t> words;
    LV2_URID type;
    size_t event = 0;
};

// The bundle's binary on lilv, connected as Ardour connects it on an audio track: JUCE's control
// input stays empty unless a MIDI stream is wired to it; the transport may go to the input that
// accepts time:Position only.
class LilvHost
{
    std::vector<std::string> uris;   // URID n is uris[n - 1]; first, since the members below map URIs

public:
    static constexpr int block = 512;

    explicit LilvHost (Lv2Bundle& b)
    {
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        instance = lilv_plugin_instantiate (b.plugin, 48000.0, features);
        if (instance == nullptr)
            return;
        for (uint32_t i = 0; i < 6; ++i)
            lilv_instance_connect_port (instance, i, audio[i].data());
        lilv_instance_connect_port (instance, 6, control.sequence());
        lilv_instance_connect_port (instance, 7, output.sequence());
        lilv_instance_connect_port (instance, 8, &latency);
        lilv_instance_connect_port (instance, 9, &freeWheeling);
        lilv_instance_connect_port (instance, 10, &enabled);
        lilv_instance_connect_port (instance, 11, position.sequence());
        lilv_instance_activate (instance);
    }

    ~LilvHost()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    LV2_URID map (const char* uri)
    {
        const auto it = std::find (uris.begin(), uris.end(), uri);
        if (it != uris.end())
            return (LV2_URID) (it - uris.begin()) + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    // What Ardour sends when playback starts: frame, bar, beat in the bar, metre and tempo.
    void writePosition (SequenceBuilder& to, int64_t frame, float bpm)
    {
        to.beginObject (0, map (LV2_ATOM__Object), map (LV2_TIME__Position));
        to.property (map (LV2_TIME__frame), map (LV2_ATOM__Long), (int64_t) frame);
        to.property (map (LV2_TIME__speed), map (LV2_ATOM__Float), 1.0f);
        to.property (map (LV2_TIME__barBeat), map (LV2_ATOM__Float), 0.0f);
        to.property (map (LV2_TIME__bar), map (LV2_ATOM__Long), (int64_t) 0);
        to.property (map (LV2_TIME__beatUnit), map (LV2_ATOM__Int), (int32_t) 4);
        to.property (map (LV2_TIME__beatsPerBar), map (LV2_ATOM__Float), 4.0f);
        to.property (map (LV2_TIME__beatsPerMinute), map (LV2_ATOM__Float), bpm);
    }

    void writeParameter (SequenceBuilder& to, const char* id, float value)
    {
        to.beginObject (0, map (LV2_ATOM__Object), map (LV2_PATCH__Set));
        to.property (map (LV2_PATCH__property), map (LV2_ATOM__URID), map ((juce::String (pluginUri) + ":" + id).toRawUTF8()));
        to.property (map (LV2_PATCH__value), map (LV2_ATOM__Float), value);
    }

    // Runs one block of a steady main input; the sequences are emptied afterwards.
    void run (std::vector<float>& out)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (audio[(size_t) ch].begin(), audio[(size_t) ch].end(), 0.5f);
        for (int ch = 2; ch < 6; ++ch)
            std::fill (audio[(size_t) ch].begin(), audio[(size_t) ch].end(), 0.0f);
        runAsIs (block);
        out.insert (out.end(), audio[4].begin(), audio[4].end());
    }

    // Runs `n` samples of whatever the audio buffers hold; the sequences are emptied afterwards.
    void runAsIs (int n)
    {
        output.clear();
        output.sequence()->atom.size = 32768 - sizeof (LV2_Atom);
        lilv_instance_run (instance, (uint32_t) n);
        control.clear();
        position.clear();
    }

    std::array<std::vector<float>, 6> audio { std::vector<float> (block), std::vector<float> (block), std::vector<float> (block),
                                              std::vector<float> (block), std::vector<float> (block), std::vector<float> (block) };

    LilvInstance* instance = nullptr;
    SequenceBuilder control { map (LV2_ATOM__Sequence), 32768 };
    SequenceBuilder position { map (LV2_ATOM__Sequence), 4096 };

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<LilvHost*> (handle)->map (uri); }

    LV2_URID_Map mapFeature { this, mapUri };
    int32_t maxBlock = block;
    LV2_Options_Option options[2] {};
    const LV2_Feature mapF { LV2_URID__map, &mapFeature };
    const LV2_Feature optionsF { LV2_OPTIONS__options, options };
    const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[4] { &mapF, &optionsF, &bounded, nullptr };
    SequenceBuilder output { map (LV2_ATOM__Chunk), 32768 };
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};

// Out of `beats` beats at 120 bpm and 48 kHz of a steady 0.5 output, how many ducked it below half
// in their first quarter, past the 2.8 ms (134 samples) where the latency's silence comes out.
inline int countDucks (const std::vector<float>& out, int beats)
{
    constexpr int beat = 24000;
    int ducked = 0;
    for (int b = 0; b < beats; ++b)
    {
        const auto from = out.begin() + b * beat + 200;
        if (*std::min_element (from, from + beat / 4) < 0.25f)
            ++ducked;
    }
    return ducked;
}

