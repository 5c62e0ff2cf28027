// Initialisation: names and indexes the data references, gives every member
// its default, builds the children, binds the views, sets up the objects that
// announce themselves, fills the tables and schedules the start-up actions.
#include "patch/shell/Subpatchers.h"
#include "patch/mapping/ORVSubpatcher_09.h"

#include <cmath>

namespace ORV
{

namespace
{
    constexpr const char* dataRefNames[orvpatch::numDataRefs] = {
        "ORVDefaultSinus",
        "delaytilde_01_del_bufferobj",
        "delaytilde_02_del_bufferobj",
        "delaytilde_03_del_bufferobj",
        "delaytilde_04_del_bufferobj",
        "delaytilde_05_del_bufferobj",
        "delaytilde_06_del_bufferobj",
        "delaytilde_07_del_bufferobj",
        "delaytilde_08_del_bufferobj",
        "ORVDefaultMtofLookupTable256",
    };

    constexpr std::uint64_t sineTableBytes = 131072;  // 16,384 doubles
    constexpr std::uint64_t mtofTableBytes = 524288;  // 65,536 doubles
    constexpr double pi = 3.141592653589793;
    constexpr double semitoneConstant = 0.057762265;

    const MessageTag tagSetup = TAG ("setup");

    using View = DataViewRef<double, Float64Buffer>;

    View makeView (DataRef& reference) { return View (new Float64Buffer (&reference)); }

