#include "core/ControlList.h"
#include "core/ModelList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The network evaluated straight from its JSON, loop by loop, as the format describes it.
std::vector<double> evaluateByHand (const juce::var& mapping, double x, double y)
{
    std::vector<double> v { x, y };
    for (const auto& layer : *mapping["layers"].getArray())
    {
        const int rows = layer["rows"], cols = layer["cols"];
        std::vector<double> next ((size_t) cols);
        for (int c = 0; c < cols; ++c)
        {
            double z = 0.0;
            for (int r = 0; r < rows; ++r)
                z += v[(size_t) r] * (double) layer["weights"][r][c];
            z += (double) layer["biases"][c];
            next[(size_t) c] = 1.0 / (std::exp (-z) + 1.0);
        }
        v = next;
    }
    return v;
}

std::vector<float> evaluate (const MappingNetwork& n, double x, double y)
{
    std::vector<float> out (MappingNetwork::numOutputs, -1.0f);
    n.evaluate (x, y, out.data(), (int) out.size());
    return out;
}
} // namespace

TEST (ModelList, holdsTheSixteenModelsInOrder)
{
    const ModelList models;
    ASSERT_EQ (models.size(), 16);
    EXPECT_EQ (models.getNames().joinIntoString (","),
               "Celestium,Prismogen,Echolium,Xanon,Solanite,Quantumite,Illusium,Quixilium,"
               "Auranox,Quarkite,Neptilium,Valerion,Plasmalith,Pyronium,Xenorium,Spectron");
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (models[i].network.hasLayers()) << i;
}

TEST (MappingNetwork, matchesTheNetworkComputedFromItsJson)
{
    const ModelList models;
    const std::pair<double, double> points[] = { { 0, 0 }, { 1, 1 }, { 0.5, 0.5 }, { 0.13, 0.87 } };

    for (int m = 0; m < 16; ++m)
    {
        for (const auto& [x, y] : points)
        {
            const auto expected = evaluateByHand (models[m].mapping, x, y);
            const auto actual = evaluate (models[m].network, x, y);
            ASSERT_EQ (expected.size(), 186u);
            for (size_t i = 0; i < expected.size(); ++i)
            {
                EXPECT_NEAR (actual[i], expected[i], 1e-7) << "model " << m << " output " << i;
                EXPECT_GE (actual[i], 0.0f);
                EXPECT_LE (actual[i], 1.0f);
            }
        }
    }
}

TEST (MappingNetwork, outputsVarySmoothlyAcrossThePadAndDifferBetweenModels)
{
    const ModelList models;

    for (int m = 0; m < 16; ++m)
    {
        // Smooth: a small step of the pad moves no output far.
        double largestStep = 0.0;
        for (int k = 0; k < 100; ++k)
        {
            const double t = k / 100.0;
            const auto a = evaluate (models[m].network, t, 1.0 - t);
            const auto b = evaluate (models[m].network, t + 0.01, 0.99 - t);
            for (size_t i = 0; i < a.size(); ++i)
                largestStep = std::max (largestStep, (double) std::abs (a[i] - b[i]));
        }
        EXPECT_LT (largestStep, 0.1) << m;

        // But the pad matters: opposite corners differ clearly on average.
        const auto lo = evaluate (models[m].network, 0.05, 0.05);
        const auto hi = evaluate (models[m].network, 0.95, 0.95);
        double meanDifference = 0.0;
        for (size_t i = 0; i < lo.size(); ++i)
            meanDifference += std::abs (lo[i] - hi[i]) / (double) lo.size();
        EXPECT_GT (meanDifference, 0.1) << m;
    }

    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
        {
            const auto va = evaluate (models[a].network, 0.5, 0.5);
            const auto vb = evaluate (models[b].network, 0.5, 0.5);
            double meanDifference = 0.0;
            for (size_t i = 0; i < va.size(); ++i)
                meanDifference += std::abs (va[i] - vb[i]) / (double) va.size();
            EXPECT_GT (meanDifference, 0.05) << a << " vs " << b;
        }
}

