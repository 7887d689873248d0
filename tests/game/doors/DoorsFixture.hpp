#pragma once
// The level of the gameplay fixture with doors, switches, plates and hints built in code, and a small
// switch skeleton ("off", "on"; skins "1" and "2") so that tests can tell which look a pad wears.

#include "game/gameplay/LevelFixture.hpp"

#include "game/core/GameController.hpp"
#include "game/gameplay/ObjectDoor.hpp"
#include "game/gameplay/ObjectHint.hpp"
#include "game/gameplay/ObjectSwitch.hpp"
#include "game/gameplay/Trigger2DHelper.hpp"

#include "engine/render/SpriteRenderer.hpp"
#include "engine/skeleton/SkeletonAnimation.hpp"
#include "engine/skeleton/SkeletonData.hpp"

#include <memory>
#include <string>
#include <vector>

namespace test {

inline std::shared_ptr<const eng::SkeletonData> PadSkeleton() {
    static const std::shared_ptr<const eng::SkeletonData> data = [] {
        auto result = eng::SkeletonData::Parse(R"({
          "bones": [{"name": "root"}, {"name": "button", "parent": "root"}],
          "slots": [{"name": "button", "bone": "button", "attachment": "button"}],
          "skins": [
            {"name": "default", "attachments": [{"slot": "button", "name": "button",
               "shapes": [{"kind": "circle", "center": [0, 0], "radius": 0.4, "fill": "#808080"}]}]},
            {"name": "1", "attachments": [{"slot": "button", "name": "button",
               "shapes": [{"kind": "circle", "center": [0, 0], "radius": 0.4, "fill": "#ff4fa3"}]}]},
            {"name": "2", "attachments": [{"slot": "button", "name": "button",
               "shapes": [{"kind": "circle", "center": [0, 0], "radius": 0.4, "fill": "#2f7cf6"}]}]}
          ],
          "animations": [
            {"name": "off", "timelines": [{"bone": "button", "type": "translate", "keys": [{"time": 0, "x": 0, "y": 0}, {"time": 0.2, "x": 0, "y": 0}]}]},
            {"name": "on", "timelines": [{"bone": "button", "type": "translate", "keys": [{"time": 0, "x": 0, "y": 0}, {"time": 0.2, "x": 0, "y": -0.1}]}]},
            {"name": "idle", "timelines": [{"bone": "button", "type": "translate", "keys": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0, "y": 0}]}]}
          ]
        })",
                                               "test-pad");
        EXPECT_TRUE(result.Ok()) << result.ErrorText();
        return result ? result.Value() : nullptr;
    }();
    return data;
}

/// A door picture 2 units high, whatever scale its object has.
inline std::shared_ptr<const eng::VectorSprite> DoorSprite() {
    auto sprite = std::make_shared<eng::VectorSprite>();
    sprite->m_name = "test-door";
    eng::Shape box;
    box.m_kind = eng::ShapeKind::RoundRect;
    box.m_size = {2, 2};
    sprite->m_shapes.push_back(box);
    sprite->m_bounds = eng::ComputeBounds(sprite->m_shapes);
    return sprite;
}

class DoorsLevel : public LevelFixture {
protected:
    /// A pad of type Pad (ObjectSwitch or ObjectPress) at `at`, worked by `type`, raising `keys`. Built
    /// detached and then adopted, so that every field is set before Awake, as a template sets them.
    template <class Pad> Pad* AddPad(loo::PlayerType type, std::vector<std::string> keys, eng::Vector2 at) {
        auto go = std::make_unique<eng::GameObject>("pad");
        go->GetTransform().SetLocalPosition({at.x, at.y, 0});
        auto* box = go->AddComponent<eng::BoxCollider2D>();
        box->m_isTrigger = true;
        box->m_size = {1, 1};
        auto look = std::make_unique<eng::GameObject>("look");
        auto* skeleton = look->AddComponent<eng::SkeletonAnimation>();
        skeleton->m_skeletonData = PadSkeleton();
        skeleton->m_startingAnimation = "idle";
        go->AddChild(std::move(look));
        auto* pad = go->AddComponent<Pad>();
        pad->m_type = type;
        pad->m_keys = std::move(keys);
        pad->m_skeleton = skeleton;
        world->Adopt(std::move(go), &level->GetTransform());
        return pad;
    }

