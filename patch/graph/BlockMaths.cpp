// Compiled once per SIMD width (Highway's foreach_target re-includes this
// file); the width is chosen at run time when the functions are first called.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/BlockMaths.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Runs f over whole vectors, and over the last few samples through one
// vector's worth of scratch. Lanes the polynomial cannot take (outside
// [-limit, limit], or not finite) are recomputed by the C library's function.
template <typename Vectorised, typename Library>
inline void overBlock (const double* in, double* out, int64_t n, double limit, Vectorised f, Library library)
{
    const hn::ScalableTag<double> d;
    const int64_t lanes = (int64_t) hn::Lanes (d);
    const auto bound = hn::Set (d, limit);
    // src and dst may be the same block.
    auto one = [&] (const double* src, double* dst, int64_t count) {
        const auto x = hn::LoadU (d, src);
        // A NaN compares false, so it lands in the second branch too.
        if (hn::AllTrue (d, hn::Le (hn::Abs (x), bound)))
        {
            hn::StoreU (f (d, x), d, dst);
            return;
        }
        HWY_ALIGN double inputs[HWY_MAX_BYTES / sizeof (double)];
        hn::Store (x, d, inputs);
        // The polynomial sees 0 in those lanes: a NaN or a huge value would
        // reach an integer conversion that is undefined for it.
        const auto usable = hn::Le (hn::Abs (x), bound);
        hn::StoreU (f (d, hn::IfThenElseZero (usable, x)), d, dst);
        for (int64_t k = 0; k < count; ++k)
            if (! (std::fabs (inputs[k]) <= limit))
                dst[k] = library (inputs[k]);
    };

    int64_t i = 0;
    for (; i + lanes <= n; i += lanes)
        one (in + i, out + i, lanes);
    if (i < n)
    {
        HWY_ALIGN double scratchIn[HWY_MAX_BYTES / sizeof (double)] = {};
        HWY_ALIGN double scratchOut[HWY_MAX_BYTES / sizeof (double)];
        const int64_t rest = n - i;
        for (int64_t k = 0; k < rest; ++k)
            scratchIn[k] = in[i + k];
        one (scratchIn, scratchOut, rest);
        for (int64_t k = 0; k < rest; ++k)
            out[i + k] = scratchOut[k];
    }
}

void AtanBlock (const double* in, double* out, int64_t n)
{
    overBlock (in, out, n, HUGE_VAL, [] (auto d, auto x) { return hn::Atan (d, x); },
               [] (double x) { return std::atan (x); });
}

// Beyond 706 the polynomial overflows; below -708 the result is subnormal or
// 0, which the C library rounds its own way.
void ExpBlock (const double* in, double* out, int64_t n)
{
    overBlock (in, out, n, 700.0, [] (auto d, auto x) { return hn::Exp (d, x); },
               [] (double x) { return std::exp (x); });
}

// exp (r * (ns + k)) for k < count, ns a whole count below 2^52. The
// exponents step by r, so exp (r * (B + j)) = exp (r * B) * exp (r * j): one
// exponential per `stride` samples for the bases B = ns, ns + stride, ..., W
// bases per vector, and the powers exp (r * j), j < stride, once per call; then
// one multiply per sample. Only when every exponent is within the polynomial's
// range: |r * (ns + k)| grows with k (and rounding keeps that order), so the
// last one says it for all. Otherwise, and for stretches too short to share a
// base, each sample takes its own exponential as ExpBlock gives it.
constexpr int64_t progressionStride = 8;

void ExpProgressionBlock (double* out, int64_t count, double r, double ns)
{
    const hn::ScalableTag<double> d;
    const int64_t lanes = (int64_t) hn::Lanes (d);
    constexpr int64_t maxLanes = HWY_MAX_BYTES / sizeof (double);
    // A whole number of vectors, and at least 8 samples so that narrow widths
    // share each base as widely.
    const int64_t stride = lanes > progressionStride ? lanes : progressionStride;
    constexpr double limit = 700.0;
    const auto rate = hn::Set (d, r);
    const auto counts = hn::Iota (d, 0.0);

    const double last = r * (ns + (double) (count - 1));
    if (count <= stride || ! (std::fabs (last) <= limit))
    {
        int64_t k = 0;
        for (; k + lanes <= count; k += lanes)
            hn::StoreU (hn::Mul (rate, hn::Add (hn::Set (d, ns + (double) k), counts)), d, out + k);
        for (; k < count; ++k)
            out[k] = r * (ns + (double) k);
        ExpBlock (out, out, count);
        return;
    }

    // Powers and bases past the last sample are never used; those beyond the
    // polynomial's range are computed at 0 instead.
    const auto bound = hn::Set (d, limit);
    auto expWithin = [&] (auto x) { return hn::Exp (d, hn::IfThenElseZero (hn::Le (hn::Abs (x), bound), x)); };

    HWY_ALIGN double powers[maxLanes > progressionStride ? maxLanes : progressionStride];
    for (int64_t j = 0; j < stride; j += lanes)
        hn::Store (expWithin (hn::Mul (rate, hn::Add (hn::Set (d, (double) j), counts))), d, powers + j);

    HWY_ALIGN double bases[maxLanes];
    const auto baseSteps = hn::Mul (counts, hn::Set (d, (double) stride));
    int64_t i = 0;
    while (i < count)
    {
        hn::Store (expWithin (hn::Mul (rate, hn::Add (hn::Set (d, ns + (double) i), baseSteps))), d, bases);
        for (int64_t b = 0; b < lanes && i < count; ++b)
        {
            const auto base = hn::Set (d, bases[b]);
            for (int64_t j = 0; j < stride && i < count; j += lanes, i += lanes)
            {
                const auto v = hn::Mul (base, hn::Load (d, powers + j));
                if (i + lanes <= count)
                {
                    hn::StoreU (v, d, out + i);
                    continue;
                }
                HWY_ALIGN double rest[maxLanes];
                hn::Store (v, d, rest);
                for (int64_t k = 0; i + k < count; ++k)
                    out[i + k] = rest[k];
            }
        }
    }
}

