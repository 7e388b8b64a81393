// Ogg Vorbis for the build's music: the synthesiser encodes its loops with it,
// and the tests make small files of known samples with it. Build-time only:
// the game decodes, it never encodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Encodes interleaved 16-bit PCM (1 or 2 channels) as one Ogg Vorbis stream at
// VBR `quality` (-0.1 .. 1; 0.4 is about 128 kbit/s for stereo at 44.1 kHz).
// The stream's serial number is `serial`, so the same input gives the same
// bytes on every run. Empty with `why` when the encoder refuses the settings.
std::string EncodeOggVorbis(const std::vector<int16_t>& pcm, int channels, int sampleRate,
                            float quality, uint32_t serial, std::string& why);

}  // namespace tools
