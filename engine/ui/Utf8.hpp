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

/// The code point of the character that starts at `i` (i < text.size()); a malformed byte reads as
/// U+FFFD, the replacement character, as do encoded surrogates and overlong forms.
inline char32_t Decode(std::string_view text, std::size_t i) {
    const std::size_t length = Next(text, i) - i;
    const auto byte = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]));
    };
    const char32_t lead = byte(0);
    if (length == 1)
        return lead < 0x80 ? lead : U'\uFFFD';
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (byte(k) & 0x3F);
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return U'\uFFFD';
    return cp;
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
