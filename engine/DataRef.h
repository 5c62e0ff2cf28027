#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>

#include "engine/Types.h"

namespace ORV {

struct DataType
{
    enum : std::uint32_t { UNTYPED = 0, FLOAT64_BUFFER = 2 };

    std::uint32_t type = UNTYPED;
    std::uint64_t channels = 0;
    double sampleRate = 0.0;
};

// A named block of memory that a patcher owns (tables, delay buffers). Its
// texts and memory come from the current platform object. Not copyable; moves
// hand the memory over and leave the source empty.
class DataRef
{
public:
    char* name = nullptr;
    char* file = nullptr;
    char* type = nullptr;
    std::uint64_t size = 0;          // bytes in use
    std::uint64_t requestedSize = 0; // bytes wanted at the next allocateIfNeeded
    char* data = nullptr;
    bool touched = false;
    bool allocated = false; // the reference allocated data itself and frees it
    bool wantsFill = false; // set when fresh zeroed memory needs the owner's content
    bool internal = false;  // never bound to external data
    Index index = INVALID_INDEX;
    DataType dataType;

    DataRef() noexcept = default;
    // A reference of the patch: internal, of type "buffer~".
    explicit DataRef (const char* referenceName);
    DataRef (DataRef&& other) noexcept;
    DataRef& operator= (DataRef&& other) noexcept;
    DataRef (const DataRef&) = delete;
    DataRef& operator= (const DataRef&) = delete;
    ~DataRef();

    // Allocates requestedSize bytes when more than size are wanted (carrying
    // old content over and freeing the old block when the reference owns it);
    // shrinking keeps the block. Does nothing when requestedSize is 0.
    void allocateIfNeeded();

    // Gives up the memory (freed when the reference owns it): data null,
    // size 0, not allocated.
    void releaseMemory() noexcept;

    const char* getName() const noexcept { return name; }
    const char* getFile() const noexcept { return file; }
    const char* getType() const noexcept { return type; }
    char* getData() const noexcept { return data; }
    std::uint64_t getSize() const noexcept { return size; }
    void setRequestedSize (std::uint64_t bytes) noexcept { requestedSize = bytes; }
    void setIndex (Index newIndex) noexcept { index = newIndex; }
    Index getIndex() const noexcept { return index; }
    void setInternal (bool isInternal) noexcept { internal = isInternal; }
    bool isInternal() const noexcept { return internal; }
    void setTouched (bool isTouched) noexcept { touched = isTouched; }
    bool getTouched() const noexcept { return touched; }
    bool getWantsFill() const noexcept { return wantsFill; }
    void setWantsFill (bool value) noexcept { wantsFill = value; }
    const DataType& getDataType() const noexcept { return dataType; }
    void setDataType (const DataType& newType) noexcept { dataType = newType; }

private:
    void freeEverything() noexcept;
};

// A typed view of a data reference's memory.
template <typename T, typename Ref>
class DataView
{
public:
    std::int32_t refcount = 0;
    std::uint64_t size = 0; // values of T
    Ref* dataRef = nullptr;

    explicit DataView (Ref* reference) noexcept : dataRef (reference) {}
    virtual ~DataView() = default;

    DataView (const DataView&) = delete;
    DataView& operator= (const DataView&) = delete;

    virtual void updateFromDataRef() { size = dataRef->size / sizeof (T); }

    virtual void allocateIfNeeded()
    {
        dataRef->allocateIfNeeded();
        updateFromDataRef();
    }

    virtual void requestSize (std::uint64_t n)
    {
        dataRef->requestedSize = n * sizeof (T);
        dataRef->allocateIfNeeded();
        updateFromDataRef();
    }

    Ref* getDataRef() const noexcept { return dataRef; }
    std::uint64_t getSize() const noexcept { return size; }
};

// An interleaved multi-channel view; its size counts frames.
template <typename T, typename Ref>
class InterleavedAudioBuffer : public DataView<T, Ref>
{
public:
    std::uint64_t requestedChannels = 0; // 0 when no change of channel count is pending
    std::uint64_t channels = 0;
    T* data = nullptr;

    using DataView<T, Ref>::DataView;

