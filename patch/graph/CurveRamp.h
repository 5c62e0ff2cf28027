#pragma once
// A curve ramp turns a list of (target, time in ms, curve) triplets into an
// exponentially shaped signal: the graph's envelopes.
#include "patch/graph/GraphTypes.h"
#include "patch/graph/RampLanes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ORV
{

struct CurveRampRow
{
    const char* instance;
    int32_t completionClockId;
};

class CurveRamp
{
public:
    static constexpr size_t reservedValues = 192;

    // 100/23 rounded to double, and 1 / (exp(K) - 1).
    static constexpr double shapeK = 4.3478260869565215;

    CurveRamp() : CurveRamp (0) {}
    explicit CurveRamp (int32_t completionClockId);
    explicit CurveRamp (const CurveRampRow& row) : CurveRamp (row.completionClockId) {}

    // Copies keep the reserved room of the list, so that a copied ramp does
    // not allocate on the audio thread either.
    CurveRamp (const CurveRamp& other);
    CurveRamp& operator= (const CurveRamp& other) = default;
    CurveRamp (CurveRamp&&) noexcept = default;
    CurveRamp& operator= (CurveRamp&&) noexcept = default;

    void prepare();
    void setSegments (const double* v, size_t length, const GraphTime& time);
    // One ramp on its own (performSideBySide of one, then reportCompletion):
    // writes n samples and reports completion through `events` (may be null)
    // when the last pending segment ends.
    void perform (double* out, int64_t n, const GraphTime& time, GraphEvents* events);

    // Several ramps over the same block, each into its own `outs[k]`, with the
    // same samples as one perform each. A ramp's sum through its segment is a
    // chain of dependent additions, one sample after the other; the ramps'
    // chains are independent, so running them side by side lets their
    // latencies overlap. Nothing is reported here: each ramp reports its
    // completion afterwards with reportCompletion, at the place in the block
    // where its perform would have run, so that its clock keeps its place among
    // the block's other events.
    static void performSideBySide (CurveRamp* ramps, double* const* outs, int count, int64_t n, const GraphTime& time);
    void reportCompletion (const GraphTime& time, GraphEvents* events);

    double defaultTime = 0.0;
    double defaultCurve = 0.0;
    double currentValue = 0.0;
    double segmentSample = 0.0;
    double segmentStart = 0.0;
    int32_t completionClockId = 0;

    size_t pendingValues() const { return segments.size(); }
    const std::vector<double>& pendingSegments() const { return segments; }

    // gain and rate of one segment of `samples` samples with curve c.
    static void segmentShape (double c, double samples, double& gain, double& rate);

private:
    // performSideBySide's work for one ramp, up to the sum through the segment
    // still running at the end of the block: returns the sample that segment
    // starts at (n when none runs to the end), and leaves in out[from, n) the
    // term each of its samples adds. currentValue and segmentStart are then
    // the values that sum starts from.
    // A segment that runs through the whole block on blockExpProgression's
    // products (more than progressionStride samples; 0 for none) is left to
    // the sums instead: `deferred` set, `progression` describing it, out
    // untouched.
    int64_t performUpToOpenSegment (double* out, int64_t n, const GraphTime& time, int64_t progressionStride,
                                    CurveProgression& progression, bool& deferred);

    std::vector<double> segments;   // target, end sample number, gain, rate
    CurvePowers powers;             // of the running segment's rate
    bool completionDue = false;     // the last segment ended in a side-by-side block
};

inline constexpr int numCurveRamps = 14;

inline constexpr CurveRampRow curveRampTable[numCurveRamps] = {
    { "curveRamp_01", 478825112 },
    { "curveRamp_02", 1273152339 },
    { "curveRamp_03", 1284658906 },
    { "curveRamp_04", -1080296361 },
    { "curveRamp_05", 96427989 },
    { "curveRamp_06", 861222235 },
    { "curveRamp_07", 2037946585 },
    { "curveRamp_08", -1451186917 },
    { "curveRamp_09", 1655549462 },
    { "curveRamp_10", -1462693484 },
    { "curveRamp_11", 107934556 },
    { "curveRamp_12", -274462567 },
    { "curveRamp_13", -697899238 },
    { "curveRamp_14", 1667056029 },
};

} // namespace ORV
