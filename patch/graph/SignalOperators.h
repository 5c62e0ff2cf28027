#pragma once
// The small per-sample operators between the graph's objects: the generic ones
// used at many steps, the fixed operators with their constants built in, and
// the block stores that carry a signal from one block into the next.
// Every operator reads blocks of n doubles and writes one; the output may be
// the same block as an input, since each sample depends only on its own index.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ORV
{

// One sample clipped: the lower bound first, then the upper one; a NaN passes.
inline double clipSample (double v, double lo, double hi)
{
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return v;
}

// Generic operators.
void signalCopy (const double* in, double* out, int64_t n);
void signalAdd (const double* a, const double* b, double* out, int64_t n);
void signalMultiply (const double* a, const double* b, double* out, int64_t n);
void signalScale (const double* in, double factor, double* out, int64_t n);
void signalOffset (const double* in, double offset, double* out, int64_t n);   // in + offset
void signalMsToSamples (const double* in, double sampleRate, double* out, int64_t n);   // (in * sampleRate) * 0.001
void signalReciprocal (const double* in, double* out, int64_t n);   // 1 / in, +0 for 0
void signalDivideFrom (double numerator, const double* in, double* out, int64_t n);   // numerator / in
void signalFiniteOnly (const double* in, double* out, int64_t n);   // infinities and NaNs become +0
void signalMix (const double* a, const double* b, const double* w, double* out, int64_t n);   // a + (b - a) * w
void signalClipUnit (const double* in, double* out, int64_t n);
void signalClip (const double* in, double lo, double hi, double* out, int64_t n);   // lo first, then hi; NaN passes
void signalTriangle (const double* phase, const double* duty, double* out, int64_t n);   // triangleShape() of each sample
void signalZeroNonFinite (const double* in, double* out, int64_t n);   // exponent fields 0x7FE and 0x7FF become +0
double signalPeakMagnitude (const double* in, int64_t n);   // largest |in|, NaNs left out; -infinity for none
int64_t signalFindMagnitude (const double* in, double magnitude, int64_t n);   // first |in[i]| == magnitude; n for none
void signalFill (double value, double* out, int64_t n);   // every sample value

// Fixed operators. Constants are written as the arithmetic produces them.
void signalOperator_01 (const double* phase, const double* duty, double* out, int64_t n);   // triangle
void signalOperator_02 (const double* in, double sampleRate, double* out, int64_t n);       // ms to samples
void signalOperator_03 (const double* in, double* out, int64_t n);   // 0..200 -> 0.7..1.0
void signalOperator_04 (const double* in, double* out, int64_t n);   // 0..200 -> 0.33..1.7
void signalOperator_05 (const double* in, double* out, int64_t n);   // atan

// atan of every sample (blockAtan), computed once when the whole block holds
// one value, as a control signal does.
void signalAtan (const double* in, double* out, int64_t n);
void signalOperator_06 (const double* in, double* out, int64_t n);   // reciprocal, 0 for 0
void signalOperator_07 (const double* in, double* out, int64_t n);   // 0..200 -> 0.35..1.8
void signalOperator_08 (const double* in, double* out, int64_t n);   // x 0.01
void signalOperator_09 (const double* in, double* out, int64_t n);   // clip 0 .. 1.13
void signalOperator_10 (const double* in, double* out, int64_t n);   // clip 1 .. 20000
void signalOperator_11 (const double* in, double lo, double hi, double* out, int64_t n);   // (hi - lo) * in + lo
void signalOperator_12 (const double* in, double* out, int64_t n);   // + 0.7
void signalOperator_13 (double timeMs, double sampleRate, double* out, int64_t n);          // scalar ms to samples
void signalOperator_14 (const double* in, double sampleRate, double* out, int64_t n);       // sampleRate / in
void signalOperator_15 (const double* in, double* out, int64_t n);   // x 0.5
void signalOperator_16 (const double* b, const double* w, double m, double* out, int64_t n);   // (b - m) * w + m
void signalOperator_17 (const double* in, double* out, int64_t n);   // clip 0.01 .. 19
void signalOperator_18 (const double* in, double* out, int64_t n);   // clip 0.1 .. 1
void signalOperator_19 (const double* in, double* out, int64_t n);   // clip 0.2 .. 3500
void signalOperator_20 (const double* in, double* out, int64_t n);   // clip 0.001 .. 20000
void signalOperator_21 (const double* in, double* out, int64_t n);   // 0..1 -> 0.3..0.9
void signalOperator_22 (const double* in, double* out, int64_t n);   // clip 20 .. 20000
void signalOperator_23 (const double* in, double* out, int64_t n);   // clip 0 .. 0.99
void signalOperator_24 (const double* in, double* out, int64_t n);   // 1 - in
void signalOperator_25 (const double* a, const double* b, const double* c, double* out, int64_t n);   // (a + b) + c
void signalOperator_26 (const double* in, double* out, int64_t n);   // x 0.35
void signalOperator_27 (const double* in, double* out, int64_t n);   // clip 20 .. 13000
void signalOperator_28 (const double* in, double* out, int64_t n);   // x 0.9
void signalOperator_29 (const double* in, double* out, int64_t n);   // x 1.08
void signalOperator_30 (const double* in, double* out, int64_t n);   // x -1
void signalOperator_31 (const double* in, double* out, int64_t n);   // clip 0 .. 2
void signalOperator_32 (const double* a, const double* b, const double* w, double* out, int64_t n);   // (b - a) * (w - 0) + a
void signalOperator_33 (const double* a, const double* b, double* out, int64_t n);   // a - b
void signalOperator_34 (const double* in, double* out, int64_t n);   // sign bit cleared
void signalOperator_35 (const double* in, double* out, int64_t n);   // x 0.75
void signalOperator_36 (const double* in, double* out, int64_t n);   // x 1.03
void signalOperator_37 (const double* a, const double* b, double* out, int64_t n);   // b if b > a, else a
void signalOperator_38 (const double* in, double* out, int64_t n);   // x 3.5
void signalOperator_39 (const double* in, double* out, int64_t n);   // x 4.0

// The triangle of signalOperator_01 for one sample.
double triangleShape (double phase, double duty);

// One of the graph's seven block stores. Its writer copies a block in, its
// reader copies the stored block out; sized when the patch prepares (grown
// only, old samples kept, new ones zero).
class SignalStore
{
public:
    void prepare (int64_t maxBlockSize);
    // Sized again for a larger block after the recorded size had shrunk: the
    // samples up to keptSamples stay, every later one up to maxBlockSize reads
    // 0, as in a fresh store, even where the storage already held them.
    void prepare (int64_t keptSamples, int64_t maxBlockSize);
    void write (const double* in, int64_t n);   // the writer operation
    void writeFiniteOnly (const double* in, int64_t n);   // the same, infinities and NaNs stored as +0
    void read (double* out, int64_t n) const;   // the reader operation
    const double* data() const { return samples.data(); }
    int64_t size() const { return (int64_t) samples.size(); }

private:
    std::vector<double> samples;
};

// Number of block stores and fixed operators the graph uses.
inline constexpr int numSignalStores = 7;
inline constexpr int numSignalStoreOperations = 14;
inline constexpr int numFixedSignalOperators = 39;

// Which store operation writes and which reads each store, and their steps in
// the block's signal order (the reader runs first in all but the last pair).
struct SignalStoreRow
{
    int store;
    const char* writer;
    int writerStep;
    const char* reader;
    int readerStep;
};

inline constexpr SignalStoreRow signalStoreTable[numSignalStores] = {
    { 1, "signalStore_03", 326, "signalStore_01", 283 },
    { 2, "signalStore_04", 335, "signalStore_02", 288 },
    { 3, "signalStore_11", 392, "signalStore_05", 336 },
    { 4, "signalStore_14", 478, "signalStore_06", 346 },
    { 5, "signalStore_12", 469, "signalStore_07", 353 },
    { 6, "signalStore_13", 473, "signalStore_08", 363 },
    { 7, "signalStore_09", 374, "signalStore_10", 376 },
};

} // namespace ORV
