#pragma once

#include <juce_core/juce_core.h>

#include <Eigen/Core>

// A model's mapping network: a small perceptron from the pad position (x, y) to
// the values of the control list, closed by the activation after every layer.
//
// Every embedded network has the shape 2 -> 5 -> 186, so the layers are
// fixed-size matrices: a network is parsed once, never resized, and evaluating
// it allocates nothing, which lets the audio thread evaluate it on a note-on.
class MappingNetwork
{
public:
    static constexpr int numInputs = 2;
    static constexpr int numHidden = 5;
    static constexpr int numOutputs = 186;

    using Activation = double (*) (double);

    struct HiddenLayer
    {
        Eigen::Matrix<double, 1, numHidden> biases;
        Eigen::Matrix<double, numInputs, numHidden> weights;  // W(r, c): input r to output c
    };

    struct OutputLayer
    {
        Eigen::Matrix<double, 1, numOutputs> biases;
        Eigen::Matrix<double, numHidden, numOutputs> weights;
    };

    MappingNetwork();

    // Replaces the layers with those of a parsed mapping JSON ({"layers": [...]}).
    // A mapping that is not of the shape above, or has a missing or non-numeric
    // entry, leaves the network cleared and returns false.
    bool loadFromJson (const juce::var& mapping);

    // All weights and biases 0: every output is activation(0).
    void clearLayers() noexcept;

    bool hasLayers() const noexcept { return loaded; }

    // Writes min(numOutputs, capacity) outputs for the input (x, y). Real-time safe.
    void evaluate (double x, double y, float* out, int capacity) const noexcept;

    Activation activation;

    static double logisticSigmoid (double z) noexcept;

private:
    HiddenLayer hidden;
    OutputLayer output;
    bool loaded = false;
};

// The 16 models, index 0 to 15, each a name and its network parsed once from
// the embedded resource "mapping<N>_json" (N = index + 1).
class ModelList
{
public:
    static constexpr int numModels = 16;

    struct Model
    {
        juce::var mapping;
        juce::String name;
        MappingNetwork network;
    };

    ModelList();

    int size() const noexcept { return models.size(); }
    const Model& operator[] (int index) const noexcept { return *models.getUnchecked (index); }
    juce::StringArray getNames() const;

    static bool isValidIndex (int index) noexcept { return index >= 0 && index < numModels; }
    static const char* const modelNames[numModels];

private:
    juce::OwnedArray<Model> models;
};
