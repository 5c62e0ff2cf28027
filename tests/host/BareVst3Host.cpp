#include "BareVst3Host.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <chrono>
#include <cstring>
#include <algorithm>
#include <functional>
#include <mutex>

#include <dlfcn.h>

namespace bare
{
using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The host's own objects live as long as the host: counting references to
// them would only hide who owns them.
template <typename Interface>
struct HostObject : Interface
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host's run loop, offered through its context: the timers a plug-in
// registers run on the host's UI thread, at each turn of the host's loop.
struct HostRunLoop final : HostObject<Linux::IRunLoop>
{
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler*) override { return kResultOk; }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        timers.push_back ({ handler, (double) milliseconds, juce::Time::getMillisecondCounterHiRes() + (double) milliseconds });
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
                      timers.end());
        return kResultOk;
    }

    void turn()
    {
        std::vector<Linux::ITimerHandler*> due;
        {
            const std::lock_guard<std::mutex> sl (lock);
            const auto now = juce::Time::getMillisecondCounterHiRes();
            for (auto& t : timers)
                if (t.next <= now)
                {
                    due.push_back (t.handler);
                    t.next = now + t.interval;
                }
        }
        for (auto* handler : due)
            handler->onTimer();
    }

    struct Timer
    {
        Linux::ITimerHandler* handler;
        double interval, next;
    };
    std::mutex lock;
    std::vector<Timer> timers;
};

struct Application final : HostObject<Vst::IHostApplication>
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (runLoop != nullptr && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (runLoop);
            return kResultOk;
        }
        return HostObject<Vst::IHostApplication>::queryInterface (iid, obj);
    }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"QUAVIR bare host";
        std::memcpy (name, text, sizeof text);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    HostRunLoop* runLoop = nullptr;
};

struct Stream final : HostObject<IBStream>
{
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (int32) juce::jlimit<juce::int64> (0, (juce::int64) bytes.size() - position, numBytes);
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        if ((size_t) position + (size_t) numBytes > bytes.size())
            bytes.resize ((size_t) position + (size_t) numBytes);
        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (int64) bytes.size() : 0;
        if (base + pos < 0)
            return kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }

    std::vector<char> bytes;
    int64 position = 0;
};

struct ValueQueue final : HostObject<Vst::IParamValueQueue>
{
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kInvalidArgument;
        sampleOffset = 0;
        v = value;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    Vst::ParamID id = 0;
    Vst::ParamValue value = 0.0;
};

// A block's parameter changes: each at the block's start.
struct Changes final : HostObject<Vst::IParameterChanges>
{
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    // The latest value of each parameter.
    void set (Vst::ParamID id, double value)
    {
        for (auto& q : queues)
            if (q.id == id)
            {
                q.value = value;
                return;
            }
        queues.emplace_back();
        queues.back().id = id;
        queues.back().value = value;
    }

    std::vector<ValueQueue> queues;
};

// What a block reports of its parameters, in room made beforehand.
struct OutputQueue final : HostObject<Vst::IParamValueQueue>
{
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& v) override
    {
        if (index < 0 || index >= (int32) points.size())
            return kInvalidArgument;
        sampleOffset = points[(size_t) index].first;
        v = points[(size_t) index].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue v, int32& index) override
    {
        if (points.size() == points.capacity())
            return kResultFalse;
        index = (int32) points.size();
        points.emplace_back (sampleOffset, v);
        return kResultOk;
    }

    Vst::ParamID id = 0;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

struct OutputChanges final : HostObject<Vst::IParameterChanges>
{
    OutputChanges()
    {
        queues.resize (64);
        for (auto& q : queues)
            q.points.reserve (16);
    }
    int32 PLUGIN_API getParameterCount() override { return used; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < used ? &queues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (index = 0; index < used; ++index)
            if (queues[(size_t) index].id == id)
                return &queues[(size_t) index];
        if (used == (int32) queues.size())
            return nullptr;
        index = used++;
        queues[(size_t) index].id = id;
        queues[(size_t) index].points.clear();
        return &queues[(size_t) index];
    }
    void clear() { used = 0; }

    std::vector<OutputQueue> queues;
    int32 used = 0;
};

