#pragma once
// One-pole low-passes (cutoff as a signal or fixed).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ORV
{

class OnePoleLowpass
{
public:
    // Set-up when the patch re-prepares: coefficients recomputed at the next sample.
    void prepare();
    void perform (const double* x, const double* cutoff, double* out, int64_t n, double sampleRate);
    // first.perform (x1, ...) then second.perform (x2, ...), in one loop: each
    // recursion waits on its own previous sample while the other is computed.
    // The second may filter the first's output (x2 the very block out1): its
    // sample i is computed after the first's, so the two still run in one
    // loop. Where the outputs overlap an input in any other way (or both are
    // one filter) they run one after the other instead.
    static void performPair (OnePoleLowpass& first, const double* x1, const double* cutoff1, double* out1,
                             OnePoleLowpass& second, const double* x2, const double* cutoff2, double* out2,
                             int64_t n, double sampleRate);

    // A filter whose cutoff signal a second one reads next keeps the
    // coefficient of every sample of its block, so that the second one takes
    // them instead of computing the same exponentials again. Sizes that record
    // for blocks of up to maxBlockSize samples (at preparation, never on the
    // audio thread).
    void recordCoefficients (int64_t maxBlockSize);
    // perform(), for a filter that runs after `leader` over the same cutoff
    // block at the same rate: where its cutoff changes it takes the leader's
    // coefficient of that sample. Without a usable record it computes them.
    void performAfter (const OnePoleLowpass& leader, const double* x, const double* cutoff, double* out, int64_t n,
                       double sampleRate);
    // leader.perform (x1, cutoff, out1, ...) then follower.performAfter
    // (leader, x2, cutoff, out2, ...), in one loop: the follower's recursion
    // runs beside the leader's, on the coefficients the leader computes for
    // each sample. x2 may be the block out1. Where the blocks overlap in any
    // other way, where both are one filter, or where the leader keeps no
    // complete record of the block, they run one after the other instead.
    static void performWithFollower (OnePoleLowpass& leader, const double* x1, const double* cutoff, double* out1,
                                     OnePoleLowpass& follower, const double* x2, double* out2, int64_t n,
                                     double sampleRate);

    // Where the cutoff moves, the coefficients' exponentials are computed a
    // stretch at a time in SIMD lanes (blockExp), or one at a time by the C
    // library's exp when off (see onePolesOnLibraryExp).
    bool vectorisedExp = false;

    double lastCutoff = 0.0;
    bool needsUpdate = false;
    double a = 0.0;
    double oneMinusA = 0.0;
    double y1 = 0.0;

protected:
    struct Run;
    template <bool firstHolds, bool secondHolds, bool secondFollows>
    static void runPair (Run& first, Run& second, int64_t n);
    template <bool secondFollows>
    static void runTogether (OnePoleLowpass& firstFilter, Run& first, OnePoleLowpass& secondFilter, Run& second,
                             int64_t n);
    void updateCoefficients (double f, double sampleRate);
    double step (double x);

private:
    // The rate the held coefficients were computed for.
    double coefficientRate = 0.0;

    // The record of the last block: the coefficient of each sample, valid for
    // recordLength samples of recordCutoff at recordRate when recordComplete.
    std::vector<double> coefficientRecord;
    const double* recordCutoff = nullptr;
    int64_t recordLength = 0;
    double recordRate = 0.0;
    bool recordComplete = false;
};

class FixedOnePoleLowpass : public OnePoleLowpass
{
public:
    FixedOnePoleLowpass() = default;
    explicit FixedOnePoleLowpass (double cutoffHz) : cutoff (cutoffHz) {}

    void perform (const double* x, double* out, int64_t n, double sampleRate);
    // first.perform (x1, ...) then second.perform (x2, ...), in one loop (see
    // the one-pole's performPair(); x2 may be the block out1).
    static void performPair (FixedOnePoleLowpass& first, const double* x1, double* out1, FixedOnePoleLowpass& second,
                             const double* x2, double* out2, int64_t n, double sampleRate);

    double cutoff = 0.0;
};

inline constexpr int numOnePoleLowpasses = 23;

// Step of the block's signal order at which each one-pole with a cutoff signal runs.
inline constexpr int onePoleLowpassSteps[numOnePoleLowpasses] = {
    301, 308, 316, 322, 327, 328, 337, 342, 343, 354, 359, 360,
    366, 372, 384, 396, 409, 421, 431, 436, 441, 471, 476,
};

// The one-poles whose output becomes a delay time, and the one that takes their
// coefficients, keep the C library's exp: the delay line holds a delay while it
// repeats exactly, so a last-bit change there restarts a crossfade or moves a
// read by a sample, which is far more than the sound's tolerance. Every other
// one-pole computes its exponentials vectorised.
inline constexpr int onePolesOnLibraryExp[] = { 3, 4 };

constexpr bool onePoleOnLibraryExp (int k)
{
    for (int onLibrary : onePolesOnLibraryExp)
        if (onLibrary == k)
            return true;
    return false;
}

struct FixedOnePoleRow
{
    const char* instance;
    double cutoffHz;
    int step;
};

inline constexpr int numFixedOnePoleLowpasses = 10;

inline constexpr FixedOnePoleRow fixedOnePoleTable[numFixedOnePoleLowpasses] = {
    { "fixedOnePoleLowpass_01", 531.0, 123 },
    { "fixedOnePoleLowpass_02", 760.0, 135 },
    { "fixedOnePoleLowpass_03", 421.0, 167 },
    { "fixedOnePoleLowpass_04", 541.0, 177 },
    { "fixedOnePoleLowpass_05", 441.0, 184 },
    { "fixedOnePoleLowpass_06", 386.0, 192 },
    { "fixedOnePoleLowpass_07", 500.0, 250 },
    { "fixedOnePoleLowpass_08", 270.0, 278 },
    { "fixedOnePoleLowpass_09", 250.0, 453 },
    { "fixedOnePoleLowpass_10", 200.0, 454 },
};

} // namespace ORV
