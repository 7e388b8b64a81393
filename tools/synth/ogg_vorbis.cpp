/*
 * Turns interleaved 16-bit samples into a complete Ogg Vorbis stream, held in memory as a string.
 * Samples enter the analysis state as floats, leave it as blocks, become packets and then Ogg
 * pages, and each page's bytes are appended to the result. The three header packets have to go in
 * before any audio. One local object owns the codec state, so both the early refusals and the
 * normal return release it.
 */
#include "ogg_vorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace tools {

namespace {

// The encoder's state, cleared in reverse order of its making whatever happens.
struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool dspReady = false;

    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder() {
        // When the settings are refused, only info and comment have been initialised; the other
        // three are cleared only once their init calls have run.
        if (dspReady) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

// Copies the page at once, because its header and body point into memory the stream reuses on
// later calls.
void Append(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string EncodeOggVorbis(const std::vector<int16_t>& pcm, int channels, int sampleRate,
                            float quality, uint32_t serial, std::string& why) {
    if (channels != 1 && channels != 2) {
        why = "only mono and stereo are encoded";
        return {};
    }
    Encoder e;
    if (vorbis_encode_init_vbr(&e.info, channels, sampleRate, quality) != 0) {
        why = "the encoder refuses " + std::to_string(channels) + " channels at " +
              std::to_string(sampleRate) + " Hz, quality " + std::to_string(quality);
        return {};
    }
    vorbis_comment_add_tag(&e.comment, "ENCODER", "tidyrow_synth");
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    ogg_stream_init(&e.stream, static_cast<int>(serial));
    e.dspReady = true;

    std::string out;
    ogg_page page;
    {
        ogg_packet id, comments, codebooks;
        vorbis_analysis_headerout(&e.dsp, &e.comment, &id, &comments, &codebooks);
        ogg_stream_packetin(&e.stream, &id);
        ogg_stream_packetin(&e.stream, &comments);
        ogg_stream_packetin(&e.stream, &codebooks);
        // The headers on pages of their own, as decoders expect the audio to start on a fresh one.
        while (ogg_stream_flush(&e.stream, &page) != 0) Append(out, page);
    }

    // Counts whole frames only: 5 stereo samples give 2 frames, and the odd last sample is
    // dropped.
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    constexpr size_t kChunkFrames = 4096;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        // 10000 frames go in as 4096, 4096 and 1808; the fourth pass gets n = 0, which ends the
        // stream.
        const size_t n = std::min(kChunkFrames, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = static_cast<float>(pcm[(done + i) * channels + c]) / 32768.0f;
            done += n;
        }
        // Zero frames tells the encoder the stream ends: it then marks the
        // last page with the exact length, so a decoder gives back no padding.
        vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
        // One chunk may yield no block or several, so each stage is drained before more samples go
        // in.
        while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
            vorbis_analysis(&e.block, nullptr);
            vorbis_bitrate_addblock(&e.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
                ogg_stream_packetin(&e.stream, &packet);
                while (ogg_stream_pageout(&e.stream, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page) != 0) ended = true;
                }
            }
        }
        // Guarantees that the loop stops on the zero-frame pass even if no end-of-stream page came
        // out.
        if (n == 0 && !ended) {
            // Whatever the encoder still holds after the end.
            while (ogg_stream_flush(&e.stream, &page) != 0) Append(out, page);
            ended = true;
        }
    }
    return out;
}

}  // namespace tools