struct Handler final : HostObject<Vst::IComponentHandler>
{
    Handler (std::function<void (Vst::ParamID, double)> onEdit, std::function<void (int32)> onRestart,
             std::atomic<int>& offUiThread)
        : edit (std::move (onEdit)), restart (std::move (onRestart)), offThread (offUiThread)
    {
    }
    tresult PLUGIN_API beginEdit (Vst::ParamID) override
    {
        onUiThread();
        return kResultOk;
    }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        if (onUiThread())
            edit (id, value);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (Vst::ParamID) override
    {
        onUiThread();
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (onUiThread())
            restart (flags);
        return kResultOk;
    }

    // Counts a call made on another thread, which the host would not survive.
    bool onUiThread()
    {
        if (std::this_thread::get_id() == uiThread)
            return true;
        ++offThread;
        return false;
    }

    std::function<void (Vst::ParamID, double)> edit;
    std::function<void (int32)> restart;
    std::atomic<int>& offThread;
    const std::thread::id uiThread = std::this_thread::get_id();
};

juce::String fromString128 (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

struct Host::Plugin
{
    void* module = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool active = false;
    HostRunLoop runLoop;
    Application application;
    std::unique_ptr<Handler> handler;

    ~Plugin()
    {
        if (active)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (processor != nullptr)
            processor->release();
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (module != nullptr)
        {
            if (auto exit = (bool (*)()) dlsym (module, "ModuleExit"))
                exit();
            dlclose (module);
        }
    }
};

Host::Host (const juce::File& bundle, RunLoop runLoop, Outputs outputs)
    : plugin (std::make_unique<Plugin>()), takesOutputs (outputs == Outputs::shown)
{
    auto& p = *plugin;
    if (runLoop == RunLoop::offered)
        p.application.runLoop = &p.runLoop;
    const auto library = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    p.module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (p.module == nullptr)
    {
        loadError = "cannot open " + library.getFullPathName();
        return;
    }

    auto entry = (bool (*) (void*)) dlsym (p.module, "ModuleEntry");
    auto getFactory = (IPluginFactory * (*) ()) dlsym (p.module, "GetPluginFactory");
    if (entry == nullptr || getFactory == nullptr || ! entry (p.module) || (p.factory = getFactory()) == nullptr)
    {
        loadError = "no VST3 module entry or factory";
        return;
    }

    for (int32 i = 0; i < p.factory->countClasses() && p.component == nullptr; ++i)
    {
        PClassInfo info {};
        if (p.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            p.factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &p.component);
    }
    if (p.component == nullptr || p.component->initialize (&p.application) != kResultOk)
    {
        loadError = "no component";
        return;
    }

    TUID controllerId {};
    if (p.component->getControllerClassId (controllerId) != kResultOk
        || p.factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &p.controller) != kResultOk
        || p.controller == nullptr || p.controller->initialize (&p.application) != kResultOk)
    {
        loadError = "no controller";
        return;
    }

    p.component->queryInterface (Vst::IConnectionPoint::iid, (void**) &p.componentPoint);
    p.controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &p.controllerPoint);
    if (p.componentPoint == nullptr || p.controllerPoint == nullptr)
    {
        loadError = "no connection points";
        return;
    }
    p.componentPoint->connect (p.controllerPoint);
    p.controllerPoint->connect (p.componentPoint);

    p.handler = std::make_unique<Handler> ([this] (Vst::ParamID id, double value) { edited (id, value); },
                                           [this] (int32 flags) { restarted (flags); }, offThread);
    p.controller->setComponentHandler (p.handler.get());

    for (int32 i = 0; i < p.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (p.controller->getParameterInfo (i, info) == kResultOk)
            ids.emplace (fromString128 (info.title), info.id);
    }

    // The controller starts from the component's state, as a host makes it.
    Stream state;
    p.component->getState (&state);
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    p.controller->setComponentState (&state);
    readBackAll();

    if (p.component->queryInterface (Vst::IAudioProcessor::iid, (void**) &p.processor) != kResultOk || p.processor == nullptr)
    {
        loadError = "no audio processor";
        return;
    }
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    p.processor->setupProcessing (setup);
    p.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    p.component->setActive (true);
    p.processor->setProcessing (true);
    p.active = true;
}

Host::~Host()
{
    stopAudio();
    plugin.reset();
}

