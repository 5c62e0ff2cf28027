// The patch's five parameters, their conversions, setters and chains, and its
// preset record.
#include "patch/shell/Subpatchers.h"
#include "patch/mapping/ORVSubpatcher_09.h"

#include <array>
#include <cmath>
#include <exception>

namespace ORV
{

namespace
{
    struct ParameterRow
    {
        const char* name;
        double maximum;
        double initialValue;
        std::int32_t steps;
    };

    constexpr ParameterRow parameterTable[orvpatch::numOwnParameters] = {
        { "Fluid", 500.0, 100.0, 0 },
        { "Stress", 500.0, 100.0, 0 },
        { "Bleed", 100.0, 100.0, 0 },
        { "Spike", 200.0, 100.0, 0 },
        { "Bend", 12.0, 7.0, 13 },
    };

    // The step of a 13-step range.
    constexpr double bendStep = 0.08333333333333333;

    constexpr const char* childPresetKeys[4] = { "p_obj-1475", "patcher_obj-163", "patcher_obj-511",
                                                 "patcher_obj-521" };

    bool isOwn (ParameterIndex index) { return index >= 0 && index < orvpatch::numOwnParameters; }

    // The whole-step value of Bend: roundHalfAway(clamp(x, 0, 12)).
    double bendSteps (double x) { return roundHalfAway (clamp (x, 0.0, 12.0)); }

    std::array<PatcherInterface*, 4> childrenOf (const orvpatch& patch)
    {
        return { patch.subpatcher_09, patch.subpatcher_10, patch.subpatcher_11, patch.subpatcher_12 };
    }

    // The child that holds a parameter past the patch's own, and its index there:
    // every child is asked with the index reduced by the counts before it, and a
    // missing child ends the search. Null where no child holds it.
    PatcherInterface* childHolding (const orvpatch& patch, ParameterIndex index, ParameterIndex& local)
    {
        ParameterIndex j = index - orvpatch::numOwnParameters;
        for (PatcherInterface* child : childrenOf (patch))
        {
            if (child == nullptr || j < 0)
                break;
            const ParameterIndex count = child->getNumParameters();
            if (j < count)
            {
                local = j;
                return child;
            }
            j -= count;
        }
        return nullptr;
    }

    // The setter of one of the patch's own parameters, in the order of the table.
    void setOwnParameter (orvpatch& patch, ParameterIndex index, double value)
    {
        using Setter = void (orvpatch::*) (double);
        static constexpr Setter setters[orvpatch::numOwnParameters] = {
            &orvpatch::setFluid, &orvpatch::setStress, &orvpatch::setBleed, &orvpatch::setSpike, &orvpatch::setBend,
        };
        (patch.*setters[index]) (value);
    }
} // namespace

// --- child lookup ------------------------------------------------------------------------------------

ParameterIndex orvpatch::getNumParameters() const
{
    ParameterIndex count = numOwnParameters;
    for (const PatcherInterface* child : childrenOf (*this))
        if (child != nullptr)
            count += child->getNumParameters();
    return count;
}

const char* orvpatch::getParameterName (ParameterIndex index) const
{
    if (isOwn (index))
        return parameterTable[index].name;
    ParameterIndex j = 0;
    if (PatcherInterface* child = childHolding (*this, index, j))
        return child->getParameterName (j);
    return "bogus";
}

const char* orvpatch::getParameterId (ParameterIndex index) const
{
    if (isOwn (index))
        return parameterTable[index].name;
    ParameterIndex j = 0;
    if (PatcherInterface* child = childHolding (*this, index, j))
        return child->getParameterId (j);
    return "bogus";
}

void orvpatch::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    if (info == nullptr)
        return;
    if (isOwn (index))
    {
        const ParameterRow& row = parameterTable[index];
        info->type = ParameterInfo::TYPE_NUMBER;
        info->ioType = ParameterInfo::IO_UNDEFINED;
        info->minimum = 0.0;
        info->maximum = row.maximum;
        info->initialValue = row.initialValue;
        info->exponent = 1.0;
        info->steps = row.steps;
        info->flags[0] = false;
        info->flags[1] = true;
        info->flags[2] = true;
        info->flags[3] = true;
        info->visible = true;
        info->unit = "";
        info->displayName = "";
        info->signalIndex = -1;
        return;
    }
    ParameterIndex j = 0;
    if (PatcherInterface* child = childHolding (*this, index, j))
        child->getParameterInfo (j, info);
}

