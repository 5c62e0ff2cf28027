#pragma once
// What the ramp families share about their list of pending segments: the list
// keeps a reserved capacity so that the audio thread never grows it, and the
// patch hears once the last segment has been played.
#include "patch/graph/GraphTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ORV
{

// A copy of another ramp's list, with room for at least `reserved` values.
inline void copySegments (std::vector<double>& to, const std::vector<double>& from, std::size_t reserved)
{
    to.reserve (from.size() > reserved ? from.size() : reserved);
    to.assign (from.begin(), from.end());
}

inline void reserveSegments (std::vector<double>& segments, std::size_t reserved)
{
    if (segments.capacity() < reserved)
        segments.reserve (reserved);
}

// Drops the finished first segment (`width` values); when none is left, the
// completion clock fires at the end of the block.
inline void finishFirstSegment (std::vector<double>& segments, std::ptrdiff_t width, int32_t completionClockId,
                                const GraphTime& time, GraphEvents* events)
{
    segments.erase (segments.begin(), segments.begin() + width);
    if (segments.empty() && events != nullptr)
        events->scheduleClockEventWithValue (completionClockId, time.endOfBlockTime(), 0.0);
}

} // namespace ORV
