#pragma once
// Text labels, drawn with the glyphs of a Font.
//
// The font size is in canvas units; glyphs are rasterised at font size times the canvas scale, so they are
// sharp at the object's own scale of 1 and a scale tween stretches the finished texture instead of
// rasterising every frame. Lines break at '\n' and, with wrap on, between words where the next word would
// pass the rect's width (a word longer than the width breaks between characters). The block of lines sits
// in the rect by the alignment; lines are aligned the same way inside the block. Text that does not fit
// runs past the rect rather than being cut.
//
// The glyphs are rendered white into one texture per look (fill, outline) and tinted when drawn, so colour,
// alpha and fades cost nothing; the texture is rebuilt only when the text, font, size, wrap width, line
// spacing, outline width or canvas scale change. Textures belong to the renderer they were drawn with and
// are released when the Text is destroyed (for the renderer attached to the RenderSystem then).
// Measuring (GetLines, GetPreferredSize) works headless, with no renderer.

#include "engine/render/Renderer.hpp"
#include "engine/ui/Font.hpp"
#include "engine/ui/Graphic.hpp"

#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
} // namespace eng

LOO_ENUM_NAMES(eng::TextAnchor, {"UpperLeft", eng::TextAnchor::UpperLeft},
               {"UpperCenter", eng::TextAnchor::UpperCenter}, {"UpperRight", eng::TextAnchor::UpperRight},
               {"MiddleLeft", eng::TextAnchor::MiddleLeft}, {"MiddleCenter", eng::TextAnchor::MiddleCenter},
               {"MiddleRight", eng::TextAnchor::MiddleRight}, {"LowerLeft", eng::TextAnchor::LowerLeft},
               {"LowerCenter", eng::TextAnchor::LowerCenter}, {"LowerRight", eng::TextAnchor::LowerRight});

namespace eng {

/// The lines of a text as laid out for one canvas scale, in pixels.
struct TextLayout {
    struct Line {
        std::string m_text;
        int m_width = 0;
    };
    std::vector<Line> m_lines;
    int m_pixelSize = 0;
    int m_outlinePixels = 0;
    int m_lineSkip = 0;
    int m_lineHeight = 0;
    /// Widest line, and the lines' height from the first line's top to the last line's bottom (no outline).
    int m_blockWidth = 0;
    int m_blockHeight = 0;
};

class Text final : public Graphic {
    LOO_COMPONENT(Text, Graphic)
public:
    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    const std::shared_ptr<const Font>& GetFont() const { return m_font; }
    void SetFont(std::shared_ptr<const Font> font) { m_font = std::move(font); }
    float GetFontSize() const { return m_fontSize; }
    void SetFontSize(float size) { m_fontSize = size; }
    TextAnchor GetAlignment() const { return m_alignment; }
    void SetAlignment(TextAnchor alignment) { m_alignment = alignment; }
    bool GetWrap() const { return m_wrap; }
    void SetWrap(bool wrap) { m_wrap = wrap; }
    /// Multiplies the font's distance between lines.
    float GetLineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float spacing) { m_lineSpacing = spacing; }
    Color GetOutlineColor() const { return m_outlineColor; }
    void SetOutlineColor(Color color) { m_outlineColor = color; }
    /// Outline thickness in canvas units; 0 draws none.
    float GetOutlineWidth() const { return m_outlineWidth; }
    void SetOutlineWidth(float width) { m_outlineWidth = width; }
    /// A shadow is drawn when its colour is not fully transparent, offset in canvas units.
    Color GetShadowColor() const { return m_shadowColor; }
    void SetShadowColor(Color color) { m_shadowColor = color; }
    Vector2 GetShadowOffset() const { return m_shadowOffset; }
    void SetShadowOffset(Vector2 offset) { m_shadowOffset = offset; }

    /// A text cursor after the last character (InputField drives it).
    void SetCaret(bool visible, Color color = Color::Black());
    bool IsCaretVisible() const { return m_caretVisible; }

    /// The lines for the current layout of the object (its root canvas's pixel size); empty without a font,
    /// outside a canvas, or when the font cannot measure.
    std::vector<std::string> GetLines() const;
    /// Width and height in canvas units that the text takes in its current rect.
    Vector2 GetPreferredSize() const;
    /// The layout for a canvas scale and a wrap width in canvas units; cached until an input changes.
    const TextLayout& Layout(float canvasScale, float wrapWidth) const;
    /// Textures this Text holds, over every renderer it was drawn with.
    std::size_t TextureCount() const;
    /// The fill texture last drawn with `renderer`, or none (tests and tools).
    TextureId FillTextureFor(const Renderer& renderer) const;

    void Draw(const UiDrawArgs& args) override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<Text>& t) {
        t.Field("font", &Text::m_font)
            .Field("text", &Text::m_text)
            .Field("fontSize", &Text::m_fontSize)
            .Field("alignment", &Text::m_alignment)
            .Field("wrap", &Text::m_wrap)
            .Field("lineSpacing", &Text::m_lineSpacing)
            .Field("outlineColor", &Text::m_outlineColor)
            .Field("outlineWidth", &Text::m_outlineWidth)
            .Field("shadowColor", &Text::m_shadowColor)
            .Field("shadowOffset", &Text::m_shadowOffset)
            .Message("SetText", &Text::SetText);
    }

private:
    struct LayoutKey {
        const Font* m_font = nullptr;
        std::string m_text;
        int m_pixelSize = 0;
        int m_outline = 0;
        int m_wrapPixels = -1;
        float m_lineSpacing = 0;
        bool operator==(const LayoutKey&) const = default;
    };
    /// The textures of one renderer. Only ever touched while that renderer is known to be alive: while it
    /// draws, or when it is the RenderSystem's attached renderer.
    struct TextureSet {
        const Renderer* m_renderer = nullptr;
        LayoutKey m_key;
        TextureId m_fill;
        TextureId m_outline;
        PixelSize m_size;
        bool m_failed = false;
    };
    LayoutKey MakeKey(float canvasScale, float wrapWidth) const;
    TextureSet* TexturesFor(Renderer& renderer, const TextLayout& layout);
    void Release(Renderer& renderer, TextureSet& set);

    std::string m_text;
    std::shared_ptr<const Font> m_font;
    float m_fontSize = 48;
    TextAnchor m_alignment = TextAnchor::MiddleCenter;
    bool m_wrap = true;
    float m_lineSpacing = 1;
    Color m_outlineColor = Color::Black();
    float m_outlineWidth = 0;
    Color m_shadowColor = Color::Clear();
    Vector2 m_shadowOffset{0, -4};
    bool m_caretVisible = false;
    Color m_caretColor = Color::Black();

    mutable LayoutKey m_layoutKey;
    mutable TextLayout m_layout;
    std::vector<TextureSet> m_textures;
};

} // namespace eng
