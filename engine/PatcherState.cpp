#include "engine/PatcherState.h"

#include <stdexcept>
#include <type_traits>

#include "engine/PatcherInterface.h"
#include "engine/Platform.h"

namespace ORV {

namespace {
constexpr const char* MISSING_KEY = "invalid unordered_map<K, T> key";

enum Kind : std::size_t
{
    KIND_NONE = 0,
    KIND_NUMBER = 1,
    KIND_VALUE2 = 2,
    KIND_VALUE3 = 3,
    KIND_BOOL = 4,
    KIND_OWNED_OBJECT = 5,
    KIND_SUBSTATE = 6,
    KIND_VALUE7 = 7,
    KIND_INDEXED = 8,
    KIND_LIST = 9,
    KIND_DATAREF = 10,
    KIND_VALUE11 = 11,
    KIND_VALUE12 = 12,
    KIND_TEXT = 13
};

PatcherState& subStateOf (ValueHolder& holder)
{
    if (holder.value.index() != KIND_SUBSTATE || std::get<KIND_SUBSTATE> (holder.value) == nullptr)
        holder.value.emplace<KIND_SUBSTATE> (std::make_shared<PatcherState>());
    return *std::get<KIND_SUBSTATE> (holder.value);
}
} // namespace

// --- BufferRecord ---------------------------------------------------------------

BufferRecord::BufferRecord (BufferRecord&& other) noexcept
    : first (other.first), second (other.second), storage (other.storage), fourth (other.fourth)
{
    other.storage = nullptr;
}

BufferRecord& BufferRecord::operator= (BufferRecord&& other) noexcept
{
    if (this != &other)
    {
        if (storage != nullptr)
            currentPlatform->freeMemory (storage);
        first = other.first;
        second = other.second;
        storage = other.storage;
        fourth = other.fourth;
        other.storage = nullptr;
    }
    return *this;
}

BufferRecord::~BufferRecord()
{
    if (storage != nullptr)
        currentPlatform->freeMemory (storage);
}

// --- PatcherState ---------------------------------------------------------------

PatcherState::PatcherState() = default;
PatcherState::~PatcherState() = default;

ValueHolder& PatcherState::lookupOrCreate (const char* key) { return table[String (key)]; }

template <std::size_t Kind, typename V>
void PatcherState::addValue (const char* key, V&& value)
{
    String keyText (key);
    if (table.find (keyText) != table.end())
    {
        // The existing value stays; a value that was moved in is destroyed.
        if constexpr (std::is_rvalue_reference_v<V&&>)
            std::decay_t<V> discarded (std::forward<V> (value));
        return;
    }
    ValueHolder holder;
    holder.value.template emplace<Kind> (std::forward<V> (value));
    table.emplace (std::move (keyText), std::move (holder));
}

PatcherStateInterface& PatcherState::getExistingSubState (const char* key)
{
    auto found = table.find (String (key));
    if (found == table.end())
        throw std::out_of_range (MISSING_KEY);
    auto& state = std::get<KIND_SUBSTATE> (found->second.value);
    if (state == nullptr)
        state = std::make_shared<PatcherState>();
    return *state;
}

PatcherStateInterface& PatcherState::getSubState (const char* key) { return subStateOf (lookupOrCreate (key)); }

std::shared_ptr<PatcherState> PatcherState::getSubStateShared (const char* key)
{
    ValueHolder& holder = lookupOrCreate (key);
    subStateOf (holder);
    return std::get<KIND_SUBSTATE> (holder.value);
}

PatcherStateInterface& PatcherState::getExistingSubStateAt (const char* key, std::uint64_t index)
{
    auto found = table.find (String (key));
    if (found == table.end())
        throw std::out_of_range (MISSING_KEY);
    auto& indexed = std::get<KIND_INDEXED> (found->second.value);
    if (indexed == nullptr)
        throw std::out_of_range (MISSING_KEY);
    auto slot = indexed->find (index);
    if (slot == indexed->end())
        throw std::out_of_range (MISSING_KEY);
    if (slot->second == nullptr)
        slot->second = std::make_shared<ValueHolder>();
    return subStateOf (*slot->second);
}

PatcherStateInterface& PatcherState::getSubStateAt (const char* key, std::uint64_t index)
{
    ValueHolder& holder = lookupOrCreate (key);
    if (holder.value.index() != KIND_INDEXED || std::get<KIND_INDEXED> (holder.value) == nullptr)
        holder.value.emplace<KIND_INDEXED> (std::make_shared<IndexedSubStates>());
    auto& slot = (*std::get<KIND_INDEXED> (holder.value))[index];
    if (slot == nullptr)
        slot = std::make_shared<ValueHolder>();
    return subStateOf (*slot);
}

bool PatcherState::isEmpty() const { return table.empty(); }

void PatcherState::addText (const char* key, const char* text) { addValue<KIND_TEXT> (key, String (text)); }
void PatcherState::addValueKind12 (const char* key, std::uint64_t value) { addValue<KIND_VALUE12> (key, value); }
void PatcherState::addValueKind11 (const char* key, BufferRecord&& record)
{
    addValue<KIND_VALUE11> (key, std::move (record));
}
void PatcherState::addDataRef (const char* key, DataRef&& reference)
{
    addValue<KIND_DATAREF> (key, std::move (reference));
}
void PatcherState::addList (const char* key, const list& values) { addValue<KIND_LIST> (key, values); }
void PatcherState::addValueKind7 (const char* key, std::uint64_t value) { addValue<KIND_VALUE7> (key, value); }
void PatcherState::addOwnedObject (const char* key, PatcherPtr patcher)
{
    addValue<KIND_OWNED_OBJECT> (key, std::move (patcher));
}
void PatcherState::addBool (const char* key, bool value) { addValue<KIND_BOOL> (key, value); }
void PatcherState::addValueKind3 (const char* key, std::int64_t value) { addValue<KIND_VALUE3> (key, value); }
void PatcherState::addValueKind2 (const char* key, std::int64_t value) { addValue<KIND_VALUE2> (key, value); }
void PatcherState::addNumber (const char* key, double value) { addValue<KIND_NUMBER> (key, value); }

double PatcherState::getNumber (const char* key) { return std::get<KIND_NUMBER> (lookupOrCreate (key).value); }
std::int64_t PatcherState::getValueKind2 (const char* key) { return std::get<KIND_VALUE2> (lookupOrCreate (key).value); }
std::int64_t PatcherState::getValueKind3 (const char* key) { return std::get<KIND_VALUE3> (lookupOrCreate (key).value); }
bool PatcherState::getBool (const char* key) { return std::get<KIND_BOOL> (lookupOrCreate (key).value); }

PatcherPtr PatcherState::takeOwnedObject (const char* key)
{
    return std::move (std::get<KIND_OWNED_OBJECT> (lookupOrCreate (key).value));
}

std::uint64_t PatcherState::getValueKind7 (const char* key) { return std::get<KIND_VALUE7> (lookupOrCreate (key).value); }
list PatcherState::getList (const char* key) { return std::get<KIND_LIST> (lookupOrCreate (key).value); }
DataRef& PatcherState::getDataRef (const char* key) { return std::get<KIND_DATAREF> (lookupOrCreate (key).value); }
BufferRecord& PatcherState::getValueKind11 (const char* key)
{
    return std::get<KIND_VALUE11> (lookupOrCreate (key).value);
}
std::uint64_t PatcherState::getValueKind12 (const char* key)
{
    return std::get<KIND_VALUE12> (lookupOrCreate (key).value);
}
const char* PatcherState::getText (const char* key) { return std::get<KIND_TEXT> (lookupOrCreate (key).value).c_str(); }

bool PatcherState::containsValue (const char* key) const { return table.find (String (key)) != table.end(); }

// --- PatcherStateDummy -------------------------------------------------------------

PatcherPtr PatcherStateDummy::takeOwnedObject (const char*) { return PatcherPtr(); }

} // namespace ORV
