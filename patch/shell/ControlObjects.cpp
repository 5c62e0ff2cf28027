#include "patch/shell/ControlObjects.h"

#include "patch/shell/PatchHelpers.h"

namespace ORV
{

void scaleSegmentTimesInto (const list& segments, double factor, list& out)
{
    out.length = 0;
    out.reserveValues (segments.length + 2, false);
    for (std::size_t i = 0; i < segments.length; i += 3)
    {
        out.append (segments.valueAt (i));
        out.append (segments.valueAt (i + 1) * factor);
        out.append (segments.valueAt (i + 2));
    }
}

list scaleSegmentTimes (const list& segments, double factor)
{
    list scaled;
    scaleSegmentTimesInto (segments, factor, scaled);
    return scaled;
}

void EnvelopePack::run (double hot, list& destination)
{
    hotValue = hot;
    destination.length = 0;
    destination.reserveValues (static_cast<std::size_t> (storedCount) + 1, false);
    destination.append (hotValue);
    for (int i = 0; i < storedCount; ++i)
        destination.append (stored[static_cast<std::size_t> (i)]);
}

void RestartCurveEnvelope::buildList (list& out, const double* hot) const
{
    out.length = 0;
    out.reserveValues (items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i)
        out.append (i == 0 && hot != nullptr ? *hot : items[i]);
}

double ScaleObject::run (const list& input)
{
    assignFrom (inputList, input);
    outputList.length = 0;
    outputList.reserveValues (input.length, false);
    for (std::size_t i = 0; i < input.length; ++i)
        outputList.append (scale.map (input.items[i]));
    return outputList.length == 0 ? 0.0 : outputList.items[0];
}

double ScaleObject::run (double x)
{
    inputList.length = 0;
    inputList.append (x);
    return run (inputList);
}

} // namespace ORV
