#pragma once
// The two-pole resonator, with its frequency and Q as signals.
#include <cstdint>

namespace ORV
{

class Resonator
{
public:
    void prepare();
    void perform (const double* x, const double* frequency, const double* q, double* out, int64_t n, double sampleRate);
    // first.perform (x1, ...) then second.perform (x2, ...), in one loop: each
    // recursion waits on its own previous samples while the other is computed.
    // The two may filter the same input block. Where an output overlaps any
    // other block of the pair (or both are one resonator) they run one after
    // the other instead.
    static void performPair (Resonator& first, const double* x1, const double* frequency1, const double* q1,
                             double* out1, Resonator& second, const double* x2, const double* frequency2,
                             const double* q2, double* out2, int64_t n, double sampleRate);

    double r = 0.0, b1 = 0.0, b2 = 0.0, gain = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double lastFrequency = 0.0, lastQ = 0.0;

private:
    struct Run;
    struct Stretch;
};

inline constexpr int numResonators = 2;
inline constexpr int resonatorSteps[numResonators] = { 294, 310 };

} // namespace ORV
