#pragma once
// A delay line with an interpolated read and a crossfade whenever its delay
// time changes. The ring itself lives in one of the patch's data references;
// the patch sizes it when preparing and hands the storage to the line with
// attachRing().
#include <cstddef>
#include <cmath>
#include <cstdint>

namespace ORV
{

struct DelayLineSize
{
    uint64_t frames = 0;     // floor(sample rate), at least 2: the longest delay
    uint64_t capacity = 0;   // smallest power of two >= frames
    uint64_t reserved = 0;
};

struct DelayLineRow
{
    const char* instance;
    int dataRefIndex;
    const char* dataRefName;
    double crossfadeMs;
};

class DelayLine
{
public:
    DelayLine() = default;
    explicit DelayLine (double crossfadeMs) : crossfadeMs (crossfadeMs) {}
    explicit DelayLine (const DelayLineRow& row) : crossfadeMs (row.crossfadeMs) {}

    static DelayLineSize sizeFor (double sampleRate);

    // One-time set-up at initialisation: the longest delay and the mask of the
    // ring the line will ask for. Returns the size to request.
    DelayLineSize setup (double sampleRate);

    // The sizing at preparation, first half: crossfade length and sizes for the
    // new rate. Returns the capacity (frames of one channel) to request.
    DelayLineSize prepare (double sampleRate);
    // Second half: the prepared storage. Clears it and brings the positions
    // inside it. A null ring (or 0 frames) leaves the line silent and writing
    // nothing.
    void attachRing (double* data, uint64_t frames);
    // Rebinds after a data-view update without clearing the ring.
    void rebindRing (double* data, uint64_t frames);

    void perform (const double* delay, const double* in, double* out, int64_t n);

    bool hasRing() const { return ring != nullptr && ringFrames > 0; }

    double crossfadeMs = 0.0;

    double lastDelay = -1.0;
    double previousDelay = 0.0;
    double fadeRemaining = 0.0;
    int32_t crossfadeSamples = 0;
    uint64_t maxDelay = 0;
    int64_t mask = 0;
    int64_t writeIndex = 0;
    int64_t lastWritten = 0;
    bool initialised = false;

private:
    double clampDelay (double x) const;
    double readAt (double d) const;

    double* ring = nullptr;
    uint64_t ringFrames = 0;
};

// The delay actually read: at most the longest delay (maxDelay as a double),
// and at least one sample
// once anything has been written (0 before).
inline double clampDelayTime (double x, double maxDelay, int64_t writeIndex, int64_t lastWritten)
{
    if (x > maxDelay)
        return maxDelay;
    const double minimum = writeIndex != lastWritten ? 1.0 : 0.0;
    return x > minimum ? x : minimum;
}

// The ring read d samples behind the write position, interpolated linearly;
// silence without a ring.
inline double readRing (const double* ring, uint64_t ringFrames, int64_t mask, int64_t writeIndex, double d)
{
    if (ring == nullptr)
        return 0.0;
    const double pos = (double) ((int64_t) ringFrames + writeIndex) - d;
    const int64_t idx = (int64_t) (int32_t) std::floor (pos);
    const double frac = pos - (double) idx;
    const double s1 = ring[idx & mask];
    const double s2 = ring[(idx + 1) & mask];
    return (s2 - s1) * frac + s1;
}

// readRing() for a delay of at most ringFrames samples and a ring shorter than
// 2^30 frames: the read position is then never negative, and its floor is its
// truncation. The same bits as readRing(), without the floor's corrections.
inline double readRingAhead (const double* ring, uint64_t ringFrames, int64_t mask, int64_t writeIndex, double d)
{
    const double pos = (double) ((int64_t) ringFrames + writeIndex) - d;
    const int64_t idx = (int64_t) (int32_t) pos;
    const double frac = pos - (double) idx;
    const double s1 = ring[idx & mask];
    const double s2 = ring[(idx + 1) & mask];
    return (s2 - s1) * frac + s1;
}

// What a block of the line reads and changes, carried through its loop.
struct DelayLineState
{
    double* ring;
    uint64_t frames;
    int64_t mask;
    double longest;
    double fadeLength;
    double last;
    double previous;
    double fade;
    int64_t write;
    int64_t written;
};

// The block loop of DelayLine::perform(), compiled for each SIMD width
// (DelayLineLanes.cpp).
void delayLineBlock (DelayLineState& line, const double* delay, const double* in, double* out, int64_t n);

inline constexpr int numDelayLines = 8;

inline constexpr DelayLineRow delayLineTable[numDelayLines] = {
    { "delaytilde_01", 1, "delaytilde_01_del_bufferobj", 1.0 },
    { "delaytilde_02", 2, "delaytilde_02_del_bufferobj", 1.0 },
    { "delaytilde_03", 3, "delaytilde_03_del_bufferobj", 0.3 },
    { "delaytilde_04", 4, "delaytilde_04_del_bufferobj", 50.0 },
    { "delaytilde_05", 5, "delaytilde_05_del_bufferobj", 1.0 },
    { "delaytilde_06", 6, "delaytilde_06_del_bufferobj", 0.4 },
    { "delaytilde_07", 7, "delaytilde_07_del_bufferobj", 50.0 },
    { "delaytilde_08", 8, "delaytilde_08_del_bufferobj", 0.77 },
};

} // namespace ORV
