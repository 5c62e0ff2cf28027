#include "engine/Events.h"

#include <algorithm>
#include <type_traits>

#include "engine/PatcherInterface.h"

namespace ORV {

namespace {
template <typename E, typename = void>
struct HasTime : std::false_type {};
template <typename E>
struct HasTime<E, std::void_t<decltype (std::declval<E&>().time)>> : std::true_type {};

template <typename E, typename = void>
struct HasTarget : std::false_type {};
template <typename E>
struct HasTarget<E, std::void_t<decltype (std::declval<E&>().target)>> : std::true_type {};
} // namespace

int getEventKind (const EventVariant& event) noexcept
{
    return event.valueless_by_exception() ? EVENT_NONE : static_cast<int> (event.index());
}

MillisecondTime getEventTime (const EventVariant& event) noexcept
{
    if (event.valueless_by_exception())
        return 0.0;
    return std::visit (
        [] (const auto& e) -> MillisecondTime {
            using E = std::decay_t<decltype (e)>;
            if constexpr (HasTime<E>::value)
                return e.time;
            else
                return 0.0;
        },
        event);
}

void setEventTime (EventVariant& event, MillisecondTime time) noexcept
{
    if (event.valueless_by_exception())
        return;
    std::visit (
        [time] (auto& e) {
            using E = std::decay_t<decltype (e)>;
            if constexpr (HasTime<E>::value)
                e.time = time;
        },
        event);
}

EventTarget* getEventTarget (const EventVariant& event) noexcept
{
    if (event.valueless_by_exception())
        return nullptr;
    return std::visit (
        [] (const auto& e) -> EventTarget* {
            using E = std::decay_t<decltype (e)>;
            if constexpr (HasTarget<E>::value)
                return e.target;
            else
                return nullptr;
        },
        event);
}

void setEventTarget (EventVariant& event, EventTarget* target) noexcept
{
    if (event.valueless_by_exception())
        return;
    std::visit (
        [target] (auto& e) {
            using E = std::decay_t<decltype (e)>;
            if constexpr (HasTarget<E>::value)
            {
                using T = std::remove_pointer_t<decltype (e.target)>;
                if constexpr (std::is_same_v<T, EventTarget>)
                    e.target = target;
                else
                    e.target = dynamic_cast<T*> (target);
            }
        },
        event);
}

void insertEventByTime (std::vector<EventVariant>& events, EventVariant&& event)
{
    const MillisecondTime time = getEventTime (event);
    auto position = std::upper_bound (events.begin(), events.end(), time,
                                      [] (MillisecondTime t, const EventVariant& e) { return t < getEventTime (e); });
    events.insert (position, std::move (event));
}

} // namespace ORV
