/*
 * Turns option texts and input files into checked values, or into an error text the subcommand can
 * print as it is. The three option parsers work alike: they first build the "takes ..." half of
 * the message, let from_chars read the text, insist that it stopped at the very end, check the
 * range, and add what was got on failure. ReadInputFile follows the same all-or-nothing rule for
 * files, checking the kind and size before it reads and the size again while it reads. Nothing is
 * kept between calls.
 */
#include "app/ToolOptions.hpp"

#include "engine/render/SdlRenderer.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace loo::tools {

// The header states the limit as a number of its own, so that it need not include the renderer.
// This stops the build if the two ever differ.
static_assert(kMaxPictureSide == eng::SoftwareRenderer::kMaxSide, "--size takes what the surface draws");

namespace {

// The quotes make an empty or blank value visible in the message: a missing one reads as got "".
std::string Got(std::string_view text) {
    return "got \"" + std::string(text) + "\"";
}

// A stream drops trailing zeros where std::to_string would not: 0.5 gives "0.5" rather than
// "0.500000".
std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

eng::Result<float> ParseNumberOption(std::string_view option, std::string_view text, float min, float max,
                                     std::string_view what) {
    const std::string takes = std::string(option) + " takes " + std::string(what) + " from " + Number(min) +
                              " to " + Number(max) + ", ";
    double value = 0;
    // from_chars reads no sign '+', no spaces and no locale, so the whole text must be the number
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer catches a number with something after it: "1.5s" parses as 1.5 but stops at
    // the "s", so it is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return eng::Fail(takes + Got(text));
    // "inf" and "nan" parse, and NaN compares false with everything: refuse it before the range check
    if (!std::isfinite(value) || value < min || value > max)
        return eng::Fail(takes + Got(text));
    // Narrowing after the check cannot leave the range: both limits are floats, so a value between
    // them rounds to a float between them.
    return static_cast<float>(value);
}

eng::Result<std::int64_t> ParseWholeOption(std::string_view option, std::string_view text, std::int64_t min,
                                           std::int64_t max, std::string_view what) {
    const std::string takes = std::string(option) + " takes " + std::string(what) + " from " +
                              std::to_string(min) + " to " + std::to_string(max) + ", ";
    // from_chars reports a number past 64 bits as out of range rather than wrapping it
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A minus sign is read, so a negative number is refused by the range and not by the parse:
    // with min 0, "-3" gets the same message as "12x".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
        value > max)
        return eng::Fail(takes + Got(text));
    return value;
}

eng::Result<PictureSize> ParseSizeOption(std::string_view option, std::string_view text) {
    const std::string takes = std::string(option) + " takes WxH, each side from 1 to " +
                              std::to_string(kMaxPictureSide) + " pixels, ";
    // Split at the first "x". In "10x20x30" the second part is "20x30", which fails because its
    // parse stops before the end.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return eng::Fail(takes + Got(text));
    auto side = [&](std::string_view part, int& out) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
        return !part.empty() && error == std::errc() && end == part.data() + part.size() && out >= 1 &&
               out <= kMaxPictureSide;
    };
    PictureSize size;
    if (!side(text.substr(0, x), size.m_width) || !side(text.substr(x + 1), size.m_height))
        return eng::Fail(takes + Got(text));
    return size;
}

eng::Result<std::string> ReadInputFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    // non-blocking, so that opening a FIFO returns at once instead of waiting for a writer
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return eng::Fail("cannot read " + path.string() + ": " + std::strerror(errno));
    // Asks about the open descriptor, not the path, so the file that is checked is the one that is
    // read, even if the path is replaced meanwhile.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return eng::Fail("cannot read " + path.string() + ": it is not a regular file");
    }
    auto tooLarge = [&] {
        return eng::Fail("cannot read " + path.string() + ": it is larger than " + std::to_string(maxBytes) +
                         " bytes");
    };
    // Refuses a file already too large before a single byte is read. A file of exactly maxBytes
    // passes here and in the loop.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge();
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        // A read may return less than the buffer holds, so only 0 means the end. A call
        // interrupted by a signal matches no branch below and is simply repeated.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            // the file may still be growing while it is read
            if (text.size() > maxBytes) {
                ::close(fd);
                return tooLarge();
            }
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            // Saved first, because close may change errno before the message is built.
            const int error = errno;
            ::close(fd);
            return eng::Fail("cannot read " + path.string() + ": " + std::strerror(error));
        }
    }
    ::close(fd);
    return text;
}

} // namespace loo::tools
