#pragma once
// Internal to the UI module: stepping through UTF-8 text by characters (code points). Malformed bytes count
// as one character each, so text from anywhere can be walked without going out of bounds.

#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

/// Index just past the character that starts at `i` (i < text.size()).
inline std::size_t Next(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        length = 4;
    else if (lead >= 0xE0)
        length = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0)
        length = 2;
    if (i + length > text.size())
        return i + 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return i + 1;
    return i + length;
}

inline std::size_t Count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i = Next(text, i))
        ++n;
    return n;
}

/// Removes the last character; false when the text is empty.
inline bool PopBack(std::string& text) {
    if (text.empty())
        return false;
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i = Next(text, i))
        last = i;
    text.erase(last);
    return true;
}

} // namespace eng::utf8
