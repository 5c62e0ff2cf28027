#include "patch/graph/MessageToSignalBuffer.h"

#include "patch/graph/SignalOperators.h"

namespace ORV
{

void MessageToSignalBuffer::resize (int64_t maxBlockSize)
{
    if (maxBlockSize > (int64_t) buffer.size())
        buffer.resize ((size_t) maxBlockSize, 0.0);
}

void MessageToSignalBuffer::catchUp (int64_t sampleOffset, int64_t blockSize)
{
    if (buffer.empty())
        return;

    int64_t end = sampleOffset < blockSize ? sampleOffset : blockSize - 1;
    // Never past the block the buffer was sized for, and never before its start.
    if (end > (int64_t) buffer.size())
        end = (int64_t) buffer.size();
    if (end < 0)
        end = 0;

    for (int64_t i = writtenCount; i < end; ++i)
    {
        if (pendingOnes > 0)
        {
            buffer[(size_t) i] = 1.0;
            --pendingOnes;
        }
        else
        {
            buffer[(size_t) i] = heldValue;
        }
    }
    writtenCount = end;
}

void MessageToSignalBuffer::setValue (double v, int64_t sampleOffset, int64_t blockSize)
{
    catchUp (sampleOffset, blockSize);
    heldValue = v;
}

void MessageToSignalBuffer::startPulse (int64_t n, double after, int64_t sampleOffset, int64_t blockSize)
{
    catchUp (sampleOffset, blockSize);
    heldValue = 0.0;
    pendingOnes = n;
    heldValue = after;
}

void MessageToSignalBuffer::perform (double* out, int64_t n)
{
    const int64_t written = writtenCount < (int64_t) buffer.size() ? writtenCount : (int64_t) buffer.size();
    // The samples written by messages in this block, then the held value.
    const int64_t head = written < n ? written : n;
    signalCopy (buffer.data(), out, head);
    signalFill (heldValue, out + head, n - head);
    writtenCount = 0;
}

} // namespace ORV
