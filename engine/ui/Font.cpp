#include "engine/ui/Font.hpp"

#include "engine/core/Log.hpp"
#include "engine/ui/Utf8.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SIZES_H
#include FT_STROKER_H

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace eng {

namespace {

// the live fonts by their file's length, to find one whose bytes equal a new file's; frame thread only, as
// every Font, but a lock keeps a stray caller from corrupting it
std::mutex s_liveMutex;
std::multimap<std::size_t, std::weak_ptr<const Font>>& LiveFonts() {
    static std::multimap<std::size_t, std::weak_ptr<const Font>> live;
    return live;
}

// FreeType's own text for an error code, from its error list (its documented way to get them: the
// library's FT_Error_String is compiled out of some builds)
const char* FreeTypeErrorText(FT_Error error) {
#undef FTERRORS_H_
#define FT_ERROR_START_LIST switch (error) {
#define FT_ERRORDEF(e, v, s)                                                                                 \
    case v:                                                                                                  \
        return s;
#define FT_ERROR_END_LIST }
#include FT_ERRORS_H
    return nullptr;
}

std::string FreeTypeError(FT_Error error) {
    if (const char* text = FreeTypeErrorText(error))
        return std::string("FreeType: ") + text;
    return "FreeType error " + std::to_string(error);
}

// 26.6 fixed point to whole pixels, rounding down and up
constexpr int FloorPixels(long v) {
    return static_cast<int>((v & -64) / 64);
}
constexpr int CeilPixels(long v) {
    return static_cast<int>(((v + 63) & -64) / 64);
}

// FreeType's limit on a pixel size is 16 bits; an outline wider than a glyph makes no sense either
constexpr int kMaxPixelSize = 0xFFFF;
constexpr int kMaxOutline = 0xFFFF;
// a handful of sizes are in use at once (labels, titles, counters); more are dropped least recently used
constexpr std::size_t kSizesKept = 16;
// metrics of a glyph are 24 bytes: a few thousand cover every label of the game at every size in use
constexpr std::size_t kMetricsKept = 8192;
// what a cached bitmap costs beside its pixels (map node, list node, fields)
constexpr std::size_t kBitmapOverhead = 128;

constexpr std::uint64_t MetricsKey(int pixelSize, std::uint32_t glyph) {
    return (static_cast<std::uint64_t>(pixelSize) << 32) | glyph;
}
constexpr std::uint64_t BitmapKey(int pixelSize, int outline, std::uint32_t glyph) {
    return (static_cast<std::uint64_t>(pixelSize) << 48) | (static_cast<std::uint64_t>(outline) << 32) |
           glyph;
}

/// Copies an 8-bit (or 1-bit) FreeType bitmap into rows from the top; false for other pixel formats.
bool CopyBitmap(const FT_Bitmap& bitmap, std::vector<std::uint8_t>& out) {
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), 0);
    if (width == 0 || rows == 0)
        return true;
    // a negative pitch means the rows are stored bottom first; the pitch still steps one row down
    const std::ptrdiff_t pitch = bitmap.pitch;
    const unsigned char* top = pitch >= 0 ? bitmap.buffer : bitmap.buffer + (rows - 1) * -pitch;
    for (int row = 0; row < rows; ++row) {
        const unsigned char* src = top + row * pitch;
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            if (bitmap.num_grays == 256) {
                std::copy(src, src + width, dst);
            } else {
                const unsigned top = bitmap.num_grays > 1 ? bitmap.num_grays - 1u : 1u;
                for (int col = 0; col < width; ++col)
                    dst[col] = static_cast<std::uint8_t>(std::min(255u, src[col] * 255u / top));
            }
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int col = 0; col < width; ++col)
                dst[col] = (src[col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- loading --------------------------------------------------------------------------------------------

Result<std::shared_ptr<const Font>> Font::FromBytes(std::string bytes, std::string name) {
    auto owner = std::make_shared<const std::string>(std::move(bytes));
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(owner->data()),
                                             owner->size());
    return FromShared(std::move(owner), view, std::move(name));
}

Result<std::shared_ptr<const Font>> Font::FromShared(std::shared_ptr<const void> owner,
                                                     std::span<const std::uint8_t> bytes, std::string name) {
    if (bytes.empty())
        return Fail(name + ": the font file is empty");
    if (bytes.size() > static_cast<std::size_t>(LONG_MAX))
        return Fail(name + ": the font file is too large");
    std::lock_guard lock(s_liveMutex);
    auto& live = LiveFonts();
    std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
    const auto [first, last] = live.equal_range(bytes.size());
    for (auto it = first; it != last; ++it)
        if (std::shared_ptr<const Font> font = it->second.lock();
            font && std::equal(bytes.begin(), bytes.end(), font->m_bytes.begin()))
            return font;
    std::shared_ptr<Font> font(new Font(std::move(owner), bytes, std::move(name)));
    if (Status opened = font->Open(); !opened)
        return opened.AsFailure();
    live.emplace(bytes.size(), font);
    return std::shared_ptr<const Font>(std::move(font));
}

Status Font::Open() {
    // a library per font: FreeType's objects may not be shared between threads, and two fonts never meet
    if (FT_Error error = FT_Init_FreeType(&m_library); error != 0) {
        m_library = nullptr;
        return Fail(m_name + ": cannot start FreeType (" + FreeTypeError(error) + ")");
    }
    // the bytes stay with this Font, so FreeType may read glyphs from them for as long as the face is open
    if (FT_Error error =
            FT_New_Memory_Face(m_library, m_bytes.data(), static_cast<FT_Long>(m_bytes.size()), 0, &m_face);
        error != 0) {
        m_face = nullptr;
        return Fail(m_name + ": not a font that can be read (" + FreeTypeError(error) + ")");
    }
    // the line metrics are the scalable ones; a font of fixed bitmap sizes has none to give
    if (!FT_IS_SCALABLE(m_face))
        return Fail(m_name + ": not a font that can be read (it has bitmaps at fixed sizes only)");
    if (FT_Error error = FT_Stroker_New(m_library, &m_stroker); error != 0) {
        m_stroker = nullptr;
        return Fail(m_name + ": cannot make outlines (" + FreeTypeError(error) + ")");
    }
    // a trial size and glyph, so that damaged tables are the loader's error rather than a log line at the
    // first draw
    FT_Size trial = nullptr;
    FT_Error error = FT_New_Size(m_face, &trial);
    if (error == 0)
        error = FT_Activate_Size(trial);
    if (error == 0)
        error = FT_Set_Char_Size(m_face, 0, 16 * 64, 0, 0);
    if (error == 0)
        error = FT_Load_Glyph(m_face, FT_Get_Char_Index(m_face, 'A'), FT_LOAD_DEFAULT);
    if (trial)
        FT_Done_Size(trial);
    if (error != 0)
        return Fail(m_name + ": not a font that can be read (" + FreeTypeError(error) + ")");
    return Success();
}

Font::~Font() {
    if (m_stroker)
        FT_Stroker_Done(m_stroker);
    // the face takes its sizes with it
    m_sizes.clear();
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

// ---- sizes and metrics ----------------------------------------------------------------------------------

const Font::SizeMetrics* Font::Size(int pixelSize) const {
    if (pixelSize < 1 || pixelSize > kMaxPixelSize)
        return nullptr;
    if (auto it = m_sizes.find(pixelSize); it != m_sizes.end()) {
        it->second.m_lastUse = ++m_sizeClock;
        return &it->second;
    }
    if (m_sizes.size() >= kSizesKept) {
        auto oldest = std::min_element(m_sizes.begin(), m_sizes.end(), [](const auto& a, const auto& b) {
            return a.second.m_lastUse < b.second.m_lastUse;
        });
        if (oldest->second.m_size)
            FT_Done_Size(oldest->second.m_size);
        if (oldest->first == m_activeSize)
            m_activeSize = 0;
        m_sizes.erase(oldest);
    }
    SizeMetrics metrics;
    metrics.m_lastUse = ++m_sizeClock;
    FT_Size size = nullptr;
    FT_Error error = FT_New_Size(m_face, &size);
    if (error == 0)
        error = FT_Activate_Size(size);
    // points at 72 dots an inch are pixels
    if (error == 0)
        error = FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(pixelSize) * 64, 0, 0);
    if (error != 0) {
        // a failure is kept too, so that it is logged once rather than every frame
        Log::Error("ui: cannot set the font ", m_name, " to ", pixelSize, " pixels (", FreeTypeError(error),
                   ")");
        if (size)
            FT_Done_Size(size);
        m_activeSize = 0;
        return &m_sizes.emplace(pixelSize, metrics).first->second;
    }
    m_activeSize = pixelSize;
    const FT_Fixed scale = m_face->size->metrics.y_scale;
    metrics.m_size = size;
    metrics.m_ascent = CeilPixels(FT_MulFix(m_face->ascender, scale));
    metrics.m_lineHeight = CeilPixels(FT_MulFix(m_face->ascender - m_face->descender, scale));
    metrics.m_lineSkip = CeilPixels(FT_MulFix(m_face->height, scale));
    return &m_sizes.emplace(pixelSize, metrics).first->second;
}

bool Font::Activate(int pixelSize) const {
    const SizeMetrics* size = Size(pixelSize);
    if (!size || !size->m_size)
        return false;
    if (m_activeSize != pixelSize) {
        if (FT_Activate_Size(size->m_size) != 0)
            return false;
        m_activeSize = pixelSize;
    }
    return true;
}

bool Font::HasSize(int pixelSize) const {
    const SizeMetrics* size = Size(pixelSize);
    return size && size->m_size;
}

int Font::LineSkip(int pixelSize) const {
    const SizeMetrics* size = Size(pixelSize);
    return size ? size->m_lineSkip : 0;
}

int Font::LineHeight(int pixelSize) const {
    const SizeMetrics* size = Size(pixelSize);
    return size ? size->m_lineHeight : 0;
}

int Font::Ascent(int pixelSize) const {
    const SizeMetrics* size = Size(pixelSize);
    return size ? size->m_ascent : 0;
}

const Font::GlyphMetrics* Font::Metrics(int pixelSize, std::uint32_t glyph) const {
    const std::uint64_t key = MetricsKey(pixelSize, glyph);
    if (auto it = m_metrics.find(key); it != m_metrics.end())
        return &it->second;
    if (!Activate(pixelSize))
        return nullptr;
    // the hinted outline is enough for its metrics: nothing is rasterised to measure
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_DEFAULT) != 0)
        return nullptr;
    const FT_Glyph_Metrics& m = m_face->glyph->metrics;
    GlyphMetrics metrics;
    metrics.m_advance = m.horiAdvance;
    metrics.m_left = FloorPixels(m.horiBearingX);
    metrics.m_right = metrics.m_left + CeilPixels(m.width);
    if (m_metrics.size() >= kMetricsKept)
        m_metrics.clear();
    return &m_metrics.emplace(key, metrics).first->second;
}

