#include "FakeSoundEngine.h"
#include "core/Parameters.h"

namespace
{
// A bare processor to hold a parameter layout made from a given description.
struct LayoutHolder : juce::AudioProcessor
{
    LayoutHolder (AudioPluginAudioProcessor& owner, const juce::String& description)
        : state (*this, nullptr, "T", createParameterLayout (owner, description)) {}

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::StringArray ids() const
    {
        juce::StringArray a;
        for (auto* p : getParameters())
            a.add (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());
        return a;
    }

    juce::AudioProcessorValueTreeState state;
};
} // namespace

TEST (ParameterLayout, oddDescriptionsGiveUsableParameters)
{
    ProcessorWithFake owner;

    {
        // Not an object with a "parameters" array: only the processor's own four.
        LayoutHolder h (*owner, "[1, 2, 3]");
        EXPECT_EQ (h.ids().joinIntoString (","), "MatterX,MatterY,Instability,Random");
    }
    {
        LayoutHolder h (*owner, R"({"parameters": [
            {"paramId": "Fluid", "name": "Fluid", "minimum": 0, "maximum": 500, "steps": 1, "exponent": 0, "initialValue": 900},
            {"paramId": "Stress", "name": "Stress", "minimum": 5, "maximum": 5, "steps": 0, "exponent": 1, "initialValue": 5},
            {"paramId": "", "name": "x", "minimum": 0, "maximum": 1},
            {"paramId": "Bend", "name": "Bend", "minimum": 0, "maximum": 12, "steps": 13, "exponent": 2, "unit": "st"}]})");

        EXPECT_EQ (h.ids().joinIntoString (","), "Fluid,Bend,MatterX,MatterY,Instability,Random");

        auto* fluid = h.state.getParameter ("Fluid");
        EXPECT_EQ (fluid->getNormalisableRange().interval, 0.0f);  // one legal value: continuous
        EXPECT_EQ (fluid->getNormalisableRange().skew, 1.0f);      // exponent 0: linear
        EXPECT_EQ (fluid->convertFrom0to1 (fluid->getDefaultValue()), 500.0f);  // default kept in range

        auto* bend = h.state.getParameter ("Bend");
        EXPECT_EQ (bend->getNormalisableRange().interval, 1.0f);
        EXPECT_EQ (bend->getNormalisableRange().skew, 0.5f);
        EXPECT_EQ (bend->getNumSteps(), 13);
        EXPECT_EQ (bend->getLabel(), "st");
        EXPECT_EQ (bend->convertFrom0to1 (bend->getDefaultValue()), 0.0f);  // a missing key reads as 0
    }
}

TEST (Editor, theStandInEditorShowsTheParameters)
{
    ProcessorWithFake p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, p.processor.get());
    editor.reset();
    // And again: editors come and go while the processor lives.
    editor.reset (p->createEditor());
    EXPECT_NE (editor, nullptr);
}
