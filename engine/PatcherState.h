#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <variant>

#include "engine/DataRef.h"
#include "engine/List.h"
#include "engine/PatcherFwd.h"
#include "engine/String.h"

namespace ORV {

// A record of four 8-byte words whose third word is storage from the current
// platform, released with the record. Moves hand the storage over.
struct BufferRecord
{
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    void* storage = nullptr;
    std::uint64_t fourth = 0;

    BufferRecord() noexcept = default;
    BufferRecord (std::uint64_t a, std::uint64_t b, void* platformStorage, std::uint64_t d) noexcept
        : first (a), second (b), storage (platformStorage), fourth (d) {}
    BufferRecord (BufferRecord&& other) noexcept;
    BufferRecord& operator= (BufferRecord&& other) noexcept;
    BufferRecord (const BufferRecord&) = delete;
    BufferRecord& operator= (const BufferRecord&) = delete;
    ~BufferRecord();
};

// The key-value store through which a patcher writes and reads its state.
// Sub-state getters return a state owned by this one.
class PatcherStateInterface
{
public:
    virtual ~PatcherStateInterface() = default;

    virtual PatcherStateInterface& getExistingSubState (const char* key) = 0;
    virtual PatcherStateInterface& getSubState (const char* key) = 0;
    virtual PatcherStateInterface& getExistingSubStateAt (const char* key, std::uint64_t index) = 0;
    virtual PatcherStateInterface& getSubStateAt (const char* key, std::uint64_t index) = 0;
    virtual bool isEmpty() const = 0;
    virtual void addText (const char* key, const char* text) = 0;
    virtual void addValueKind12 (const char* key, std::uint64_t value) = 0;
    virtual void addValueKind11 (const char* key, BufferRecord&& record) = 0;
    virtual void addDataRef (const char* key, DataRef&& reference) = 0;
    virtual void addList (const char* key, const list& values) = 0;
    virtual void addValueKind7 (const char* key, std::uint64_t value) = 0;
    virtual void addOwnedObject (const char* key, PatcherPtr patcher) = 0;
    virtual void addBool (const char* key, bool value) = 0;
    virtual void addValueKind3 (const char* key, std::int64_t value) = 0;
    virtual void addValueKind2 (const char* key, std::int64_t value) = 0;
    virtual void addNumber (const char* key, double value) = 0;
    virtual double getNumber (const char* key) = 0;
    virtual std::int64_t getValueKind2 (const char* key) = 0;
    virtual std::int64_t getValueKind3 (const char* key) = 0;
    virtual bool getBool (const char* key) = 0;
    virtual PatcherPtr takeOwnedObject (const char* key) = 0;
    virtual std::uint64_t getValueKind7 (const char* key) = 0;
    virtual list getList (const char* key) = 0;
    virtual DataRef& getDataRef (const char* key) = 0;
    virtual BufferRecord& getValueKind11 (const char* key) = 0;
    virtual std::uint64_t getValueKind12 (const char* key) = 0;
    virtual const char* getText (const char* key) = 0;
    virtual bool containsValue (const char* key) const = 0;
};

class PatcherState;
struct ValueHolder;

using IndexedSubStates = std::unordered_map<std::uint64_t, std::shared_ptr<ValueHolder>>;

// One value of a state. The alternative's index is the value's kind:
//  0 nothing (an entry made by a read), 1 number, 2 and 3 integer values,
//  4 bool, 5 owned patcher, 6 sub-state, 7 value, 8 indexed sub-states,
//  9 list, 10 data reference, 11 buffer record, 12 value, 13 text.
using ValueVariant = std::variant<std::monostate, double, std::int64_t, std::int64_t, bool, PatcherPtr,
                                  std::shared_ptr<PatcherState>, std::uint64_t, std::shared_ptr<IndexedSubStates>,
                                  list, DataRef, BufferRecord, std::uint64_t, String>;

struct ValueHolder
{
    ValueVariant value;
};

// The real store: a hash table from text keys (hashed by their tag, compared
// with the platform's compareText) to values. Adding a key that exists keeps
// the existing value. Reading a key of another kind, or a missing one (which
// leaves an empty entry behind), throws std::bad_variant_access;
// getExistingSubState(At) of a missing key or index throws std::out_of_range
// with "invalid unordered_map<K, T> key". Not synchronised.
class PatcherState : public PatcherStateInterface
{
public:
    PatcherState();
    ~PatcherState() override;

