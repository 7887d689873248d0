/*
 * Loads sprites by name from an in-memory file source, then checks the parsed shapes or the error
 * text. Each test builds its own store over the same small JSON documents, so nothing loaded in
 * one test is seen by another. Names are given without an extension, while errors show the
 * source's label and the full file name.
 */
#include "engine/render/SpriteAsset.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/render/ShapeJson.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace eng;
using testing::HasSubstr;

namespace {

std::shared_ptr<MemoryFileSource> Sprites() {
    // Runs once per test, so registering has to stand being repeated within one process.
    RegisterRenderAssets();
    auto files = std::make_shared<MemoryFileSource>("game");
    files->Add("sprites/dot.json", R"({"name": "dot", "shapes": [{"kind": "circle", "radius": 0.5}]})");
    // the second radius would silently win if the parser were left to settle it
    files->Add("sprites/twice.json",
               R"({"name": "twice", "shapes": [{"kind": "circle", "radius": 0.5, "radius": 2}]})");
    // The text stops after 30 characters with the array still open, so the error is expected at
    // column 31, one past the end.
    files->Add("sprites/broken.json", R"({"name": "broken", "shapes": [)");
    return files;
}

} // namespace

TEST(SpriteAsset, LoadsASpriteFileByItsName) {
    AssetStore store(Sprites());
    auto dot = store.LoadAsset<VectorSprite>("sprites/dot");
    ASSERT_TRUE(dot) << dot.ErrorText();
    EXPECT_EQ(dot.Value()->m_name, "dot");
    ASSERT_EQ(dot.Value()->m_shapes.size(), 1u);
    EXPECT_EQ(dot.Value()->m_shapes[0].m_radius, 0.5f);
}

TEST(SpriteAsset, RefusesARepeatedKeyLikeEveryOtherDocument) {
    AssetStore store(Sprites());
    auto twice = store.LoadAsset<VectorSprite>("sprites/twice");
    ASSERT_FALSE(twice);
    EXPECT_THAT(twice.ErrorText(),
                HasSubstr("game/sprites/twice.json: /shapes/0/radius: key repeated in the same object"));
}

TEST(SpriteAsset, NamesTheFileOfAMissingOrBrokenSprite) {
    AssetStore store(Sprites());
    auto missing = store.LoadAsset<VectorSprite>("sprites/none");
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.ErrorText(), HasSubstr("game/sprites/none.json: no such sprite"));
    auto broken = store.LoadAsset<VectorSprite>("sprites/broken");
    ASSERT_FALSE(broken);
    EXPECT_THAT(broken.ErrorText(), HasSubstr("game/sprites/broken.json: line 1, column 31: not valid JSON"));
}
