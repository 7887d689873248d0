#include "platform/ads/PillLayout.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace plat {

namespace {

/// The text's size in canvas units at the label's current font size: one line when `wrapWidth` is none,
/// else wrapped at it. Outlines are counted in, since they are drawn outside the glyphs.
eng::Vector2 Measure(eng::Text& label, float scale, std::optional<float> wrapWidth) {
    label.SetWrap(wrapWidth.has_value());
    const eng::TextLayout& t = label.Layout(scale, wrapWidth.value_or(0));
    const float outline = 2.0f * static_cast<float>(t.m_outlinePixels);
    const float height =
        t.m_lines.empty() ? static_cast<float>(t.m_lineHeight) : static_cast<float>(t.m_blockHeight);
    return {(static_cast<float>(t.m_blockWidth) + outline) / scale, (height + outline) / scale};
}

} // namespace

PillLayout::PillLayout(eng::RectTransform& pill, eng::UiImage& shape, eng::RectTransform& icon,
                       eng::Text& label)
    : m_pill(&pill), m_shape(&shape), m_icon(&icon), m_label(&label),
      m_labelRect(label.GetGameObject().GetComponent<eng::RectTransform>()),
      m_designHeight(pill.GetSizeDelta().y), m_designFontSize(label.GetFontSize()) {}

float PillLayout::EndPadding(float radius, float outline, float height, float halfHeight, float clearance) {
    const float r = std::clamp(radius, 0.0f, height / 2);
    const float straight = outline + clearance;
    // how far the box's corner reaches above the straight part of the end, into the rounded corner
    const float into = halfHeight - (height / 2 - r);
    const float inner = r - outline - clearance;
    if (into <= 0 || r <= 0)
        return straight;
    if (into >= inner)
        return std::max(straight, r); // taller than the rounding allows: start where the end is straight
    return std::max(straight, r - std::sqrt(inner * inner - into * into));
}

void PillLayout::Fit() {
    eng::RectTransform* pill = m_pill.Get();
    eng::UiImage* shape = m_shape.Get();
    eng::RectTransform* icon = m_icon.Get();
    eng::Text* label = m_label.Get();
    eng::RectTransform* labelRect = m_labelRect.Get();
    if (!pill || !shape || !icon || !label || !labelRect || m_designHeight <= 0)
        return;
    const eng::Transform* parent = pill->GetGameObject().GetTransform().GetParent();
    const eng::RectTransform* parentRect =
        parent ? parent->GetGameObject().GetComponent<eng::RectTransform>() : nullptr;
    const float parentWidth = parentRect ? parentRect->GetRect().width : 0;
    if (parentWidth <= 0)
        return; // not laid out yet: nothing to fit to
    if (label->GetText() == m_fittedText && parentWidth == m_fittedWidth)
        return;
    m_fittedText = label->GetText();
    m_fittedWidth = parentWidth;

    const std::optional<eng::UiLayout> layout = eng::ComputeUiLayout(label->GetGameObject());
    const float scale = layout && layout->m_canvasScale > 0 ? layout->m_canvasScale : 1.0f;
    const eng::Vector2 iconSize = icon->GetSizeDelta();
    const float radius = shape->GetCornerRadius(), outline = shape->GetOutlineWidth();
    const float maxWidth = std::max(0.0f, parentWidth - 2 * kScreenMargin);
    auto padding = [&](float height, float textHalfHeight) {
        return std::max(EndPadding(radius, outline, height, iconSize.y / 2, kClearance),
                        EndPadding(radius, outline, height, textHalfHeight, kClearance));
    };

    // one line at the design size, else shrunk in proportion to what overflows (rounding can leave it a
    // unit too wide, so step down until it fits), else wrapped at the smallest size
    const float minSize = std::max(1.0f, std::floor(m_designFontSize * kMinFontScale));
    float height = m_designHeight;
    label->SetFontSize(m_designFontSize);
    eng::Vector2 text = Measure(*label, scale, std::nullopt);
    float pad = padding(height, text.y / 2);
    float room = maxWidth - 2 * pad - iconSize.x - kGap;
    bool wrapped = false;
    if (text.x > room) {
        float size = std::max(minSize, std::floor(m_designFontSize * std::max(0.0f, room) / text.x));
        for (;; size -= 1) {
            label->SetFontSize(size);
            text = Measure(*label, scale, std::nullopt);
            if (text.x <= room || size <= minSize)
                break;
        }
        if (text.x > room) {
            wrapped = true;
            text = Measure(*label, scale, std::max(1.0f, room));
            // as much room above and below the lines as the design leaves around the icon
            const float inset = std::max((m_designHeight - iconSize.y) / 2, outline + kClearance);
            height = std::max(m_designHeight, text.y + 2 * inset);
            pad = std::max(pad, padding(height, text.y / 2));
        }
    }
    const float textWidth = std::min(text.x, std::max(0.0f, maxWidth - 2 * pad - iconSize.x - kGap));
    pill->SetSizeDelta({2 * pad + iconSize.x + kGap + textWidth, height});

    icon->SetAnchors({0, 0.5f}, {0, 0.5f});
    icon->SetPivot({0.5f, 0.5f});
    icon->SetAnchoredPosition({pad + iconSize.x / 2, 0});

    // a unit of slack, so the wrap width the label is drawn with breaks where it was measured
    const float labelWidth = wrapped ? std::max(1.0f, room) : textWidth + 1;
    labelRect->SetAnchors({0, 0.5f}, {0, 0.5f});
    labelRect->SetPivot({0.5f, 0.5f});
    labelRect->SetAnchoredPosition({pad + iconSize.x + kGap + textWidth / 2, 0});
    labelRect->SetSizeDelta({labelWidth, height});
    label->SetAlignment(eng::TextAnchor::MiddleCenter);
    label->SetWrap(wrapped);
}

} // namespace plat