bool Font::Place(int pixelSize, std::string_view text, std::vector<PlacedGlyph>& placed, int& width) const {
    placed.clear();
    width = 0;
    long pen = 0;
    int minX = 0, maxX = 0;
    for (std::size_t i = 0; i < text.size(); i = utf8::Next(text, i)) {
        // a character the font lacks is glyph 0, its .notdef box
        const std::uint32_t glyph = FT_Get_Char_Index(m_face, utf8::Decode(text, i));
        const GlyphMetrics* metrics = Metrics(pixelSize, glyph);
        if (!metrics)
            return false;
        const int x = FloorPixels(pen);
        placed.push_back({glyph, x});
        minX = std::min(minX, x + metrics->m_left);
        maxX = std::max(maxX, x + metrics->m_right);
        pen += metrics->m_advance;
    }
    // the pen's end counts, so that spaces (which have no ink) take their room at either end
    maxX = std::max(maxX, FloorPixels(pen));
    // ink left of the pen's start (a 'j' with a negative bearing) moves the whole line right
    for (PlacedGlyph& g : placed)
        g.m_x -= minX;
    width = maxX - minX;
    return true;
}

int Font::MeasureWidth(int pixelSize, std::string_view text) const {
    int width = 0;
    if (text.empty() || !Place(pixelSize, text, m_placed, width))
        return 0;
    return width;
}

