#pragma once
// A pill-shaped badge holding an icon and then a label ("Reward earned!" on the test video), sized around
// what the label says, because a template's text may be any length.
//
// Layout expected: the pill is a UiImage whose rounded ends come from its corner radius and outline; the
// icon and the label are children of it. The template's pill height, icon size and font size are the
// design: the pill never gets lower than that, and the label is drawn at its design size when it fits.
//
// The rule: the icon and the text keep the same inner padding from both ends, enough that their corners
// stay clear of the inside of the rounded outline by `kClearance`. The pill is as wide as icon, gap and
// text need, but never wider than its parent (the phone's width) less a margin each side. A text too long
// for that first shrinks, down to kMinFontScale of its design size, then wraps at that size; the pill
// grows taller for the extra lines.

#include "engine/core/GameObject.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace plat {

class PillLayout {
public:
    /// Canvas units between the inside of the outline and the content's nearest corner.
    static constexpr float kClearance = 10;
    /// Canvas units between the icon and the text.
    static constexpr float kGap = 24;
    /// Canvas units kept free between the pill and each side of its parent.
    static constexpr float kScreenMargin = 60;
    /// The smallest share of its design size the text may shrink to before it wraps.
    static constexpr float kMinFontScale = 0.75f;

    PillLayout() = default;
    /// Takes the pill's current height, the icon's size and the label's font size as the design.
    PillLayout(eng::RectTransform& pill, eng::UiImage& shape, eng::RectTransform& icon, eng::Text& label);

    /// Lays the pill out for its label's text and its parent's width. Does nothing when neither changed
    /// since the last call, or when a part has gone.
    void Fit();

    /// How far in from an end of a pill of `height` with corners of `radius` (outline `outline`) a box
    /// `halfHeight` tall each side of the middle must start so that its corners stay `clearance` inside
    /// the outline.
    static float EndPadding(float radius, float outline, float height, float halfHeight, float clearance);

private:
    eng::Ref<eng::RectTransform> m_pill;
    eng::Ref<eng::UiImage> m_shape;
    eng::Ref<eng::RectTransform> m_icon;
    eng::Ref<eng::Text> m_label;
    eng::Ref<eng::RectTransform> m_labelRect;
    float m_designHeight = 0;
    float m_designFontSize = 0;
    /// What the last Fit laid out for.
    std::string m_fittedText;
    float m_fittedWidth = -1;
};

} // namespace plat