TEST (MappingNetwork, identicalMappingsGiveIdenticalOutputs)
{
    const ModelList models;
    MappingNetwork copy;
    ASSERT_TRUE (copy.loadFromJson (models[4].mapping));
    EXPECT_EQ (evaluate (copy, 0.3, 0.6), evaluate (models[4].network, 0.3, 0.6));
}

TEST (MappingNetwork, refusesMappingsOfAnotherShapeAndStaysUsable)
{
    const ModelList models;
    const auto good = juce::JSON::toString (models[0].mapping);

    const std::vector<std::pair<std::string, std::function<void (juce::var&)>>> breakages = {
        { "no layers", [] (juce::var& v) { v.getDynamicObject()->removeProperty ("layers"); } },
        { "185 columns", [] (juce::var& v) { v["layers"][1].getDynamicObject()->setProperty ("cols", 185); } },
        { "short bias list", [] (juce::var& v) { v["layers"][0]["biases"].getArray()->removeLast(); } },
        { "text weight", [] (juce::var& v) { v["layers"][1]["weights"][2].getArray()->set (7, "x"); } },
        { "third layer", [] (juce::var& v) { v["layers"].getArray()->add (v["layers"][1]); } },
    };

    for (const auto& [what, breakIt] : breakages)
    {
        auto mapping = juce::JSON::parse (good);
        breakIt (mapping);

        MappingNetwork n;
        EXPECT_FALSE (n.loadFromJson (mapping)) << what;
        EXPECT_FALSE (n.hasLayers()) << what;
        for (float v : evaluate (n, 0.2, 0.8))
            EXPECT_EQ (v, 0.5f) << what;  // a cleared network gives the activation of 0
    }
}

TEST (MappingNetwork, writesNoMoreThanTheGivenCapacity)
{
    const ModelList models;
    std::vector<float> out (20, -1.0f);
    models[2].network.evaluate (0.5, 0.5, out.data(), 10);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ (out[(size_t) i], -1.0f);
}

//==============================================================================
TEST (ControlListMaths, reflectsOnceAtEitherEdge)
{
    struct Case { float value, bias, expected; };
    const Case cases[] = { { 0.9f, 0.3f, 2.0f - (0.9f + 0.3f) }, { 0.1f, -0.3f, -(0.1f - 0.3f) },
                           { 0.5f, 0.25f, 0.75f }, { 1.0f, 0.0f, 1.0f }, { 0.0f, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        float out = -1.0f;
        ControlList::addAndReflect (&c.value, 1, &out, &c.bias, 1);
        EXPECT_EQ (out, c.expected) << c.value << " + " << c.bias;
    }

    float out = 0.0f;
    const float a = 0.9f, b = 0.3f;
    ControlList::addAndReflect (&a, 1, &out, &b, 1);
    EXPECT_NEAR (out, 0.8f, 1e-6f);
}

TEST (ControlListMaths, aMissingAddendCountsAsZeroAndTheOutputGrows)
{
    juce::Array<float> a { 0.2f, 0.4f, 0.6f }, b { 0.1f }, out;
    ControlList::addAndReflect (a, out, b);
    ASSERT_EQ (out.size(), 3);
    EXPECT_EQ (out[0], 0.2f + 0.1f);
    EXPECT_EQ (out[1], 0.4f);
    EXPECT_EQ (out[2], 0.6f);
}

TEST (ControlListMaths, randomBiasesMoveByAtMostHalfTheAmountAndStayWithinHalf)
{
    for (const float amount : { 1.0f, 0.1f })
    {
        juce::Random random (42);
        std::vector<float> old (186), next (186);
        for (size_t i = 0; i < old.size(); ++i)
            old[i] = (float) ((int) i % 11 - 5) * 0.1f;  // -0.5 .. 0.5

        ControlList::makeRandomBiases (old.data(), 100, amount, random, next.data(), (int) next.size());

        for (size_t i = 0; i < next.size(); ++i)
        {
            const float before = i < 100 ? old[i] : 0.0f;
            EXPECT_LE (std::abs (next[i] - before), amount * 0.5f + 1e-6f) << i;
            EXPECT_LE (std::abs (next[i]), 0.5f) << i;
        }
    }
}