    void updateFromDataRef() override
    {
        Ref* ref = this->dataRef;
        channels = ref->dataType.channels;
        data = reinterpret_cast<T*> (ref->data);
        this->size = channels == 0 ? 0 : ref->size / sizeof (T) / channels;
    }

    void allocateIfNeeded() override
    {
        if (requestedChannels == 0)
            return;
        Ref* ref = this->dataRef;
        if (channels != 0 && channels != requestedChannels && ref->data != nullptr)
            zeroReferenceMemory();
        ref->dataType.channels = requestedChannels;
        updateFromDataRef();
        ref->allocateIfNeeded();
        updateFromDataRef();
    }

    void requestSize (std::uint64_t frames) override
    {
        Ref* ref = this->dataRef;
        ref->requestedSize = frames * channels * sizeof (T);
        ref->allocateIfNeeded();
        updateFromDataRef();
    }

    // Changes the channel count, keeping the frame count; the content is lost
    // (the new memory is zeroed).
    virtual void setChannelCount (std::uint64_t n)
    {
        if (n == channels)
            return;
        const std::uint64_t frames = this->size;
        Ref* ref = this->dataRef;
        ref->dataType.channels = n;
        updateFromDataRef();
        channels = n;
        ref->releaseMemory();
        ref->requestedSize = frames * n * sizeof (T);
        ref->allocateIfNeeded();
        updateFromDataRef();
    }

    std::uint64_t getChannels() const noexcept { return channels; }
    T* getData() const noexcept { return data; }

private:
    void zeroReferenceMemory();
};

// An interleaved buffer of doubles over a data reference. An untyped reference
// becomes a buffer of 64-bit floats at 44100 Hz with no channels yet.
class Float64Buffer : public InterleavedAudioBuffer<double, DataRef>
{
public:
    explicit Float64Buffer (DataRef* reference);
};

// Holds one count of a view's refcount; the view is deleted when the last
// holder lets go.
template <typename T, typename Buffer>
class DataViewRef
{
public:
    DataViewRef() noexcept = default;
    explicit DataViewRef (Buffer* buffer) noexcept : view (buffer) { retain(); }
    DataViewRef (const DataViewRef& other) noexcept : view (other.view) { retain(); }
    DataViewRef (DataViewRef&& other) noexcept : view (other.view) { other.view = nullptr; }

    DataViewRef& operator= (const DataViewRef& other) noexcept
    {
        if (view != other.view)
        {
            Buffer* previous = view;
            view = other.view;
            retain();
            releaseView (previous);
        }
        return *this;
    }

    DataViewRef& operator= (DataViewRef&& other) noexcept
    {
        if (this != &other)
        {
            releaseView (view);
            view = other.view;
            other.view = nullptr;
        }
        return *this;
    }

    ~DataViewRef() { releaseView (view); }

    // Makes the view anew over the reference, exactly as assigning
    // DataViewRef (new Buffer (reference)) would. When this is the view's only
    // holder its storage is reused, so nothing is allocated: a view can be
    // renewed on the audio thread.
    template <typename Ref>
    void remake (Ref* reference)
    {
        if (view != nullptr && view->refcount == 1 && typeid (*view) == typeid (Buffer))
        {
            view->~Buffer();
            ::new (static_cast<void*> (view)) Buffer (reference);
            view->refcount = 1;
            return;
        }
        *this = DataViewRef (new Buffer (reference));
    }

    Buffer* get() const noexcept { return view; }
    Buffer* operator->() const noexcept { return view; }
    Buffer& operator*() const noexcept { return *view; }
    explicit operator bool() const noexcept { return view != nullptr; }

private:
    void retain() noexcept
    {
        if (view != nullptr)
            ++view->refcount;
    }

    static void releaseView (Buffer* buffer) noexcept
    {
        if (buffer != nullptr && --buffer->refcount == 0)
            delete buffer;
    }

    Buffer* view = nullptr;
};

} // namespace ORV

#include "engine/Platform.h"

template <typename T, typename Ref>
void ORV::InterleavedAudioBuffer<T, Ref>::zeroReferenceMemory()
{
    Ref* ref = this->dataRef;
    currentPlatform->fillMemory (ref->data, 0, static_cast<std::size_t> (ref->size));
}
