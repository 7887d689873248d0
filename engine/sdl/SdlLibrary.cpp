#include "engine/sdl/SdlLibrary.hpp"

#include "engine/core/Log.hpp"

namespace eng {

Result<SdlApi> BindSdl(SharedLibrary library) {
    SdlApi api(std::move(library));
    SharedLibrary::Binder bind(api.m_library);
#define LOO_SDL_BIND(name) bind(api.name, "SDL_" #name);
    LOO_SDL_FUNCTIONS(LOO_SDL_BIND)
#undef LOO_SDL_BIND
    if (Status bound = bind.Finish(); !bound)
        // an SDL older than the headers (SDL_RenderGeometry came with 2.0.18): say so rather than crash later
        return Fail("the installed SDL2 lacks functions the game needs (it wants 2.0.18 or later): " +
                    bound.ErrorText());
    return api;
}

namespace {
Result<SdlApi> OpenSdl() {
    Result<SharedLibrary> library = SharedLibrary::Open(kSdlLibrary);
    if (!library)
        return Fail("SDL2 is not installed (" + library.ErrorText() + ")");
    return BindSdl(library.TakeValue());
}
} // namespace

const Result<SdlApi>& LoadSdl() {
    // the language's guard makes the first call from any thread the only one that opens; never freed, so
    // that no static destructor unloads code SDL's audio thread may still be running
    static const auto* sdl = new Result<SdlApi>(OpenSdl());
    return *sdl;
}

const SdlApi& Sdl() {
    const Result<SdlApi>& sdl = LoadSdl();
    ENGINE_ASSERT(sdl, "an SDL call before LoadSdl succeeded");
    return *sdl;
}

} // namespace eng
