#pragma once
// One sound patch, initialised and driven by the MiniEngine, with its two
// output channels collected block by block.
#include "MiniEngine.h"
#include "patch/shell/orvpatch.h"

#include <cmath>
#include <memory>
#include <vector>

namespace quavir_test
{

struct PatchRig
{
    explicit PatchRig (double rate = 48000.0, ORV::Index maxBlock = 512, bool prepare = true)
        : patch (new ORV::orvpatch()), engine (new MiniEngine (*patch))
    {
        patch->initialize();
        if (prepare)
            engine->prepare (rate, maxBlock);
        else
            engine->sampleRate = rate;
    }

    ~PatchRig()
    {
        patch.reset();
        engine.reset();
    }

    // Renders `blocks` blocks of n samples each, appending to left and right.
    void render (int blocks, std::int64_t n)
    {
        std::vector<double> l (static_cast<std::size_t> (n)), r (static_cast<std::size_t> (n));
        for (int b = 0; b < blocks; ++b)
        {
            engine->block (l.data(), r.data(), n);
            left.insert (left.end(), l.begin(), l.end());
            right.insert (right.end(), r.begin(), r.end());
        }
    }

    void noteOn (int note, int velocity, double offsetMs = 0.0) { engine->midi (0x90, (std::uint8_t) note, (std::uint8_t) velocity, offsetMs); }

    std::unique_ptr<ORV::orvpatch> patch;
    std::unique_ptr<MiniEngine> engine;
    std::vector<double> left, right;
};

inline bool allZero (const std::vector<double>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    for (std::size_t i = from; i < v.size() && i < to; ++i)
        if (v[i] != 0.0)
            return false;
    return true;
}

} // namespace quavir_test
