#pragma once
// A linear ramp turns a list of (target, time in ms) pairs into one value per
// sample. Segment ends are absolute sample numbers on the patch's sample
// counter, so a list arriving mid-block starts exactly at its sample offset.
#include "patch/graph/GraphTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ORV
{

struct LinearRampRow
{
    const char* instance;
    double initialValue;
    int32_t completionClockId;
};

class LinearRamp
{
public:
    // Room for segment lists reserved up front, so that lists arriving on the
    // audio thread do not allocate.
    static constexpr size_t reservedValues = 192;

    LinearRamp() : LinearRamp (0.0, 0) {}
    LinearRamp (double initialValue, int32_t completionClockId);
    explicit LinearRamp (const LinearRampRow& row) : LinearRamp (row.initialValue, row.completionClockId) {}

    // Ramps keep their position across preparations; this only makes sure the
    // segment list has its room.
    // Copies keep the reserved room of the list, so that a copied ramp does
    // not allocate on the audio thread either.
    LinearRamp (const LinearRamp& other);
    LinearRamp& operator= (const LinearRamp& other) = default;
    LinearRamp (LinearRamp&&) noexcept = default;
    LinearRamp& operator= (LinearRamp&&) noexcept = default;

    void prepare();

    // The segment-list input. `v` holds `length` values: target, time pairs.
    void setSegments (const double* v, size_t length, const GraphTime& time);
    // Writes n samples; reports completion through `events` when the last
    // pending segment ends (events may be null).
    void perform (double* out, int64_t n, const GraphTime& time, GraphEvents* events);

    double defaultTime = 0.0;
    double currentValue = 0.0;
    int32_t completionClockId = 0;

    size_t pendingValues() const { return segments.size(); }
    const std::vector<double>& pendingSegments() const { return segments; }

private:
    std::vector<double> segments;   // target, increment, end sample number
};

inline constexpr int numLinearRamps = 43;

inline constexpr LinearRampRow linearRampTable[numLinearRamps] = {
    { "linearRamp_01", 4.0, -611804912 },
    { "linearRamp_02", 4.0, -229407789 },
    { "linearRamp_03", 4.0, 947316561 },
    { "linearRamp_04", 5.0, -559258797 },
    { "linearRamp_05", 5.0, 999862676 },
    { "linearRamp_06", 3.0, -1788529262 },
    { "linearRamp_07", 3.0, -1376599158 },
    { "linearRamp_08", 5.0, -1735983147 },
    { "linearRamp_09", 1.0, -982695468 },
    { "linearRamp_10", 11.0, -994202035 },
    { "linearRamp_11", 6.0, 182522315 },
    { "linearRamp_12", 16.0, -281953904 },
    { "linearRamp_13", 7.0, -1365092591 },
    { "linearRamp_14", 16.0, 2124040911 },
    { "linearRamp_15", 4.0, 194028882 },
    { "linearRamp_16", 12.0, 1753150355 },
    { "linearRamp_17", 0.0, -1841075377 },
    { "linearRamp_18", 5.0, -240914356 },
    { "linearRamp_19", 3.0, -2129886837 },
    { "linearRamp_20", 3.0, -1035241583 },
    { "linearRamp_21", 3.0, -570765364 },
    { "linearRamp_22", 3.0, 141482767 },
    { "linearRamp_23", 7.0, 523879890 },
    { "linearRamp_24", 2.0, 564919438 },
    { "linearRamp_25", 3.0, 988356109 },
    { "linearRamp_26", 3.3, 512373323 },
    { "linearRamp_27", 3.0, -1747489714 },
    { "linearRamp_28", 3.0, -188368241 },
    { "linearRamp_29", 3.0, 1700604240 },
    { "linearRamp_30", 5.0, 1370753232 },
    { "linearRamp_31", 12.0, 2071494796 },
    { "linearRamp_32", 12.0, 894770446 },
    { "linearRamp_33", 4.0, -1800035829 },
    { "linearRamp_34", 12.0, -664351027 },
    { "linearRamp_35", 3.0, 1318207117 },
    { "linearRamp_36", 5.0, 935809994 },
    { "linearRamp_37", 4.0, -623311479 },
    { "linearRamp_38", 5.0, -2118380270 },
    { "linearRamp_39", 2.0, 1741643788 },
    { "linearRamp_40", 2.0, -1417638706 },
    { "linearRamp_41", 4.0, 129976200 },
    { "linearRamp_42", 3.0, 1689097673 },
    { "linearRamp_43", 2.0, -1046748150 },
};

} // namespace ORV
