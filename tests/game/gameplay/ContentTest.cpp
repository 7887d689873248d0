// The shipped content: every template loads, and broken data names its file and the place inside it.

#include "support/GameFixture.hpp"
#include "support/HubSubscribers.hpp"

#include "game/Game.hpp"
#include "game/gameplay/ObjectPlayer.hpp"
#include "game/scenes/LevelStage.hpp"
#include "game/ui/GameExtension.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/LayeredFileSource.hpp"
#include "engine/core/Camera.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Physics.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <map>

using namespace loo;

namespace {

// Checks that the shipped templates load, and that a fault put into one of them comes back as an
// error naming its place. Over lays an in-memory file on top of the shipped content, so a test
// swaps one file and keeps the rest real. The failure tests pass that layered store to
// LevelStage::Create and read the error text. The later tests instantiate prototypes and the
// configuration directly, then measure skins and touch shapes. Tests that build objects create a
// HeadlessApp first, because its world has to exist before anything is placed in it.
class Content : public test::GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        RegisterEverything();
    }
    std::shared_ptr<eng::IFileSource> Over(std::shared_ptr<eng::MemoryFileSource> memory) {
        // The order of the list matters: the memory source comes first and wins over the shipped
        // file of the same path. The failure tests depend on this, since otherwise the good file
        // would be read and no error would appear.
        return std::make_shared<eng::LayeredFileSource>(std::vector<std::shared_ptr<const eng::IFileSource>>{
            memory, OpenContent(DefaultContentDir(), DefaultGeneratedDir())});
    }
};

} // namespace

TEST_F(Content, EveryTemplateOfTheContentLoads) {
    eng::AssetStore store(OpenContent(DefaultContentDir(), DefaultGeneratedDir()));
    for (const char* dir : {"prototypes", "levels", "config"}) {
        auto report = store.ValidateAll(dir);
        // EXPECT rather than ASSERT, so a fault in one directory does not keep the later ones from
        // being checked and reported.
        EXPECT_TRUE(report.Ok()) << report.ErrorText();
    }
}

TEST_F(Content, ABrokenLevelNamesItsFileAndThePlaceInside) {
    auto memory = std::make_shared<eng::MemoryFileSource>("content");
    // The board at index 0 is there to push the faulty child to index 1. Its first override gives
    // m_timeMove a string, which makes the expected place
    // /children/1/overrides/0/fields/m_timeMove. The fault shows only if creating a stage reads
    // level-02 here, so the file name is tied to the level the stage loads.
    ASSERT_TRUE(memory->Add("levels/level-02.json", R"({"name": "level-02", "children": [
        {"prototype": "prototypes/board"},
        {"prototype": "prototypes/boy", "overrides": [{"path": "", "component": "ObjectPlayer", "fields": {"m_timeMove": "fast"}}]}
    ]})"));
    eng::HeadlessApp app;
    eng::AssetStore store(Over(memory));
    const auto stage = LevelStage::Create(store);
    ASSERT_FALSE(stage);
    const std::string error = stage.ErrorText();
    // The leading "content" matches the name given to the memory source above; the rest is the
    // path the file was added under.
    EXPECT_NE(error.find("content/levels/level-02.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/children/1/overrides/0/fields/m_timeMove"), std::string::npos) << error;
}

TEST_F(Content, ABrokenConfigurationNamesItsFileAndThePlaceInside) {
    auto memory = std::make_shared<eng::MemoryFileSource>("content");
    ASSERT_TRUE(memory->Add("config/game-config.json",
                            R"({"name": "ConfigLoader", "components": [{"type": "ConfigLoader",
        "fields": {"config": {"skinsBoy": ["1"], "progressSkin": [{"skin": "robot", "points": 10}]}}}]})"));
    eng::HeadlessApp app;
    eng::AssetStore store(Over(memory));
    const auto stage = LevelStage::Create(store);
    ASSERT_FALSE(stage);
    const std::string error = stage.ErrorText();
    EXPECT_NE(error.find("content/config/game-config.json"), std::string::npos) << error;
    // Only the end of the place is compared: entry 0 of progressSkin, then its points field, which
    // holds the plain number 10.
    EXPECT_NE(error.find("progressSkin/0/points"), std::string::npos) << error;
}

