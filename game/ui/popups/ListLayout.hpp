#pragma once
// Lays the active children of a scroll list's content out in a grid of equal cells, row by row from the
// top-left corner, and sizes the content to hold them: one row for a horizontal list (columns 0 means
// "as many as there are children"), one column or more for a vertical one. Runs in LateUpdate, so items
// added during a frame are in place when it is drawn.

#include "engine/core/GameObject.hpp"

namespace loo {

class ListLayout : public eng::Component {
    LOO_COMPONENT(ListLayout, eng::Component)
public:
    /// Cell size in canvas units.
    eng::Vector2 m_cell{200, 200};
    eng::Vector2 m_spacing{20, 20};
    /// Left and top padding (also kept at the right and bottom).
    eng::Vector2 m_padding{20, 20};
    /// Cells per row; 0 puts every child in one row.
    int m_columns = 1;

    /// Places the children now.
    void Arrange();
    void LateUpdate() override { Arrange(); }

    static void Reflect(eng::TypeBuilder<ListLayout>& t) {
        t.Field("m_cell", &ListLayout::m_cell)
            .Field("m_spacing", &ListLayout::m_spacing)
            .Field("m_padding", &ListLayout::m_padding)
            .Field("m_columns", &ListLayout::m_columns);
    }
};

} // namespace loo
