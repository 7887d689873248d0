/*
 * Lays text out in whole pixels, rasterises it into white textures and draws those tinted over the
 * object's rect. Draw first calls Layout, which rebuilds the cached lines only when their
 * LayoutKey differs, then TexturesFor, which compares the same key with the one its textures were
 * made for. That order matters, because TexturesFor reads the key Layout has just stored. Layout
 * counts in pixels, while Draw divides by the canvas scale to place the result in local units,
 * where y grows upwards.
 */
#include "engine/ui/Text.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/ui/Utf8.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace eng {

namespace {

bool IsLeft(TextAnchor a) {
    return a == TextAnchor::UpperLeft || a == TextAnchor::MiddleLeft || a == TextAnchor::LowerLeft;
}
bool IsRight(TextAnchor a) {
    return a == TextAnchor::UpperRight || a == TextAnchor::MiddleRight || a == TextAnchor::LowerRight;
}
bool IsUpper(TextAnchor a) {
    return a == TextAnchor::UpperLeft || a == TextAnchor::UpperCenter || a == TextAnchor::UpperRight;
}
bool IsLower(TextAnchor a) {
    return a == TextAnchor::LowerLeft || a == TextAnchor::LowerCenter || a == TextAnchor::LowerRight;
}

/// Where a line of `width` starts inside a block of `blockWidth` (pixels or units alike).
template <class T> T AlignedStart(TextAnchor a, T width, T blockWidth) {
    if (IsLeft(a))
        return 0;
    if (IsRight(a))
        return blockWidth - width;
    // Centring 40 in a block of 100 starts at 30; centring 120 in 100 starts at -10, so the excess
    // spills over both sides.
    return (blockWidth - width) / 2;
}

/// Greedy word wrap of one paragraph (no '\n' inside); maxWidth < 0 keeps it on one line.
void WrapParagraph(const Font& font, int px, std::string_view paragraph, int maxWidth,
                   std::vector<TextLayout::Line>& out) {
    if (maxWidth < 0) {
        out.push_back({std::string(paragraph), 0});
        return;
    }
    std::string line;
    std::size_t start = 0;
    // The <= lets an empty paragraph through once, with an empty word, so a blank line in the text
    // still yields one line. Once the last word is taken, start is size + 1 and the loop ends.
    while (start <= paragraph.size()) {
        std::size_t end = paragraph.find(' ', start);
        if (end == std::string_view::npos)
            end = paragraph.size();
        const std::string_view word = paragraph.substr(start, end - start);
        start = end + 1;

        // An empty line takes the word without a space, so spaces that lead a line vanish, while a
        // double space inside a line survives as an empty word between two joins.
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (font.MeasureWidth(px, candidate) <= maxWidth) {
            line = std::move(candidate);
            continue;
        }
        if (!line.empty()) {
            out.push_back({line, 0});
            line.clear();
        }
        if (font.MeasureWidth(px, word) <= maxWidth) {
            line = std::string(word);
            continue;
        }
        // a word wider than the rect breaks between characters, at least one character a line
        std::string piece;
        for (std::size_t i = 0; i < word.size();) {
            // Stepping by whole UTF-8 characters keeps a multi-byte one from being cut in half.
            const std::size_t next = utf8::Next(word, i);
            const std::string_view ch = word.substr(i, next - i);
            if (!piece.empty() && font.MeasureWidth(px, piece + std::string(ch)) > maxWidth) {
                out.push_back({piece, 0});
                piece.clear();
            }
            piece += ch;
            i = next;
        }
        // The rest of the broken word stays open, so the next word can join it if it fits.
        line = std::move(piece);
    }
    out.push_back({line, 0});
}

// Turns coverage into RGBA whose colour is white, so the tint at draw time gives the final colour.
// Alpha {0, 128} becomes 255 255 255 0, 255 255 255 128.
std::vector<std::uint8_t> WhiteWithAlpha(const std::vector<std::uint8_t>& alpha) {
    std::vector<std::uint8_t> rgba(alpha.size() * 4, 255);
    for (std::size_t i = 0; i < alpha.size(); ++i)
        rgba[i * 4 + 3] = alpha[i];
    return rgba;
}

} // namespace

// ---- layout ---------------------------------------------------------------------------------------------

void Text::SetCaret(bool visible, Color color) {
    m_caretVisible = visible;
    m_caretColor = color;
}

