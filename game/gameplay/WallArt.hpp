#pragma once
// The level's plain walls drawn as one joined shape: every wall's outline first, then every wall's fill over
// them, so walls that touch (T and L joints) show no seam, and the outline is one width however thin or
// thick a wall is (a wall's own sprite is scaled with it, and its outline with it). Display only: the walls'
// colliders are untouched. Walls are the level's sprites that show `m_wallSprite`; spiky walls keep theirs.

#include "engine/core/GameObject.hpp"
#include "engine/render/Shape.hpp"

#include <memory>
#include <vector>

namespace loo {

/// One plain wall as drawn: an axis-aligned box in world units.
struct WallBox {
    eng::Vector2 m_center, m_size;
};

/// The shapes that draw `boxes` as one joined shape: outlines first, then fills. A box's corner stays
/// round only where it is a corner of the whole shape; where another wall continues past it (an end
/// butted against another wall, a wall standing on another) it is square, in the outline and in the
/// fill, so the edge runs on without a notch.
std::vector<eng::Shape> JoinedWallShapes(const std::vector<WallBox>& boxes, eng::Color fill,
                                         eng::Color outline, float outlineWidth, float corner);

class WallArt : public eng::Component {
    LOO_COMPONENT(WallArt, eng::Component)
public:
    std::shared_ptr<const eng::VectorSprite> m_wallSprite;
    eng::Color m_fill = eng::Color::FromRgb(0xe8694f);
    eng::Color m_outline = eng::Color::FromRgb(0xa8402f);
    float m_outlineWidth = 0.06f;
    float m_corner = 0.06f;
    int m_sortingOrder = 2;

    void Start() override;

    static void Reflect(eng::TypeBuilder<WallArt>& t) {
        t.Field("m_wallSprite", &WallArt::m_wallSprite)
            .Field("m_fill", &WallArt::m_fill)
            .Field("m_outline", &WallArt::m_outline)
            .Field("m_outlineWidth", &WallArt::m_outlineWidth)
            .Field("m_corner", &WallArt::m_corner)
            .Field("sortingOrder", &WallArt::m_sortingOrder);
    }
};

} // namespace loo