void Host::startAudio (bool transportRolls, int maxBlocks)
{
    stopAudio();
    if (! error().isEmpty())
        return;

    stopping = false;
    blocks = 0;
    audio = std::thread ([this, transportRolls, maxBlocks] {
        OutputChanges reported;
        std::vector<float> left (blockSize), right (blockSize);
        float* channels[] { left.data(), right.data() };
        Vst::AudioBusBuffers out {};
        out.numChannels = 2;
        out.channelBuffers32 = channels;
        int64 position = 0;

        for (int run = 0; ! stopping && run != maxBlocks; ++run)
        {
            Changes changes;
            {
                const juce::ScopedLock sl (lock);
                for (const auto& [id, value] : pending)
                    changes.set (id, value);
                pending.clear();
            }

            Vst::ProcessContext context {};
            context.state = Vst::ProcessContext::kTempoValid | (transportRolls ? Vst::ProcessContext::kPlaying : 0);
            context.sampleRate = sampleRate;
            context.tempo = 120.0;
            context.projectTimeSamples = position;

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = 0;
            data.numOutputs = 1;
            data.outputs = &out;
            data.inputParameterChanges = &changes;
            reported.clear();
            data.outputParameterChanges = takesOutputs ? &reported : nullptr;
            data.processContext = &context;
            plugin->processor->process (data);

            // The host shows at once the last value the block reports of each.
            {
                const juce::ScopedLock sl (lock);
                for (int32 i = 0; i < reported.used; ++i)
                    if (const auto& q = reported.queues[(size_t) i]; ! q.points.empty())
                        view[q.id] = q.points.back().second;
            }

            position += blockSize;
            ++blocks;
            if (blockHook)
                blockHook (blocks.load());
            // Paced, not timed: a block's worth of real time at most.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
}

void Host::runBlocks (bool transportRolls, int count)
{
    startAudio (transportRolls, count);
    if (audio.joinable())
        audio.join();
}

void Host::stopAudio()
{
    stopping = true;
    if (audio.joinable())
        audio.join();
}

void Host::write (const std::vector<std::pair<juce::String, double>>& values)
{
    for (const auto& [title, value] : values)
    {
        const auto id = ids.at (title);
        {
            const juce::ScopedLock sl (lock);
            view[id] = value;
        }
        plugin->controller->setParamNormalized (id, value);
    }

    const juce::ScopedLock sl (lock);
    for (const auto& [title, value] : values)
        pending.emplace_back (ids.at (title), value);
}

void Host::writeToControllerAlone (const std::vector<std::pair<juce::String, double>>& values)
{
    for (const auto& [title, value] : values)
        plugin->controller->setParamNormalized (ids.at (title), value);
}

void Host::automate (const std::vector<std::pair<juce::String, double>>& values)
{
    const juce::ScopedLock sl (lock);
    for (const auto& [title, value] : values)
    {
        view[ids.at (title)] = value;
        pending.emplace_back (ids.at (title), value);
    }
}

void Host::turn()
{
    if (plugin->application.runLoop != nullptr)
        plugin->runLoop.turn();
}

int Host::allEdits() const
{
    const juce::ScopedLock sl (lock);
    int n = 0;
    for (const auto& [id, count] : edits)
        n += count;
    return n;
}

void Host::restarted (int flags)
{
    ++restarts;
    if ((flags & Vst::kParamValuesChanged) != 0)
        readBackAll();
}

double Host::read (const juce::String& title) const
{
    const juce::ScopedLock sl (lock);
    const auto it = view.find (ids.at (title));
    return it == view.end() ? -1.0 : it->second;
}

void Host::edited (unsigned int id, double value)
{
    const juce::ScopedLock sl (lock);
    view[id] = value;
    ++edits[id];
    pending.emplace_back (id, value);
}

juce::MemoryBlock Host::saveState()
{
    Stream state;
    plugin->component->getState (&state);
    return juce::MemoryBlock (state.bytes.data(), state.bytes.size());
}

void Host::loadState (const juce::MemoryBlock& block)
{
    for (const int half : { 0, 1 })
    {
        Stream state;
        state.bytes.assign (static_cast<const char*> (block.getData()), static_cast<const char*> (block.getData()) + block.getSize());
        if (half == 0)
            plugin->component->setState (&state);
        else
            plugin->controller->setComponentState (&state);
    }
    readBackAll();
}

void Host::readBackAll()
{
    const juce::ScopedLock sl (lock);
    for (const auto& [title, id] : ids)
        view[id] = plugin->controller->getParamNormalized (id);
}
} // namespace bare