// Reduces the inputs to the whole pixels that layout uses, so a scale change too small to alter a
// pixel value keeps the cache. With size 48, scale 1.5, wrap width 100 and outline 0.2, the key
// holds 72, 150 and 1, as an outline that is asked for never rounds to nothing.
Text::LayoutKey Text::MakeKey(float canvasScale, float wrapWidth) const {
    LayoutKey key;
    key.m_font = m_font.get();
    key.m_text = m_text;
    key.m_pixelSize = std::max(1, static_cast<int>(std::lround(m_fontSize * canvasScale)));
    key.m_outline =
        m_outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(m_outlineWidth * canvasScale))) : 0;
    key.m_wrapPixels =
        m_wrap ? std::max(1, static_cast<int>(std::floor(wrapWidth * canvasScale + 0.5f))) : -1;
    key.m_lineSpacing = m_lineSpacing;
    return key;
}

// The returned reference points at the one cached layout, so a call with another scale or width
// overwrites what an earlier caller still holds.
const TextLayout& Text::Layout(float canvasScale, float wrapWidth) const {
    LayoutKey key = MakeKey(canvasScale, wrapWidth);
    if (key == m_layoutKey)
        return m_layout;
    // Storing the key before the checks below caches an empty result too; it is not worked out
    // again until an input changes.
    m_layoutKey = std::move(key);
    m_layout = TextLayout{};
    const Font* font = m_font.get();
    if (!font)
        return m_layout;
    const int px = m_layoutKey.m_pixelSize;
    if (!font->HasSize(px))
        return m_layout;
    m_layout.m_pixelSize = px;
    m_layout.m_outlinePixels = m_layoutKey.m_outline;
    m_layout.m_lineHeight = font->LineHeight(px);
    // A font skip of 30 with spacing 1.5 gives 45; the lower bound of 1 keeps lines in order even
    // at zero or negative spacing.
    m_layout.m_lineSkip =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(font->LineSkip(px)) * m_lineSpacing)));
    if (m_text.empty())
        return m_layout;

    std::size_t start = 0;
    while (start <= m_text.size()) {
        std::size_t end = m_text.find('\n', start);
        if (end == std::string::npos)
            end = m_text.size();
        WrapParagraph(*font, px, std::string_view(m_text).substr(start, end - start),
                      m_layoutKey.m_wrapPixels, m_layout.m_lines);
        start = end + 1;
    }
    for (TextLayout::Line& line : m_layout.m_lines) {
        line.m_width = font->MeasureWidth(px, line.m_text);
        m_layout.m_blockWidth = std::max(m_layout.m_blockWidth, line.m_width);
    }
    // WrapParagraph adds at least one line per paragraph, so the size is not 0 here. Three lines
    // with skip 30 and height 28 take 2 * 30 + 28 = 88 pixels.
    m_layout.m_blockHeight =
        static_cast<int>(m_layout.m_lines.size() - 1) * m_layout.m_lineSkip + m_layout.m_lineHeight;
    return m_layout;
}

std::vector<std::string> Text::GetLines() const {
    std::vector<std::string> lines;
    const std::optional<UiLayout> layout = ComputeUiLayout(GetGameObject());
    if (!layout)
        return lines;
    for (const TextLayout::Line& line : Layout(layout->m_canvasScale, layout->m_rect.width).m_lines)
        lines.push_back(line.m_text);
    return lines;
}

Vector2 Text::GetPreferredSize() const {
    const std::optional<UiLayout> layout = ComputeUiLayout(GetGameObject());
    if (!layout)
        return {};
    const TextLayout& t = Layout(layout->m_canvasScale, layout->m_rect.width);
    // The layout is measured in pixels, so dividing by the scale brings it back to canvas units:
    // 90 pixels at scale 1.5 are 60. The outline is not counted.
    return {static_cast<float>(t.m_blockWidth) / layout->m_canvasScale,
            static_cast<float>(t.m_lines.empty() ? 0 : t.m_blockHeight) / layout->m_canvasScale};
}

// ---- textures -------------------------------------------------------------------------------------------

std::size_t Text::TextureCount() const {
    std::size_t n = 0;
    for (const TextureSet& set : m_textures)
        n += (set.m_fill ? 1 : 0) + (set.m_outline ? 1 : 0);
    return n;
}

TextureId Text::FillTextureFor(const Renderer& renderer) const {
    for (const TextureSet& set : m_textures)
        if (set.m_renderer == &renderer)
            return set.m_fill;
    return {};
}

void Text::Release(Renderer& renderer, TextureSet& set) {
    renderer.DestroyTexture(set.m_fill);
    renderer.DestroyTexture(set.m_outline);
    set.m_fill = {};
    set.m_outline = {};
}

