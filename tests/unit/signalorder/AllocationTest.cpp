// No heap allocation on the audio thread once the patch is running: the
// global allocation functions are replaced by counting ones, armed only while
// a block is processed (event delivery, the patch's event handling and its
// signal order). Note-ons and the lists posted with them are included.
#include "EngineRig.h"
#include "PatchRig.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> armed { false };
std::atomic<long> allocations { 0 };
bool trapNext = false;

void count()
{
    if (armed.load (std::memory_order_relaxed))
    {
        allocations.fetch_add (1, std::memory_order_relaxed);
        if (trapNext) __builtin_trap();
    }
}

struct Armed
{
    Armed() { armed = true; }
    ~Armed() { armed = false; }
};
} // namespace

void quavirOnAllocation() { count(); }

TEST (AudioThreadAllocation, TheCounterSeesAllocations)
{
    allocations = 0;
    {
        Armed arm;
        auto* p = new double[16];
        delete[] p;
        void* m = std::malloc (8);
        std::free (m);
    }
    EXPECT_EQ (allocations.load(), 2);
}

namespace
{
const int notes[] = { 48, 60, 55, 67, 72, 43, 64, 59 };
}

class AudioThreadAllocationAt : public ::testing::TestWithParam<int>
{
};

// The patch in a stand-in engine that itself allocates nothing while it
// delivers events: every allocation counted is the patch's own.
TEST_P (AudioThreadAllocationAt, ThePatchAllocatesNothingInSteadyStateWithANoteEvery250Ms)
{
    const int blockSize = GetParam();
    quavir_test::PatchRig rig (48000.0, blockSize);
    rig.engine->recordLists = false;
    const std::vector<double> values (186, 0.4);
    rig.engine->listMessage ("allParams", values);

    const int blocksPerNote = static_cast<int> (0.25 * 48000.0 / blockSize);
    const int warmUpBlocks = 4 * blocksPerNote;
    std::vector<double> left (static_cast<std::size_t> (blockSize)), right (static_cast<std::size_t> (blockSize));
    long counted = 0;
    double peak = 0.0;
    for (int b = 0; b < 40 * blocksPerNote; ++b)
    {
        if (b % blocksPerNote == 0)
        {
            const int k = b / blocksPerNote;
            rig.noteOn (notes[k % 8], 40 + k % 80);
            rig.engine->listMessage ("allParams", values);
        }
        allocations = 0;
        {
            Armed arm;
            rig.engine->block (left.data(), right.data(), blockSize);
        }
        if (b >= warmUpBlocks)
            counted += allocations.load();
        for (double x : left)
            peak = std::max (peak, std::fabs (x));
    }
    EXPECT_EQ (counted, 0);
    EXPECT_GT (peak, 0.0);
}

// The same through the real engine, as the processor drives it: note-ons
// with their "allParams" lists, note-offs, the mod wheel and pitch bend,
// parameter changes through the engine, the lists the patch reports (the
// scopes' "monitor" lists, the "listout" of a note-on) and a re-preparation at
// another rate half way, after which the delay lines' views are renewed in the
// next block.
TEST_P (AudioThreadAllocationAt, TheEngineAndPatchAllocateNothingInSteadyState)
{
    const int blockSize = GetParam();
    quavir_test::EngineRig rig (48000.0, blockSize);
    const int blocksPerNote = static_cast<int> (0.25 * 48000.0 / blockSize);
    const int warmUpBlocks = 4 * blocksPerNote;
    const int totalBlocks = 40 * blocksPerNote;
    const ORV::ParameterIndex numParameters = rig.core.getNumParameters();
    ASSERT_GT (numParameters, 0);

    long counted = 0;
    for (int b = 0; b < totalBlocks; ++b)
    {
        if (b == totalBlocks / 2)
            rig.core.prepareToProcess (44100.0, blockSize); // a new rate: every object set up again
        if (b % blocksPerNote == 0)
        {
            const int k = b / blocksPerNote;
            if (k > 0)
                rig.midiMessage (0x80, notes[(k - 1) % 8], 0);
            rig.noteOn (notes[k % 8], 40 + k % 80);
            rig.midiMessage (0xB0, 1, (k * 19) % 128);
            rig.midiMessage (0xE0, 0, (k * 29) % 128);
            rig.postAllParams();
            rig.core.setNormalizedParameterValue (static_cast<ORV::ParameterIndex> (k % numParameters),
                                                  static_cast<double> ((k * 41) % 100) / 100.0,
                                                  rig.core.getCurrentTime());
        }
        allocations = 0;
        {
            Armed arm;
            rig.process();
        }
        if (b >= warmUpBlocks)
            counted += allocations.load();
        rig.drain();
    }
    EXPECT_EQ (counted, 0);
    EXPECT_GT (rig.handler.messages, 0);
    EXPECT_EQ (rig.core.getEngine()->getOutgoingListPool().getNumDropped(), 0u);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, AudioThreadAllocationAt, ::testing::Values (512, 64));
