// Whatever the list holds, the patch's output stays finite: the lists the
// processor sends lie in 0..1, but a hostile or broken list must not make a
// NaN or an infinity reach the host either.
#include "MappingTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace
{
using namespace mappingtest;

void renderNotes (PatchInEngine& e, int blocks, int& nonFinite)
{
    for (int b = 0; b < blocks; ++b)
    {
        if (b % 40 == 0)
            e.noteOn (static_cast<std::uint8_t> (40 + b % 30), static_cast<std::uint8_t> (1 + (b * 37) % 127));
        else
            e.block();
        for (double v : e.left)
            nonFinite += std::isfinite (v) ? 0 : 1;
        for (double v : e.right)
            nonFinite += std::isfinite (v) ? 0 : 1;
    }
}

TEST (FiniteOutput, ListsInsideTheRange)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<std::vector<double>> lists { std::vector<double> (186, 0.0), std::vector<double> (186, 1.0),
                                             std::vector<double> (186, 0.5) };
    for (int k = 0; k < 6; ++k)
    {
        std::vector<double> v (186);
        for (double& x : v)
            x = unit (random);
        lists.push_back (v);
    }
    for (std::size_t k = 0; k < lists.size(); ++k)
    {
        SCOPED_TRACE (k);
        PatchInEngine e;
        int nonFinite = 0;
        e.postList (lists[k]);
        renderNotes (e, 200, nonFinite);
        EXPECT_EQ (nonFinite, 0);
    }
}

TEST (FiniteOutput, ListsOutsideTheRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : { -1.0, 2.0, -1e9, 1e9, nan, inf, -inf })
    {
        SCOPED_TRACE (bad);
        PatchInEngine e;
        int nonFinite = 0;
        e.postList (std::vector<double> (186, bad));
        renderNotes (e, 120, nonFinite);
        EXPECT_EQ (nonFinite, 0);
    }
}
} // namespace