// Returns the textures for the layout, making them on first use and after a change, or null on
// failure. Call it only after Layout has run with the same input and found lines, which also
// guarantees a font. The pointer leads into m_textures, so a later call that adds or removes a set
// can invalidate it.
Text::TextureSet* Text::TexturesFor(Renderer& renderer, const TextLayout& layout) {
    auto it = std::find_if(m_textures.begin(), m_textures.end(),
                           [&](const TextureSet& s) { return s.m_renderer == &renderer; });
    if (it != m_textures.end()) {
        if (it->m_key == m_layoutKey) {
            // a failure stays a failure until the text changes, rather than being retried (and logged) each
            // frame
            if (it->m_failed)
                return nullptr;
            if (renderer.HasTexture(it->m_fill) && (!it->m_outline || renderer.HasTexture(it->m_outline)))
                return &*it;
        }
        Release(renderer, *it);
    } else {
        // a renderer that no longer draws this text may be gone, so its set is forgotten, never touched
        constexpr std::size_t kRenderersKept = 3;
        // A fourth renderer pushes out the set added first, whichever was used last.
        if (m_textures.size() >= kRenderersKept)
            m_textures.erase(m_textures.begin());
        m_textures.push_back(TextureSet{&renderer, {}, {}, {}, {}, false});
        it = std::prev(m_textures.end());
    }
    TextureSet& set = *it;
    set.m_key = m_layoutKey;
    // Marked failed up front, so each early return below leaves the failure recorded without its
    // own bookkeeping.
    set.m_failed = true;

    const int o = layout.m_outlinePixels;
    // The margin for the outline goes on both sides: a 100 by 40 block with outline 2 needs 104 by
    // 44.
    const int w = layout.m_blockWidth + 2 * o;
    const int h = layout.m_blockHeight + 2 * o;
    if (w <= 0 || h <= 0)
        return nullptr;
    if (!m_font->HasSize(layout.m_pixelSize))
        return nullptr;
    std::vector<std::uint8_t> fillAlpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::vector<std::uint8_t> outlineAlpha(o > 0 ? fillAlpha.size() : 0, 0);
    const AlphaImage fillImage{fillAlpha, w, h};
    const AlphaImage outlineImage{outlineAlpha, w, h};
    for (std::size_t i = 0; i < layout.m_lines.size(); ++i) {
        const TextLayout::Line& line = layout.m_lines[i];
        if (line.m_text.empty())
            continue;
        // Positions start at the margin, so fill and outline share one pixel grid and one quad in
        // Draw.
        const int x = o + AlignedStart(m_alignment, line.m_width, layout.m_blockWidth);
        const int y = o + static_cast<int>(i) * layout.m_lineSkip;
        if (!m_font->DrawLine(layout.m_pixelSize, 0, line.m_text, fillImage, x, y))
            return nullptr;
        // the stroke's box is the line's grown by the outline on every side
        if (o > 0 && !m_font->DrawLine(layout.m_pixelSize, o, line.m_text, outlineImage, x - o, y - o))
            return nullptr;
    }
    set.m_size = {w, h};
    set.m_fill = renderer.CreateTexture(w, h, WhiteWithAlpha(fillAlpha));
    if (o > 0)
        set.m_outline = renderer.CreateTexture(w, h, WhiteWithAlpha(outlineAlpha));
    if (!set.m_fill || (o > 0 && !set.m_outline)) {
        Release(renderer, set);
        return nullptr;
    }
    set.m_failed = false;
    return &set;
}

void Text::OnDestroy() {
    // only the attached renderer is known to be alive; textures of others die with their renderer
    World* world = GetGameObject().GetWorld();
    RenderSystem* system = world ? world->FindSystem<RenderSystem>() : nullptr;
    Renderer* attached = system ? system->GetRenderer() : nullptr;
    for (TextureSet& set : m_textures)
        if (attached && set.m_renderer == attached)
            Release(*attached, set);
    m_textures.clear();
}

// ---- drawing --------------------------------------------------------------------------------------------

