#pragma once

#include <cstddef>
#include <memory>

namespace ORV {

// A queue of events between threads. push copies the element in and returns
// false only when memory for growing the queue cannot be obtained; tryPop moves
// the oldest element out, or returns false when the queue is empty.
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
    MultiProducer
};

constexpr std::size_t SINGLE_PRODUCER_MAX_BLOCK = 512;
constexpr std::size_t SINGLE_PRODUCER_INITIAL_ROOM = 255;
constexpr std::size_t MULTI_PRODUCER_BLOCK = 32;
constexpr std::size_t MULTI_PRODUCER_INITIAL_BLOCKS = 4;

// Makes an EventQueue over the lock-free queue of that kind. Defined for the
// element types the engine queues (EventVariant, ServiceNotification,
// ExternalDataEvent).
template <typename T>
std::unique_ptr<EventQueueBase<T>> makeEventQueue (QueueKind kind);

} // namespace ORV