TEST_F(Content, AStageThatCannotBeCompletedLeavesTheWorldAsItFoundIt) {
    // the shipped stage template, edited
    auto stageWith = [](const std::function<void(nlohmann::ordered_json&)>& edit) {
        // Starting from the shipped file means the edit is the single difference from a stage that
        // works, also when stage.json changes later.
        nlohmann::ordered_json stage =
            nlohmann::ordered_json::parse(std::ifstream(DefaultContentDir() / "stage.json"));
        edit(stage);
        return stage.dump();
    };
    auto withoutChild = [](const std::string& name) {
        // The name is captured by value because the returned edit runs after withoutChild has
        // ended.
        return [name](nlohmann::ordered_json& stage) {
            auto& children = stage["children"];
            for (auto it = children.begin(); it != children.end(); ++it)
                if (it->value("name", "") == name) {
                    // Erasing invalidates the iterator, so the edit returns at once and removes
                    // only the first match.
                    children.erase(it);
                    return;
                }
            // FAIL leaves just this lambda. The test is marked as failed, but stageWith still
            // returns the stage, unedited.
            FAIL() << "the stage has no child " << name;
        };
    };
    // One way to break the content: the file to replace, its whole new text, and a piece of the
    // error that must come back.
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* message;
    };
    // The camera case edits children[0], so it needs the camera to be in the first child of
    // stage.json; the level case searches by name and does not depend on order. The stageWith
    // calls run while this array is built, before any app exists.
    const Case cases[] = {
        {"the configuration does not load", "config/game-config.json",
         R"({"name": "ConfigLoader", "components": [{"type": "ConfigLoader",
             "fields": {"config": {"progressSkin": [{"skin": "robot", "points": 10}]}}}]})",
         "progressSkin/0/points"},
        {"the configuration has no loader", "config/game-config.json", R"({"name": "ConfigLoader"})",
         "the template has no ConfigLoader"},
        {"the camera is switched off", "stage.json",
         stageWith([](nlohmann::ordered_json& stage) { stage["children"][0]["active"] = false; }),
         "the template has no enabled camera"},
        {"nothing holds the level", "stage.json", stageWith(withoutChild("level")),
         "no child named \"level\""},
        {"the stage itself does not load", "stage.json",
         R"({"name": "Stage", "children": [{"prototype": 3}]})", "stage"},
    };
    // what a half stage could leave: objects, and listeners on the hubs and the pointer input
    auto snapshot = [] {
        // Objects are counted per name, so a second object with an existing name also shows: two
        // called "boy" give "object boy" = 2. The prefixes keep object names and hub names from
        // sharing a key.
        std::map<std::string, std::size_t> seen;
        eng::World::Current().ForEachObject([&](eng::GameObject& o) { ++seen["object " + o.GetName()]; });
        for (const auto& [name, count] : test::HubSubscribers())
            seen["listeners of " + name] = count;
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto memory = std::make_shared<eng::MemoryFileSource>("content");
        ASSERT_TRUE(memory->Add(c.file, c.text));
        // A new app for each case, so nothing from the previous case can enter the counts.
        eng::HeadlessApp app;
        // something of the caller's own that must stay
        app.GetWorld().CreateGameObject("caller's object");
        eng::AssetStore store(Over(memory));
        // Taken after the caller's object exists and right before Create, so a difference later
        // can come only from the failed Create.
        const auto before = snapshot();
        const auto stage = LevelStage::Create(store);
        ASSERT_FALSE(stage);
        EXPECT_NE(stage.ErrorText().find(c.message), std::string::npos) << stage.ErrorText();
        // The failed result is still alive here, so the clean-up must already have happened inside
        // Create and cannot be left to the result's destructor.
        EXPECT_EQ(snapshot(), before);
        // The test puts no camera in the world itself, so a main camera found now would be a
        // leftover of the broken stage.
        EXPECT_EQ(eng::Camera::Main(), nullptr);
        // and the World takes a good stage afterwards
        eng::AssetStore good(OpenContent(DefaultContentDir(), DefaultGeneratedDir()));
        // Uses the same world as the failed attempt but a store without the memory layer. The
        // stage is a temporary and goes away at the end of this statement.
        EXPECT_TRUE(LevelStage::Create(good)) << "a good stage after the broken one";
    }
}

