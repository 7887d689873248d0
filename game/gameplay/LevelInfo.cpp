#include "game/gameplay/LevelInfo.hpp"

#include "game/core/GameController.hpp"
#include "game/gameplay/CameraView.hpp"

#include "engine/core/World.hpp"

namespace loo {

void LevelInfo::Awake() {
    m_subscriptions.Add(GameController::activePlayerEvt,
                        [this](PlayerType, eng::Vector2, eng::Color) { OnActivePlayer(); });
}

void LevelInfo::Start() {
    if (!m_floor)
        return;
    // the floor lies under the camera view's background, which the stage owns and outlives the level
    for (CameraView* view : eng::World::Current().FindObjectsOfType<CameraView>()) {
        eng::Transform* background = view->m_background.Get();
        eng::SpriteRenderer* renderer =
            background ? background->GetGameObject().GetComponent<eng::SpriteRenderer>() : nullptr;
        if (!renderer)
            continue;
        m_background = renderer;
        m_stageFloor = renderer->GetSprite();
        renderer->SetSprite(m_floor);
        break;
    }
}

void LevelInfo::OnDestroy() {
    m_subscriptions.Clear();
    if (eng::SpriteRenderer* renderer = m_background.Get())
        renderer->SetSprite(m_stageFloor);
}

void LevelInfo::OnActivePlayer() {
    // the first touch on a character shows the player understood: the caption has done its work
    m_drawn = true;
}

const std::string& LevelInfo::ShownCaption() const {
    static const std::string none;
    return m_drawn ? none : m_caption;
}

LevelInfo* LevelInfo::Current() {
    // the caption asks every frame: the walk of the tree is made again only once the tree changed
    static const eng::World* s_world = nullptr;
    static std::uint64_t s_version = 0;
    static eng::Ref<LevelInfo> s_found;
    const eng::World& world = eng::World::Current();
    if (s_world != &world || s_version != eng::GameObject::TreeVersion()) {
        auto infos = world.FindObjectsOfType<LevelInfo>();
        s_found = infos.empty() ? nullptr : infos.front();
        s_world = &world;
        s_version = eng::GameObject::TreeVersion();
    }
    return s_found.Get();
}

} // namespace loo
