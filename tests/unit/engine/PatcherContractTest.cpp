#include <gtest/gtest.h>

#include <vector>

#include "RecordingPatcher.h"
#include "engine/PatcherInterface.h"

using namespace ORV;

TEST (NullPatcher, ReportsNoParametersTwoOutputsAndSilence)
{
    NullPatcher patcher;
    EXPECT_EQ (patcher.getNumParameters(), 0);
    EXPECT_EQ (patcher.getNumInputChannels(), 0);
    EXPECT_EQ (patcher.getNumOutputChannels(), 2);
    EXPECT_EQ (patcher.getPreparedSampleRate(), 0.0);
    EXPECT_EQ (patcher.getPreparedBlockSize(), 0);
    EXPECT_STREQ (patcher.getParameterId (0), "");
    EXPECT_EQ (patcher.getDataRefAt (0), nullptr);
    EXPECT_FALSE (patcher.requiresFixedBlockSize());
    EXPECT_EQ (patcher.queryProbe(), nullptr);

    patcher.prepareToProcess (48000, 512, false);
    EXPECT_EQ (patcher.getPreparedSampleRate(), 48000.0);
    EXPECT_EQ (patcher.getPreparedBlockSize(), 512);

    std::vector<double> left (16, 3.0), right (16, -3.0);
    double* outputs[] = { left.data(), right.data() };
    patcher.process (nullptr, 0, outputs, 2, 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (left[i], 0.0);
        EXPECT_EQ (right[i], 0.0);
    }
}

TEST (NullPatcher, EveryPortIndexGivesTheEmptyRecord)
{
    NullPatcher patcher;
    for (Index index : { Index (0), Index (1), Index (1000) })
    {
        const MessageInfo info = patcher.getMessagePortInfo (index);
        EXPECT_STREQ (info.tag, "");
        EXPECT_EQ (info.type, MessageInfo::NONE);
    }
}

TEST (PatcherDefaults, NormalisedOperationsGoThroughTheConversions)
{
    fakes::RecordingPatcher patcher ({ { "gain", 2.0, 0.0, 10.0 } });
    patcher.setNormalizedParameterValue (0, 0.5, 12.0);
    EXPECT_EQ (patcher.getParameterValue (0), 5.0);
    EXPECT_EQ (patcher.getNormalizedParameterValue (0), 0.5);
    EXPECT_EQ (patcher.getParameterValueFor (nullptr, 0), 5.0);
    patcher.setParameterValueFor (nullptr, 0, 7.0, 0.0);
    EXPECT_EQ (patcher.getParameterValue (0), 7.0);
}

TEST (PatcherDefaults, PatcherPtrDestroysThroughDestroy)
{
    int destroyed = 0;
    {
        auto owned = fakes::makeRecordingPatcher();
        owned.patcher->destroyedCounter = &destroyed;
    }
    EXPECT_EQ (destroyed, 1);
}
