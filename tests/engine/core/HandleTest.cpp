/*
 * Checks that a SlotMap handle finds its value only in the map that made it and only until the
 * value is erased, although slots are reused and different maps use the same indices.
 */
#include "engine/core/Handle.hpp"

#include <gtest/gtest.h>

using namespace eng;

namespace {
// Never instantiated; it only makes this map's handle type distinct.
struct ThingTag {};
using Things = SlotMap<int, ThingTag>;
} // namespace

TEST(SlotMap, AHandleReadsAsGoneOnceErasedEvenWhenItsSlotIsReused) {
    Things things;
    const Things::Id first = things.Insert(1);
    things.Erase(first);
    const Things::Id second = things.Insert(2);
    EXPECT_EQ(second.m_index, first.m_index) << "the freed slot is reused";
    EXPECT_EQ(things.Find(first), nullptr);
    ASSERT_NE(things.Find(second), nullptr);
    EXPECT_EQ(*things.Find(second), 2);
    EXPECT_EQ(things.Size(), 1u);
}

TEST(SlotMap, NeitherTheDefaultHandleNorAnotherMapsHandleNamesALiveSlot) {
    Things a, b;
    const Things::Id inA = a.Insert(1);
    const Things::Id inB = b.Insert(2);
    // The index and the type are equal, so something else in the handle has to tell the maps
    // apart.
    EXPECT_EQ(inA.m_index, inB.m_index) << "both maps use their first slot";
    EXPECT_EQ(a.Find(inB), nullptr);
    EXPECT_EQ(b.Find(inA), nullptr);
    EXPECT_EQ(a.Find(Things::Id{}), nullptr);
    EXPECT_FALSE(Things::Id{});
    EXPECT_TRUE(inA);
}

TEST(SlotMapDeathTest, ErasingTwiceIsAProgrammerError) {
    Things things;
    const Things::Id id = things.Insert(1);
    things.Erase(id);
    // The death test runs the second erase in a child process and looks for the text in its error
    // output.
    EXPECT_DEATH(things.Erase(id), "erased twice");
}