// ---- drawing --------------------------------------------------------------------------------------------

bool Font::Rasterise(int pixelSize, int outline, std::uint32_t glyph, GlyphBitmap& out) const {
    if (!Activate(pixelSize))
        return false;
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_DEFAULT) != 0)
        return false;
    FT_GlyphSlot slot = m_face->glyph;
    if (outline == 0) {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return false;
        out.m_left = slot->bitmap_left;
        out.m_top = slot->bitmap_top;
        out.m_width = static_cast<int>(slot->bitmap.width);
        out.m_rows = static_cast<int>(slot->bitmap.rows);
        return CopyBitmap(slot->bitmap, out.m_pixels);
    }
    FT_Glyph stroked = nullptr;
    if (FT_Get_Glyph(slot, &stroked) != 0)
        return false;
    FT_Stroker_Set(m_stroker, static_cast<FT_Fixed>(outline) * 64, FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    // both sides of every contour: the band reaches `outline` pixels out, and the fill covers the inside
    bool ok = FT_Glyph_Stroke(&stroked, m_stroker, 1) == 0 &&
              FT_Glyph_To_Bitmap(&stroked, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
    if (ok) {
        const auto* bitmap = reinterpret_cast<const FT_BitmapGlyphRec*>(stroked);
        out.m_left = bitmap->left;
        out.m_top = bitmap->top;
        out.m_width = static_cast<int>(bitmap->bitmap.width);
        out.m_rows = static_cast<int>(bitmap->bitmap.rows);
        ok = CopyBitmap(bitmap->bitmap, out.m_pixels);
    }
    FT_Done_Glyph(stroked);
    return ok;
}

const Font::GlyphBitmap* Font::Bitmap(int pixelSize, int outline, std::uint32_t glyph) const {
    const std::uint64_t key = BitmapKey(pixelSize, outline, glyph);
    if (auto it = m_bitmaps.find(key); it != m_bitmaps.end()) {
        m_bitmapUse.splice(m_bitmapUse.begin(), m_bitmapUse, it->second.m_use);
        return &it->second;
    }
    GlyphBitmap bitmap;
    if (!Rasterise(pixelSize, outline, glyph, bitmap))
        return nullptr;
    const std::size_t bytes = bitmap.m_pixels.size() + kBitmapOverhead;
    // a glyph that would crowd out most others (a title at a huge size) is drawn without being kept
    if (bytes > kGlyphCacheBytes / 8) {
        m_uncached = std::move(bitmap);
        return &m_uncached;
    }
    while (m_bitmapBytes + bytes > kGlyphCacheBytes && !m_bitmapUse.empty()) {
        auto oldest = m_bitmaps.find(m_bitmapUse.back());
        m_bitmapBytes -= oldest->second.m_pixels.size() + kBitmapOverhead;
        m_bitmaps.erase(oldest);
        m_bitmapUse.pop_back();
    }
    m_bitmapUse.push_front(key);
    bitmap.m_use = m_bitmapUse.begin();
    m_bitmapBytes += bytes;
    return &m_bitmaps.emplace(key, std::move(bitmap)).first->second;
}

bool Font::DrawLine(int pixelSize, int outline, std::string_view text, AlphaImage target, int x,
                    int y) const {
    if (outline < 0 || outline > kMaxOutline || target.m_width < 0 || target.m_height < 0 ||
        target.m_pixels.size() <
            static_cast<std::size_t>(target.m_width) * static_cast<std::size_t>(target.m_height))
        return false;
    int width = 0;
    if (!Place(pixelSize, text, m_placed, width)) {
        Log::Error("ui: cannot measure \"", text, "\" with the font ", m_name, " at ", pixelSize, " pixels");
        return false;
    }
    const int baseline = y + outline + Ascent(pixelSize);
    for (const PlacedGlyph& placed : m_placed) {
        const GlyphBitmap* bitmap = Bitmap(pixelSize, outline, placed.m_index);
        if (!bitmap) {
            Log::Error("ui: cannot draw \"", text, "\" with the font ", m_name, " at ", pixelSize, " pixels");
            return false;
        }
        const int left = x + outline + placed.m_x + bitmap->m_left;
        const int top = baseline - bitmap->m_top;
        const int col0 = std::max(0, -left), col1 = std::min(bitmap->m_width, target.m_width - left);
        const int row0 = std::max(0, -top), row1 = std::min(bitmap->m_rows, target.m_height - top);
        if (col0 >= col1)
            continue;
        for (int row = row0; row < row1; ++row) {
            // both rows start at the first column that lands inside the target: a glyph cut on the left
            // must not point before the target's row
            const std::uint8_t* src =
                bitmap->m_pixels.data() +
                static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap->m_width) +
                static_cast<std::size_t>(col0);
            std::uint8_t* dst =
                target.m_pixels.data() +
                static_cast<std::size_t>(top + row) * static_cast<std::size_t>(target.m_width) +
                static_cast<std::size_t>(left + col0);
            for (int col = 0; col < col1 - col0; ++col) {
                const unsigned a = src[col];
                if (a == 0)
                    continue;
                // "over": neighbouring glyphs and lines may overlap a little (descenders, outlines)
                dst[col] = static_cast<std::uint8_t>(a + (dst[col] * (255u - a) + 127u) / 255u);
            }
        }
    }
    return true;
}

} // namespace eng
