#include "engine/DataRef.h"

#include "engine/Platform.h"

namespace ORV {

namespace {
char* copyOfText (const char* text)
{
    if (text == nullptr)
        return nullptr;
    PlatformInterface* platform = currentPlatform;
    auto* copy = static_cast<char*> (platform->allocateMemory (platform->textLength (text) + 1));
    platform->copyText (copy, text);
    return copy;
}

// What a move leaves in its source: nothing it would free or report again.
void leaveEmptyAfterMove (DataRef& moved) noexcept
{
    moved.name = nullptr;
    moved.file = nullptr;
    moved.type = nullptr;
    moved.data = nullptr;
    moved.size = 0;
    moved.requestedSize = 0;
    moved.allocated = false;
    moved.index = INVALID_INDEX;
}
} // namespace

DataRef::DataRef (const char* referenceName)
{
    name = copyOfText (referenceName);
    internal = true;
    file = nullptr;
    type = copyOfText ("buffer~");
}

DataRef::DataRef (DataRef&& other) noexcept
    : name (other.name), file (other.file), type (other.type), size (other.size),
      requestedSize (other.requestedSize), data (other.data), touched (other.touched), allocated (other.allocated),
      wantsFill (false), internal (other.internal), index (other.index), dataType (other.dataType)
{
    leaveEmptyAfterMove (other);
}

DataRef& DataRef::operator= (DataRef&& other) noexcept
{
    if (this == &other)
        return *this;

    // Whatever this reference held is released before it takes the other's.
    freeEverything();

    name = other.name;
    file = other.file;
    type = other.type;
    size = other.size;
    requestedSize = other.requestedSize;
    data = other.data;
    touched = other.touched;
    allocated = other.allocated;
    internal = other.internal;
    index = other.index;
    dataType = other.dataType;

    leaveEmptyAfterMove (other);
    return *this;
}

DataRef::~DataRef() { freeEverything(); }

void DataRef::freeEverything() noexcept
{
    PlatformInterface* platform = currentPlatform;
    releaseMemory();
    if (name != nullptr)
        platform->freeMemory (name);
    if (file != nullptr)
        platform->freeMemory (file);
    if (type != nullptr)
        platform->freeMemory (type);
    name = file = type = nullptr;
}

void DataRef::releaseMemory() noexcept
{
    if (allocated && data != nullptr)
        currentPlatform->freeMemory (data);
    data = nullptr;
    size = 0;
    allocated = false;
}

void DataRef::allocateIfNeeded()
{
    if (requestedSize == 0)
        return;

    if (requestedSize <= size && allocated)
    {
        size = requestedSize;
        return;
    }

    PlatformInterface* platform = currentPlatform;
    auto* memory = static_cast<char*> (platform->allocateZeroedMemory (static_cast<std::size_t> (requestedSize), 1));
    if (allocated && data != nullptr)
    {
        platform->copyMemory (memory, data, static_cast<std::size_t> (size < requestedSize ? size : requestedSize));
        platform->freeMemory (data);
        wantsFill = false;
    }
    else
    {
        wantsFill = true;
    }

    data = memory;
    size = requestedSize;
    allocated = true;
}

Float64Buffer::Float64Buffer (DataRef* reference) : InterleavedAudioBuffer<double, DataRef> (reference)
{
    size = reference->size / sizeof (double);
    if (reference->dataType.type == DataType::UNTYPED)
    {
        reference->dataType.type = DataType::FLOAT64_BUFFER;
        reference->dataType.channels = 0;
        reference->dataType.sampleRate = 44100.0;
        updateFromDataRef();
    }
    updateFromDataRef();
}

} // namespace ORV
