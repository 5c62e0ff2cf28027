#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordingPatcher.h"
#include "engine/Engine.h"
#include "engine/ExternalModule.h"

using namespace ORV;
using namespace ORV::fakes;
using Kind = PatcherCall::Kind;

TEST (ExternalModule, AnEmptyModuleAnswersZeroOrNullAndLoadsNothing)
{
    std::unique_ptr<ExternalLoader> loader (makeExternalLoader ("missingModule", "/nonexistent/dir"));
    EXPECT_EQ (loader->getInstance(), nullptr);
    EXPECT_EQ (loader->getNumParameters(), 0);
    EXPECT_STREQ (loader->getParameterName (0), "");
    EXPECT_STREQ (loader->getParameterId (0), "");
    EXPECT_EQ (loader->getParameterValue (0), 0.0);
    EXPECT_EQ (loader->constrainParameterValue (0, 5.0), 0.0);
    EXPECT_EQ (loader->getNumOutputChannels(), 0);
    EXPECT_EQ (loader->getNumMidiInputPorts(), 0);
    EXPECT_EQ (loader->getLinkedEngine(), nullptr);
    EXPECT_EQ (loader->getModule()->getParameterName (nullptr, 0), nullptr);
    loader->initialize();
    loader->prepareToProcess (48000.0, 64, false);
    std::vector<double> out (8, 2.0);
    double* outputs[] = { out.data() };
    loader->process (nullptr, 0, outputs, 1, 8);
    EXPECT_EQ (out[0], 2.0); // nothing ran
    const std::uint8_t bytes[] = { 0x90, 1, 2 };
    loader->processMidiEvent (0.0, 0, bytes, 3);
    loader->processClockEvent (0.0, 1, false, 0.0);
    ParameterInfo info;
    loader->getParameterInfo (0, &info);
    EXPECT_EQ (info.maximum, 1.0);
}

TEST (ExternalModule, TheCacheKeepsOneModulePerName)
{
    const std::size_t before = getExternalModuleCacheSize();
    std::unique_ptr<ExternalLoader> first (makeExternalLoader ("cachedModule", "a"));
    std::unique_ptr<ExternalLoader> second (makeExternalLoader ("cachedModule", "b"));
    EXPECT_EQ (first->getModule(), second->getModule());
    EXPECT_EQ (getExternalModuleCacheSize(), before + 1);
    EXPECT_STREQ (first->getModule()->directory.c_str(), "a");
    first.reset();
    second.reset();
    EXPECT_NE (findCachedExternalModule ("cachedModule"), nullptr); // the module stays cached
}

namespace {
Index fortyTwo (void*) { return 42; }
void* resolveSome (const char* name)
{
    if (std::strcmp (name, "getNumParameters") == 0)
        return reinterpret_cast<void*> (&fortyTwo);
    return nullptr;
}
} // namespace

TEST (ExternalModule, ResolvedEntryPointsAreCalledOthersStayEmpty)
{
    ExternalModule module ("resolved", "dir", &resolveSome);
    EXPECT_EQ (module.getNumParameters (nullptr), 42);
    EXPECT_EQ (module.getNumOutputChannels (nullptr), 0);
}

// --- external data on the engine ------------------------------------------------------------------------

TEST (ExternalData, NamedReferencesBindAndTakeOutsideMemory)
{
    DataRef shared ("shared");
    shared.internal = false;
    DataRef own ("own"); // internal: never bound

    auto made = makeRecordingPatcher();
    RecordingPatcher* patcher = made.patcher;
    patcher->dataRefs = { &own, &shared };
    Engine engine;
    ASSERT_TRUE (engine.installPatcher (std::move (made.owned)));
    engine.prepareToProcess (1000.0, 4, false);
    ASSERT_EQ (engine.getExternalDataRefs().size(), 1u);
    EXPECT_EQ (engine.getExternalDataRefs()[0]->index, 1);
    EXPECT_EQ (engine.findExternalDataRef ("own"), nullptr);

    std::vector<double> outside (16, 1.5);
    std::vector<std::string> released;
    ExternalDataEvent set;
    set.name = std::make_shared<String> ("shared");
    set.memory = outside.data();
    set.size = outside.size() * sizeof (double);
    set.dataType = DataType { DataType::FLOAT64_BUFFER, 1, 1000.0 };
    set.type = ExternalDataEvent::SET;
    set.releaseCallback = [&released] (const char* name, void*) { released.emplace_back (name); };
    engine.postExternalDataEvent (set);

    ExternalDataEvent unknown = set;
    unknown.name = std::make_shared<String> ("nobody");
    engine.postExternalDataEvent (unknown); // dropped

    std::vector<double> left (4), right (4);
    double* outputs[] = { left.data(), right.data() };
    engine.process (nullptr, 0, outputs, 2, 4, nullptr, nullptr);
    EXPECT_EQ (static_cast<void*> (shared.data), static_cast<void*> (outside.data()));
    EXPECT_FALSE (shared.allocated);
    EXPECT_EQ (shared.dataType.channels, 1u);
    const auto updates = patcher->callsOf (Kind::DataViewUpdate);
    ASSERT_EQ (updates.size(), 1u);
    EXPECT_EQ (updates[0].index, 1);

    ExternalDataEvent release;
    release.name = std::make_shared<String> ("shared");
    release.type = ExternalDataEvent::RELEASE;
    engine.postExternalDataEvent (release);
    engine.process (nullptr, 0, outputs, 2, 4, nullptr, nullptr);
    EXPECT_EQ (shared.data, nullptr);
    EXPECT_EQ (released, (std::vector<std::string> { "shared" }));
}
