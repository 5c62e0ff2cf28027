#pragma once
// Objects that observe signals and report them out of the patch: snapshots
// (sampled values handed to the patch's clock handling), number~ monitors
// ("monitor" reports of a value) and scope~ monitors ("monitor" lists of peak
// points).
#include "patch/graph/GraphTypes.h"

#include <cstdint>
#include <vector>

namespace ORV
{

inline constexpr uint32_t monitorTag = graphTagHash ("monitor");
inline constexpr uint32_t setupTag = graphTagHash ("setup");

struct SnapshotRow
{
    const char* instance;
    int32_t clockId;
    const char* outport;
    int step;
};

class Snapshot
{
public:
    Snapshot() = default;
    explicit Snapshot (int32_t clockId) : clockId (clockId) {}
    explicit Snapshot (const SnapshotRow& row) : clockId (row.clockId) {}

    void perform (const double* in, int64_t n, const GraphTime& time, GraphEvents* events);

    double interval = 30.0;
    int64_t sampleCount = 0;
    double nextSample = 0.0;
    int32_t clockId = 0;
};

struct NumberMonitorRow
{
    const char* instance;
    const char* name;
    int32_t clockId;
    int step;
    bool outputUsed;
};

class NumberMonitor
{
public:
    NumberMonitor() = default;
    NumberMonitor (const char* name, int32_t clockId);
    explicit NumberMonitor (const NumberMonitorRow& row) : NumberMonitor (row.name, row.clockId) {}

    // The one-time set-up at initialisation (the patch announces the monitor).
    void setup() { mode = 1; }
    void prepare (double sampleRate);
    void perform (const double* in, double* out, int64_t n, const GraphTime& time, GraphEvents* events);

    const char* name = "";
    uint32_t objectId = 0;
    int32_t clockId = 0;

    int64_t mode = 0;
    double sigValue = 0.0;
    double rampTime = 0.0;   // ms, 0 in every instance
    double rampSamples = 0.0;
    double rampTarget = 0.0;
    double glideValue = 0.0;
    double rampIncrement = 0.0;
    double rampStepsLeft = 0.0;
    int64_t monitorInterval = 0;
    int64_t monitorCountdown = 0;
    double lastMonitored = 0.0;
};

struct ScopeMonitorRow
{
    const char* instance;
    const char* name;
    int pointSpacing;
    int step;
};

class ScopeMonitor
{
public:
    static constexpr int pointsPerList = 128;

    ScopeMonitor() : ScopeMonitor ("", 256) {}
    ScopeMonitor (const char* name, int pointSpacing);
    explicit ScopeMonitor (const ScopeMonitorRow& row) : ScopeMonitor (row.name, row.pointSpacing) {}

    // Copies keep the point list's reserved room.
    ScopeMonitor (const ScopeMonitor& other);
    ScopeMonitor& operator= (const ScopeMonitor& other) = default;
    ScopeMonitor (ScopeMonitor&&) noexcept = default;
    ScopeMonitor& operator= (ScopeMonitor&&) noexcept = default;

    // Peak mode, countdown restarted, "setup" announced at time.currentTime.
    // Also makes sure the point list has its room.
    void prepare (const GraphTime& time, GraphEvents* events);
    void perform (const double* in, const double* in2, int64_t n, const GraphTime& time, GraphEvents* events);

    const char* name = "";
    uint32_t objectId = 0;
    int pointSpacing = 256;

    int64_t mode = 0;
    double countdown = 256.0;
    double peak = 0.0;
    double peakSign = 1.0;
    std::vector<double> points;
};

inline constexpr int numSnapshots = 4;

inline constexpr SnapshotRow snapshotTable[numSnapshots] = {
    { "snapshot_01", -1508480176, "feedbackA", 253 },
    { "snapshot_02", 1646922831, "feedbackB", 281 },
    { "snapshot_03", 770648402, "lfRms", 460 },
    { "snapshot_04", -368915887, "hfRms", 467 },
};

inline constexpr int numNumberMonitors = 9;

inline constexpr NumberMonitorRow numberMonitorTable[numNumberMonitors] = {
    { "numberMonitor_01", "number~_obj-25", 1480712303, 38, true },
    { "numberMonitor_02", "number~_obj-24", -2112425490, 48, true },
    { "numberMonitor_03", "number~_obj-285", 694892522, 95, true },
    { "numberMonitor_04", "number~_obj-384", 2098551528, 146, false },
    { "numberMonitor_05", "number~_obj-136", -708766484, 186, false },
    { "numberMonitor_06", "number~_obj-1089", -1410595987, 211, false },
    { "numberMonitor_07", "number~_obj-371", 1396722025, 217, false },
    { "numberMonitor_08", "number~_obj-388", -1494586265, 228, false },
    { "numberMonitor_09", "number~_obj-167", -6936981, 236, true },
};

inline constexpr int numScopeMonitors = 22;

inline constexpr ScopeMonitorRow scopeMonitorTable[numScopeMonitors] = {
    { "scopeMonitor_01", "scope~_obj-37", 256, 62 },
    { "scopeMonitor_02", "scope~_obj-105", 256, 124 },
    { "scopeMonitor_03", "scope~_obj-244", 291, 129 },
    { "scopeMonitor_04", "scope~_obj-1205", 256, 141 },
    { "scopeMonitor_05", "scope~_obj-1040", 256, 147 },
    { "scopeMonitor_06", "scope~_obj-1926", 256, 169 },
    { "scopeMonitor_07", "scope~_obj-94", 256, 172 },
    { "scopeMonitor_08", "scope~_obj-734", 291, 193 },
    { "scopeMonitor_09", "scope~_obj-1090", 256, 213 },
    { "scopeMonitor_10", "scope~_obj-832", 256, 234 },
    { "scopeMonitor_11", "scope~_obj-777", 291, 240 },
    { "scopeMonitor_12", "scope~_obj-255", 256, 251 },
    { "scopeMonitor_13", "scope~_obj-313", 256, 252 },
    { "scopeMonitor_14", "scope~_obj-375", 619, 257 },
    { "scopeMonitor_15", "scope~_obj-1325", 256, 265 },
    { "scopeMonitor_16", "scope~_obj-312", 256, 280 },
    { "scopeMonitor_17", "scope~_obj-256", 256, 282 },
    { "scopeMonitor_18", "scope~_obj-133", 256, 375 },
    { "scopeMonitor_19", "scope~_obj-173", 256, 452 },
    { "scopeMonitor_20", "scope~_obj-311", 256, 459 },
    { "scopeMonitor_21", "scope~_obj-310", 256, 466 },
    { "scopeMonitor_22", "scope~_obj-287", 256, 468 },
};

// The three scopes of the second oscillator subpatch, in the order it runs them.
inline constexpr int numSubpatchScopeMonitors = 3;
inline constexpr const char* subpatchScopeNames[numSubpatchScopeMonitors] = {
    "patcher_obj-511/scope~_obj-10",
    "patcher_obj-511/scope~_obj-9",
    "patcher_obj-511/scope~_obj-12",
};

} // namespace ORV
