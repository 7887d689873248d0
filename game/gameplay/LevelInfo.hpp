#pragma once
// What the designer says about a level beyond its objects: the short caption that tells a new player what
// is new here, whether the level sets a trap for the obvious straight lines, and the floor it is played on.
// One per level template, on the level's root object; the board does not depend on it.
//
// The caption shows from the level's start until the player first touches a character to draw: whatever
// shows it (the game screen, the preview, a picture of the level) asks ShownCaption() each frame.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/Shape.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <memory>
#include <string>

namespace loo {

class LevelInfo : public eng::Component {
    LOO_COMPONENT(LevelInfo, eng::Component)
public:
    /// Shown over the board until the first line is drawn; empty for none.
    std::string m_caption;
    /// The world height the caption's middle sits at: the designer puts it where it hides nothing the
    /// player must see before drawing (just under the screen's top bar unless set).
    float m_captionY = 8.4f;
    /// The designer's claim that straight lines from each character to its toilet lose here; the level
    /// checker holds the level to it.
    bool m_trap = false;
    /// The floor laid under this level instead of the stage's own; none for the stage's floor.
    std::shared_ptr<const eng::VectorSprite> m_floor;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    /// The caption while it is to be shown, otherwise empty.
    const std::string& ShownCaption() const;
    /// The level's info, or null when the level on stage has none.
    static LevelInfo* Current();

    static void Reflect(eng::TypeBuilder<LevelInfo>& t) {
        t.Field("m_caption", &LevelInfo::m_caption)
            .Field("m_captionY", &LevelInfo::m_captionY)
            .Field("m_trap", &LevelInfo::m_trap)
            .Field("m_floor", &LevelInfo::m_floor);
    }

private:
    void OnActivePlayer();
    eng::Subscriptions m_subscriptions;
    bool m_drawn = false;
    // the stage's floor, put back when the level goes
    eng::Ref<eng::SpriteRenderer> m_background;
    std::shared_ptr<const eng::VectorSprite> m_stageFloor;
};

} // namespace loo
