/*
 * Checks which files GatherBundle picks for a bundle, and that the bundle file from the build
 * opens to the same list. Two tests put a small main scene in memory over the real content, so the
 * test decides what the scene refers to while prototypes, sprites and levels stay real. The last
 * test gathers the real content afresh and compares it with the decrypted bundle. Each test calls
 * RegisterEverything before gathering.
 */
#include "tools/pack/Pack.hpp"

#include "game/Game.hpp"
#include "game/scenes/GameUtils.hpp"
#include "game/types/BuildSettings.hpp"
#include "game/types/GameTypes.hpp"

#include "engine/assets/LayeredFileSource.hpp"
#include "engine/bundle/BundleLoader.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using loo::tools::GatherBundle;

namespace {

/// The real content with a scene of the test's own over it.
std::shared_ptr<const eng::IFileSource> WithScene(const std::string& scene) {
    auto mine = std::make_shared<eng::MemoryFileSource>("test");
    mine->Add("scenes/main.json", scene);
    // The test's source comes first in the list so that its main scene hides the real one; other
    // names are still found in the real content.
    return std::make_shared<eng::LayeredFileSource>(std::vector<std::shared_ptr<const eng::IFileSource>>{
        mine, loo::OpenContent(loo::DefaultContentDir(), loo::DefaultGeneratedDir())});
}

bool Has(const std::vector<std::string>& files, const std::string& name) {
    return std::find(files.begin(), files.end(), name) != files.end();
}

} // namespace

// what the scene uses comes along by itself, and nothing it does not use; the media always do
TEST(Pack, PacksTheMainSceneWithWhatItUsesAndTheSceneFirst) {
    loo::RegisterEverything();
    auto pack = GatherBundle(WithScene(R"({"roots": [{"name": "Walls", "prototype": "prototypes/wall"}]})"));
    ASSERT_TRUE(pack) << pack.ErrorText();
    const auto& files = pack->m_files;
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), "scenes/main.json");
    EXPECT_EQ(pack->m_scene, "scenes/main.json");
    // The scene names only the prototype. The prototype's file, and the sprite that file uses in
    // turn, must be found by following references.
    EXPECT_TRUE(Has(files, "prototypes/wall.json"));
    EXPECT_TRUE(Has(files, "sprites/wall.json")) << "an asset of a prototype";
    EXPECT_TRUE(Has(files, "fonts/game.ttf"));
    EXPECT_TRUE(Has(files, "sounds/ui_click.wav"));
    EXPECT_TRUE(Has(files, "config/game-config.json")) << "the level catalogue";
    EXPECT_TRUE(Has(files, "levels/level-01.json")) << "a level of the catalogue";
    // The absent files matter as much as the present ones: a packer that copied whole folders
    // would pass the checks above and fail here.
    EXPECT_FALSE(Has(files, "levels/demo-car.json")) << "a level outside the catalogue";
    EXPECT_FALSE(Has(files, "sounds/ui_click.json")) << "a sound recipe is no game data";
}

TEST(Pack, ATemplateErrorStopsThePackAndNamesFileAndPath) {
    loo::RegisterEverything();
    // A valid root stands before the faulty one, so the reported path must carry the index 1 and
    // not just the first position.
    auto pack = GatherBundle(WithScene(
        R"({"roots": [{"name": "A"}, {"name": "B", "components": [{"type": "NoSuchComponent"}]}]})"));
    ASSERT_FALSE(pack);
    const std::string text = pack.ErrorText();
    EXPECT_NE(text.find("scenes/main.json"), std::string::npos) << text;
    EXPECT_NE(text.find("/roots/1/components/0"), std::string::npos) << text;
    EXPECT_NE(text.find("NoSuchComponent"), std::string::npos) << text;
}

// the bundle the build wrote opens with the build's key and identifier and holds what the packer gathers
TEST(Pack, TheBuildsBundleOpensAndHoldsTheGamesContent) {
    loo::RegisterEverything();
    auto expected = GatherBundle(loo::OpenContent(loo::DefaultContentDir(), loo::DefaultGeneratedDir()));
    ASSERT_TRUE(expected) << expected.ErrorText();

    eng::BundleDecryptOptions options;
    // The key and IV must be derived just as they were when the bundle was written, the IV from
    // the application identifier, or decryption cannot give back the index.
    options.m_key = loo::GameConstant::ENCRYPT_KEY();
    options.m_iv = loo::GameUtils::BundleIv(loo::build::kApplicationId);
    auto built = eng::DecryptBundleFile(LOO_BUILT_BUNDLE, options);
    ASSERT_TRUE(built) << built.ErrorText();
    std::vector<std::string> names;
    for (const auto& e : built->m_index.m_entries)
        names.push_back(e.m_name);
    // This compares ordered lists, so a different order or a duplicate fails too, as does a bundle
    // built from older content.
    EXPECT_EQ(names, expected->m_files);
    // Equality alone would also hold if both lists lacked the same file, so two known files are
    // checked by name.
    EXPECT_TRUE(Has(names, "levels/level-01.json"));
    EXPECT_TRUE(Has(names, "fonts/game.ttf"));
}
