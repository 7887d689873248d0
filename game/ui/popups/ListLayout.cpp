/*
 * Re-places every active child on each call, keeping no state between calls, then sizes the
 * component's own RectTransform to fit. Children that are inactive, being destroyed or without a
 * RectTransform take no cell.
 */
#include "game/ui/popups/ListLayout.hpp"

#include "engine/ui/RectTransform.hpp"

#include <algorithm>

namespace loo {

void ListLayout::Arrange() {
    std::vector<eng::RectTransform*> cells;
    for (auto& child : GetGameObject().GetChildren())
        if (child->IsActiveSelf() && !child->IsPendingDestroy())
            if (auto* rect = child->GetComponent<eng::RectTransform>())
                cells.push_back(rect);
    const int count = static_cast<int>(cells.size());
    const int columns = m_columns > 0 ? m_columns : std::max(count, 1);
    // Rounds up: 5 cells in 2 columns need (5 + 1) / 2 = 3 rows. An empty list has 0 rows.
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        const int col = i % columns, row = i / columns;
        eng::RectTransform* r = cells[static_cast<std::size_t>(i)];
        r->SetAnchors({0, 1}, {0, 1});
        r->SetPivot({0.5f, 0.5f});
        r->SetSizeDelta(m_cell);
        // The pivot is the cell's centre, hence the added half cell; y is negative downwards. With
        // the default sizes, column 1 of row 0 lands at (340, -120).
        r->SetAnchoredPosition({m_padding.x + col * (m_cell.x + m_spacing.x) + m_cell.x / 2,
                                -(m_padding.y + row * (m_cell.y + m_spacing.y) + m_cell.y / 2)});
    }
    auto* content = GetComponent<eng::RectTransform>();
    if (!content)
        return;
    // Unfilled columns add no width, though an empty list keeps the width of one.
    const int usedColumns = std::min(columns, std::max(count, 1));
    const float width = 2 * m_padding.x + usedColumns * m_cell.x + std::max(usedColumns - 1, 0) * m_spacing.x;
    const float height = 2 * m_padding.y + rows * m_cell.y + std::max(rows - 1, 0) * m_spacing.y;
    // the content hangs from the viewport's top-left corner and grows right and down
    content->SetAnchors({0, 1}, {0, 1});
    content->SetPivot({0, 1});
    content->SetSizeDelta({width, height});
}

} // namespace loo
