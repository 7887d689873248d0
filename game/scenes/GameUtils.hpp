#pragma once
// How the game's encrypted bundle is keyed: the IV comes from the application identifier, so a bundle
// made for one identifier does not open under another.

#include "engine/bundle/BundleLoader.hpp"
#include "engine/crypto/Aes.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace loo {

class GameUtils {
public:
    /// The 16-byte IV of the bundle for an application identifier: the identifier as ASCII (a character
    /// outside ASCII counts as '?'), its MD5 digest written as upper-case hexadecimal, the first 16
    /// characters of that text, as bytes.
    static eng::crypto::Block BundleIv(std::string_view applicationId);

    /// Starts reading, decrypting and checking the encrypted bundle `resource` on worker threads, with
    /// `key` and the IV of `applicationId`; poll the task once per frame.
    static std::unique_ptr<eng::BundleTask> DecryptAsync(const std::filesystem::path& resource,
                                                         const eng::crypto::Key128& key,
                                                         std::string_view applicationId);

    GameUtils() = delete;
};

} // namespace loo
