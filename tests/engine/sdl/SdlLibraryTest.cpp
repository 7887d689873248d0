#include "engine/sdl/SdlLibrary.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace eng;

// zlib has none of SDL's functions: the table must refuse it and name every one, so that a too-old SDL
// is diagnosed in one go rather than one function per release
TEST(SdlLibrary, RefusesALibraryThatLacksItsFunctionsAndListsEveryOne) {
    Result<SharedLibrary> zlib = SharedLibrary::Open("libz.so.1");
    ASSERT_TRUE(zlib) << zlib.ErrorText();
    const Result<SdlApi> api = BindSdl(zlib.TakeValue());
    ASSERT_FALSE(api);
    const std::string error = api.ErrorText();
    EXPECT_NE(error.find("2.0.18"), std::string::npos) << error;
    for (const char* name : {"SDL_InitSubSystem", "SDL_RenderGeometry", "SDL_CreateRGBSurfaceWithFormat",
                             "SDL_GetCurrentAudioDriver"})
        EXPECT_NE(error.find(std::string("libz.so.1 has no ") + name), std::string::npos) << name << "\n"
                                                                                          << error;
}

TEST(SdlLibrary, BindsTheSystemSdlOnceAndCallsIntoIt) {
    const Result<SdlApi>& first = LoadSdl();
    ASSERT_TRUE(first) << first.ErrorText();
    EXPECT_EQ(&LoadSdl(), &first);
    EXPECT_EQ(&Sdl(), &*first);
    // a surface needs no subsystem and no display
    SDL_Surface* surface = Sdl().CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr) << Sdl().GetError();
    EXPECT_EQ(surface->w, 3);
    EXPECT_EQ(surface->h, 2);
    Sdl().FreeSurface(surface);
}
