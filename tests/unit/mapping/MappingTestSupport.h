#pragma once
// The sound patch installed in the engine's core object, as the processor holds
// it, with what leaves the engine recorded: the mapping is driven by the
// "allParams" list, parameter changes and MIDI, and observed through the
// patch's members and its outgoing messages.
#include "engine/CoreObject.h"
#include "engine/Events.h"
#include "engine/ParameterInterface.h"
#include "engine/Tag.h"
#include "patch/mapping/GroupTables.h"
#include "patch/mapping/ORVSubpatcher_09.h"
#include "patch/shell/Subpatchers.h"
#include "patch/shell/orvpatch.h"
#include "tests/support/PatchInEngine.h"

#include <cmath>
#include <memory>
#include <vector>

namespace mappingtest
{

using ORV::MessageTag;
using ORV::TAG;

class RecordingHandler : public ORV::EventHandler
{
public:
    void notifyEventsPending() override {}
    void onMessageEvent (const ORV::MessageEvent& e) override { messages.push_back (e); }

    // "valout" numbers of one number box, in order.
    std::vector<double> valout (const char* box) const
    {
        std::vector<double> result;
        for (const auto& m : messages)
            if (m.tag == TAG ("valout") && m.objectId == TAG (box) && m.payloadType == ORV::MessageEvent::NUMBER)
                result.push_back (m.number);
        return result;
    }

    // "listout" lists of one message box, in order.
    std::vector<std::vector<double>> listout (const char* box) const
    {
        std::vector<std::vector<double>> result;
        for (const auto& m : messages)
            if (m.tag == TAG ("listout") && m.objectId == TAG (box) && m.list != nullptr)
                result.emplace_back (m.list->begin(), m.list->end());
        return result;
    }

    std::vector<ORV::MessageEvent> messages;
};

struct PatchInEngine : ORV::fakes::PatchInEngineBase<RecordingHandler>
{
    explicit PatchInEngine (double sampleRate = 44100.0) : PatchInEngineBase (sampleRate)
    {
        block(); // start-up: the parameters' initial values, the mod wheel at 64
        handler.messages.clear();
    }

    // Posts an "allParams" list; it is delivered with the next block.
    void postList (const std::vector<double>& values)
    {
        auto payload = std::make_unique<ORV::list>();
        for (double v : values)
            payload->append (v);
        core.postListMessage (TAG ("allParams"), std::move (payload), 0.0);
    }

    void sendList (const std::vector<double>& values)
    {
        postList (values);
        block();
    }

    void postNumber (const char* tag, double number, const char* object = nullptr)
    {
        ORV::MessageEvent m;
        m.tag = TAG (tag);
        m.objectId = object != nullptr ? TAG (object) : 0;
        m.payloadType = ORV::MessageEvent::NUMBER;
        m.number = number;
        core.getParameterInterface()->scheduleEvent (ORV::EventVariant (m));
    }

    void postBang (const char* tag)
    {
        ORV::MessageEvent m;
        m.tag = TAG (tag);
        m.payloadType = ORV::MessageEvent::BANG;
        core.getParameterInterface()->scheduleEvent (ORV::EventVariant (m));
    }

    void setParameter (const char* id, double value)
    {
        core.setParameterValue (core.findParameterIndex (id), value, 0.0);
        block();
    }

    void noteOn (std::uint8_t note, std::uint8_t velocity)
    {
        ORV::MidiEventList midi;
        midi.push_back (midiEvent (core.getCurrentTime(), 0x90, note, velocity));
        block (midi);
    }

    ORV::orvpatch::ORVSubpatcher_09& distributor() { return *patch->subpatcher_09; }
};

// Records every element operation the mapping runs, in order.
struct ElementTrace
{
    explicit ElementTrace (ORV::orvpatch& p) : patch (p)
    {
        patch.elementTraceContext = this;
        patch.elementTrace = [] (void* context, int position, double value) {
            auto* self = static_cast<ElementTrace*> (context);
            self->positions.push_back (position);
            self->values.push_back (value);
        };
    }
    ~ElementTrace()
    {
        patch.elementTrace = nullptr;
        patch.elementTraceContext = nullptr;
    }

    ORV::orvpatch& patch;
    std::vector<int> positions;
    std::vector<double> values;
};

// A list of n values, value i = f(i).
template <typename F>
std::vector<double> makeValues (int n, F f)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back (f (i));
    return v;
}

inline std::vector<double> descending (int from, int to)
{
    std::vector<double> v;
    for (int p = from; p >= to; --p)
        v.push_back (p);
    return v;
}

inline bool nearlyEqual (double a, double b, double relative = 1e-12)
{
    return std::fabs (a - b) <= relative * std::fmax (std::fabs (a), std::fabs (b));
}

} // namespace mappingtest
