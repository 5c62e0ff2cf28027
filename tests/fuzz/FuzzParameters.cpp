// Arbitrary "allParams" lists (any length, any float, NaN and infinities
// included) posted to the engine, and arbitrary values for the host
// parameters, the editor's macro slots and the model, between blocks.
#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& f = quavirfuzz::fixture();
    auto& p = f.processor;
    quavirfuzz::Input in { data, size };
    const auto& params = p.getParameters();
    static float list[512];

    while (! in.empty())
    {
        const auto op = in.byte();
        switch (op % 6)
        {
            case 0:
            {
                const int n = in.byte() * 2;  // 0..510: short, whole and overlong lists
                for (int i = 0; i < n; ++i)
                    list[i] = (i % 3 == 0) ? in.anyFloat() : (float) in.byte() / 255.0f;
                p.getSoundEngine()->postList (ControlList::allParamsTag, list, n);
                break;
            }
            case 1:
            {
                auto* param = params[(int) (in.byte() % (unsigned) params.size())];
                float v = in.anyFloat();
                // A host sends 0..1; any finite value must still leave no trace beyond the range.
                // (Not a number is left out: the framework's own parameter types convert it to an
                // integer unguarded, before anything of ours sees it.)
                if (! std::isfinite (v))
                    v = 0.5f;
                param->setValueNotifyingHost ((op & 0x80) != 0 ? v : juce::jlimit (0.0f, 1.0f, std::abs (std::fmod (v, 1.0f))));
                break;
            }
            case 2:
            {
                auto* engine = p.getSoundEngine();
                const char* ids[] = { "Fluid", "Stress", "Bleed", "Spike", "Bend" };
                engine->setParameterValue (engine->findParameterIndex (ids[in.byte() % 5]), (double) in.anyFloat());
                break;
            }
            case 3: p.setMacroSlot (180 + in.byte() % 8, in.anyFloat()); break;
            case 4: p.setModel ((int) (std::int8_t) in.byte()); break;
            default:
                if (op & 0x40)
                    f.midi.addEvent (juce::MidiMessage::noteOn (1, in.byte() & 127, (juce::uint8) (1 + (in.byte() & 126))), 0);
                f.render (1 + in.byte());
                break;
        }
    }

    f.render (quavirfuzz::maxBlock);
    f.checkStateRoundTrips();
    return 0;
}
