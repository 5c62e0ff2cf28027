// The patch's five parameters, their conversions, setters and chains, and its
// preset record.
#include "patch/shell/Subpatchers.h"
#include "patch/mapping/ORVSubpatcher_09.h"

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
} // namespace

// --- child lookup ------------------------------------------------------------------------------------

ParameterIndex orvpatch::getNumParameters() const
{
    ParameterIndex count = numOwnParameters;
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const PatcherInterface* child : children)
        if (child != nullptr)
            count += child->getNumParameters();
    return count;
}

const char* orvpatch::getParameterName (ParameterIndex index) const
{
    if (isOwn (index))
        return parameterTable[index].name;
    ParameterIndex j = index - numOwnParameters;
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const PatcherInterface* child : children)
    {
        if (child == nullptr || j < 0)
            break;
        if (j < child->getNumParameters())
            return child->getParameterName (j);
        j -= child->getNumParameters();
    }
    return "bogus";
}

const char* orvpatch::getParameterId (ParameterIndex index) const
{
    if (isOwn (index))
        return parameterTable[index].name;
    ParameterIndex j = index - numOwnParameters;
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const PatcherInterface* child : children)
    {
        if (child == nullptr || j < 0)
            break;
        if (j < child->getNumParameters())
            return child->getParameterId (j);
        j -= child->getNumParameters();
    }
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
    // Every child is asked with the index reduced by the counts before it.
    ParameterIndex j = index - numOwnParameters;
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const PatcherInterface* child : children)
    {
        if (child == nullptr || j < 0)
            break;
        if (j < child->getNumParameters())
            child->getParameterInfo (j, info);
        j -= child->getNumParameters();
    }
}

double orvpatch::getParameterValue (ParameterIndex index) const
{
    if (isOwn (index))
        return parameterValues[static_cast<std::size_t> (index)];
    ParameterIndex j = index - numOwnParameters;
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const PatcherInterface* child : children)
    {
        if (child == nullptr || j < 0)
            break;
        if (j < child->getNumParameters())
            return child->getParameterValue (j);
        j -= child->getNumParameters();
    }
    return 0.0;
}

void orvpatch::setParameterValue (ParameterIndex index, double value, MillisecondTime time)
{
    setCurrentTime (time);
    switch (index)
    {
        case paramFluid: setFluid (value); return;
        case paramStress: setStress (value); return;
        case paramBleed: setBleed (value); return;
        case paramSpike: setSpike (value); return;
        case paramBend: setBend (value); return;
        default: break;
    }
    ParameterIndex j = index - numOwnParameters;
    PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (PatcherInterface* child : children)
    {
        if (child == nullptr || j < 0)
            break;
        if (j < child->getNumParameters())
            child->setParameterValue (j, value, time);
        j -= child->getNumParameters();
    }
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
    switch (index)
    {
        case paramFluid:
        case paramStress: return clamp (value, 0.0, 500.0) / 500.0;
        case paramBleed: return clamp (value, 0.0, 100.0) / 100.0;
        case paramSpike: return clamp (value, 0.0, 200.0) / 200.0;
        case paramBend: return roundHalfAway ((clamp (value, 0.0, 12.0) / 12.0) / bendStep) * bendStep;
        default: break;
    }
    ParameterIndex j = index - numOwnParameters;
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const PatcherInterface* child : children)
    {
        if (child == nullptr || j < 0)
            break;
        if (j < child->getNumParameters())
            return child->convertToNormalizedParameterValue (j, value);
        j -= child->getNumParameters();
    }
    return value;
}

double orvpatch::convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const
{
    const double n = clamp (normalizedValue, 0.0, 1.0);
    switch (index)
    {
        case paramFluid:
        case paramStress: return n * 500.0;
        case paramBleed: return n * 100.0;
        case paramSpike: return n * 200.0;
        case paramBend: return roundHalfAway (n / bendStep) * bendStep * 12.0;
        default: break;
    }
    ParameterIndex j = index - numOwnParameters;
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const PatcherInterface* child : children)
    {
        if (child == nullptr || j < 0)
            break;
        if (j < child->getNumParameters())
            return child->convertFromNormalizedParameterValue (j, n);
        j -= child->getNumParameters();
    }
    return n;
}

double orvpatch::constrainParameterValue (ParameterIndex index, double value) const
{
    switch (index)
    {
        case paramFluid:
        case paramStress: return clamp (value, 0.0, 500.0);
        case paramBleed: return clamp (value, 0.0, 100.0);
        case paramSpike: return clamp (value, 0.0, 200.0);
        case paramBend: return bendSteps (value);
        default: break;
    }
    ParameterIndex j = index - numOwnParameters;
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const PatcherInterface* child : children)
    {
        if (child == nullptr || j < 0)
            break;
        if (j < child->getNumParameters())
            return child->constrainParameterValue (j, value);
        j -= child->getNumParameters();
    }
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

    PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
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
        switch (i)
        {
            case paramFluid: setFluid (value); break;
            case paramStress: setStress (value); break;
            case paramBleed: setBleed (value); break;
            case paramSpike: setSpike (value); break;
            case paramBend: setBend (value); break;
            default: break;
        }
    }
}

} // namespace ORV
