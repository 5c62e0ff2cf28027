#pragma once
// A recording stand-in for the patch: keeps every clock event and message an
// object sends, in order.
#include "patch/graph/GraphTypes.h"

#include <cmath>
#include <vector>

struct RecordingEvents : ORV::GraphEvents
{
    struct Clock { int32_t id; double time; double value; };
    struct ListMessage { uint32_t tag; uint32_t objectId; std::vector<double> items; double time; };

    std::vector<Clock> clocks;
    std::vector<ListMessage> lists;

    void scheduleClockEventWithValue (int32_t clockId, double time, double value) override
    {
        clocks.push_back ({ clockId, time, value });
    }

    void sendListMessage (uint32_t tag, uint32_t objectId, const double* items, size_t count, double time) override
    {
        lists.push_back ({ tag, objectId, std::vector<double> (items, items + count), time });
    }
};

inline ORV::GraphTime graphTime (double sampleRate, int64_t sampleCounter = 0, int64_t sampleOffset = 0, int64_t blockSize = 64,
                                 double currentTime = 0.0)
{
    ORV::GraphTime t;
    t.sampleRate = sampleRate;
    t.samplePeriod = 1.0 / sampleRate;
    t.sampleCounter = sampleCounter;
    t.sampleOffset = sampleOffset;
    t.blockSize = blockSize;
    t.currentTime = currentTime;
    return t;
}

// Relative comparison for results of exp, cos, atan and pow.
inline bool nearlyEqual (double a, double b, double rel = 1e-12)
{
    if (a == b)
        return true;
    return std::fabs (a - b) <= rel * std::fmax (std::fabs (a), std::fabs (b));
}
