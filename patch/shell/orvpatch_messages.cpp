// Messages by (tag, object id), clock events by their clock id.
#include "patch/shell/Subpatchers.h"
#include "patch/mapping/ORVSubpatcher_09.h"

namespace ORV
{

namespace
{
    constexpr MessageTag tagAllParams = TAG ("allParams");
    constexpr MessageTag tagBangin = TAG ("bangin");
    constexpr MessageTag tagStartupbang = TAG ("startupbang");
    constexpr MessageTag tagValin = TAG ("valin");
    constexpr MessageTag tagListin = TAG ("listin");
    constexpr MessageTag tagMode = TAG ("mode");
    constexpr MessageTag tagFormat = TAG ("format");
    constexpr MessageTag tagSig = TAG ("sig");
    constexpr MessageTag tagLoadmess = TAG ("loadmess_obj-396");

    // The number~ monitors in the order the handlers test them, by their
    // 1-based instance number.
    struct MonitorLookup
    {
        const char* name;
        int instance;
    };

    constexpr MonitorLookup monitorLookup[numNumberMonitors] = {
        { "number~_obj-388", 8 }, { "number~_obj-25", 1 },   { "number~_obj-24", 2 },
        { "number~_obj-384", 4 }, { "number~_obj-371", 7 },  { "number~_obj-136", 5 },
        { "number~_obj-167", 9 }, { "number~_obj-285", 3 },  { "number~_obj-1089", 6 },
    };

    int findMonitor (MessageTag objectId)
    {
        for (const auto& m : monitorLookup)
            if (TAG (m.name) == objectId)
                return m.instance;
        return 0;
    }

    int findNumberBox (MessageTag objectId)
    {
        for (int i = 0; i < numNumberBoxes; ++i)
            if (TAG (numberBoxTable[i].tag) == objectId)
                return i;
        return -1;
    }

    int findMessageBox (MessageTag objectId)
    {
        for (int i = 0; i < numMessageBoxes; ++i)
            if (TAG (messageBoxTable[i].tag) == objectId)
                return i;
        return -1;
    }

    int findButton (MessageTag objectId)
    {
        for (int i = 0; i < numButtons; ++i)
            if (TAG (buttonTable[i].tag) == objectId)
                return i;
        return -1;
    }

    // The outport of each snapshot, by its clock id.
    struct SnapshotOutport
    {
        int instance;
        MessageTag outport;
    };

    int findSnapshot (ClockId clockId)
    {
        for (int i = 0; i < numSnapshots; ++i)
            if (snapshotTable[i].clockId == clockId)
                return i;
        return -1;
    }
} // namespace

void orvpatch::processNumberMessage (MessageTag tag, MessageTag objectId, MillisecondTime time, double number)
{
    setCurrentTime (time);

    if (tag == tagMode)
    {
        if (const int m = findMonitor (objectId))
        {
            if (number == 1.0)
                numberMonitor (m).mode = 0;
            else if (number == 2.0)
                numberMonitor (m).mode = 1;
        }
    }
    else if (tag == tagValin)
    {
        const int box = findNumberBox (objectId);
        if (box >= 0)
            numberSetValue (box, number);
    }
    else if (tag == tagFormat)
    {
        const int box = findNumberBox (objectId);
        if (box >= 0)
            numberSetFormat (box, number);
    }
    else if (tag == tagSig)
    {
        if (const int m = findMonitor (objectId))
            numberMonitor (m).sigValue = number;
    }
    else if (tag == tagListin)
    {
        const int box = findMessageBox (objectId);
        if (box >= 0)
            messageBoxOutput (box, number);
    }
    else if (tag == tagAllParams)
    {
        if (subpatcher_09 != nullptr)
        {
            subpatcher_09->setCurrentTime (currentTime);
            setOneItem (number);
            subpatcher_09->allParamsIn (oneItemList);
        }
    }

    SubpatcherBase* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (SubpatcherBase* child : children)
        if (child != nullptr)
            child->processNumberMessage (tag, objectId, time, number);
}

void orvpatch::processListMessage (MessageTag tag, MessageTag objectId, MillisecondTime time, const list& payload)
{
    setCurrentTime (time);

    if (tag == tagSig)
    {
        if (const int m = findMonitor (objectId))
            numberMonitor (m).sigValue = payload.valueAt (0);
    }
    else if (tag == tagListin)
    {
        const int box = findMessageBox (objectId);
        if (box == message_1557)
            messageBoxListIn_1557 (payload);
        else if (box == message_1440)
            messageBoxListIn_1440 (payload);
    }
    else if (tag == tagAllParams)
    {
        if (subpatcher_09 != nullptr)
        {
            subpatcher_09->setCurrentTime (currentTime);
            subpatcher_09->allParamsIn (payload);
        }
    }

    SubpatcherBase* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (SubpatcherBase* child : children)
        if (child != nullptr)
            child->processListMessage (tag, objectId, time, payload);
}

void orvpatch::processBangMessage (MessageTag tag, MessageTag objectId, MillisecondTime time)
{
    setCurrentTime (time);

    if (tag == tagBangin)
    {
        const int button = findButton (objectId);
        if (button >= 0)
            buttonBang (button);
    }
    else if (tag == tagAllParams)
    {
        if (subpatcher_09 != nullptr)
        {
            subpatcher_09->setCurrentTime (currentTime);
            subpatcher_09->resendAllGroups();
        }
    }
    else if (tag == tagStartupbang)
    {
        if (objectId == tagLoadmess)
            loadmessStartup();
    }

    SubpatcherBase* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (SubpatcherBase* child : children)
        if (child != nullptr)
            child->processBangMessage (tag, objectId, time);
}

void orvpatch::processClockEvent (MillisecondTime time, ClockId index, bool, double value)
{
    setCurrentTime (time);

    for (const auto& row : startupClockTable)
    {
        if (row.clockId != index)
            continue;
        switch (row.action)
        {
            case startup_trigger01: triggerCurveEnvelope (trigger_01); break;
            case startup_trigger03: triggerCurveEnvelope (trigger_03); break;
            case startup_loadmess: loadmessStartup(); break;
            case startup_trigger06: triggerCurveEnvelope (trigger_06); break;
            case startup_trigger07: triggerCurveEnvelope (trigger_07); break;
            case startup_trigger08: triggerCurveEnvelope (trigger_08); break;
            case startup_trigger11: triggerCurveEnvelope (trigger_11); break;
            case startup_trigger12: triggerCurveEnvelope (trigger_12); break;
            default: break;
        }
        return;
    }

    const int s = findSnapshot (index);
    if (s < 0)
        return;
    // Only a change is reported; a NaN always counts as one.
    const double last = snapshotLastSentValue[static_cast<std::size_t> (s)];
    snapshotLastSentValue[static_cast<std::size_t> (s)] = value;
    if (value == last)
        return;
    if (EngineInterface* engine = getLinkedEngine())
        engine->sendNumberMessage (TAG (snapshotTable[s].outport), 0, value, currentTime);
}

void orvpatch::processTargetValueEvent (TargetValueOwner* object, std::uint64_t index, double value,
                                        MillisecondTime time)
{
    setCurrentTime (time);
    applyTargetValue (object, index, value, time);
}

} // namespace ORV