// Beyond +-39000 the polynomial's range reduction loses its accuracy.
void CosBlock (const double* in, double* out, int64_t n)
{
    overBlock (in, out, n, 39000.0, [] (auto d, auto x) { return hn::Cos (d, x); },
               [] (double x) { return std::cos (x); });
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"
#include "patch/graph/BlockMaths.h"

#include <atomic>
#include <vector>

namespace ORV
{
HWY_EXPORT (AtanBlock);
HWY_EXPORT (ExpBlock);
HWY_EXPORT (ExpProgressionBlock);
HWY_EXPORT (CosBlock);

namespace
{
std::atomic<bool> libraryMaths { false };

// The widths compiled in that this machine runs, best first; taken before any
// width is forced.
const std::vector<int64_t>& machineTargets()
{
    static const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
    return targets;
}
} // namespace

void useLibraryMaths (bool useLibrary) { libraryMaths.store (useLibrary, std::memory_order_relaxed); }
bool usesLibraryMaths() { return libraryMaths.load (std::memory_order_relaxed); }

namespace
{
// The C library's function sample by sample while useLibraryMaths is on, else
// the lanes at the chosen width.
template <typename Library, typename Lanes>
inline void libraryOrLanes (const double* in, double* out, int64_t n, Library library, Lanes lanes)
{
    if (n <= 0)
        return;
    if (usesLibraryMaths())
    {
        for (int64_t i = 0; i < n; ++i)
            out[i] = library (in[i]);
        return;
    }
    lanes (in, out, n);
}
} // namespace

void blockAtan (const double* in, double* out, int64_t n)
{
    libraryOrLanes (in, out, n, [] (double x) { return std::atan (x); }, ORV_DISPATCH (AtanBlock));
}

void blockExp (const double* in, double* out, int64_t n)
{
    libraryOrLanes (in, out, n, [] (double x) { return std::exp (x); }, ORV_DISPATCH (ExpBlock));
}

void blockExpProgression (double* out, int64_t count, double r, double ns)
{
    if (count <= 0)
        return;
    if (usesLibraryMaths())
    {
        for (int64_t k = 0; k < count; ++k)
            out[k] = std::exp (r * (ns + (double) k));
        return;
    }
    ORV_DISPATCH (ExpProgressionBlock) (out, count, r, ns);
}

void blockCos (const double* in, double* out, int64_t n)
{
    libraryOrLanes (in, out, n, [] (double x) { return std::cos (x); }, ORV_DISPATCH (CosBlock));
}

void prepareBlockMaths()
{
    double x[2] = { 0.0, 0.0 };
    ORV_DISPATCH (AtanBlock) (x, x, 2);
    ORV_DISPATCH (ExpBlock) (x, x, 2);
    ORV_DISPATCH (ExpProgressionBlock) (x, 2, 0.0, 0.0);
    ORV_DISPATCH (CosBlock) (x, x, 2);
}

int numBlockMathsTargets() { return (int) machineTargets().size(); }

const char* blockMathsTargetName (int index)
{
    return index >= 0 && index < numBlockMathsTargets() ? hwy::TargetName (machineTargets()[(size_t) index]) : "";
}

void forceBlockMathsTarget (int index)
{
    machineTargets();
    hwy::SetSupportedTargetsForTest (index >= 0 && index < numBlockMathsTargets() ? machineTargets()[(size_t) index]
                                                                                   : 0);
    hwy::GetChosenTarget().Update (hwy::SupportedTargets());
}

} // namespace ORV
#endif
