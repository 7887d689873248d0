/*
 * Checks the PNG writer from outside by decoding its files with SDL_image and comparing them with
 * the source pixels row by row. One test covers sizes, padding and content that put different
 * loads on filtering and compression. The other feeds it unusable input and expects a failed
 * Status that names the file and the reason, with nothing left on disk. Both build their paths
 * from a fixed name in the temp directory.
 */
#include "engine/render/PngWriter.hpp"
#include "engine/render/SdlRenderer.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

using namespace eng;

namespace {

// The path depends on the name alone, so a rerun reuses the same file and two cases with one name
// would collide.
std::filesystem::path TempPng(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("loo-png-") + name + ".png");
}

} // namespace

// An independent decoder reads back every byte: the filters' wrap-around on random bytes, gradients and
// flat runs (where each of the other filters wins some rows), an alpha of 0, rows with padding after them,
// and an image whose compressed pixels need several chunks.
TEST(PngWriter, AnotherDecoderReadsBackExactlyThePixelsWritten) {
    struct Case {
        const char* name;
        int width;
        int height;
        // Extra bytes after each row's pixels. Padded rows of width 7 have a stride of 7 * 4 + 12
        // = 40 bytes, of which 28 are image.
        std::size_t padding;
        bool smooth;
    };
    const Case cases[] = {{"one-pixel", 1, 1, 0, false},
                          {"odd-width", 3, 5, 0, false},
                          {"padded-rows", 7, 4, 12, false},
                          {"several-chunks", 300, 250, 0, false},
                          {"gradients-and-flats", 64, 48, 4, true}};
    // A fixed seed gives the same bytes on every run, so a failing row can be reproduced.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t stride = static_cast<std::size_t>(c.width) * 4 + c.padding;
        std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(c.height));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Taking the channel from i % 4 works because every stride here is a multiple of 4.
            // Padding bytes get values too, with x beyond the width, so padding leaking into the
            // image would show up as wrong pixels.
            const std::size_t x = i % stride / 4, y = i / stride, channel = i % 4;
            // bands: vertical gradient, horizontal gradient, diagonal, flat, a little noise on a ramp
            const std::size_t band = y / 10;
            const std::size_t value = band == 0   ? y * 5
                                      : band == 1 ? x * 4
                                      : band == 2 ? x + y * 3
                                      : band == 3 ? 200
                                                  : x * 2 + random() % 3;
            // The cast keeps the low 8 bits. At x 63, y 29, channel 3 the diagonal band gives 63 +
            // 87 + 120 = 270, stored as 14, so even the smooth image has jumps.
            pixels[i] = static_cast<std::uint8_t>(c.smooth ? value + channel * 40 : random());
        }
        pixels[3] = 0; // a fully transparent first pixel keeps its colour bytes
        const std::filesystem::path path = TempPng(c.name);
        const Status written = WritePngFile({pixels.data(), c.width, c.height, stride}, path.string());
        ASSERT_TRUE(written) << written.ErrorText();

        sdl::SurfacePtr loaded(IMG_Load(path.string().c_str()));
        ASSERT_TRUE(loaded) << IMG_GetError();
        // The decoder may choose another pixel layout. RGBA32 means the bytes R, G, B, A in memory
        // on any endianness, which matches the source buffer.
        sdl::SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        ASSERT_TRUE(rgba);
        ASSERT_EQ(rgba->w, c.width);
        ASSERT_EQ(rgba->h, c.height);
        for (int y = 0; y < c.height; ++y) {
            // SDL picks its own pitch, which need not equal the source stride, so each side steps
            // by its own and only width * 4 bytes are compared.
            const auto* got = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
            const std::uint8_t* want = pixels.data() + static_cast<std::size_t>(y) * stride;
            ASSERT_EQ(std::vector<std::uint8_t>(got, got + c.width * 4),
                      std::vector<std::uint8_t>(want, want + c.width * 4))
                << "row " << y;
        }
        std::filesystem::remove(path);
    }
}

TEST(PngWriter, RefusesWhatItCannotWriteAndLeavesNoFileBehind) {
    // Sixteen grey pixels, enough for 4 x 4 at 16 bytes a row. The case with a stride of 15 is
    // therefore one byte short per row.
    std::vector<std::uint8_t> pixels(16 * 4, 0x80);
    const std::filesystem::path path = TempPng("refused");
    // A file left by an earlier run would make the existence check below fail for the wrong
    // reason.
    std::filesystem::remove(path);
    struct Case {
        const char* name;
        PngPixels pixels;
        std::string file;
        const char* reason;
    };
    // The first three cases name a path in the temp directory, so their refusal has to come from
    // the pixel description. The last has valid pixels and fails on the path alone.
    const Case cases[] = {
        {"no pixels", {nullptr, 4, 4, 16}, path.string(), "empty"},
        {"no rows", {pixels.data(), 4, 0, 16}, path.string(), "empty"},
        {"rows shorter than the width", {pixels.data(), 4, 4, 15}, path.string(), "does not fit"},
        {"a folder that does not exist",
         {pixels.data(), 4, 4, 16},
         "/nonexistent-dir/shot.png",
         "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status written = WritePngFile(c.pixels, c.file);
        ASSERT_FALSE(written);
        EXPECT_NE(written.ErrorText().find(c.file), std::string::npos) << written.ErrorText();
        EXPECT_NE(written.ErrorText().find(c.reason), std::string::npos) << written.ErrorText();
        EXPECT_FALSE(std::filesystem::exists(c.file));
    }
}
