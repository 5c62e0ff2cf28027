#include "patch/graph/SlideAndPhasor.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

#include "patch/graph/HeldInputs.h"

namespace ORV
{

namespace
{
inline double slideCoefficient (double t)
{
    const double m = std::fabs (t);
    // a time that is not a number counts as 1 sample
    return 1.0 / (m > 1.0 ? m : 1.0);
}

// One sample of the slide from its two coefficients; the value is passed in
// and out so that the loops can keep it in a register (the output block
// could, for all the compiler knows, be the member itself).
inline double slideStep (double value, double x, double rise, double fall)
{
    const double coefficient = x > value ? rise : fall;
    // A target that is not a number would otherwise stick for ever.
    return finiteOrZero (value + coefficient * (x - value));
}

// The coefficient of a time, divided out only when the time differs from the
// previous sample's (equal times give equal coefficients; a NaN never equals).
struct CoefficientCache
{
    double time;
    double coefficient;

    explicit CoefficientCache (double t) : time (t), coefficient (slideCoefficient (t)) {}

    double operator() (double t)
    {
        if (! (t == time))
        {
            time = t;
            coefficient = slideCoefficient (t);
        }
        return coefficient;
    }
};

// The slide over a block, sample by sample, with the coefficients of sample i
// from rise (i) and fall (i). A value equal to the one before it is the fixed
// point once the inputs hold to the end of the block (HeldInputs.h):
// `heldFrom (i)` gives the first sample after i at which an input differs
// from its value at i, n when none does; the rest of the block is then filled.
template <typename Target, typename Rise, typename Fall, typename HeldFrom>
struct SettlingSlide
{
    double value;
    Target target;
    Rise rise;
    Fall fall;
    HeldFrom heldFrom;
    double* out;
    int64_t n;
    int64_t inputsChange = 0;
    bool settled = false;

    // Sample i; sets `settled` where it fills the rest of the block.
    [[gnu::always_inline]] void sample (int64_t i)
    {
        const double next = slideStep (value, target (i), rise (i), fall (i));
        // (Inputs looked at before this sample's output is written: it may be one of them.)
        if (repeats (next, value) && i >= inputsChange)
        {
            inputsChange = heldFrom (i);
            if (inputsChange == n)
            {
                std::fill (out + i, out + n, next);
                value = next;
                settled = true;
                return;
            }
        }
        out[i] = next;
        value = next;
    }
};

template <typename Target, typename Rise, typename Fall, typename HeldFrom>
inline double settleSlide (double value, Target target, Rise rise, Fall fall, HeldFrom heldFrom, double* out,
                           int64_t n)
{
    SettlingSlide<Target, Rise, Fall, HeldFrom> slide { value, target, rise, fall, heldFrom, out, n };
    for (int64_t i = 0; i < n && ! slide.settled; ++i)
        slide.sample (i);
    return slide.value;
}

// `heldTarget` gives the first sample after `at` whose target differs from
// that at `at`.
template <typename Target, typename HeldTarget>
inline double runSlide (double value, Target target, HeldTarget heldTarget, const double* up, const double* down,
                        double* out, int64_t n)
{
    if (n <= 0)
        return value;
    // Times that hold over the block give two constant coefficients: the
    // block runs on them without looking at its times again.
    if (allEqualTo (up, n, up[0]) && allEqualTo (down, n, down[0]))
    {
        const double rise = slideCoefficient (up[0]), fall = slideCoefficient (down[0]);
        return settleSlide (
            value, target, [rise] (int64_t) { return rise; }, [fall] (int64_t) { return fall; }, heldTarget, out, n);
    }
    CoefficientCache rise (up[0]), fall (down[0]);
    return settleSlide (
        value, target, [&] (int64_t i) { return rise (up[i]); }, [&] (int64_t i) { return fall (down[i]); },
        [&] (int64_t i) { return std::min ({ heldTarget (i), heldUntil (up, i, n), heldUntil (down, i, n) }); }, out,
        n);
}

// A slide whose times hold over the block, on its two constant coefficients,
// towards a target signal.
struct HeldTimesSlide
{
    struct Target
    {
        const double* v;
        double operator() (int64_t i) const { return v[i]; }
    };
    struct Constant
    {
        double c;
        double operator() (int64_t) const { return c; }
    };
    struct HeldTarget
    {
        const double* v;
        int64_t n;
        int64_t operator() (int64_t at) const { return heldUntil (v, at, n); }
    };
    using Run = SettlingSlide<Target, Constant, Constant, HeldTarget>;