    PatcherStateInterface& getExistingSubState (const char* key) override;
    PatcherStateInterface& getSubState (const char* key) override;
    PatcherStateInterface& getExistingSubStateAt (const char* key, std::uint64_t index) override;
    PatcherStateInterface& getSubStateAt (const char* key, std::uint64_t index) override;
    bool isEmpty() const override;
    void addText (const char* key, const char* text) override;
    void addValueKind12 (const char* key, std::uint64_t value) override;
    void addValueKind11 (const char* key, BufferRecord&& record) override;
    void addDataRef (const char* key, DataRef&& reference) override;
    void addList (const char* key, const list& values) override;
    void addValueKind7 (const char* key, std::uint64_t value) override;
    void addOwnedObject (const char* key, PatcherPtr patcher) override;
    void addBool (const char* key, bool value) override;
    void addValueKind3 (const char* key, std::int64_t value) override;
    void addValueKind2 (const char* key, std::int64_t value) override;
    void addNumber (const char* key, double value) override;
    double getNumber (const char* key) override;
    std::int64_t getValueKind2 (const char* key) override;
    std::int64_t getValueKind3 (const char* key) override;
    bool getBool (const char* key) override;
    PatcherPtr takeOwnedObject (const char* key) override;
    std::uint64_t getValueKind7 (const char* key) override;
    list getList (const char* key) override;
    DataRef& getDataRef (const char* key) override;
    BufferRecord& getValueKind11 (const char* key) override;
    std::uint64_t getValueKind12 (const char* key) override;
    const char* getText (const char* key) override;
    bool containsValue (const char* key) const override;

    // Shared handle of a sub-state, for callers that keep it.
    std::shared_ptr<PatcherState> getSubStateShared (const char* key);

    std::size_t getEntryCount() const noexcept { return table.size(); }

private:
    using Table = std::unordered_map<String, ValueHolder, StringTagHash, StringEqual>;

    template <std::size_t Kind, typename V>
    void addValue (const char* key, V&& value);
    ValueHolder& lookupOrCreate (const char* key);

    Table table;
};

// An always-empty state: adds do nothing, reads answer 0, false or the empty
// text, sub-states are the dummy itself.
class PatcherStateDummy : public PatcherStateInterface
{
public:
    PatcherStateDummy() = default;
    ~PatcherStateDummy() override = default;

    PatcherStateInterface& getExistingSubState (const char*) override { return *this; }
    PatcherStateInterface& getSubState (const char*) override { return *this; }
    PatcherStateInterface& getExistingSubStateAt (const char*, std::uint64_t) override { return *this; }
    PatcherStateInterface& getSubStateAt (const char*, std::uint64_t) override { return *this; }
    bool isEmpty() const override { return true; }
    void addText (const char*, const char*) override {}
    void addValueKind12 (const char*, std::uint64_t) override {}
    void addValueKind11 (const char*, BufferRecord&&) override {}
    void addDataRef (const char*, DataRef&&) override {}
    void addList (const char*, const list&) override {}
    void addValueKind7 (const char*, std::uint64_t) override {}
    void addOwnedObject (const char*, PatcherPtr) override {}
    void addBool (const char*, bool) override {}
    void addValueKind3 (const char*, std::int64_t) override {}
    void addValueKind2 (const char*, std::int64_t) override {}
    void addNumber (const char*, double) override {}
    double getNumber (const char*) override { return 0.0; }
    std::int64_t getValueKind2 (const char*) override { return 0; }
    std::int64_t getValueKind3 (const char*) override { return 0; }
    bool getBool (const char*) override { return false; }
    PatcherPtr takeOwnedObject (const char*) override;
    std::uint64_t getValueKind7 (const char*) override { return 0; }
    list getList (const char*) override { return emptyList; }
    DataRef& getDataRef (const char*) override { return emptyDataRef; }
    BufferRecord& getValueKind11 (const char*) override { return emptyRecord; }
    std::uint64_t getValueKind12 (const char*) override { return 0; }
    const char* getText (const char*) override { return ""; }
    bool containsValue (const char*) const override { return false; }

private:
    list emptyList;
    DataRef emptyDataRef;
    BufferRecord emptyRecord;
};

} // namespace ORV
