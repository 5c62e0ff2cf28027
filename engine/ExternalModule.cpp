#include "engine/ExternalModule.h"

#include <mutex>
#include <unordered_map>

namespace ORV {

namespace {
// The empty functions: they do nothing and answer 0 or null.
void emptyCreate (void**) {}
void emptyDelete (void*) {}
void emptyInitialize (void*, ExternalLoader*) {}
Index emptyCount (void*) { return 0; }
const char* emptyText (void*, ParameterIndex) { return nullptr; }
void emptyInfo (void*, ParameterIndex, ParameterInfo*) {}
double emptyValue (void*, ParameterIndex) { return 0.0; }
void emptySetValue (void*, ParameterIndex, double, MillisecondTime) {}
double emptyConvert (void*, ParameterIndex, double) { return 0.0; }
void emptyPrepare (void*, double, Index, bool) {}
void emptyProcess (void*, const SampleValue* const*, Index, SampleValue* const*, Index, Index) {}
void emptyMidi (void*, MillisecondTime, std::int32_t, const std::uint8_t*, Index) {}
void emptyClock (void*, MillisecondTime, ClockId, bool, double) {}

template <typename Function>
Function resolve (const ExternalResolver& resolver, const char* name, Function fallback)
{
    if (! resolver)
        return fallback;
    void* symbol = resolver (name);
    return symbol != nullptr ? reinterpret_cast<Function> (symbol) : fallback;
}

struct ModuleCache
{
    std::mutex mutex;
    std::unordered_map<String, std::shared_ptr<ExternalModule>, StringTagHash, StringEqual> modules;
};

ModuleCache& moduleCache()
{
    static ModuleCache cache;
    return cache;
}

const char* textOrEmpty (const char* text) { return text != nullptr ? text : ""; }
} // namespace

ExternalModule::ExternalModule (const char* moduleName, const char* moduleDirectory, ExternalResolver moduleResolver)
    : name (textOrEmpty (moduleName)), directory (textOrEmpty (moduleDirectory)), resolver (std::move (moduleResolver))
{
    resolveEntryPoints();
}

void ExternalModule::resolveEntryPoints()
{
    createExternal = resolve<ExternalEntry::CreateExternal> (resolver, "createExternal", emptyCreate);
    deleteExternal = resolve<ExternalEntry::DeleteExternal> (resolver, "deleteExternal", emptyDelete);
    initialize = resolve<ExternalEntry::Initialize> (resolver, "initialize", emptyInitialize);
    getNumMidiInputPorts = resolve<ExternalEntry::GetCount> (resolver, "getNumMidiInputPorts", emptyCount);
    getNumMidiOutputPorts = resolve<ExternalEntry::GetCount> (resolver, "getNumMidiOutputPorts", emptyCount);
    getNumParameters = resolve<ExternalEntry::GetCount> (resolver, "getNumParameters", emptyCount);
    getParameterName = resolve<ExternalEntry::GetText> (resolver, "getParameterName", emptyText);
    getParameterId = resolve<ExternalEntry::GetText> (resolver, "getParameterId", emptyText);
    getParameterInfo = resolve<ExternalEntry::GetParameterInfo> (resolver, "getParameterInfo", emptyInfo);
    getParameterValue = resolve<ExternalEntry::GetParameterValue> (resolver, "getParameterValue", emptyValue);
    setParameterValue = resolve<ExternalEntry::SetParameterValue> (resolver, "setParameterValue", emptySetValue);
    convertToNormalizedParameterValue =
        resolve<ExternalEntry::ConvertValue> (resolver, "convertToNormalizedParameterValue", emptyConvert);
    convertFromNormalizedParameterValue =
        resolve<ExternalEntry::ConvertValue> (resolver, "convertFromNormalizedParameterValue", emptyConvert);
    constrainParameterValue = resolve<ExternalEntry::ConvertValue> (resolver, "constrainParameterValue", emptyConvert);
    prepareToProcess = resolve<ExternalEntry::PrepareToProcess> (resolver, "prepareToProcess", emptyPrepare);
    process = resolve<ExternalEntry::Process> (resolver, "process", emptyProcess);
    getNumInputChannels = resolve<ExternalEntry::GetCount> (resolver, "getNumInputChannels", emptyCount);
    getNumOutputChannels = resolve<ExternalEntry::GetCount> (resolver, "getNumOutputChannels", emptyCount);
    processMidiEvent = resolve<ExternalEntry::ProcessMidiEvent> (resolver, "processMidiEvent", emptyMidi);
    processClockEvent = resolve<ExternalEntry::ProcessClockEvent> (resolver, "processClockEvent", emptyClock);
}

std::shared_ptr<ExternalModule> findCachedExternalModule (const char* name)
{
    ModuleCache& cache = moduleCache();
    std::lock_guard<std::mutex> lock (cache.mutex);
    const auto found = cache.modules.find (String (textOrEmpty (name)));
    return found != cache.modules.end() ? found->second : nullptr;
}

std::shared_ptr<ExternalModule> getOrCreateExternalModule (const char* name, const char* directory)
{
    ModuleCache& cache = moduleCache();
    std::lock_guard<std::mutex> lock (cache.mutex);
    auto& entry = cache.modules[String (textOrEmpty (name))];
    // Nothing is loaded: a module made here has no resolver, so every entry
    // point is the empty function.
    if (entry == nullptr)
        entry = std::make_shared<ExternalModule> (name, directory);
    return entry;
}

std::size_t getExternalModuleCacheSize()
{
    ModuleCache& cache = moduleCache();
    std::lock_guard<std::mutex> lock (cache.mutex);
    return cache.modules.size();
}

// --- loader ----------------------------------------------------------------------------------

namespace {
struct ConstructionArguments
{
    const char* name;
    const char* directory;
};
} // namespace

ExternalLoader::ExternalLoader (const char* name, const char* directory)
    : module (getOrCreateExternalModule (name, directory))
{
    ConstructionArguments arguments { textOrEmpty (name), textOrEmpty (directory) };
    void* place = &arguments;
    module->createExternal (&place);
    instance = place == &arguments ? nullptr : place;
}

ExternalLoader::~ExternalLoader() = default;

ParameterIndex ExternalLoader::getNumParameters() const { return module->getNumParameters (instance); }
const char* ExternalLoader::getParameterName (ParameterIndex index) const
{
    return textOrEmpty (module->getParameterName (instance, index));
}
const char* ExternalLoader::getParameterId (ParameterIndex index) const
{
    return textOrEmpty (module->getParameterId (instance, index));
}
void ExternalLoader::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    module->getParameterInfo (instance, index, info);
}
double ExternalLoader::getParameterValue (ParameterIndex index) const
{
    return module->getParameterValue (instance, index);
}
void ExternalLoader::setParameterValue (ParameterIndex index, double value, MillisecondTime time)
{
    module->setParameterValue (instance, index, value, time);
}
double ExternalLoader::convertToNormalizedParameterValue (ParameterIndex index, double value) const
{
    return module->convertToNormalizedParameterValue (instance, index, value);
}
double ExternalLoader::convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const
{
    return module->convertFromNormalizedParameterValue (instance, index, normalizedValue);
}
double ExternalLoader::constrainParameterValue (ParameterIndex index, double value) const
{
    return module->constrainParameterValue (instance, index, value);
}

