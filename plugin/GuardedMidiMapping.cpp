#include "GuardedMidiMapping.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <atomic>

namespace quavirvst3
{
namespace
{
using namespace Steinberg;

// The wrapper gives the controllers of each channel, in channel order, parameter
// ids counted from this base (its 'mdm*', used whenever the processor's
// parameters are managed, as ours are). The host tests hold the mapping to the
// ids of the "MIDI CC channel|controller" parameters that the wrapper declares.
constexpr Vst::ParamID controllerParameterBase = 0x6d636d00;
constexpr int numChannels = 16;

// The wrapper's parameter id for a controller, or false outside bus 0 and its table.
bool controllerParameter (int32 busIndex, int16 channel, Vst::CtrlNumber controller, Vst::ParamID& id)
{
    if (busIndex != 0 || channel < 0 || channel >= numChannels || controller < 0 || controller >= Vst::kCountCtrlNumber)
        return false;

    id = controllerParameterBase + (Vst::ParamID) (channel * Vst::kCountCtrlNumber + controller);
    return true;
}

// Stateless, so a host may keep it as long as it likes, even past the
// controller that handed it out. It answers for itself only: hosts ask the
// controller for the interface and then call it, which is all it is for.
class GuardedMidiMapping final : public Vst::IMidiMapping
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IMidiMapping_iid) || FUnknownPrivate::iidEqual (iid, FUnknown_iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    tresult PLUGIN_API getMidiControllerAssignment (int32 busIndex, int16 channel, Vst::CtrlNumber controller,
                                                    Vst::ParamID& id) override
    {
        return controllerParameter (busIndex, channel, controller, id) ? kResultTrue : kResultFalse;
    }

private:
    std::atomic<uint32> references { 1 };
};
} // namespace

std::int32_t queryEditControllerInterface (const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual (iid, Vst::IMidiMapping_iid))
    {
        *obj = static_cast<Vst::IMidiMapping*> (new GuardedMidiMapping());
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}
} // namespace quavirvst3
