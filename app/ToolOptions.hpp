#pragma once
// The strict readers of looline-tool's option values and input files. A value is the whole text, finite
// and inside the range the option states; anything else is an error that names the option, what it takes
// and what it got, and the subcommand exits with 2. Nothing is clamped or half-read.

#include "engine/core/Result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace loo::tools {

/// The largest picture side `--size` takes, in pixels: what the software surface draws.
inline constexpr int kMaxPictureSide = 8192;

struct PictureSize {
    int m_width = 0;
    int m_height = 0;
};

/// A decimal number from `min` to `max` (both allowed) for `option`; `what` says what it counts
/// ("seconds", "world units a second") in the error.
eng::Result<float> ParseNumberOption(std::string_view option, std::string_view text, float min, float max,
                                     std::string_view what);
/// A whole number from `min` to `max` (both allowed) for `option`; `what` names it ("a level number").
/// 64 bits wide, because a soak's seed goes far past an int; callers with a narrower range narrow it.
eng::Result<std::int64_t> ParseWholeOption(std::string_view option, std::string_view text, std::int64_t min,
                                           std::int64_t max, std::string_view what);
/// "WxH" with both sides from 1 to kMaxPictureSide.
eng::Result<PictureSize> ParseSizeOption(std::string_view option, std::string_view text);

/// The most a file the tool is told to read may hold: scripts are a few KiB, so anything near this is a
/// wrong path (a disk image, a log), and reading it whole would only exhaust memory.
inline constexpr std::uintmax_t kMaxInputFileBytes = 16u << 20;

/// The whole of a text file the tool was told to read. A folder, a FIFO or anything else that is not a
/// regular file is refused (reading a folder yields nothing, and a FIFO can block for ever), and so is a
/// file larger than `maxBytes`.
eng::Result<std::string> ReadInputFile(const std::filesystem::path& path,
                                       std::uintmax_t maxBytes = kMaxInputFileBytes);

} // namespace loo::tools
