#include "engine/ui/Font.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>
#include <climits>
#include <map>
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

} // namespace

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
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return Fail(name + ": the font file is too large");
    std::lock_guard lock(s_liveMutex);
    auto& live = LiveFonts();
    std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
    const auto [first, last] = live.equal_range(bytes.size());
    for (auto it = first; it != last; ++it)
        if (std::shared_ptr<const Font> font = it->second.lock();
            font && std::equal(bytes.begin(), bytes.end(), font->m_bytes.begin()))
            return font;
    // SDL_ttf counts its initialisations; every Font holds one until it goes
    if (TTF_Init() != 0)
        return Fail(std::string("cannot start SDL_ttf: ") + TTF_GetError());
    std::shared_ptr<Font> font(new Font(std::move(owner), bytes, std::move(name)));
    // a trial opening, so that bad bytes are the loader's error rather than a log line at the first draw
    TTF_Font* trial = font->Open(16, 0);
    if (!trial)
        return Fail(font->m_name + ": not a font that SDL_ttf can read (" + TTF_GetError() + ")");
    font->m_open.emplace(std::make_pair(16, 0), trial);
    live.emplace(bytes.size(), font);
    return std::shared_ptr<const Font>(std::move(font));
}

Font::~Font() {
    for (auto& [key, font] : m_open)
        if (font)
            TTF_CloseFont(font);
    m_open.clear();
    TTF_Quit();
}

TTF_Font* Font::Get(int pixelSize, int outline) const {
    if (pixelSize < 1 || outline < 0)
        return nullptr;
    const auto key = std::make_pair(pixelSize, outline);
    if (auto it = m_open.find(key); it != m_open.end())
        return it->second;
    TTF_Font* font = Open(pixelSize, outline);
    if (!font)
        Log::Error("ui: cannot open the font ", m_name, " at ", pixelSize, " pixels: ", TTF_GetError());
    // a failure is kept too, so that it is logged once rather than every frame
    m_open.emplace(key, font);
    return font;
}

TTF_Font* Font::Open(int pixelSize, int outline) const {
    SDL_RWops* rw = SDL_RWFromConstMem(m_bytes.data(), static_cast<int>(m_bytes.size()));
    if (!rw)
        return nullptr;
    // the bytes stay with this Font, so SDL_ttf may read glyphs from them for as long as the font is open
    TTF_Font* font = TTF_OpenFontRW(rw, 1, pixelSize);
    if (font && outline > 0)
        TTF_SetFontOutline(font, outline);
    return font;
}

int Font::MeasureWidth(int pixelSize, std::string_view text) const {
    TTF_Font* font = Get(pixelSize);
    if (!font || text.empty())
        return 0;
    m_scratch.assign(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, m_scratch.c_str(), &w, &h) != 0)
        return 0;
    return w;
}

int Font::LineSkip(int pixelSize) const {
    TTF_Font* font = Get(pixelSize);
    return font ? TTF_FontLineSkip(font) : 0;
}

int Font::LineHeight(int pixelSize) const {
    TTF_Font* font = Get(pixelSize);
    return font ? TTF_FontHeight(font) : 0;
}

} // namespace eng