TEST_F(Content, EveryConfiguredSkinDressesTheCharacterAndDressingTwiceLeavesOnlyTheSecond) {
    eng::HeadlessApp app;
    eng::AssetStore store(OpenContent(DefaultContentDir(), DefaultGeneratedDir()));
    auto boy = store.Instantiate("prototypes/boy");
    ASSERT_TRUE(boy.Ok()) << boy.ErrorText();
    auto* look = boy.Value()->GetComponentInChildren<eng::SkeletonAnimation>();
    ASSERT_NE(look, nullptr);
    auto config = store.Instantiate("config/game-config");
    ASSERT_TRUE(config.Ok()) << config.ErrorText();
    const GameConfigObject& c = config.Value()->GetComponent<ConfigLoader>()->config;
    // Both lists are looked up in the boy's skeleton, so the girl's skins have to exist in its
    // data as well.
    for (const auto& list : {c.skinsBoy, c.skinsGirl})
        for (const std::string& skin : list)
            EXPECT_NE(look->GetSkeleton().Data().FindSkin(skin), nullptr) << skin;

    // Dressing is tested on a skeleton that is already animating, not on one fresh from its
    // template.
    look->SetAnimation("run", true);
    app.Frames(5);
    GameExtension::SetSkin(*look, "7"); // the caped hero
    GameExtension::SetSkin(*look, "1");
    const eng::Skin* worn = look->GetSkeleton().GetSkin();
    ASSERT_NE(worn, nullptr);
    // What is worn carries its own name rather than "1", which is why the plain skin is looked up
    // separately for the comparison.
    EXPECT_EQ(worn->Name(), "character-base");
    const eng::Skin* plain = look->GetSkeleton().Data().FindSkin("1");
    // Entries left over from skin "7" in places that "1" does not fill would make the worn skin
    // larger than the plain one. Only the counts are compared, not the entries themselves.
    EXPECT_EQ(worn->Entries().size(), plain->Entries().size());
}

