#pragma once
// TrueType fonts for Text: the asset kind "font", whose asset name is the font file's content path with its
// extension ("fonts/DejaVuSans.ttf"). The bytes stay in memory and FreeType reads them from there; one face
// per file, with a size object per pixel size on first use.
//
// One font file is one Font while it lives: the game's stores (the loading screen's plain content, the
// device's screens, the bundle) each load the same file, and each copy would hold the whole file plus its
// own sizes open. Loading bytes equal to a live Font's gives that Font (with its name, which messages use).
//
// The numbers are the ones the game's layouts were made with, so labels, wrapping and hit areas stay put:
//  - line height = ceil((ascender - descender) * scale), line skip = ceil(line gap height * scale), ascent =
//    ceil(ascender * scale), all from the face's global metrics at the pixel size;
//  - a line's width runs from the leftmost ink or the pen's start (whichever is further left) to the
//    rightmost ink or the pen's end, with hinted advances and no pair kerning, so a trailing space counts;
//  - the baseline sits `Ascent` below the line's top; a glyph that reaches above it is cut.
// An outlined line is the same line stroked with round joins `outline` pixels out on every side: its box
// is 2 x outline wider and taller and holds the stroke of glyphs placed `outline` pixels right and down,
// so the stroke drawn at (x - outline, y - outline) rings the fill drawn at (x, y).
//
// Measuring reads glyph metrics (hinted outlines, never rasterised) and keeps them per size; drawing
// rasterises each glyph once per (size, outline) and keeps the bitmaps within kGlyphCacheBytes, least
// recently drawn first out, so labels rebuilt every frame cost a copy, not a rasterisation.
//
// No display is needed: measuring and rasterising work headless. Frame thread only (a face is not
// thread-safe), loading included.

#include "engine/core/Result.hpp"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_SizeRec_;
struct FT_StrokerRec_;

namespace eng {

/// 8-bit coverage that lines are drawn into: `m_width` x `m_height` bytes, rows from the top.
struct AlphaImage {
    std::span<std::uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
};

class Font {
public:
    /// Bytes of glyph bitmaps a Font keeps, over every size and outline.
    static constexpr std::size_t kGlyphCacheBytes = std::size_t{1} << 20;

    /// A font from the bytes of a TrueType file; `name` says where it came from in messages. Fails when
    /// the bytes are not a scalable font FreeType can read, with FreeType's reason.
    static Result<std::shared_ptr<const Font>> FromBytes(std::string bytes, std::string name);
    /// The same for bytes that stay valid while `owner` lives (a view into a bundle), kept without a copy.
    static Result<std::shared_ptr<const Font>>
    FromShared(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes, std::string name);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Name() const { return m_name; }
    /// Whether the font can be set to `pixelSize` (1 or more); a size FreeType refuses is logged once.
    bool HasSize(int pixelSize) const;
    /// Width in pixels of one line of UTF-8 text at `pixelSize`; 0 for empty text or when it cannot measure.
    int MeasureWidth(int pixelSize, std::string_view text) const;
    /// Distance between baselines of consecutive lines, the height of one line, and the baseline's depth
    /// below a line's top, at `pixelSize`; 0 when the size cannot be set.
    int LineSkip(int pixelSize) const;
    int LineHeight(int pixelSize) const;
    int Ascent(int pixelSize) const;
    /// Lays one line of UTF-8 text's coverage over `target` ("over": lines and glyphs may overlap a little)
    /// with the line's box's top-left corner at (x, y); what falls outside the target is cut. `outline` 0
    /// draws the glyphs, more draws their stroke of that many pixels (see the top of this file). False,
    /// logged, when a glyph cannot be rasterised.
    bool DrawLine(int pixelSize, int outline, std::string_view text, AlphaImage target, int x, int y) const;

    /// What the glyph bitmap cache holds now (tests and tools).
    std::size_t CachedGlyphBytes() const { return m_bitmapBytes; }
    std::size_t CachedGlyphCount() const { return m_bitmaps.size(); }

private:
    struct SizeMetrics {
        FT_SizeRec_* m_size = nullptr; // null: FreeType refused the size
        int m_ascent = 0;
        int m_lineHeight = 0;
        int m_lineSkip = 0;
        std::uint64_t m_lastUse = 0;
    };
    /// Hinted metrics of one glyph at one size, in pixels except the advance (1/64 pixel).
    struct GlyphMetrics {
        long m_advance = 0;
        int m_left = 0;
        int m_right = 0;
    };
    struct GlyphBitmap {
        int m_left = 0; // from the pen to the first column
        int m_top = 0;  // from the baseline up to the first row
        int m_width = 0;
        int m_rows = 0;
        std::vector<std::uint8_t> m_pixels;
        std::list<std::uint64_t>::iterator m_use;
    };
    /// Where each glyph of a line sits: pen positions from the line box's left, and the box's width.
    struct PlacedGlyph {
        std::uint32_t m_index = 0;
        int m_x = 0;
    };

    Font(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes, std::string name)
        : m_owner(std::move(owner)), m_bytes(bytes), m_name(std::move(name)) {}
    Status Open();
    const SizeMetrics* Size(int pixelSize) const;
    bool Activate(int pixelSize) const;
    const GlyphMetrics* Metrics(int pixelSize, std::uint32_t glyph) const;
    /// The glyphs of `text` and the line's width; false when a size or glyph cannot be loaded.
    bool Place(int pixelSize, std::string_view text, std::vector<PlacedGlyph>& placed, int& width) const;
    const GlyphBitmap* Bitmap(int pixelSize, int outline, std::uint32_t glyph) const;
    bool Rasterise(int pixelSize, int outline, std::uint32_t glyph, GlyphBitmap& out) const;

    std::shared_ptr<const void> m_owner;
    std::span<const std::uint8_t> m_bytes;
    std::string m_name;
    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
    FT_StrokerRec_* m_stroker = nullptr;

    mutable std::map<int, SizeMetrics> m_sizes;
    mutable int m_activeSize = 0;
    mutable std::uint64_t m_sizeClock = 0;
    mutable std::unordered_map<std::uint64_t, GlyphMetrics> m_metrics;
    mutable std::unordered_map<std::uint64_t, GlyphBitmap> m_bitmaps;
    mutable std::list<std::uint64_t> m_bitmapUse; // most recently drawn first
    mutable std::size_t m_bitmapBytes = 0;
    mutable GlyphBitmap m_uncached; // a glyph too large to keep
    mutable std::vector<PlacedGlyph> m_placed;
};

} // namespace eng