void Text::Draw(const UiDrawArgs& args) {
    const UiLayout& ui = args.m_layout;
    const Rect& rect = ui.m_rect;
    const float scale = ui.m_canvasScale;
    const TextLayout& layout = Layout(scale, rect.width);
    const Color color = DrawColor(args);

    // the block of lines in local units, placed in the rect by the alignment
    const float blockW = static_cast<float>(layout.m_blockWidth) / scale;
    // With no lines, one line's height stands in, so the caret of an empty text is placed as a
    // single line would be.
    const float blockH =
        static_cast<float>(layout.m_lines.empty() ? layout.m_lineHeight : layout.m_blockHeight) / scale;
    const float left = rect.x + AlignedStart(m_alignment, blockW, rect.width);
    // The middle row is centred: in a rect at y 0 with height 100, a block of 40 has its top at 70
    // and its bottom at 30.
    float top = rect.y + (rect.height + blockH) * 0.5f;
    if (IsUpper(m_alignment))
        top = rect.y + rect.height;
    else if (IsLower(m_alignment))
        top = rect.y + blockH;

    if (!layout.m_lines.empty() && color.a > 0) {
        if (TextureSet* set = TexturesFor(args.m_context.GetRenderer(), layout)) {
            const float o = static_cast<float>(layout.m_outlinePixels) / scale;
            const float x0 = left - o, x1 = x0 + static_cast<float>(set->m_size.m_width) / scale;
            const float y1 = top + o, y0 = y1 - static_cast<float>(set->m_size.m_height) / scale;
            const Affine2& m = ui.m_localToScreen;
            TextureQuad quad;
            quad.m_corners = {m.TransformPoint({x0, y0}), m.TransformPoint({x1, y0}),
                              m.TransformPoint({x1, y1}), m.TransformPoint({x0, y1})};
            // upright at its own size: land texels on pixels so the glyphs stay sharp
            const bool upright = std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f &&
                                 std::fabs(m.a - scale) < 1e-4f && std::fabs(m.d - scale) < 1e-4f;
            if (upright) {
                const Vector2 corner = quad.m_corners[3];
                // All corners move by the same amount, which keeps the quad's size: a corner at
                // (10.3, 20.6) shifts everything by (-0.3, 0.4).
                const Vector2 snap = Vector2{std::round(corner.x), std::round(corner.y)} - corner;
                for (Vector2& c : quad.m_corners)
                    c += snap;
            }
            // Shadow, outline and fill are drawn in this order because each must lie under the
            // next.
            if (m_shadowColor.a > 0) {
                TextureQuad shadow = quad;
                const Vector2 offset = m.TransformVector(m_shadowOffset);
                for (Vector2& c : shadow.m_corners)
                    c += offset;
                // The outline picture is the wider one, so the shadow takes it when there is one.
                // Alphas multiply, so a fading text takes its shadow along: 0.5 of 0.5 gives 0.25.
                args.m_context.DrawTexture(set->m_outline ? set->m_outline : set->m_fill, shadow,
                                           m_shadowColor.WithAlpha(m_shadowColor.a * color.a));
            }
            if (set->m_outline)
                args.m_context.DrawTexture(set->m_outline, quad,
                                           m_outlineColor.WithAlpha(m_outlineColor.a * color.a));
            args.m_context.DrawTexture(set->m_fill, quad, color);
        }
    }

    // The pixel size is 0 when the font is absent or lacks the size, and then there is no line
    // height for a caret. A fully transparent or empty text still shows one.
    if (m_caretVisible && layout.m_pixelSize > 0) {
        const float lastWidth =
            layout.m_lines.empty() ? 0 : static_cast<float>(layout.m_lines.back().m_width) / scale;
        const float lines = static_cast<float>(layout.m_lines.empty() ? 0 : layout.m_lines.size() - 1);
        const float lineTop = top - lines * static_cast<float>(layout.m_lineSkip) / scale;
        const float lineHeight = static_cast<float>(layout.m_lineHeight) / scale;
        // The caret follows the last line's end: a centred line of 40 in a block of 100 gives left
        // + 30 + 40.
        const float x = left + AlignedStart(m_alignment, lastWidth, blockW) + lastWidth;
        // At least two pixels wide: font size 12 at scale 1 asks for 0.96 and gets 2, size 48 gets
        // 3.84.
        const float width = std::max(2.0f / scale, m_fontSize * 0.08f);
        const Vector2 points[4] = {
            {x, lineTop - lineHeight}, {x + width, lineTop - lineHeight}, {x + width, lineTop}, {x, lineTop}};
        Tessellator& shapes = args.m_context.Shapes();
        // The old transform is put back afterwards, so shapes drawn later in the same context are
        // not moved by this object's matrix.
        const Affine2 previous = shapes.Transform();
        shapes.SetTransform(ui.m_localToScreen);
        shapes.FillConvexPolygon(points, m_caretColor.WithAlpha(m_caretColor.a * args.m_groupAlpha));
        shapes.SetTransform(previous);
    }
}

} // namespace eng
