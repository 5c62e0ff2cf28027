#pragma once
// What the tests of code that runs in SIMD lanes share: equality bit for bit
// (so that -0 against +0 and a NaN's sign and payload count), and a fixture
// that runs a test at each SIMD width this machine offers, named after it.
#include "patch/graph/BlockMaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quavir_test
{

inline bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Instantiate with ::testing::Range (0, ORV::numBlockMathsTargets()) and widthName.
class EveryWidth : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { ORV::forceBlockMathsTarget (GetParam()); }
    void TearDown() override { ORV::forceBlockMathsTarget (-1); }
};

inline std::string widthName (const ::testing::TestParamInfo<int>& info)
{
    return ORV::blockMathsTargetName (info.param);
}

} // namespace quavir_test
