// A library that answers to SDL2's soname but holds one of its functions: what a broken or far too old
// install looks like to the loader. The tests put its folder first on the library path.
extern "C" const char* SDL_GetError() {
    return "this is not SDL";
}
