#pragma once
// SDL2 opened when a window, a sound device or a drawing surface is first made, not when the process starts.
//
//     if (const Result<SdlApi>& sdl = LoadSdl(); !sdl) return sdl.AsFailure();
//     SDL_Window* window = Sdl().CreateWindow("Loo Line", ...);
//
// Why: Debian's SDL2 names the X11, Wayland, PulseAudio, ALSA and DRM client libraries, which name their
// codecs, compressors and the system journal in turn: some forty libraries and a few MiB of resident memory
// that every process mapped before main(), though a headless run, the level checker and a --help open no
// window, no sound device and no surface. Opened here, they cost only the runs that show or play something.
//
// Contract:
// - SDL's headers stay the one description of its types, constants and macros (SDL_MUSTLOCK, SDL_Event);
//   only the calls go through this table. A field is named as the function without its prefix and has the
//   function's own type, so a call reads as the SDL call it replaces: Sdl().RenderPresent(renderer).
// - LoadSdl opens "libSDL2-2.0.so.0" (the soname of the ABI the headers describe) at its first call, from
//   any thread, once per process; a missing library, or one without every function listed here (an SDL
//   older than 2.0.18), is a failure naming what is missing, the same failure at every later call.
// - Sdl() is the table once LoadSdl succeeded. Everything that makes an SDL object (a window, a renderer,
//   a surface, the audio device) calls LoadSdl first and fails cleanly; code that holds such an object may
//   then call Sdl() freely. Calling Sdl() before a successful LoadSdl is a programmer error (an assert).
// - The library is never unloaded: SDL's own threads (the audio callback) may run up to the process's end.
// Thread-safe: the table is read-only once bound.

#include "engine/core/Result.hpp"
#include "engine/core/SharedLibrary.hpp"

#include <SDL.h>

namespace eng {

/// Every SDL function the engine calls, as X(Name) for SDL_Name.
// clang-format off
#define LOO_SDL_FUNCTIONS(X)                                                                                \
    /* subsystems, errors and hints */                                                                      \
    X(InitSubSystem) X(QuitSubSystem) X(GetError) X(SetHint)                                                \
    /* windows, displays and the screen saver */                                                            \
    X(CreateWindow) X(DestroyWindow) X(SetWindowMinimumSize) X(GetWindowSize) X(GetWindowDisplayIndex)      \
    X(GetCurrentDisplayMode) X(DisableScreenSaver) X(EnableScreenSaver)                                     \
    /* a window's own surface, for the window drawn in software */                                          \
    X(GetWindowSurface) X(UpdateWindowSurface)                                                              \
    /* events */                                                                                            \
    X(PollEvent) X(WaitEventTimeout) X(GetKeyName)                                                          \
    /* renderers */                                                                                         \
    X(CreateRenderer) X(CreateSoftwareRenderer) X(DestroyRenderer) X(GetRendererInfo)                       \
    X(GetRendererOutputSize) X(RenderClear) X(RenderFillRect) X(RenderFlush) X(RenderGeometry)              \
    X(RenderPresent) X(RenderReadPixels) X(RenderSetClipRect) X(RenderSetViewport)                          \
    X(SetRenderDrawBlendMode) X(SetRenderDrawColor)                                                         \
    /* textures */                                                                                          \
    X(CreateTexture) X(DestroyTexture) X(QueryTexture) X(SetTextureBlendMode) X(SetTextureScaleMode)        \
    X(UpdateTexture)                                                                                        \
    /* surfaces */                                                                                          \
    X(CreateRGBSurfaceWithFormat) X(ConvertSurfaceFormat) X(FreeSurface) X(LockSurface) X(UnlockSurface)    \
    X(CreateRGBSurfaceWithFormatFrom) X(SetSurfaceBlendMode) X(UpperBlit) X(FillRect) X(MapRGB)             \
    X(ConvertPixels) X(GetPixelFormatName)                                                                  \
    /* audio format conversion and the device's driver */                                                   \
    X(BuildAudioCVT) X(ConvertAudio) X(GetCurrentAudioDriver)
// clang-format on

/// The soname LoadSdl opens.
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

struct SdlApi {
    SharedLibrary m_library;
#define LOO_SDL_FIELD(name) decltype(&SDL_##name) name = nullptr;
    LOO_SDL_FUNCTIONS(LOO_SDL_FIELD)
#undef LOO_SDL_FIELD

    explicit SdlApi(SharedLibrary library) : m_library(std::move(library)) {}
};

/// Binds the table from an open library; fails listing every function it lacks, not only the first.
[[nodiscard]] Result<SdlApi> BindSdl(SharedLibrary library);

/// The system's SDL2, opened and bound at the first call; see the contract above.
[[nodiscard]] const Result<SdlApi>& LoadSdl();

/// The table, after a successful LoadSdl.
const SdlApi& Sdl();

} // namespace eng