    // A request on a view: at least `bytes` wanted, one channel, the owner's rate.
    void requestOnView (View& view, std::uint64_t bytes, double sampleRate)
    {
        DataRef* reference = view->dataRef;
        if (reference->requestedSize < bytes)
            reference->requestedSize = bytes;
        view->requestedChannels = 1;
        reference->dataType.sampleRate = sampleRate;
        view->updateFromDataRef();
    }
} // namespace

void orvpatch::initialize()
{
    // 1. The data references, named, in index order.
    for (int i = 0; i < numDataRefs; ++i)
    {
        DataRef fresh = makeBufferDataRef (dataRefNames[i]);
        dataRefs[static_cast<std::size_t> (i)] = std::move (fresh);
    }

    // 2. Defaults, 3. children.
    setDefaultValues();
    createSubpatchers();

    // 4. Indices and views.
    for (int i = 0; i < numDataRefs; ++i)
        dataRefs[static_cast<std::size_t> (i)].index = i;
    for (auto& view : sineViews)
        view = makeView (dataRefs[0]);
    for (std::size_t k = 0; k < delayViews.size(); ++k)
        delayViews[k] = makeView (dataRefs[k + 1]);
    for (auto& view : mtofViews)
        view = makeView (dataRefs[9]);

    // 5. - 7.
    setupObjects();
    prepareDataBuffers();
    runStartupActions();
}

void orvpatch::setupObjects()
{
    EngineInterface* engine = getLinkedEngine();

    auto announce = [this, engine] (const char* name) {
        if (engine != nullptr)
            engine->sendNumberMessage (tagSetup, TAG (name), 1.0, currentTime);
    };
    auto numberBox = [this, &announce] (int box) {
        numberBoxes[static_cast<std::size_t> (box)].format = 6;
        announce (numberBoxTable[box].tag);
    };
    auto monitor = [this, &announce] (int instance) {
        numberMonitor (instance).setup();
        announce (numberMonitorTable[instance - 1].name);
    };
    // A held value takes the current value of what feeds its buffer: the
    // constant of a constant reader, the output of the MIDI chains' inputs,
    // and otherwise the value the mapping's defaults gave it.
    auto held = [this] (int first, int last) {
        for (int n = first; n <= last; ++n)
        {
            MessageToSignalBuffer& buffer = messageToSignal (n);
            const MessageToSignalRow& row = messageToSignalTable[n - 1];
            if (row.isConstant)
                buffer.heldValue = row.constantValue;
            else if (n == 5)
                buffer.heldValue = messageToSignalInput_26a.output;
            else if (n == 17)
                buffer.heldValue = messageToSignalInput_39.output;
            else if (n == 19)
                buffer.heldValue = messageToSignalInput_26b.output;
            else if (n == 32)
                buffer.heldValue = lastNoteNumber + bendOffset;
        }
    };
    auto delay = [this] (int line) {
        DelayLine& delayLine = delayLines[static_cast<std::size_t> (line - 1)];
        const DelayLineSize size = delayLine.setup (sampleRate);
        requestOnView (delayViews[static_cast<std::size_t> (line - 1)], size.capacity * sizeof (double), sampleRate);
    };
    auto snapshotSetup = [this] (int instance) { snapshotLastSentValue[static_cast<std::size_t> (instance - 1)] = 0.0; };
    auto messageBox = [this] (int box) {
        const MessageBoxRow& row = messageBoxTable[box];
        list content;
        content.reserveValues (row.initialCount, false);
        for (std::size_t i = 0; i < row.initialCount; ++i)
            content.append (row.initialContent[i]);
        messageBoxOutput (box, content);
    };

    numberBox (number_343);
    numberBox (number_342);
    held (1, 3);
    delay (1);
    snapshotSetup (4);
    monitor (8); // "number~_obj-388"
    delay (2);
    held (4, 6);
    snapshotSetup (3);
    held (7, 7);
    monitor (1); // "number~_obj-25"
    delay (3);
    held (8, 8);
    snapshotSetup (1);
    held (9, 11);
    monitor (2); // "number~_obj-24"
    monitor (4); // "number~_obj-384"
    delay (4);
    held (12, 12);
    snapshotSetup (2);
    held (13, 14);
    monitor (7); // "number~_obj-371"
    delay (5);
    held (15, 16);
    monitor (5); // "number~_obj-136"
    held (17, 18);
    delay (6);
    delay (7);
    monitor (9); // "number~_obj-167"
    held (19, 19);
    monitor (3); // "number~_obj-285"
    held (20, 20);
    delay (8);
    held (21, 30);
    messageBox (message_1557);
    held (31, 31);
    numberBox (number_273);
    held (32, 32);
    numberBox (number_407);
    numberBox (number_408);
    held (33, 33);
    numberBox (number_409);
    numberBox (number_168);
    monitor (6); // "number~_obj-1089"
    for (int box : { number_257, number_347, number_349, number_345, number_348, number_410, number_129 })
        numberBox (box);
    messageBox (message_1440);
    // 43. The oscillator subpatchers' weight buffers already hold their
    // stored weight: the core keeps the weight in the buffer itself.
}

void orvpatch::prepareDataBuffers()
{
    EngineInterface* engine = getLinkedEngine();
    auto updated = [engine] (Index index) {
        if (engine != nullptr)
            engine->sendDataRefUpdated (index);
    };

    // 2. Requests on the top level's views.
    for (auto& view : sineViews)
        requestOnView (view, sineTableBytes, sampleRate);
    for (auto& view : mtofViews)
        requestOnView (view, mtofTableBytes, sampleRate);

    // 3. - 4. The cosine table.
    for (auto& view : sineViews)
        view->allocateIfNeeded();
    DataRef& sinus = dataRefs[0];
    if (sinus.requestedSize > 0)
    {
        if (sinus.wantsFill)
        {
            View temporary = makeView (sinus);
            const std::uint64_t n = temporary->size;
            double* table = temporary->data;
            for (std::uint64_t i = 0; i < n; ++i)
                table[i] = std::cos (((static_cast<double> (i) * pi) * 2.0) / static_cast<double> (n));
        }
        updated (0);
    }
    // 1. The oscillator subpatchers read the same table through their parent.
    for (OscillatorSubpatcher* child : { static_cast<OscillatorSubpatcher*> (subpatcher_10),
                                         static_cast<OscillatorSubpatcher*> (subpatcher_11),
                                         static_cast<OscillatorSubpatcher*> (subpatcher_12) })
        if (child != nullptr)
            child->bindParentSineTable();

    // 5. The delay rings.
    for (std::size_t k = 1; k <= delayViews.size(); ++k)
    {
        View& view = delayViews[k - 1];
        view->allocateIfNeeded();
        DataRef& reference = dataRefs[k];
        if (reference.requestedSize > 0)
        {
            if (reference.wantsFill && reference.data != nullptr)
                currentPlatform->fillMemory (reference.data, 0, static_cast<std::size_t> (reference.size));
            delayLines[k - 1].rebindRing (view->data, view->size);
            updated (static_cast<Index> (k));
        }
    }

    // 6. - 7. The pitch table.
    for (auto& view : mtofViews)
        view->allocateIfNeeded();
    DataRef& pitch = dataRefs[9];
    if (pitch.requestedSize > 0)
    {
        if (pitch.wantsFill)
        {
            View temporary = makeView (pitch);
            const std::uint64_t n = temporary->size;
            double* table = temporary->data;
            const double step = n > 1 ? 512.0 / static_cast<double> (n - 1) : 0.0;
            for (std::uint64_t i = 0; i < n; ++i)
                table[i] = std::exp ((step * static_cast<double> (i) - 256.0 - 69.0) * semitoneConstant);
        }
        updated (9);
    }
}

void orvpatch::runStartupActions()
{
    EngineInterface* engine = getLinkedEngine();
    setCurrentTime (engine == nullptr ? 0.0 : engine->getCurrentTime());

    if (engine != nullptr)
        for (const auto& row : startupClockTable)
            engine->scheduleClockEvent (this, row.clockId, currentTime + 0.0);

    // Every parameter has the initialisation order 0, so the sort keeps them
    // in index order.
    parameterInitKeys.length = 0;
    parameterInitIndices.length = 0;
    for (std::int64_t i = 0; i < numOwnParameters; ++i)
    {
        parameterInitIndices.append (i);
        parameterInitKeys.append (0);
    }
    quicksortPair (parameterInitKeys, parameterInitIndices, 0, static_cast<std::int64_t> (parameterInitKeys.length) - 1);

    if (engine != nullptr)
        for (std::size_t p = 0; p < parameterInitIndices.length; ++p)
        {
            const std::int64_t index = parameterInitIndices.valueAt (p);
            engine->scheduleParameterChange (index, getParameterValue (index), 0.0);
        }
}

} // namespace ORV
