#pragma once
// The peak limiter of each output chain: no latency, an instant clamp at the
// threshold and a slow exponential recovery.
#include <cstddef>
#include <cstdint>

namespace ORV
{

class Limiter
{
public:
    // Release coefficient for the rate; the DC blocker's memory cleared.
    // The gain carries over, so the fade-in after construction is not restarted.
    void prepare (double sampleRate);
    void perform (const double* in, double* out, int64_t n);
    // first.perform (in1, ...) then second.perform (in2, ...), in one loop:
    // each limiter's gain waits on its own previous sample's while the other's
    // is computed. Where an output overlaps the other limiter's blocks, or
    // either limiter is bypassed or blocks DC, they run one after the other.
    static void performPair (Limiter& first, const double* in1, double* out1, Limiter& second, const double* in2,
                             double* out2, int64_t n);

    double bypass = 0.0;
    double dcBlock = 0.0;
    double preamp = 1.0;
    double postamp = 1.0;
    double threshold = 1.0;
    double release = 1000.0;
    double lookahead = 100.0;

    double releaseCoeff = 0.0;
    double previousGain = 0.0;
    double dcX1 = 0.0;
    double dcY1 = 0.0;

private:
    struct Run;
    struct Prepared;
};

// `output` is the output the chain finally reaches through the block's signal
// order: the width and tone steps cross the chains over, so the first chain
// ends in output 2 and the second in output 1.
struct LimiterRow
{
    const char* instance;
    int step;
    int chain;
    int output;
};

inline constexpr int numLimiters = 2;

inline constexpr LimiterRow limiterTable[numLimiters] = {
    { "limiter_01", 410, 1, 2 },
    { "limiter_02", 422, 2, 1 },
};

} // namespace ORV
