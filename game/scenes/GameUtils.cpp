#include "game/scenes/GameUtils.hpp"

namespace loo {

namespace {

/// The identifier as ASCII bytes: every character outside ASCII becomes one '?' per UTF-16 unit, as an
/// ASCII encoder of the platform's strings does (a character beyond the first plane is two units).
std::string AsAscii(std::string_view id) {
    std::string out;
    for (std::size_t i = 0; i < id.size();) {
        const auto c = static_cast<unsigned char>(id[i]);
        std::size_t length = 1;
        int units = 1;
        if (c >= 0xC0 && c < 0xE0)
            length = 2;
        else if (c >= 0xE0 && c < 0xF0)
            length = 3;
        else if (c >= 0xF0 && c < 0xF8)
            length = 4, units = 2;
        bool whole = i + length <= id.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(id[i + k]) & 0xC0) == 0x80;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (!whole) {
            out += '?'; // a broken sequence reads as one replacement character
            length = 1;
        } else {
            out.append(static_cast<std::size_t>(units), '?');
        }
        i += length;
    }
    return out;
}

} // namespace

eng::crypto::Block GameUtils::BundleIv(std::string_view applicationId) {
    const auto digest = eng::crypto::Md5(AsAscii(applicationId));
    static constexpr char kHex[] = "0123456789ABCDEF";
    // 16 hexadecimal characters are the first 8 bytes of the digest; the separators the text once had are
    // removed before the cut, so they never count
    eng::crypto::Block iv{};
    for (std::size_t i = 0; i < 8; ++i) {
        iv[2 * i] = static_cast<std::uint8_t>(kHex[digest[i] >> 4]);
        iv[2 * i + 1] = static_cast<std::uint8_t>(kHex[digest[i] & 0xF]);
    }
    return iv;
}

std::unique_ptr<eng::BundleTask> GameUtils::DecryptAsync(const std::filesystem::path& resource,
                                                         const eng::crypto::Key128& key,
                                                         std::string_view applicationId) {
    eng::BundleDecryptOptions options;
    options.m_key = key;
    options.m_iv = BundleIv(applicationId);
    return eng::BundleTask::Start(resource, options);
}

} // namespace loo
