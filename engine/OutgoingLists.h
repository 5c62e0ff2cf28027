#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/List.h"

namespace ORV {

// The lists the engine sends out of a block (a scope's points, a message box's
// content) travel to the message thread inside MessageEvents. Copying each onto
// the heap would allocate on the audio thread, so they are copied into records
// made beforehand, off the audio thread, and recycled once the last holder of
// the event lets go.
//
// A record hands out a shared_ptr whose control block is built inside the
// record itself: making it allocates nothing, and its storage being given back
// (the last thing a shared_ptr does with it) is what marks the record free
// again. That hand-back is a release store the audio thread's acquire load
// pairs with, so whatever the last reader did with the values happens before
// the next writer.
//
// The pool itself is used by one thread at a time (the engine's); the records
// may be let go on any thread. Records still held elsewhere when the pool goes
// are freed by their last holder.
class OutgoingListPool
{
public:
    static constexpr std::size_t DEFAULT_RECORDS = 256;
    static constexpr std::size_t DEFAULT_VALUES = 255; // room for this many values per record

    OutgoingListPool() = default;
    ~OutgoingListPool();

    OutgoingListPool (const OutgoingListPool&) = delete;
    OutgoingListPool& operator= (const OutgoingListPool&) = delete;

    // Makes sure there are at least `records` records, each with room for at
    // least `values` values. Allocates; never call it on the audio thread.
    void reserve (std::size_t records, std::size_t values);

    // Grows the pool after messages were dropped for want of a record or of
    // room: twice the records, or room for the longest list refused. Allocates.
    void growAfterDrops();

    // A shared copy of the payload in a free record, without allocating; null
    // (and the drop counted) when every record is still held or none has room.
    std::shared_ptr<list> acquire (const list& payload) noexcept;

    bool isReserved() const noexcept { return ! records.empty(); }
    std::size_t getNumRecords() const noexcept { return records.size(); }
    std::size_t getRecordRoom() const noexcept { return recordRoom; }
    std::size_t getNumFreeRecords() const noexcept;
    // Lists dropped since the pool was made (never reset).
    std::uint64_t getNumDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

    struct Record; // one list and the room for its shared_ptr's control block

private:

    std::vector<Record*> records; // owned; see the destructor
    std::size_t nextRecord = 0;
    std::size_t recordRoom = 0;
    std::size_t longestRefused = 0;
    std::uint64_t droppedAtLastGrowth = 0;
    std::atomic<std::uint64_t> dropped { 0 };
};

} // namespace ORV
