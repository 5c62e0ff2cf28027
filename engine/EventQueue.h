#pragma once

#include <cstddef>
#include <memory>

namespace ORV {

// A queue of events between threads. push copies the element in and returns
// false when it cannot: a growing queue when memory for growing cannot be
// obtained, a bounded one when it is full. tryPop moves the oldest element
// out, or returns false when the queue is empty.
template <typename T>
class EventQueueBase
{
public:
    virtual ~EventQueueBase() = default;
    virtual bool push (const T& element) = 0;
    virtual bool tryPop (T& element) = 0;
};

// The two queue kinds the engine uses, with the sizes it builds them with.
enum class QueueKind
{
    // One producer and one consumer at a time; blocks of at most 512 elements,
    // built with room for 255 (one block of 256 slots).
    SingleProducer,
    // Many producers, each producing thread through its own implicit producer;
    // blocks of 32 elements, built with an initial pool of 4 blocks.
    MultiProducer,
    // Any number of producers and one consumer over a ring whose room is made
    // when the queue is built: push never allocates, takes no lock and keeps no
    // state per producing thread, and refuses when the ring is full.
    Bounded
};

constexpr std::size_t SINGLE_PRODUCER_MAX_BLOCK = 512;
constexpr std::size_t SINGLE_PRODUCER_INITIAL_ROOM = 255;
constexpr std::size_t MULTI_PRODUCER_BLOCK = 32;
constexpr std::size_t MULTI_PRODUCER_INITIAL_BLOCKS = 4;

// The room of the bounded queues of the processor's parameter interface: the
// events callers send into the engine between two blocks, and the events the
// engine sends out while the thread that drains them is away (about ten a block
// in steady playing, so seconds of a stalled message thread).
constexpr std::size_t BOUNDED_INCOMING_ROOM = 8192;
constexpr std::size_t BOUNDED_OUTGOING_ROOM = 8192;

// Makes an EventQueue over the lock-free queue of that kind; a bounded one gets
// room for at least `room` elements. Defined for the
// element types the engine queues (EventVariant, ServiceNotification,
// ExternalDataEvent).
template <typename T>
std::unique_ptr<EventQueueBase<T>> makeEventQueue (QueueKind kind, std::size_t room = BOUNDED_INCOMING_ROOM);

} // namespace ORV
