#include "core/ControlList.h"

#include "core/Identifiers.h"

int ControlList::getListSize (const juce::Identifier& name)
{
    struct Entry { const juce::Identifier* id; int size; };
    static const Entry table[] = {
        { &IDs::OnePoles, 8 },  { &IDs::GainOsc, 8 }, { &IDs::EnvFeedback, 8 }, { &IDs::FlangerSet, 28 },
        { &IDs::NoiseGenerator, 16 }, { &IDs::EnvOneSegmentFlangeA, 5 }, { &IDs::EnvOneSegmentFlangeB, 5 },
        { &IDs::EnvOneSegmentFlangeMix, 6 }, { &IDs::FmSynth_OSCC_Amp, 8 }, { &IDs::FmSynth_OSCA_Amp, 8 },
        { &IDs::FmSynth_FmAmountA, 9 }, { &IDs::FmSynth_OSCB_Amp, 8 }, { &IDs::FmSynth_Params, 9 },
        { &IDs::FmSynth_FmAmountB, 9 }, { &IDs::EnvOneSegmentOscABMix, 6 }, { &IDs::FmSynth_PitchEnv, 9 },
        { &IDs::EnvOneSegmentMultiPurpose, 6 }, { &IDs::VariousMaster, 20 },
        { &IDs::EnvOneSegmentMultiPurposeB, 6 }, { &IDs::allParams, size },
    };

    for (const auto& e : table)
        if (*e.id == name)
            return e.size;

    return 0;
}

void ControlList::addAndReflect (const float* a, int sizeOfA, float* out, const float* b, int sizeOfB) noexcept
{
    for (int i = 0; i < sizeOfA; ++i)
        out[i] = reflect (a[i] + (i < sizeOfB ? b[i] : 0.0f));
}

void ControlList::addAndReflect (const juce::Array<float>& a, juce::Array<float>& out, const juce::Array<float>& b)
{
    if (out.size() < a.size())
        out.resize (a.size());

    addAndReflect (a.begin(), a.size(), out.begin(), b.begin(), b.size());
}

void ControlList::makeRandomBiases (const float* oldBiases, int numOld, float amount, juce::Random& random,
                                    float* newBiases, int numNew) noexcept
{
    for (int i = 0; i < numNew; ++i)
    {
        const float r = random.nextFloat();
        const float old = i < numOld ? oldBiases[i] : 0.0f;
        newBiases[i] = juce::jlimit (-0.5f, 0.5f, old + (r - 0.5f) * amount);
    }
}
