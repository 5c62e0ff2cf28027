#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/DataRef.h"
#include "engine/String.h"
#include "engine/Types.h"

namespace ORV {

// Called with (name, memory) when memory supplied from outside is given up.
using ExternalDataReleaseCallback = std::function<void (const char* name, void* memory)>;

// A data reference of the installed patcher bound, by name, to memory that
// comes from outside the patch.
struct ExternalDataRef
{
    Index index = INVALID_INDEX;
    DataRef* dataRef = nullptr; // null while unbound
    String name;
    String file;
    String type;
    void* memory = nullptr;
    ExternalDataReleaseCallback releaseCallback;

    // Installs memory in the bound reference (it no longer owns memory); the
    // previous outside memory goes to the release callback.
    void setMemory (void* newMemory, std::size_t bytes);
};

struct ExternalDataEvent
{
    enum : std::int32_t { SET = 1, RELEASE = 2 };

    std::shared_ptr<String> name;
    void* memory = nullptr;
    std::size_t size = 0; // bytes
    DataType dataType;
    std::int32_t type = SET;
    ExternalDataReleaseCallback releaseCallback;
};

// The engine's side of an external-data handler's callbacks.
class ExternalDataUpdater
{
public:
    virtual ~ExternalDataUpdater() = default;
    virtual void update (Index index, void* memory, std::size_t bytes, const DataType& type) = 0;
    virtual void releaseData (Index index) = 0;
};

// Supplies outside memory around every block.
class ExternalDataHandler
{
public:
    virtual ~ExternalDataHandler() = default;
    virtual void processBeforeBlock (std::size_t count, const std::vector<std::shared_ptr<ExternalDataRef>>& references,
                                     ExternalDataUpdater& updater) = 0;
    virtual void processAfterBlock (std::size_t count,
                                    const std::vector<std::shared_ptr<ExternalDataRef>>& references) = 0;
};

} // namespace ORV
