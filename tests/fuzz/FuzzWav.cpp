// A WAVE file, read as the clip asset kind reads it.
#include "engine/audio/Wav.hpp"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)eng::ReadWav(std::span(data, size), "sounds/fuzz.wav");
    return 0;
}