double orvpatch::getParameterValue (ParameterIndex index) const
{
    if (isOwn (index))
        return parameterValues[static_cast<std::size_t> (index)];
    ParameterIndex j = 0;
    if (PatcherInterface* child = childHolding (*this, index, j))
        return child->getParameterValue (j);
    return 0.0;
}

void orvpatch::setParameterValue (ParameterIndex index, double value, MillisecondTime time)
{
    setCurrentTime (time);
    if (isOwn (index))
    {
        setOwnParameter (*this, index, value);
        return;
    }
    ParameterIndex j = 0;
    if (PatcherInterface* child = childHolding (*this, index, j))
        child->setParameterValue (j, value, time);
}

void orvpatch::setNormalizedParameterValue (ParameterIndex index, double normalizedValue, MillisecondTime time)
{
    // The clamp of the conversion would turn an infinity into an end of the
    // range; a value that is not finite is ignored instead, like a plain one.
    if (! std::isfinite (normalizedValue))
    {
        setCurrentTime (time);
        return;
    }
    setParameterValue (index, convertFromNormalizedParameterValue (index, normalizedValue), time);
}

double orvpatch::convertToNormalizedParameterValue (ParameterIndex index, double value) const
{
    if (index == paramBend)
        return roundHalfAway ((clamp (value, 0.0, 12.0) / 12.0) / bendStep) * bendStep;
    if (isOwn (index))
        return clamp (value, 0.0, parameterTable[index].maximum) / parameterTable[index].maximum;
    ParameterIndex j = 0;
    if (PatcherInterface* child = childHolding (*this, index, j))
        return child->convertToNormalizedParameterValue (j, value);
    return value;
}

double orvpatch::convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const
{
    const double n = clamp (normalizedValue, 0.0, 1.0);
    if (index == paramBend)
        return roundHalfAway (n / bendStep) * bendStep * 12.0;
    if (isOwn (index))
        return n * parameterTable[index].maximum;
    ParameterIndex j = 0;
    if (PatcherInterface* child = childHolding (*this, index, j))
        return child->convertFromNormalizedParameterValue (j, n);
    return n;
}

double orvpatch::constrainParameterValue (ParameterIndex index, double value) const
{
    if (index == paramBend)
        return bendSteps (value);
    if (isOwn (index))
        return clamp (value, 0.0, parameterTable[index].maximum);
    ParameterIndex j = 0;
    if (PatcherInterface* child = childHolding (*this, index, j))
        return child->constrainParameterValue (j, value);
    return value;
}

// --- setters ---------------------------------------------------------------------------------------------

namespace
{
    // Steps 2 to 4 shared by every setter: store, report, announce a change.
    // Returns false for a value that is not finite, which changes nothing.
    bool storeAndReport (orvpatch& patch, int index, double value)
    {
        if (! std::isfinite (value))
            return false;
        const auto i = static_cast<std::size_t> (index);
        patch.parameterValues[i] = value;
        patch.reportParameterValue (index, false);
        const double last = patch.lastAnnouncedValues[i];
        if (value != last || value != value || last != last)
        {
            if (EngineInterface* engine = patch.getLinkedEngine())
                engine->reportPresetModified();
            patch.lastAnnouncedValues[i] = value;
        }
        return true;
    }
} // namespace

void orvpatch::setFluid (double value)
{
    if (! std::isfinite (value))
        return;
    const double v = clamp (value, 0.0, 500.0);
    storeAndReport (*this, paramFluid, v);

    const double p = v * fluidFactor;
    fluidScaled = p;
    const double c1 = clip (p, fluidClipLow, fluidClipHigh);

    fluidOperand_409 = c1;
    fluidProduct_409 = fluidOperand_409 * fluidCoefficient_409;
    triggerEnvelopes[trigger_11].timeFactor = fluidProduct_409;
    numberSetValue (number_409, fluidProduct_409);

    fluidOperand_407 = c1;
    fluidProduct_407 = fluidOperand_407 * fluidCoefficient_407;
    numberSetValue (number_407, fluidProduct_407);
    triggerEnvelopes[trigger_08].timeFactor = fluidProduct_407;

    fluidOperand_408 = c1;
    fluidProduct_408 = fluidOperand_408 * fluidCoefficient_408;
    numberSetValue (number_408, fluidProduct_408);
    triggerEnvelopes[trigger_03].timeFactor = fluidProduct_408;

    fluidOperand_12b = p;
    fluidProduct_12b = fluidOperand_12b * fluidCoefficient_12b;
    triggerEnvelopes[trigger_12].timeFactorB = fluidProduct_12b;

    fluidOperand_12a = clip (p, fluidClip2Low, fluidClip2High);
    fluidProduct_12a = fluidOperand_12a * fluidCoefficient_12a;
    triggerEnvelopes[trigger_12].timeFactor = fluidProduct_12a;

    numberSetValue (number_343, p);
}

