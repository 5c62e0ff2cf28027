// Curve ramps run side by side give, bit for bit, what each gives run on its
// own: the same samples, the same state after every block and the same
// completion reports in the same order, over awkward segment lists and block
// lengths.
#include "patch/graph/BlockMaths.h"
#include "patch/graph/CurveRamp.h"

#include "RecordingEvents.h"
#include "tests/support/EveryWidth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace ORV;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using quavir_test::sameBits;

bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0);
}

// Lists as the patch sends them (target, ms, curve triplets) and some it never
// does. At 1000 Hz a millisecond is one sample, so ends fall where the
// schedule below puts them: mid-block and on block ends.
const std::vector<std::vector<double>> lists = {
    { 1.0, 10.0, 0.5 },
    { 0.0, 3.0, -0.5, 1.0, 7.0, 0.25, 0.2, 65.0, 0.0 },
    { 1.0, 0.0, 0.0, 2.0, 0.0, 0.0, 3.0, 0.0, 0.0 },          // zero times
    { 0.5, kNaN, 0.3, 0.75, 2.0, kNaN },                       // NaN time, NaN curve
    { kNaN, 5.0, 0.2, 0.25, 4.0, 0.1 },                        // NaN target
    { kInf, 3.0, 0.0, 0.5, 6.0, 0.4 },                         // the value becomes non-finite
    { -kInf, 2.0, 0.7, 0.0, 1.0, 0.0 },
    { -0.0, 3.0, 0.0, 0.0, 2.0, 0.0 },                         // signed zeros
    { 1.0, 5.0, 1.0, 0.0, 5.0, -1.0 },                         // curves of +-1: NaN sums
    { 0.3, 4.5, 0.999, 0.6, 1.25, -0.999 },                    // fractional lengths
    { 0.9, 1e300, 0.5 },                                       // an end no block reaches
    { 2.0 },                                                   // a jump
    { 0.1, 1.0, 0.0, 0.2, 1.0, 0.0, 0.3, 1.0, 0.0, 0.4, 1.0, 0.0, 0.5, 1.0, 0.0, 0.6, 1.0, 0.0,
      0.7, 1.0, 0.0, 0.8, 1.0, 0.0, 0.9, 1.0, 0.0, 1.0, 1.0, 0.0 },   // many segments ending in one block
    { 0.4, 64.0, 0.3 },
    { -1.0, 1.0, 0.0 },
};

struct Rig
{
    explicit Rig (int count)
    {
        for (int k = 0; k < count; ++k)
        {
            alone.emplace_back (1000 + k);
            together.emplace_back (1000 + k);
        }
        // Two ramps at rest at a non-finite value and at -0.
        alone[1].currentValue = together[1].currentValue = kNaN;
        alone[2].currentValue = together[2].currentValue = -0.0;
    }

    void send (int k, const std::vector<double>& list, int64_t offset)
    {
        t.sampleOffset = offset;
        alone[(size_t) k].setSegments (list.data(), list.size(), t);
        together[(size_t) k].setSegments (list.data(), list.size(), t);
    }

    // One block both ways; false (with a failure) on the first difference.
    bool block (int64_t n, int blockNumber)
    {
        const size_t count = alone.size();
        t.blockSize = n;
        std::vector<std::vector<double>> outAlone (count, std::vector<double> ((size_t) n, -7.0));
        std::vector<std::vector<double>> outTogether (count, std::vector<double> ((size_t) n, -9.0));
        std::vector<double*> outs;
        for (auto& o : outTogether)
            outs.push_back (o.data());

        RecordingEvents eventsAlone, eventsTogether;
        for (size_t k = 0; k < count; ++k)
            alone[k].perform (outAlone[k].data(), n, t, &eventsAlone);
        CurveRamp::performSideBySide (together.data(), outs.data(), (int) count, n, t);
        for (size_t k = 0; k < count; ++k)
            together[k].reportCompletion (t, &eventsTogether);

        for (size_t k = 0; k < count; ++k)
        {
            for (int64_t i = 0; i < n; ++i)
                if (! sameBits (outAlone[k][(size_t) i], outTogether[k][(size_t) i]))
                {
                    ADD_FAILURE() << "block " << blockNumber << " (" << n << " samples), ramp " << k << ", sample " << i
                                  << ": " << outAlone[k][(size_t) i] << " alone, " << outTogether[k][(size_t) i]
                                  << " side by side";
                    return false;
                }
            const CurveRamp& a = alone[k];
            const CurveRamp& b = together[k];
            if (! sameBits (a.currentValue, b.currentValue) || ! sameBits (a.segmentSample, b.segmentSample)
                || ! sameBits (a.segmentStart, b.segmentStart) || ! sameBits (a.pendingSegments(), b.pendingSegments()))
            {
                ADD_FAILURE() << "block " << blockNumber << ", ramp " << k << ": state differs";
                return false;
            }
        }

        const auto& ca = eventsAlone.clocks;
        const auto& cb = eventsTogether.clocks;
        bool sameClocks = ca.size() == cb.size();
        for (size_t e = 0; sameClocks && e < ca.size(); ++e)
            sameClocks = ca[e].id == cb[e].id && sameBits (ca[e].time, cb[e].time) && sameBits (ca[e].value, cb[e].value);
        if (! sameClocks)
        {
            ADD_FAILURE() << "block " << blockNumber << ": completion reports differ";
            return false;
        }
        reports += ca.size();

        t.sampleCounter += n;
        t.currentTime += 1000.0 * (double) n / t.sampleRate;
        return true;
    }

