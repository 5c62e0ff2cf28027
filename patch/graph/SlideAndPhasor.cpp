#include "patch/graph/SlideAndPhasor.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "patch/graph/HeldInputs.h"
#include "patch/graph/SlideLanes.h"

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
    // Whether the previous sample rose. The coefficient is taken on that
    // guess, so that the compare of this sample's target with the value is
    // off the chain; a wrong guess (the slide turns) recomputes the sample.
    bool rising = false;

    // Sample i; sets `settled` where it fills the rest of the block.
    [[gnu::always_inline]] void sample (int64_t i)
    {
        const double x = target (i);
        double next = value + (rising ? rise (i) : fall (i)) * (x - value);
        if (__builtin_expect ((x > value) != rising, 0))
        {
            rising = ! rising;
            next = value + (rising ? rise (i) : fall (i)) * (x - value);
        }
        // A target that is not a number would otherwise stick for ever.
        next = finiteOrZero (next);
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
    const double* const times[] = { up, down };
    if (timesHold (times, up == down ? 1 : 2, n))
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

// Whether slides can run in one loop: each holds its times over the block, and
// none writes a block that another reads or writes (one after the other, it
// would have been read already, or not written yet).
bool canRunTogether (std::initializer_list<const Slide::Block*> blocks, int64_t n)
{
    const double* times[8];
    int count = 0;
    for (const Slide::Block* b : blocks)
    {
        times[count++] = b->up;
        if (b->down != b->up)
            times[count++] = b->down;
        for (const Slide::Block* other : blocks)
            if (other != b
                && (&other->slide == &b->slide || blocksOverlap (b->out, other->target, n)
                    || blocksOverlap (b->out, other->up, n) || blocksOverlap (b->out, other->down, n)
                    || blocksOverlap (b->out, other->out, n)))
                return false;
    }
    return timesHold (times, count, n);
}

// Each slide waits on its own previous sample (a subtraction, a
// multiplication and an addition, and the choice between rise and fall); in
// lanes side by side, the others' are computed meanwhile, with one vector
// operation for all of them wherever one slide alone takes one.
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
    const double* const targets[] = { blocks.target... };
    double* const outs[] = { blocks.out... };
    double values[] = { blocks.slide.slideValue... };
    const double rises[] = { slideCoefficient (blocks.up[0])... };
    const double falls[] = { slideCoefficient (blocks.down[0])... };
    slidesInLanes (targets, outs, values, rises, falls, (int) sizeof...(blocks), n);
    int k = 0;
    ((blocks.slide.slideValue = values[k++]), ...);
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
