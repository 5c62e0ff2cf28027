#include "core/SoundEngine.h"

#include <atomic>

namespace
{
// Until the runtime is wired in: silent, with a clock that advances per block.
class SilentEngine final : public SoundEngine
{
public:
    explicit SilentEngine (Handler&) {}

    void prepare (double sr, int) override { sampleRate = sr > 0 ? sr : 44100.0; }
    double getCurrentTime() const override { return now; }

    void process (float* const* channels, int numChannels, int numFrames, const std::vector<EngineMidiEvent>&) override
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::fill (channels[ch], channels[ch] + numFrames, 0.0f);
        now += 1000.0 / sampleRate * numFrames;
    }

    std::int64_t findParameterIndex (const juce::String&) const override { return -1; }
    double getParameterValue (std::int64_t) const override { return 0.0; }
    void setParameterValue (std::int64_t, double) override {}
    void postList (std::uint32_t, const float*, int) override {}
    void deliverPendingEvents() override {}

private:
    double sampleRate = 44100.0, now = 0.0;
};
} // namespace

std::unique_ptr<SoundEngine> createSoundEngine (SoundEngine::Handler& handler)
{
    return std::make_unique<SilentEngine> (handler);
}