    static Run of (const Slide::Block& b, int64_t n)
    {
        return Run { b.slide.slideValue,
                     Target { b.target },
                     Constant { slideCoefficient (b.up[0]) },
                     Constant { slideCoefficient (b.down[0]) },
                     HeldTarget { b.target, n },
                     b.out,
                     n };
    }
};

// Whether slides can run in one loop: each holds its times over the block, and
// none writes a block that another reads or writes (one after the other, it
// would have been read already, or not written yet).
bool canRunTogether (std::initializer_list<const Slide::Block*> blocks, int64_t n)
{
    for (const Slide::Block* b : blocks)
    {
        if (! (allEqualTo (b->up, n, b->up[0]) && allEqualTo (b->down, n, b->down[0])))
            return false;
        for (const Slide::Block* other : blocks)
            if (other != b
                && (&other->slide == &b->slide || blocksOverlap (b->out, other->target, n)
                    || blocksOverlap (b->out, other->up, n) || blocksOverlap (b->out, other->down, n)
                    || blocksOverlap (b->out, other->out, n)))
                return false;
    }
    return true;
}

// Each slide waits on its own previous sample (a compare, a subtraction, a
// multiplication and an addition); in one loop the others' are computed
// meanwhile. A slide that settles fills the rest of its block and drops out;
// the others run on.
template <typename... Blocks>
void runSlidesTogether (int64_t n, const Blocks&... blocks)
{
    if (n <= 0)
        return;
    if (! canRunTogether ({ &blocks... }, n))
    {
        (blocks.slide.perform (blocks.target, blocks.up, blocks.down, blocks.out, n), ...);
        return;
    }
    std::tuple<decltype (HeldTimesSlide::of (blocks, n))...> runs { HeldTimesSlide::of (blocks, n)... };
    std::apply (
        [&] (auto&... run) {
            for (int64_t i = 0; i < n && ! (run.settled && ...); ++i)
                ((run.settled ? void() : run.sample (i)), ...);
            ((blocks.slide.slideValue = run.value), ...);
        },
        runs);
}
} // namespace

void Slide::performTogether (const Block& a, const Block& b, int64_t n)
{
    runSlidesTogether (n, a, b);
}

void Slide::performTogether (const Block& a, const Block& b, const Block& c, int64_t n)
{
    runSlidesTogether (n, a, b, c);
}

double Slide::step (double x, double up, double down)
{
    slideValue = slideStep (slideValue, x, slideCoefficient (up), slideCoefficient (down));
    return slideValue;
}

void Slide::perform (const double* target, const double* up, const double* down, double* out, int64_t n)
{
    slideValue = runSlide (
        slideValue, [target] (int64_t i) { return target[i]; }, [target, n] (int64_t at) { return heldUntil (target, at, n); },
        up, down, out, n);
}

void Slide::perform (double target, const double* up, const double* down, double* out, int64_t n)
{
    slideValue = runSlide (
        slideValue, [target] (int64_t) { return target; }, [n] (int64_t) { return n; }, up, down, out, n);
}

void Phasor::prepare (double sampleRate)
{
    phaseIncrementScale = 1.0 / sampleRate;
    initialised = true;
}

double Phasor::tick (double frequency, double reset)
{
    return phasorStep (phase, frequency * phaseIncrementScale, reset);
}

void Phasor::perform (const double* frequency, double* reset, double* out, int64_t n)
{
    if (n <= 0)
        return;
    // Only a reset can make the phase not finite between two samples: the
    // test runs once before the loop and after each reset, not every sample.
    double ph = finiteOrZero (phase);
    const double scale = phaseIncrementScale;
    if (reset != nullptr)
    {
        for (int64_t i = 0; i < n; ++i)
        {
            const double r = reset[i];
            const double step = frequency[i] * scale;
            if (r >= 0.0)
                ph = finiteOrZero (r);
            out[i] = phasorAdvance (ph, step);
            reset[i] = -1.0;
        }
    }
    else
    {
        for (int64_t i = 0; i < n; ++i)
            out[i] = phasorAdvance (ph, frequency[i] * scale);
    }
    phase = ph;
}

} // namespace ORV
