#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <variant>

#include "RecordingPatcher.h"
#include "engine/PatcherState.h"

using namespace ORV;

namespace {
void expectMissingKeyError (const std::function<void()>& action)
{
    try
    {
        action();
        FAIL() << "expected an out-of-range error";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "invalid unordered_map<K, T> key");
    }
}
} // namespace

TEST (PatcherState, AddingAnExistingKeyKeepsTheFirstValueOfAnyKind)
{
    PatcherState state;
    EXPECT_TRUE (state.isEmpty());
    state.addNumber ("x", 1.0);
    state.addNumber ("x", 2.0);
    state.addText ("x", "text");
    EXPECT_EQ (state.getNumber ("x"), 1.0);
    EXPECT_FALSE (state.isEmpty());

    state.addText ("t", "hello");
    EXPECT_STREQ (state.getText ("t"), "hello");
    state.addBool ("b", true);
    EXPECT_TRUE (state.getBool ("b"));
    state.addValueKind2 ("k2", -5);
    state.addValueKind3 ("k3", 7);
    state.addValueKind7 ("k7", 8u);
    state.addValueKind12 ("k12", 9u);
    EXPECT_EQ (state.getValueKind2 ("k2"), -5);
    EXPECT_EQ (state.getValueKind3 ("k3"), 7);
    EXPECT_EQ (state.getValueKind7 ("k7"), 8u);
    EXPECT_EQ (state.getValueKind12 ("k12"), 9u);
    // kinds 2 and 3 hold the same type but are distinct kinds
    EXPECT_THROW (state.getValueKind3 ("k2"), std::bad_variant_access);
}

TEST (PatcherState, ReadingAMissingKeyFailsAndLeavesAnEmptyEntry)
{
    PatcherState state;
    EXPECT_THROW (state.getNumber ("missing"), std::bad_variant_access);
    EXPECT_TRUE (state.containsValue ("missing"));
    EXPECT_FALSE (state.isEmpty());

    state.addNumber ("n", 3.0);
    EXPECT_THROW (state.getText ("n"), std::bad_variant_access);
    EXPECT_THROW (state.getList ("n"), std::bad_variant_access);
}

TEST (PatcherState, SubStatesReplaceOtherKindsAndExistingLookupsNeverCreate)
{
    PatcherState state;
    state.addNumber ("p", 1.0);
    PatcherStateInterface& sub = state.getSubState ("p");
    EXPECT_TRUE (sub.isEmpty());
    sub.addNumber ("value", 0.25);
    EXPECT_EQ (state.getSubState ("p").getNumber ("value"), 0.25);
    EXPECT_EQ (&state.getExistingSubState ("p"), &sub);

    expectMissingKeyError ([&] { state.getExistingSubState ("nothing"); });
    EXPECT_FALSE (state.containsValue ("nothing"));

    state.addNumber ("number", 1.0);
    EXPECT_THROW (state.getExistingSubState ("number"), std::bad_variant_access);
}

TEST (PatcherState, IndexedSubStatesAreIndependent)
{
    PatcherState state;
    PatcherStateInterface& zero = state.getSubStateAt ("voices", 0);
    PatcherStateInterface& five = state.getSubStateAt ("voices", 5);
    EXPECT_NE (&zero, &five);
    zero.addNumber ("v", 1.0);
    EXPECT_TRUE (five.isEmpty());
    EXPECT_EQ (&state.getExistingSubStateAt ("voices", 0), &zero);

    expectMissingKeyError ([&] { state.getExistingSubStateAt ("voices", 3); });
    expectMissingKeyError ([&] { state.getExistingSubStateAt ("other", 0); });
}

TEST (PatcherState, KeysAreCaseSensitiveAndHighBytesWork)
{
    PatcherState state;
    state.addNumber ("Key", 1.0);
    state.addNumber ("key", 2.0);
    state.addNumber ("k\xE9y", 3.0);
    EXPECT_EQ (state.getNumber ("Key"), 1.0);
    EXPECT_EQ (state.getNumber ("key"), 2.0);
    EXPECT_EQ (state.getNumber ("k\xE9y"), 3.0);
    state.addNumber ("", 4.0);
    EXPECT_EQ (state.getNumber (""), 4.0);
}

TEST (PatcherState, ListsAreCopiesBothWays)
{
    PatcherState state;
    list values { 1.0, 2.0 };
    state.addList ("l", values);
    values.append (3.0);
    list read = state.getList ("l");
    EXPECT_EQ (read.length, 2u);
    read.append (4.0);
    EXPECT_EQ (state.getList ("l").length, 2u);
}

TEST (PatcherState, OwnedValuesAreMovedInAndReleased)
{
    PatcherState state;
    DataRef ref ("kept");
    ref.requestedSize = 16;
    ref.allocateIfNeeded();
    state.addDataRef ("d", std::move (ref));
    EXPECT_EQ (ref.data, nullptr);
    EXPECT_STREQ (state.getDataRef ("d").name, "kept");

    DataRef second ("discarded");
    second.requestedSize = 16;
    second.allocateIfNeeded();
    state.addDataRef ("d", std::move (second)); // key exists: the offered one is destroyed
    EXPECT_EQ (second.data, nullptr);
    EXPECT_STREQ (state.getDataRef ("d").name, "kept");

    BufferRecord record (1, 2, currentPlatform->allocateMemory (8), 4);
    state.addValueKind11 ("r", std::move (record));
    EXPECT_EQ (record.storage, nullptr);
    EXPECT_EQ (state.getValueKind11 ("r").second, 2u);

    int destroyed = 0;
    auto owned = fakes::makeRecordingPatcher();
    owned.patcher->destroyedCounter = &destroyed;
    state.addOwnedObject ("o", std::move (owned.owned));
    PatcherPtr taken = state.takeOwnedObject ("o");
    EXPECT_EQ (taken.get(), owned.patcher);
    EXPECT_EQ (state.takeOwnedObject ("o"), nullptr);
    taken.reset();
    EXPECT_EQ (destroyed, 1);

    int destroyedWithState = 0;
    {
        PatcherState scoped;
        auto other = fakes::makeRecordingPatcher();
        other.patcher->destroyedCounter = &destroyedWithState;
        scoped.addOwnedObject ("o", std::move (other.owned));
    }
    EXPECT_EQ (destroyedWithState, 1);
}

TEST (PatcherStateDummy, IsAlwaysEmpty)
{
    PatcherStateDummy dummy;
    dummy.addNumber ("x", 1.0);
    dummy.addText ("t", "text");
    EXPECT_TRUE (dummy.isEmpty());
    for (const char* key : { "x", "t", "", "anything" })
    {
        EXPECT_FALSE (dummy.containsValue (key));
        EXPECT_STREQ (dummy.getText (key), "");
        EXPECT_EQ (dummy.getNumber (key), 0.0);
        EXPECT_FALSE (dummy.getBool (key));
    }
    EXPECT_EQ (&dummy.getSubState ("s"), &dummy);
    EXPECT_EQ (&dummy.getExistingSubStateAt ("s", 4), &dummy);
    EXPECT_EQ (dummy.getList ("l").length, 0u);
    EXPECT_EQ (dummy.takeOwnedObject ("o"), nullptr);
    EXPECT_EQ (dummy.getDataRef ("d").data, nullptr);
}
