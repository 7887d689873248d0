#pragma once
// Small component types with one field of each kind that templates can hold, and a sprite asset kind.

#include "engine/assets/Assets.hpp"
#include "engine/core/Core.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace assets_test {

enum class Mood { Calm, Angry, Sleepy };

} // namespace assets_test

// the names must be known before any field of the type is declared
LOO_ENUM_NAMES(assets_test::Mood, {"Calm", assets_test::Mood::Calm}, {"Angry", assets_test::Mood::Angry},
               {"Sleepy", assets_test::Mood::Sleepy});

namespace assets_test {

/// The asset kind of these tests: a file `<name>.sprite` holding a shape's name.
struct Sprite {
    std::string m_shape;
};

inline std::atomic<int> s_spriteLoads{0};

struct Stop {
    eng::Vector2 m_point;
    float m_wait = 0;
    eng::Ref<eng::GameObject> m_sign;
    static void Reflect(eng::StructBuilder<Stop>& b) {
        b.Field("m_point", &Stop::m_point).Field("m_wait", &Stop::m_wait).Field("m_sign", &Stop::m_sign);
    }
};

class Marker : public eng::Component {
    LOO_COMPONENT(Marker, eng::Component)
public:
    int m_value = 0;
    static void Reflect(eng::TypeBuilder<Marker>& t) { t.Field("m_value", &Marker::m_value); }
};

class Flag : public Marker {
    LOO_COMPONENT(Flag, Marker)
public:
    std::string m_colour = "red";
    static void Reflect(eng::TypeBuilder<Flag>& t) { t.Field("m_colour", &Flag::m_colour); }
};

class Walker : public eng::Component {
    LOO_COMPONENT(Walker, eng::Component)
public:
    int m_steps = 0;
    float m_speed = 1;
    bool m_loop = false;
    std::string m_label;
    eng::Vector2 m_offset;
    eng::Vector3 m_target;
    eng::Color m_tint;
    Mood m_mood = Mood::Calm;
    eng::Ref<eng::GameObject> m_home;
    eng::Ref<eng::Transform> m_anchor;
    eng::Ref<Marker> m_marker;
    eng::Ref<eng::GameObject> m_effect;
    std::vector<eng::Vector3> m_path;
    std::vector<Stop> m_stops;
    std::shared_ptr<const Sprite> m_sprite;

    int m_awakes = 0; // not serialised: counts lifecycle calls

    void Awake() override { ++m_awakes; }

    static void Reflect(eng::TypeBuilder<Walker>& t) {
        t.Field("m_steps", &Walker::m_steps)
            .Field("m_speed", &Walker::m_speed)
            .Field("m_loop", &Walker::m_loop)
            .Field("m_label", &Walker::m_label)
            .Field("m_offset", &Walker::m_offset)
            .Field("m_target", &Walker::m_target)
            .Field("m_tint", &Walker::m_tint)
            .Field("m_mood", &Walker::m_mood)
            .Field("m_home", &Walker::m_home)
            .Field("m_anchor", &Walker::m_anchor)
            .Field("m_marker", &Walker::m_marker)
            .Field("m_effect", &Walker::m_effect)
            .Field("m_path", &Walker::m_path)
            .Field("m_stops", &Walker::m_stops)
            .Field("m_sprite", &Walker::m_sprite);
    }
};

/// Registers the test components and the "sprite" asset kind (idempotent).
inline void RegisterTestTypes() {
    eng::RegisterCoreTypes();
    eng::RegisterAssetTypes();
    eng::RegisterType<Marker>();
    eng::RegisterType<Flag>();
    eng::RegisterType<Walker>();
    eng::AssetTypes::Register<Sprite>(
        "sprite", [](const eng::AssetRequest& request) -> eng::Result<std::shared_ptr<const Sprite>> {
            auto bytes = request.m_files.Read(request.m_name + ".sprite");
            if (!bytes)
                return eng::Fail("no file " + request.m_files.Describe(request.m_name + ".sprite"));
            if (bytes->empty())
                return eng::Fail("the sprite file is empty");
            ++s_spriteLoads;
            return std::make_shared<const Sprite>(Sprite{*bytes});
        });
}

/// The fixture content folder of these tests.
inline std::string FixtureRoot() {
    return LOO_ASSETS_FIXTURES;
}

/// A memory copy of the fixture content under the label "game", to which a test can add files.
inline std::shared_ptr<eng::MemoryFileSource> FixtureCopy() {
    auto memory = std::make_shared<eng::MemoryFileSource>("game");
    eng::DirectoryFileSource disk(FixtureRoot());
    for (const std::string& path : disk.List(""))
        EXPECT_TRUE(memory->Add(path, *disk.Read(path)));
    return memory;
}

/// The child at a path of names below `root`, or nullptr.
inline eng::GameObject* At(const eng::GameObject& root, std::string_view path) {
    eng::Transform* t = root.GetTransform().Find(path);
    return t ? &t->GetGameObject() : nullptr;
}

} // namespace assets_test