// A touch anywhere on the drawn body grabs the character, but the shape stays out of the physics: the
// contact circle alone decides fights and hits, and a shape reaching far past the body would grab from
// a distance.
TEST_F(Content, EachCharactersTouchShapeCoversItsBodyInEverySkinAndTakesNoPartInContacts) {
    eng::HeadlessApp app;
    eng::AssetStore store(OpenContent(DefaultContentDir(), DefaultGeneratedDir()));
    auto config = store.Instantiate("config/game-config");
    ASSERT_TRUE(config.Ok()) << config.ErrorText();
    const GameConfigObject& c = config.Value()->GetComponent<ConfigLoader>()->config;
    const std::pair<const char*, const std::vector<std::string>*> kinds[] = {
        {"prototypes/boy", &c.skinsBoy}, {"prototypes/girl", &c.skinsGirl}};
    constexpr float kReach = 0.35f; // how far past the body a touch may still grab
    // Grows before each placement, so the boy stands at x 20 and the girl at x 40.
    float apart = 0;
    for (const auto& [prototype, skins] : kinds) {
        auto character = store.Instantiate(prototype);
        ASSERT_TRUE(character.Ok()) << character.ErrorText();
        // far from the other one, which would otherwise start a fight and fall over
        character.Value()->GetTransform().SetPosition({apart += 20, 0});
        auto* player = character.Value()->GetComponent<ObjectPlayer>();
        ASSERT_NE(player, nullptr) << prototype;
        const eng::Collider2D* touch = player->m_collider.Get();
        ASSERT_NE(touch, nullptr) << prototype;
        EXPECT_FALSE(touch->IsEnabled()) << prototype << ": an enabled touch shape would make contacts";
        const auto* contact = character.Value()->GetComponent<eng::CircleCollider2D>();
        ASSERT_NE(contact, nullptr) << prototype;
        EXPECT_TRUE(contact->IsEnabled() && contact->m_isTrigger) << prototype;
        EXPECT_NE(static_cast<const eng::Collider2D*>(contact), touch) << prototype;

        // Read after the character is placed, so the shape is in world units like the body bounds
        // it is compared with.
        const eng::Rect shape = touch->GetBounds();
        auto* look = character.Value()->GetComponentInChildren<eng::SkeletonAnimation>();
        ASSERT_NE(look, nullptr) << prototype;
        const eng::Vector3 centre = character.Value()->GetTransform().GetPosition();
        // Starts empty instead of as a zero rectangle, which would stretch the union back to the
        // origin, 20 units or more from the character.
        std::optional<eng::Rect> body; // over every skin and a second of the idle loop
        // Widens body to the smallest rectangle holding both. The first call takes r as it is; r
        // is passed by value because it is overwritten with the union.
        auto grow = [&body](eng::Rect r) {
            if (body) {
                const float x0 = std::min(body->x, r.x), y0 = std::min(body->y, r.y);
                const float x1 = std::max(body->Max().x, r.Max().x), y1 = std::max(body->Max().y, r.Max().y);
                r = eng::Rect{x0, y0, x1 - x0, y1 - y0};
            }
            body = r;
        };
        for (const std::string& skin : *skins) {
            GameExtension::SetSkin(*look, skin);
            // a character waits for its path in its idle loop
            look->SetAnimation("idle", true);
            // Twelve samples per skin, each read after five more frames, so at frames 5, 10 and so
            // on up to 60.
            for (int frame = 0; frame < 60; frame += 5) {
                app.Frames(5);
                const std::optional<eng::Rect> now = look->ComputeWorldBounds();
                ASSERT_TRUE(now.has_value()) << prototype << " " << skin;
                grow(*now);
                const eng::Vector2 corner = now->Min(); // either way the character faces
                // Mirrors the bounds about the character's x. With the centre at 20 and a body
                // from 19.5 to 20.7, the mirrored left edge is 40 - 20.7 = 19.3 and the right edge
                // 20.5, so the union runs from 19.3 to 20.7.
                grow({2 * centre.x - now->Max().x, corner.y, now->width, now->height});
            }
        }
        // An empty skin list would leave body unset and fail here instead of passing without a
        // measurement.
        ASSERT_TRUE(body.has_value());
        const std::string where = std::string(prototype) + ": body x " + std::to_string(body->x - centre.x) +
                                  ".." + std::to_string(body->Max().x - centre.x) + ", y " +
                                  std::to_string(body->y) + ".." + std::to_string(body->Max().y);
        // These four require the shape to contain the whole body; the next four limit how far it
        // may stick out.
        EXPECT_LE(shape.x, body->x) << where;
        EXPECT_GE(shape.Max().x, body->Max().x) << where;
        EXPECT_LE(shape.y, body->y) << where;
        EXPECT_GE(shape.Max().y, body->Max().y) << where;
        // Each side is limited on its own: a body reaching 0.7 right of the centre allows a shape
        // edge from 0.7 to 1.05 there.
        EXPECT_GE(shape.x, body->x - kReach) << where;
        EXPECT_LE(shape.Max().x, body->Max().x + kReach) << where;
        EXPECT_GE(shape.y, body->y - kReach) << where;
        EXPECT_LE(shape.Max().y, body->Max().y + kReach) << where;
    }
}