void orvpatch::setFluidCoefficient_409 (double coefficient)
{
    fluidCoefficient_409 = coefficient;
    fluidProduct_409 = fluidOperand_409 * fluidCoefficient_409;
    triggerEnvelopes[trigger_11].timeFactor = fluidProduct_409;
    numberSetValue (number_409, fluidProduct_409);
}

void orvpatch::setFluidCoefficient_407 (double coefficient)
{
    fluidCoefficient_407 = coefficient;
    fluidProduct_407 = fluidOperand_407 * fluidCoefficient_407;
    numberSetValue (number_407, fluidProduct_407);
    triggerEnvelopes[trigger_08].timeFactor = fluidProduct_407;
}

void orvpatch::setFluidCoefficient_408 (double coefficient)
{
    fluidCoefficient_408 = coefficient;
    fluidProduct_408 = fluidOperand_408 * fluidCoefficient_408;
    numberSetValue (number_408, fluidProduct_408);
    triggerEnvelopes[trigger_03].timeFactor = fluidProduct_408;
}

void orvpatch::setFluidCoefficient_12a (double coefficient)
{
    fluidCoefficient_12a = coefficient;
    fluidProduct_12a = fluidOperand_12a * fluidCoefficient_12a;
    triggerEnvelopes[trigger_12].timeFactor = fluidProduct_12a;
}

void orvpatch::setFluidCoefficient_12b (double coefficient)
{
    fluidCoefficient_12b = coefficient;
    fluidProduct_12b = fluidOperand_12b * fluidCoefficient_12b;
    triggerEnvelopes[trigger_12].timeFactorB = fluidProduct_12b;
}

void orvpatch::setStress (double value)
{
    if (! std::isfinite (value))
        return;
    const double v = clamp (value, 0.0, 500.0);
    storeAndReport (*this, paramStress, v);
    const double p = v * stressFactor;
    applyStress (p);
    numberSetValue (number_342, p);
}

void orvpatch::setBleed (double value)
{
    if (! std::isfinite (value))
        return;
    const double v = clamp (value, 0.0, 100.0);
    storeAndReport (*this, paramBleed, v);
    setOneItem (v * bleedFactor);
    bleedRampSetSegments (oneItemList);
}

void orvpatch::setSpike (double value)
{
    if (! std::isfinite (value))
        return;
    const double v = clamp (value, 0.0, 200.0);
    storeAndReport (*this, paramSpike, v);
    slide_01Target = v;
}

void orvpatch::setBend (double value)
{
    if (! std::isfinite (value))
        return;
    const double v = bendSteps (value);
    storeAndReport (*this, paramBend, v);
    bendRange = v;
}

// --- presets ------------------------------------------------------------------------------------------------

void orvpatch::fillPreset (PatcherStateInterface& preset)
{
    preset.addText ("__presetid", "orv");
    for (int i = 0; i < numOwnParameters; ++i)
        preset.getSubState (parameterTable[i].name).addNumber ("value", parameterValues[static_cast<std::size_t> (i)]);

    const std::array<PatcherInterface*, 4> children = childrenOf (*this);
    for (int c = 0; c < 4; ++c)
    {
        PatcherStateInterface& childState = preset.getSubState ("__sps").getSubState (childPresetKeys[c]);
        if (children[c] != nullptr)
            children[c]->fillPreset (childState);
    }
}

void orvpatch::applyPreset (MillisecondTime time, PatcherStateInterface& preset)
{
    setCurrentTime (time);
    for (int i = 0; i < numOwnParameters; ++i)
    {
        PatcherStateInterface& sub = preset.getSubState (parameterTable[i].name);
        if (sub.isEmpty() || ! sub.containsValue ("value"))
            continue;
        double value = 0.0;
        try
        {
            value = sub.getNumber ("value");
        }
        catch (const std::exception&)
        {
            continue; // an entry of another kind leaves the parameter as it is
        }
        setOwnParameter (*this, i, value);
    }
}

} // namespace ORV
