#include "engine/EventQueue.h"

#include <concurrentqueue/concurrentqueue.h>
#include <readerwriterqueue/readerwriterqueue.h>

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
} // namespace

template <typename T>
std::unique_ptr<EventQueueBase<T>> makeEventQueue (QueueKind kind)
{
    if (kind == QueueKind::MultiProducer)
        return std::make_unique<MultiProducerEventQueue<T>>();
    return std::make_unique<SingleProducerEventQueue<T>>();
}

template std::unique_ptr<EventQueueBase<EventVariant>> makeEventQueue<EventVariant> (QueueKind);
template std::unique_ptr<EventQueueBase<ServiceNotification>> makeEventQueue<ServiceNotification> (QueueKind);
template std::unique_ptr<EventQueueBase<ExternalDataEvent>> makeEventQueue<ExternalDataEvent> (QueueKind);

} // namespace ORV
