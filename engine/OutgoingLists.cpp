#include "engine/OutgoingLists.h"

#include <algorithm>
#include <cstddef>

namespace ORV {

namespace {
constexpr std::size_t MAX_RECORDS = 4096; // growth stops here: a reader that never drains is not chased
}

struct OutgoingListPool::Record
{
    enum : int { FREE = 0, HELD = 1, ORPHANED = 2 };

    // Room for the shared_ptr's control block (a pointer, a deleter and an
    // allocator of one pointer each, the two counts and its vtable).
    static constexpr std::size_t CONTROL_BYTES = 96;

    alignas (std::max_align_t) unsigned char control[CONTROL_BYTES];
    list values;
    std::atomic<int> state { FREE };

    // The shared_ptr gives the control block's storage back: the record is free.
    void handBack() noexcept
    {
        int expected = HELD;
        if (! state.compare_exchange_strong (expected, FREE, std::memory_order_acq_rel, std::memory_order_acquire))
            delete this; // the pool went while this was held: its last holder frees it
    }
};

namespace {
struct KeepValues
{
    void operator() (list*) const noexcept {} // the record owns the values
};

template <typename T>
struct InRecordAllocator
{
    using value_type = T;

    explicit InRecordAllocator (OutgoingListPool::Record* owner) noexcept : record (owner) {}
    template <typename U>
    InRecordAllocator (const InRecordAllocator<U>& other) noexcept : record (other.record)
    {
    }

    T* allocate (std::size_t n)
    {
        static_assert (sizeof (T) <= OutgoingListPool::Record::CONTROL_BYTES
                           && alignof (T) <= alignof (std::max_align_t),
                       "the control block fits the room a record keeps for it");
        (void) n; // only ever one control block
        return reinterpret_cast<T*> (record->control);
    }

    void deallocate (T*, std::size_t) noexcept { record->handBack(); }

    template <typename U>
    bool operator== (const InRecordAllocator<U>& other) const noexcept
    {
        return record == other.record;
    }
    template <typename U>
    bool operator!= (const InRecordAllocator<U>& other) const noexcept
    {
        return record != other.record;
    }

    OutgoingListPool::Record* record;
};
} // namespace

OutgoingListPool::~OutgoingListPool()
{
    for (Record* record : records)
    {
        int expected = Record::HELD;
        if (! record->state.compare_exchange_strong (expected, Record::ORPHANED, std::memory_order_acq_rel,
                                                     std::memory_order_acquire))
            delete record; // free: nobody else can reach it
    }
}

void OutgoingListPool::reserve (std::size_t wantedRecords, std::size_t values)
{
    wantedRecords = std::min (wantedRecords, MAX_RECORDS);
    recordRoom = std::max (recordRoom, values);
    for (Record* record : records)
        if (record->state.load (std::memory_order_acquire) == Record::FREE)
            record->values.reserveValues (recordRoom, false);

    records.reserve (wantedRecords);
    while (records.size() < wantedRecords)
    {
        auto record = std::make_unique<Record>();
        record->values.reserveValues (recordRoom, false);
        records.push_back (record.release());
    }
}

void OutgoingListPool::growAfterDrops()
{
    const std::uint64_t droppedNow = getNumDropped();
    if (droppedNow == droppedAtLastGrowth)
        return;
    droppedAtLastGrowth = droppedNow;
    reserve (std::max (records.size() * 2, DEFAULT_RECORDS), std::max (recordRoom, longestRefused));
}

std::shared_ptr<list> OutgoingListPool::acquire (const list& payload) noexcept
{
    const std::size_t count = records.size();
    const std::size_t length = payload.length;
    if (length <= recordRoom)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::size_t at = nextRecord + i < count ? nextRecord + i : nextRecord + i - count;
            Record* record = records[at];
            if (record->state.load (std::memory_order_acquire) != Record::FREE || record->values.capacity < length)
                continue;

            nextRecord = at + 1 < count ? at + 1 : 0;
            record->state.store (Record::HELD, std::memory_order_relaxed);
            list& values = record->values;
            for (std::size_t k = 0; k < length; ++k)
                values.items[k] = payload.items[k];
            values.length = length;
            return std::shared_ptr<list> (&values, KeepValues {}, InRecordAllocator<list> (record));
        }
    }
    else
    {
        longestRefused = std::max (longestRefused, length);
    }
    dropped.fetch_add (1, std::memory_order_relaxed);
    return nullptr;
}

std::size_t OutgoingListPool::getNumFreeRecords() const noexcept
{
    std::size_t free = 0;
    for (const Record* record : records)
        if (record->state.load (std::memory_order_acquire) == Record::FREE)
            ++free;
    return free;
}

} // namespace ORV
