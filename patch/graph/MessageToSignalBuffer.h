#pragma once
// Turns values that arrive as messages into a signal that changes at the exact
// sample of the message. Writers catch the block up to their sample offset with
// the old value and then store the new one; once per block the reader copies
// the written part out and continues with the value held last.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ORV
{

struct MessageToSignalBuffer
{
    int64_t writtenCount = 0;   // samples of the current block already written
    double heldValue = 0.0;     // value in force after the written samples
    int64_t pendingOnes = 0;    // samples still to be written as 1.0 (a pulse)

    explicit MessageToSignalBuffer (double initialValue = 0.0) : heldValue (initialValue) {}

    // Grows the block to maxBlockSize (old samples kept, new ones zero).
    void resize (int64_t maxBlockSize);
    // The set-up the patch runs when it re-prepares its objects.
    void prepare() { writtenCount = 0; }
    bool isAllocated() const { return ! buffer.empty(); }
    const double* data() const { return buffer.data(); }

    // Fill from writtenCount up to (not including) the message's sample.
    // Nothing happens before the block exists.
    void catchUp (int64_t sampleOffset, int64_t blockSize);
    // catch up, then hold v.
    void setValue (double v, int64_t sampleOffset, int64_t blockSize);
    // catch up, then n samples of 1.0 followed by `after`.
    void startPulse (int64_t n, double after, int64_t sampleOffset, int64_t blockSize);

    // The reader: the written samples, then heldValue; restarts the block.
    void perform (double* out, int64_t n);

private:
    std::vector<double> buffer;
};

// The readers of the top level, in block order, with the constants of those
// that nothing writes (set up at initialisation). Writers are the mapping's
// element operations and the MIDI chains.
struct MessageToSignalRow
{
    const char* instance;
    bool isConstant;
    double constantValue;
};

inline constexpr int numMessageToSignalBuffers = 33;

inline constexpr MessageToSignalRow messageToSignalTable[numMessageToSignalBuffers] = {
    { "messageToSignal_01", false, 0.0 },
    { "messageToSignal_02", false, 0.0 },
    { "messageToSignal_03", false, 0.0 },
    { "messageToSignal_04", true, 17.0 },
    { "messageToSignal_05", false, 0.0 },
    { "messageToSignal_06", false, 0.0 },
    { "messageToSignal_07", false, 0.0 },
    { "messageToSignal_08", true, 4.0 },
    { "messageToSignal_09", true, 2.5 },
    { "messageToSignal_10", true, 6.0 },
    { "messageToSignal_11", false, 0.0 },
    { "messageToSignal_12", true, 122.0 },
    { "messageToSignal_13", false, 0.0 },
    { "messageToSignal_14", false, 0.0 },
    { "messageToSignal_15", false, 0.0 },
    { "messageToSignal_16", false, 0.0 },
    { "messageToSignal_17", false, 0.0 },
    { "messageToSignal_18", true, 17.0 },
    { "messageToSignal_19", false, 0.0 },
    { "messageToSignal_20", false, 0.0 },
    { "messageToSignal_21", false, 0.0 },
    { "messageToSignal_22", false, 0.0 },
    { "messageToSignal_23", false, 0.0 },
    { "messageToSignal_24", false, 0.0 },
    { "messageToSignal_25", false, 0.0 },
    { "messageToSignal_26", false, 0.0 },
    { "messageToSignal_27", false, 0.0 },
    { "messageToSignal_28", false, 0.0 },
    { "messageToSignal_29", false, 0.0 },
    { "messageToSignal_30", false, 0.0 },
    { "messageToSignal_31", false, 0.0 },
    { "messageToSignal_32", false, 0.0 },
    { "messageToSignal_33", false, 0.0 },
};

} // namespace ORV
