#pragma once
// Shared vocabulary of the signal-object families: the patch's time members as
// one record, the small outlet through which an object reports to the patch
// (clock events and messages), and the tag hash used for object ids.
#include <cstddef>
#include <cstdint>

namespace ORV
{

// The patch members that objects read while a block is prepared or processed.
// The patch keeps these itself; it hands a snapshot of them to the objects.
struct GraphTime
{
    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    double currentTime = 0.0;       // milliseconds, start of the block being processed
    int64_t sampleCounter = 0;      // samples processed before the current block
    int64_t sampleOffset = 0;       // sample of the current message inside the coming block
    int64_t blockSize = 0;          // samples of the current block

    // The time of the end of the current block, evaluated in the order the
    // patch has always used, so that reported times compare exactly.
    double endOfBlockTime() const { return samplePeriod * 1000.0 * (double) blockSize + currentTime; }
};

// What an object may send back to the patch. The patch forwards each call to
// its engine; tests record them. Nothing here may allocate on the caller's side.
class GraphEvents
{
public:
    virtual ~GraphEvents() = default;
    virtual void scheduleClockEventWithValue (int32_t clockId, double time, double value) = 0;
    virtual void sendListMessage (uint32_t tag, uint32_t objectId, const double* items, size_t count, double time) = 0;
};

// Whether two blocks of n samples share any sample: a step that writes one
// and reads the other cannot be run side by side with a step on the other.
inline bool blocksOverlap (const double* a, const double* b, int64_t n) noexcept
{
    return a < b + n && b < a + n;
}

// True for an infinity or a NaN. Marked as rare so that the compiler keeps the
// test a (well predicted) branch instead of folding it into the value: inside a
// recursive loop a folded test would lengthen every sample's dependency chain.
inline bool isNonFinite (double v) noexcept
{
    return __builtin_expect (! __builtin_isfinite (v), 0);
}

// 0, from a call the compiler cannot fold into a conditional move.
[[gnu::cold, gnu::noinline]] inline double coldZero() noexcept
{
    return 0.0;
}

// The value, or 0 when it is not finite; a branch, never a conditional move
// (see isNonFinite).
inline double finiteOrZero (double v) noexcept
{
    if (isNonFinite (v))
        return coldZero();
    return v;
}

// 32-bit tag of a name: h = c + h * 65599 over the bytes taken as signed chars.
constexpr uint32_t graphTagHash (const char* text, uint32_t initial = 0)
{
    uint32_t h = initial;
    for (; text != nullptr && *text != 0; ++text)
        h = (uint32_t) (int32_t) (signed char) *text + h * 65599u;
    return h;
}

} // namespace ORV
