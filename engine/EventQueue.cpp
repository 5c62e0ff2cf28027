#include "engine/EventQueue.h"

#include <concurrentqueue/concurrentqueue.h>
#include <readerwriterqueue/readerwriterqueue.h>

#include <atomic>
#include <cstddef>

#include "engine/Events.h"
#include "engine/ExternalData.h"
#include "engine/ParameterInterfaces.h"

namespace ORV {

namespace {
template <typename T>
class SingleProducerEventQueue final : public EventQueueBase<T>
{
public:
    SingleProducerEventQueue() : queue (SINGLE_PRODUCER_INITIAL_ROOM) {}

    bool push (const T& element) override { return queue.enqueue (element); }
    bool tryPop (T& element) override { return queue.try_dequeue (element); }

private:
    moodycamel::ReaderWriterQueue<T, SINGLE_PRODUCER_MAX_BLOCK> queue;
};

template <typename T>
class MultiProducerEventQueue final : public EventQueueBase<T>
{
public:
    static_assert (moodycamel::ConcurrentQueueDefaultTraits::BLOCK_SIZE == MULTI_PRODUCER_BLOCK,
                   "the multi-producer queue works in blocks of 32 elements");

    MultiProducerEventQueue() : queue (MULTI_PRODUCER_BLOCK * MULTI_PRODUCER_INITIAL_BLOCKS) {}

    bool push (const T& element) override { return queue.enqueue (element); }
    bool tryPop (T& element) override { return queue.try_dequeue (element); }

private:
    moodycamel::ConcurrentQueue<T, moodycamel::ConcurrentQueueDefaultTraits> queue;
};
// A ring of cells, each with a sequence number that tells producers and the
// consumer whose turn the cell is: a producer claims a position with one
// compare-and-exchange and publishes the element with a release store, and the
// consumer hands the cell back the same way. The room is a power of two.
template <typename T>
class BoundedEventQueue final : public EventQueueBase<T>
{
public:
    explicit BoundedEventQueue (std::size_t room)
    {
        std::size_t size = 2;
        while (size < room)
            size *= 2;
        cells.reset (new Cell[size]);
        mask = size - 1;
        for (std::size_t i = 0; i < size; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    bool push (const T& element) override
    {
        std::size_t position = enqueuePosition.load (std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & mask];
            const std::size_t sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t> (sequence - position);
            if (difference == 0)
            {
                if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.element = element;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false; // full
            }
            else
            {
                position = enqueuePosition.load (std::memory_order_relaxed);
            }
        }
    }

    bool tryPop (T& element) override
    {
        std::size_t position = dequeuePosition.load (std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & mask];
            const std::size_t sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t> (sequence - (position + 1));
            if (difference == 0)
            {
                if (dequeuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    element = std::move (cell.element);
                    cell.element = T {}; // what the element shares is let go here, not by the next producer
                    cell.sequence.store (position + mask + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false; // empty
            }
            else
            {
                position = dequeuePosition.load (std::memory_order_relaxed);
            }
        }
    }

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        T element {};
    };

    std::unique_ptr<Cell[]> cells;
    std::size_t mask = 0;
    alignas (64) std::atomic<std::size_t> enqueuePosition { 0 };
    alignas (64) std::atomic<std::size_t> dequeuePosition { 0 };
};
} // namespace

template <typename T>
std::unique_ptr<EventQueueBase<T>> makeEventQueue (QueueKind kind, std::size_t room)
{
    if (kind == QueueKind::Bounded)
        return std::make_unique<BoundedEventQueue<T>> (room);
    if (kind == QueueKind::MultiProducer)
        return std::make_unique<MultiProducerEventQueue<T>>();
    return std::make_unique<SingleProducerEventQueue<T>>();
}

template std::unique_ptr<EventQueueBase<EventVariant>> makeEventQueue<EventVariant> (QueueKind, std::size_t);
template std::unique_ptr<EventQueueBase<ServiceNotification>> makeEventQueue<ServiceNotification> (QueueKind, std::size_t);
template std::unique_ptr<EventQueueBase<ExternalDataEvent>> makeEventQueue<ExternalDataEvent> (QueueKind, std::size_t);

} // namespace ORV
