#include "core/ModelList.h"

#include "core/EmbeddedResources.h"

#include <cmath>

MappingNetwork::MappingNetwork() : activation (&MappingNetwork::logisticSigmoid)
{
    clearLayers();
}

double MappingNetwork::logisticSigmoid (double z) noexcept
{
    return 1.0 / (std::exp (-z) + 1.0);
}

void MappingNetwork::clearLayers() noexcept
{
    hidden.biases.setZero();
    hidden.weights.setZero();
    output.biases.setZero();
    output.weights.setZero();
    loaded = false;
}

namespace
{
bool readNumber (const juce::var& v, double& out)
{
    if (! (v.isDouble() || v.isInt() || v.isInt64()))
        return false;

    out = (double) v;
    return std::isfinite (out);
}

template <typename Biases, typename Weights>
bool readLayer (const juce::var& layer, Biases& biases, Weights& weights)
{
    const int rows = (int) Weights::RowsAtCompileTime;
    const int cols = (int) Weights::ColsAtCompileTime;

    if ((int) layer["rows"] != rows || (int) layer["cols"] != cols)
        return false;

    const auto* b = layer["biases"].getArray();
    const auto* w = layer["weights"].getArray();

    if (b == nullptr || w == nullptr || b->size() != cols || w->size() != rows)
        return false;

    for (int c = 0; c < cols; ++c)
        if (! readNumber (b->getReference (c), biases (0, c)))
            return false;

    for (int r = 0; r < rows; ++r)
    {
        const auto* row = w->getReference (r).getArray();

        if (row == nullptr || row->size() != cols)
            return false;

        for (int c = 0; c < cols; ++c)
            if (! readNumber (row->getReference (c), weights (r, c)))
                return false;
    }

    return true;
}
} // namespace

bool MappingNetwork::loadFromJson (const juce::var& mapping)
{
    clearLayers();

    const auto* layers = mapping["layers"].getArray();

    if (layers == nullptr || layers->size() != 2)
        return false;

    if (! readLayer (layers->getReference (0), hidden.biases, hidden.weights)
        || ! readLayer (layers->getReference (1), output.biases, output.weights))
    {
        clearLayers();
        return false;
    }

    loaded = true;
    return true;
}

void MappingNetwork::evaluate (double x, double y, float* out, int capacity) const noexcept
{
    Eigen::Matrix<double, 1, numInputs> v;
    v << x, y;

    Eigen::Matrix<double, 1, numHidden> h = v * hidden.weights + hidden.biases;
    for (int c = 0; c < numHidden; ++c)
        h (0, c) = activation (h (0, c));

    Eigen::Matrix<double, 1, numOutputs> z;
    z.noalias() = h * output.weights;
    z += output.biases;

    const int n = juce::jmin (capacity, (int) numOutputs);
    for (int c = 0; c < n; ++c)
        out[c] = (float) activation (z (0, c));
}

//==============================================================================
const char* const ModelList::modelNames[numModels] = {
    "Celestium", "Prismogen", "Echolium",  "Xanon",      "Solanite", "Quantumite", "Illusium", "Quixilium",
    "Auranox",   "Quarkite",  "Neptilium", "Valerion",   "Plasmalith", "Pyronium", "Xenorium", "Spectron"
};

ModelList::ModelList()
{
    for (int j = 0; j < numModels; ++j)
    {
        auto model = std::make_unique<Model>();
        const auto resourceName = "mapping" + juce::String (j + 1) + "_json";

        int size = 0;
        if (const auto* data = findEmbeddedResource (resourceName.toRawUTF8(), size))
            model->mapping = juce::JSON::parse (juce::String::fromUTF8 (data, size));

        model->name = modelNames[j];
        model->network.loadFromJson (model->mapping);
        models.add (model.release());
    }
}

juce::StringArray ModelList::getNames() const
{
    juce::StringArray names;
    for (auto* m : models)
        names.add (m->name);
    return names;
}