    /// A door opened by `key` at `at`: a picture child 2 units high (drawn at `pictureScale`, its local y
    /// 0.25) and a collider child 2 x 2 whose relay calls the door.
    loo::ObjectDoor* AddDoor(const std::string& key, eng::Vector2 at, float pictureScale = 1) {
        auto go = std::make_unique<eng::GameObject>("door-" + key);
        go->GetTransform().SetLocalPosition({at.x, at.y, 0});
        auto pictureObject = std::make_unique<eng::GameObject>("picture");
        pictureObject->GetTransform().SetLocalPosition({0, 0.25f, 0});
        pictureObject->GetTransform().SetLocalScale({pictureScale, pictureScale, 1});
        auto* picture = pictureObject->AddComponent<eng::SpriteRenderer>();
        picture->SetSprite(DoorSprite());
        go->AddChild(std::move(pictureObject));
        auto colliderObject = std::make_unique<eng::GameObject>("collider");
        auto* box = colliderObject->AddComponent<eng::BoxCollider2D>();
        box->m_isTrigger = true;
        box->m_size = {2, 2};
        auto* relay = colliderObject->AddComponent<loo::Trigger2DHelper>();
        loo::TriggerHandler handler;
        handler.receiver = go.get();
        handler.method = "OnDoorTriggerEnter";
        relay->m_onTriggerEnter2D.push_back(handler);
        go->AddChild(std::move(colliderObject));
        auto* door = go->AddComponent<loo::ObjectDoor>();
        door->m_key = key;
        door->m_door = picture;
        world->Adopt(std::move(go), &level->GetTransform());
        return door;
    }

    /// A hint along `points` with its line drawn (as authoring leaves it) and a hand.
    loo::ObjectHint* AddHint(std::vector<eng::Vector3> points, const std::string& name = "hint") {
        auto go = std::make_unique<eng::GameObject>(name);
        auto* line = go->AddComponent<eng::LineRenderer>();
        auto hand = std::make_unique<eng::GameObject>("hand");
        eng::Transform* handTransform = &hand->GetTransform();
        go->AddChild(std::move(hand));
        auto* hint = go->AddComponent<loo::ObjectHint>();
        hint->m_path = std::move(points);
        hint->m_line = line;
        hint->m_hand = handTransform;
        hint->UpdateLine();
        world->Adopt(std::move(go), &level->GetTransform());
        return hint;
    }

    /// Puts the character's body at `at`; the next frame's physics step sees it there.
    void Step(loo::ObjectPlayer* character, eng::Vector2 at) {
        character->GetTransform().SetPosition(at);
        app->Frame();
    }

    static std::string Playing(const eng::SkeletonAnimation& skeleton) {
        const eng::TrackEntry* entry =
            const_cast<eng::SkeletonAnimation&>(skeleton).GetAnimationState().GetCurrent();
        return entry ? entry->GetAnimation().m_name : "";
    }

    /// Which of the pad skeleton's skins is worn: "1", "2" or "" for another.
    static std::string Worn(eng::SkeletonAnimation& skeleton) {
        const eng::Skin* worn = skeleton.GetSkeleton().GetSkin();
        if (!worn)
            return "";
        const eng::Attachment* button = worn->GetAttachment(0, "button");
        for (const char* name : {"1", "2"})
            if (button && button == skeleton.GetSkeleton().Data().FindSkin(name)->GetAttachment(0, "button"))
                return name;
        return "";
    }

    /// Records every trigger key the hub raises.
    void ListenKeys() {
        loo::GameController::triggerEvent.Add([this](std::string key) { keys.push_back(std::move(key)); });
    }
    std::vector<std::string> keys;
};

} // namespace test
