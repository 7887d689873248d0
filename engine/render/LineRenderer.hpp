#pragma once
// A stroke through a list of points with round joins and caps, its colour and width running from the start
// to the end along its length. Points are in world units by default; with world space off they are local
// to the object and follow its transform. No point draws nothing; one point draws a dot of the start width.

#include "engine/render/RendererComponent.hpp"

#include <span>
#include <vector>

namespace eng {

class LineRenderer final : public RendererComponent {
    LOO_COMPONENT(LineRenderer, RendererComponent)
public:
    /// Resizes the point list; new points are at the origin, a shorter list drops the last points.
    void SetPositionCount(int count);
    int GetPositionCount() const { return static_cast<int>(m_positions.size()); }
    /// Asserts that the index is in range.
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    /// Replaces every point (and the count).
    void SetPositions(std::span<const Vector3> positions);
    const std::vector<Vector3>& GetPositions() const { return m_positions; }

    Color GetStartColor() const { return m_startColor; }
    Color GetEndColor() const { return m_endColor; }
    void SetStartColor(Color c) { m_startColor = c; }
    void SetEndColor(Color c) { m_endColor = c; }
    /// Both ends one colour.
    void SetColor(Color c) { m_startColor = m_endColor = c; }

    /// Widths in world units (local units when not in world space, scaled by the transform).
    float GetStartWidth() const { return m_startWidth; }
    float GetEndWidth() const { return m_endWidth; }
    void SetStartWidth(float w) { m_startWidth = w; }
    void SetEndWidth(float w) { m_endWidth = w; }
    /// Both ends one width.
    void SetWidth(float w) { m_startWidth = m_endWidth = w; }

    bool GetUseWorldSpace() const { return m_useWorldSpace; }
    void SetUseWorldSpace(bool world) { m_useWorldSpace = world; }

    void Draw(RenderContext& context) override;
    std::optional<Rect> ComputeWorldBounds() const override;

    static void Reflect(TypeBuilder<LineRenderer>& t) {
        t.Field("positions", &LineRenderer::m_positions)
            .Field("startColor", &LineRenderer::m_startColor)
            .Field("endColor", &LineRenderer::m_endColor)
            .Field("startWidth", &LineRenderer::m_startWidth)
            .Field("endWidth", &LineRenderer::m_endWidth)
            .Field("useWorldSpace", &LineRenderer::m_useWorldSpace);
    }

private:
    /// The points in world units, into m_world.
    void CollectWorldPoints() const;

    std::vector<Vector3> m_positions;
    Color m_startColor = Color::White();
    Color m_endColor = Color::White();
    float m_startWidth = 0.1f;
    float m_endWidth = 0.1f;
    bool m_useWorldSpace = true;

    // scratch, so that a line redrawn every frame does not allocate
    mutable std::vector<Vector2> m_world;
    mutable std::vector<float> m_along;
};

} // namespace eng