void ExternalLoader::initialize() { module->initialize (instance, this); }
Index ExternalLoader::getNumMidiInputPorts() const { return module->getNumMidiInputPorts (instance); }
Index ExternalLoader::getNumMidiOutputPorts() const { return module->getNumMidiOutputPorts (instance); }
Index ExternalLoader::getNumInputChannels() const { return module->getNumInputChannels (instance); }
Index ExternalLoader::getNumOutputChannels() const { return module->getNumOutputChannels (instance); }

void ExternalLoader::prepareToProcess (double sampleRate, Index maxBlockSize, bool force)
{
    module->prepareToProcess (instance, sampleRate, maxBlockSize, force);
}

void ExternalLoader::process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs,
                              Index numOutputs, Index frameCount)
{
    module->process (instance, inputs, numInputs, outputs, numOutputs, frameCount);
}

void ExternalLoader::processMidiEvent (MillisecondTime time, std::int32_t port, const std::uint8_t* data, Index length)
{
    module->processMidiEvent (instance, time, port, data, length);
}

void ExternalLoader::processClockEvent (MillisecondTime time, ClockId index, bool hasValue, double value)
{
    module->processClockEvent (instance, time, index, hasValue, value);
}

ExternalLoader* makeExternalLoader (const char* name, const char* directory)
{
    return new ExternalLoader (name, directory);
}

} // namespace ORV
