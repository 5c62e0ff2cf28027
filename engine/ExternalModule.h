#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/PatcherInterface.h"
#include "engine/String.h"

namespace ORV {

class ExternalLoader;

// The entry points of a separately loaded module. The first argument of each
// (but createExternal) is the instance handle.
namespace ExternalEntry {
using CreateExternal = void (*) (void** arguments);
using DeleteExternal = void (*) (void* instance);
using Initialize = void (*) (void* instance, ExternalLoader* loader);
using GetCount = Index (*) (void* instance);
using GetText = const char* (*) (void* instance, ParameterIndex index);
using GetParameterInfo = void (*) (void* instance, ParameterIndex index, ParameterInfo* info);
using GetParameterValue = double (*) (void* instance, ParameterIndex index);
using SetParameterValue = void (*) (void* instance, ParameterIndex index, double value, MillisecondTime time);
using ConvertValue = double (*) (void* instance, ParameterIndex index, double value);
using PrepareToProcess = void (*) (void* instance, double sampleRate, Index maxBlockSize, bool force);
using Process = void (*) (void* instance, const SampleValue* const* inputs, Index numInputs,
                          SampleValue* const* outputs, Index numOutputs, Index frameCount);
using ProcessMidiEvent = void (*) (void* instance, MillisecondTime time, std::int32_t port,
                                   const std::uint8_t* data, Index length);
using ProcessClockEvent = void (*) (void* instance, MillisecondTime time, ClockId index, bool hasValue,
                                    double value);
} // namespace ExternalEntry

// Maps an entry-point name to the module's function, or to null.
using ExternalResolver = std::function<void* (const char* name)>;

// A module and its 20 entry points. Names the resolver does not know (every
// name while it is empty) get the empty function, which does nothing and
// answers 0 or null. Nothing is ever loaded from a path.
struct ExternalModule
{
    ExternalEntry::CreateExternal createExternal;
    ExternalEntry::DeleteExternal deleteExternal;
    ExternalEntry::Initialize initialize;
    ExternalEntry::GetCount getNumMidiInputPorts;
    ExternalEntry::GetCount getNumMidiOutputPorts;
    ExternalEntry::GetCount getNumParameters;
    ExternalEntry::GetText getParameterName;
    ExternalEntry::GetText getParameterId;
    ExternalEntry::GetParameterInfo getParameterInfo;
    ExternalEntry::GetParameterValue getParameterValue;
    ExternalEntry::SetParameterValue setParameterValue;
    ExternalEntry::ConvertValue convertToNormalizedParameterValue;
    ExternalEntry::ConvertValue convertFromNormalizedParameterValue;
    ExternalEntry::ConvertValue constrainParameterValue;
    ExternalEntry::PrepareToProcess prepareToProcess;
    ExternalEntry::Process process;
    ExternalEntry::GetCount getNumInputChannels;
    ExternalEntry::GetCount getNumOutputChannels;
    ExternalEntry::ProcessMidiEvent processMidiEvent;
    ExternalEntry::ProcessClockEvent processClockEvent;

    String name;
    String directory;
    ExternalResolver resolver;

    ExternalModule (const char* moduleName, const char* moduleDirectory, ExternalResolver moduleResolver = {});
    // Looks every entry point up again through the resolver.
    void resolveEntryPoints();
};

// The process-wide module cache, by name.
std::shared_ptr<ExternalModule> findCachedExternalModule (const char* name);
std::shared_ptr<ExternalModule> getOrCreateExternalModule (const char* name, const char* directory);
std::size_t getExternalModuleCacheSize();

class ExternalBase : public ProcessInterface
{
public:
    ~ExternalBase() override = default;
};

// A patcher-like object whose behaviour lives in an external module: each
// operation calls the module's entry point of the same name.
class ExternalLoader : public ExternalBase, public EngineLink, public EventTarget
{
public:
    ExternalLoader (const char* name, const char* directory);
    ~ExternalLoader() override;

    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    double getParameterValue (ParameterIndex index) const override;
    void setParameterValue (ParameterIndex index, double value, MillisecondTime time) override;
    double convertToNormalizedParameterValue (ParameterIndex index, double value) const override;
    double convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const override;
    double constrainParameterValue (ParameterIndex index, double value) const override;

    void initialize() override;
    Index getNumMidiInputPorts() const override;
    Index getNumMidiOutputPorts() const override;
    Index getNumInputChannels() const override;
    Index getNumOutputChannels() const override;
    void prepareToProcess (double sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs, Index numOutputs,
                  Index frameCount) override;

    EngineInterface* getLinkedEngine() const override { return engine; }
    void setLinkedEngine (EngineInterface* linkedEngine) noexcept { engine = linkedEngine; }

    void processMidiEvent (MillisecondTime time, std::int32_t port, const std::uint8_t* data, Index length) override;
    void processClockEvent (MillisecondTime time, ClockId index, bool hasValue, double value) override;

    const std::shared_ptr<ExternalModule>& getModule() const noexcept { return module; }
    void* getInstance() const noexcept { return instance; }

private:
    EngineInterface* engine = nullptr;
    std::shared_ptr<ExternalModule> module;
    void* instance = nullptr;
};

// The factory entered in the registry as "ExternalLoaderFactory".
ExternalLoader* makeExternalLoader (const char* name, const char* directory);

} // namespace ORV
