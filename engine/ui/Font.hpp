#pragma once
// TrueType fonts for Text: the asset kind "font", whose asset name is the font file's content path with its
// extension ("fonts/DejaVuSans.ttf"). The bytes stay in memory and SDL_ttf reads them from there; a font is
// opened once per pixel size (and outline width) on first use and kept until the asset goes.
//
// One font file is one Font while it lives: the game's stores (the loading screen's plain content, the
// device's screens, the bundle) each load the same file, and each copy would hold the whole file plus its
// own sizes open. Loading bytes equal to a live Font's gives that Font (with its name, which messages use).
//
// SDL_ttf needs no display: measuring and rasterising work headless. Frame thread only (SDL_ttf is not
// thread-safe), loading included.

#include "engine/core/Result.hpp"

#include <SDL_ttf.h>

#include <cstdint>
#include <span>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace eng {

class Font {
public:
    /// A font from the bytes of a TrueType file; `name` says where it came from in messages. Fails when
    /// SDL_ttf cannot start or the bytes are not a font it can read.
    static Result<std::shared_ptr<const Font>> FromBytes(std::string bytes, std::string name);
    /// The same for bytes that stay valid while `owner` lives (a view into a bundle), kept without a copy.
    static Result<std::shared_ptr<const Font>>
    FromShared(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes, std::string name);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Name() const { return m_name; }
    /// The font at `pixelSize` (1 or more) with glyphs widened by an outline of `outline` pixels (0 for
    /// none); null when SDL_ttf refuses (logged). Owned by this Font.
    TTF_Font* Get(int pixelSize, int outline = 0) const;
    /// Width in pixels of one line of UTF-8 text at `pixelSize`; 0 for empty text or when it cannot measure.
    int MeasureWidth(int pixelSize, std::string_view text) const;
    /// Distance between baselines of consecutive lines, and the height of one line, at `pixelSize`.
    int LineSkip(int pixelSize) const;
    int LineHeight(int pixelSize) const;

private:
    Font(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes, std::string name)
        : m_owner(std::move(owner)), m_bytes(bytes), m_name(std::move(name)) {}
    TTF_Font* Open(int pixelSize, int outline) const;

    std::shared_ptr<const void> m_owner;
    std::span<const std::uint8_t> m_bytes;
    std::string m_name;
    mutable std::map<std::pair<int, int>, TTF_Font*> m_open;
    mutable std::string m_scratch;
};

} // namespace eng
