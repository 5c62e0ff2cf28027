// The built .vst3's answer to a host's MIDI-mapping query (IMidiMapping of its
// edit controller): which parameter a MIDI controller on a channel drives.
#include "PluginHost.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <gtest/gtest.h>

#include <map>

extern juce::File pluginBundle;

using namespace Steinberg;

namespace
{
template <typename Interface>
struct Released
{
    void operator() (Interface* i) const
    {
        if (i != nullptr)
            i->release();
    }
};
template <typename Interface>
using Ref = std::unique_ptr<Interface, Released<Interface>>;

template <typename Interface>
Ref<Interface> query (FUnknown* object, const TUID iid)
{
    void* obj = nullptr;
    if (object == nullptr || object->queryInterface (iid, &obj) != kResultOk)
        return {};
    return Ref<Interface> (static_cast<Interface*> (obj));
}

// An edit controller made by the bundle's own factory and connected to the
// component of a hosted instance, as a host connects the controller it makes:
// the controller takes its parameters and its MIDI mapping from that
// component's processor.
class ConnectedController
{
public:
    bool open (juce::AudioPluginInstance& instance, juce::String& error)
    {
        struct FindComponent : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
            Vst::IComponent* found = nullptr;
        } visitor;
        instance.getExtensions (visitor);
        auto* component = visitor.found;
        if (component == nullptr)
            return fail (error, "the hosted instance has no VST3 component");
        component->addRef();
        this->component.reset (component);

        TUID controllerClass {};
        if (component->getControllerClassId (controllerClass) != kResultOk)
            return fail (error, "the component names no controller class");

        // The module the host has loaded already: opening it again shares it.
        const auto modules = pluginBundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        if (modules.isEmpty() || ! module.open (modules.getFirst().getFullPathName()))
            return fail (error, "cannot open the module of " + pluginBundle.getFullPathName());

        using GetFactory = IPluginFactory* (PLUGIN_API*) ();
        auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
        if (getFactory == nullptr)
            return fail (error, "the module has no GetPluginFactory");
        factory.reset (getFactory());

        void* obj = nullptr;
        if (factory == nullptr || factory->createInstance (controllerClass, Vst::IEditController_iid, &obj) != kResultOk)
            return fail (error, "the factory makes no edit controller");
        controller.reset (static_cast<Vst::IEditController*> (obj));
        if (controller->initialize (nullptr) != kResultOk)
            return fail (error, "the edit controller does not initialise");
        initialised = true;

        controllerPoint = query<Vst::IConnectionPoint> (controller.get(), Vst::IConnectionPoint_iid);
        componentPoint = query<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
        if (controllerPoint == nullptr || componentPoint == nullptr
            || controllerPoint->connect (componentPoint.get()) != kResultOk)
            return fail (error, "the edit controller does not connect to the component");
        connected = true;
        return true;
    }

    ~ConnectedController()
    {
        if (connected)
            controllerPoint->disconnect (componentPoint.get());
        if (initialised)
            controller->terminate();
        componentPoint.reset();
        controllerPoint.reset();
        controller.reset();
        factory.reset();
        component.reset();
    }

    Vst::IEditController* get() const { return controller.get(); }

private:
    static bool fail (juce::String& error, const juce::String& why)
    {
        error = why;
        return false;
    }

    juce::DynamicLibrary module;
    Ref<Vst::IComponent> component;
    Ref<IPluginFactory> factory;
    Ref<Vst::IEditController> controller;
    Ref<Vst::IConnectionPoint> controllerPoint, componentPoint;
    bool initialised = false, connected = false;
};
} // namespace

TEST (HostedMidiMapping, mapsEveryControllerOfTheSixteenChannelsAndRefusesAnythingOutside)
{
    juce::String error;
    auto plugin = quavirhost::loadVst3 (pluginBundle, 48000.0, 512, error);
    ASSERT_NE (plugin.instance, nullptr) << error;

    ConnectedController controller;
    ASSERT_TRUE (controller.open (*plugin.instance, error)) << error;
    auto mapping = query<Vst::IMidiMapping> (controller.get(), Vst::IMidiMapping_iid);
    ASSERT_NE (mapping, nullptr) << "the edit controller offers no MIDI mapping";

    // The parameters that the host sees for controllers, by name: "MIDI CC channel|controller".
    std::map<juce::String, Vst::ParamID> controllerParameters;
    for (auto* p : plugin.instance->getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (p->getName (64).startsWith ("MIDI CC "))
                controllerParameters[p->getName (64)] = (Vst::ParamID) withId->getParameterID().getLargeIntValue();
    ASSERT_EQ (controllerParameters.size(), (size_t) (16 * Vst::kCountCtrlNumber));

    // Each channel's 128 controllers, pressure and pitch bend go to their own parameter.
    for (int16 channel = 0; channel < 16; ++channel)
    {
        for (int16 controllerNumber = 0; controllerNumber < Vst::kCountCtrlNumber; ++controllerNumber)
        {
            const auto name = "MIDI CC " + juce::String (channel) + "|" + juce::String (controllerNumber);
            Vst::ParamID id = 0;
            ASSERT_EQ (mapping->getMidiControllerAssignment (0, channel, controllerNumber, id), kResultTrue) << name;
            ASSERT_EQ (id, controllerParameters[name]) << name;
        }
    }

    struct Outside { const char* what; int32 bus; int16 channel; int16 controllerNumber; };
    const Outside outside[] = { { "controller 130 on the last channel", 0, 15, Vst::kCountCtrlNumber },
                                { "controller 130 on the first channel", 0, 0, Vst::kCountCtrlNumber },
                                { "a 17th channel", 0, 16, 0 },
                                { "a negative channel", 0, -1, 0 },
                                { "a negative controller", 0, 0, -1 },
                                { "the largest controller", 0, 0, 32767 },
                                { "the largest channel", 0, 32767, 1 },
                                { "the most negative channel", 0, -32768, 1 },
                                { "a second event bus", 1, 0, 0 },
                                { "a negative bus", -1, 0, 0 } };
    for (const auto& o : outside)
    {
        Vst::ParamID id = 12345;
        EXPECT_EQ (mapping->getMidiControllerAssignment (o.bus, o.channel, o.controllerNumber, id), kResultFalse)
            << o.what;
        EXPECT_EQ (id, 12345u) << o.what << ": a refused query leaves the id alone";
    }
}