    std::vector<CurveRamp> alone, together;
    GraphTime t = graphTime (1000.0, 0, 0, 64);
    size_t reports = 0;
};
} // namespace

// At every SIMD width the machine runs (the sums run in lanes).
class CurveRampSideBySideAt : public quavir_test::EveryWidth
{
};

INSTANTIATE_TEST_SUITE_P (Widths, CurveRampSideBySideAt, ::testing::Range (0, numBlockMathsTargets()),
                          quavir_test::widthName);

TEST_P (CurveRampSideBySideAt, SameSamplesStateAndReportsAsOneAtATime)
{
    // More ramps than one batch and more than one group of the sums.
    Rig rig (19);
    const int64_t lengths[] = { 1, 3, 7, 65, 64, 16, 2, 33, 1, 1, 5, 128 };
    int64_t lengthIndex = 0;
    for (int b = 0; b < 400; ++b)
    {
        const int64_t n = lengths[lengthIndex++ % (int64_t) std::size (lengths)];
        for (int k = 0; k < (int) rig.alone.size(); ++k)
        {
            if ((b * 7 + k * 3) % 5 != 0)
                continue;
            const auto& list = lists[(size_t) (b + k * 5) % lists.size()];
            const int64_t offset = (b * 13 + k * 5) % n;
            rig.send (k, list, offset);
            if ((b + k) % 4 == 0)   // a second message at the same sample
                rig.send (k, lists[(size_t) (b + k + 1) % lists.size()], offset);
        }
        ASSERT_TRUE (rig.block (n, b));
    }
    EXPECT_GT (rig.reports, 100u);   // the completions were exercised, not only rests
}

TEST (CurveRampSideBySide, CountsThatAreNotWholeSamplesStepOneByOne)
{
    // segmentSample is a count of samples from 0 in the patch; a count set
    // from outside (fractions, -0, near 2^53 where adding 1 rounds, NaN)
    // still counts on as one ramp would.
    for (double count : { 0.5, 0.1, 1.0 / 3.0, -0.0, -3.0, 4503599627370497.0, 9007199254740991.0, kNaN })
    {
        Rig rig (3);
        for (int k = 0; k < 3; ++k)
            rig.send (k, { 0.5, 40.0, 0.3 }, k);
        const int64_t lengths[] = { 3, 7, 65 };
        for (int b = 0; b < 3; ++b)
        {
            for (int k = 0; k < 3; ++k)
                rig.alone[(size_t) k].segmentSample = rig.together[(size_t) k].segmentSample = count;
            ASSERT_TRUE (rig.block (lengths[b], b)) << count;
        }
    }
}

TEST (CurveRampSideBySide, NoRampsAndRampsAllAtRest)
{
    GraphTime t = graphTime (48000.0, 0, 0, 3);
    CurveRamp::performSideBySide (nullptr, nullptr, 0, 3, t);

    Rig rig (4);
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE (rig.block (3, b));
    EXPECT_EQ (rig.reports, 0u);
}

namespace
{
// One block of one ramp the way the ramps always ran it, from the state the
// ramp holds before the block: each segment's exponentials by
// blockExpProgression (the last sample of a segment that ends by one of its
// own), its terms, its sum one sample after the other; then the value it
// rests at. Returns the samples and leaves the state after the block in
// `after`.
struct RampState
{
    double value, count, start;
    size_t pending;
};

std::vector<double> rampBlockAsBefore (const CurveRamp& ramp, int64_t n, const GraphTime& t, RampState& after)
{
    std::vector<double> segments = ramp.pendingSegments();
    double a = ramp.currentValue, ns = ramp.segmentSample, c0 = ramp.segmentStart;
    std::vector<double> out ((size_t) n);
    int64_t i = 0;
    while (! segments.empty() && i < n)
    {
        const double d = segments[0], end = segments[1], g = segments[2], r = segments[3];
        const double remaining = end - (double) t.sampleCounter - (double) i;
        int64_t count = 0;
        if (remaining > 0.0)
            count = remaining >= (double) (n - i) ? n - i : (int64_t) std::ceil (remaining);
        const bool ends = ! (remaining > (double) count);
        std::vector<double> e ((size_t) count);
        const bool whole = ns >= 0.0 && ns < 0x1p52 && (double) (int64_t) ns == ns && ! std::signbit (ns);
        if (whole)
        {
            blockExpProgression (e.data(), count, r, ns);
            if (ends && count > 0)
            {
                const double x = r * (ns + (double) (count - 1));
                blockExp (&x, e.data() + count - 1, 1);
            }
            ns = ns + (double) count;
        }
        else
        {
            for (int64_t k = 0; k < count; ++k)
            {
                e[(size_t) k] = r * ns;
                ns = ns + 1.0;
            }
            blockExp (e.data(), e.data(), count);
        }
        for (int64_t k = 0; k < count; ++k)
        {
            const double term = (d - c0) * ((e[(size_t) k] - 1.0) * g);
            a = a + (term + (c0 - a));
            out[(size_t) (i + k)] = a;
        }
        i += count;
        if (! ends)
            break;
        ns = 0.0;
        a = d;
        c0 = d;
        segments.erase (segments.begin(), segments.begin() + 4);
    }
    for (; i < n; ++i)
        out[(size_t) i] = a;
    after = { a, ns, c0, segments.size() };
    return out;
}
} // namespace

// Segments that run through many blocks (their terms then computed where
// they are summed, their powers kept from block to block) against the ramps
// as they always ran, bit for bit, at every width: blocks of one sample up to
// several vectors of bases, messages mid-block that split a block into spans,
// a new segment's rate replacing the last, exponents that grow beyond the
// polynomial's range, and more ramps than one batch.
TEST_P (CurveRampSideBySideAt, SegmentsRunningThroughBlocksGiveTheBitsTheyAlwaysGave)
{
    const std::vector<std::vector<double>> longLists = {
        { 1.0, 5000.0, 0.5 },
        { -2.0, 3000.0, -0.7, 0.5, 200.0, 0.2 },
        { 0.25, 2000.0, 0.9999 },      // exponents beyond 700 within the segment
        { 3.0, 800.5, -0.9999 },
        { 0.75, 100000.0, 0.0 },
        { -0.0, 1500.0, 0.3, kNaN, 900.0, 0.1 },
    };
    std::vector<CurveRamp> ramps;
    for (int k = 0; k < 19; ++k)
        ramps.emplace_back (2000 + k);
    GraphTime t = graphTime (1000.0, 0, 0, 64);
    const int64_t lengths[] = { 64, 64, 1, 3, 7, 8, 9, 64, 65, 128, 600, 64, 17 };
    for (int b = 0; b < 120; ++b)
    {
        const int64_t n = lengths[(size_t) b % std::size (lengths)];
        t.blockSize = n;
        for (int k = 0; k < (int) ramps.size(); ++k)
            if ((b * 5 + k * 3) % 23 == 0)
            {
                // Mostly at the block's first sample; now and then mid-block.
                t.sampleOffset = (b + k) % 3 == 0 ? (b * 7 + k) % n : 0;
                const auto& list = longLists[(size_t) (b + k) % longLists.size()];
                ramps[(size_t) k].setSegments (list.data(), list.size(), t);
            }
        std::vector<std::vector<double>> expected;
        std::vector<RampState> after (ramps.size());
        for (size_t k = 0; k < ramps.size(); ++k)
            expected.push_back (rampBlockAsBefore (ramps[k], n, t, after[k]));

        std::vector<std::vector<double>> out (ramps.size(), std::vector<double> ((size_t) n, -5.0));
        std::vector<double*> outs;
        for (auto& o : out)
            outs.push_back (o.data());
        // The first ramps one at a time, the rest side by side.
        ramps[0].perform (outs[0], n, t, nullptr);
        ramps[1].perform (outs[1], n, t, nullptr);
        CurveRamp::performSideBySide (ramps.data() + 2, outs.data() + 2, (int) ramps.size() - 2, n, t);
        for (size_t k = 0; k < ramps.size(); ++k)
        {
            SCOPED_TRACE (testing::Message() << "block " << b << " (" << n << " samples), ramp " << k);
            ASSERT_TRUE (sameBits (out[k], expected[k]));
            ASSERT_TRUE (sameBits (ramps[k].currentValue, after[k].value));
            ASSERT_TRUE (sameBits (ramps[k].segmentSample, after[k].count));
            ASSERT_TRUE (sameBits (ramps[k].segmentStart, after[k].start));
            ASSERT_EQ (ramps[k].pendingValues(), after[k].pending);
        }
        t.sampleCounter += n;
        t.currentTime += 1000.0 * (double) n / t.sampleRate;
    }
}
