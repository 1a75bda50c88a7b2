/*
 * Encodes a picture function and an optional tone into an MPEG program stream held in memory, then
 * returns the bytes or saves them to disk. One Encoder serves one movie: run() opens the muxer and
 * encoders, alternates pictures and sound, drains the encoders and writes the trailer, in that
 * order. Both streams share a single AVFrame and AVPacket, so each frame is filled and sent before
 * the next is begun. What the muxer emits passes through writeBytes into the Encoder's byte
 * vector. The demo intro uses the same path with a picture computed for each pixel.
 */
#include "support/datagen/MpegWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace kvtest {

// Indexed as 2 * bottom half + right half, so the order is top left, top right, bottom left,
// bottom right; videoFrame relies on it.
const QuadrantColour MPEG_QUADRANTS[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

namespace {

// FFmpeg's output callback. `opaque` is the Encoder's byte vector as passed to avio_alloc_context,
// and returning the full size reports that everything was taken.
int writeBytes(void* opaque, uint8_t* buf, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(opaque);
    out->insert(out->end(), buf, buf + size);
    return size;
}

// Full-range RGB to studio-range Y'CbCr (BT.601).
void toYuv(const QuadrantColour& c, uint8_t& y, uint8_t& u, uint8_t& v) {
    const double r = c.r, g = c.g, b = c.b;
    // The three luma weights add up to 219, so white gives 16 + 219 = 235 and black 16. Pure red
    // comes out as Y 81, U 90, V 240.
    y = uint8_t(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0));
    u = uint8_t(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0));
    v = uint8_t(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0));
}

struct Encoder {
    MpegPicture picture; // the quadrants when empty
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<uint8_t> bytes;

    // Runs after a failure at any step too, so each pointer may still be null. The I/O buffer is
    // freed through out->pb because FFmpeg may have replaced the one allocated in run(), and
    // before the I/O context, which doesn't free it. avformat_free_context leaves a custom pb
    // alone but does free the streams.
    ~Encoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (out) {
            if (out->pb) {
                av_freep(&out->pb->buffer);
                avio_context_free(&out->pb);
            }
            avformat_free_context(out);
        }
    }

    bool fail(const char* step) {
        std::fprintf(stderr, "mpegQuadrants: %s failed\n", step);
        return false;
    }

    // Returns an opened encoder and adds its stream to the muxer, or null. A stream made before a
    // failure stays with `out` and is freed with it. Any id other than MPEG-1 video gets the audio
    // settings.
    AVCodecContext* openEncoder(AVCodecID id, AVStream*& stream, const MpegSpec& spec) {
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec) return nullptr;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (!c) return nullptr;
        if (id == AV_CODEC_ID_MPEG1VIDEO) {
            c->width = spec.width;
            c->height = spec.height;
            c->time_base = {1, 25};
            c->framerate = {25, 1};
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->gop_size = 12;
            // Without B-frames the packets leave the encoder in display order.
            c->max_b_frames = 0;
            c->bit_rate = 1500000;
        } else {
            c->sample_rate = 44100;
            c->sample_fmt = AV_SAMPLE_FMT_S16;
            c->bit_rate = 128000;
            const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&c->ch_layout, &stereo);
            c->time_base = {1, 44100};
        }
        // Has to be set before avcodec_open2, which reads the flags.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        stream = avformat_new_stream(out, nullptr);
        // The parameters are copied only after opening, since opening fills in some of them.
        if (!stream || avcodec_open2(c, codec, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, c) < 0) {
            avcodec_free_context(&c);
            return nullptr;
        }
        // Only a request: avformat_write_header may choose another time base, which is why send()
        // rescales each packet.
        stream->time_base = c->time_base;
        return c;
    }

    // Feeds one frame and writes whatever packets are ready. A null frame starts draining, after
    // which the encoder takes no more input. EAGAIN (wants more input) and EOF (drained) both end
    // the loop as success; a frame need not yield a packet at once.
    bool send(AVCodecContext* c, AVStream* s, const AVFrame* f) {
        if (avcodec_send_frame(c, f) < 0) return false;
        for (;;) {
            const int err = avcodec_receive_packet(c, packet);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
            if (err < 0) return false;
            // From encoder ticks to stream ticks: with a 90 kHz stream, picture 1 at 1/25 s
            // becomes 3600.
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            if (av_interleaved_write_frame(out, packet) < 0) return false;
        }
    }

    bool videoFrame(const MpegSpec& spec, int index) {
        // Drops the previous contents, perhaps a sound frame's, and gets a new buffer below,
        // because the encoder may still hold a reference to the old one.
        av_frame_unref(frame);
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = spec.width;
        frame->height = spec.height;
        if (av_frame_get_buffer(frame, 0) < 0) return false;
        for (int y = 0; y < spec.height; ++y) {
            for (int x = 0; x < spec.width; ++x) {
                // At 320x240 the pixel (200, 50) is right of 160 and above 120, so q = 0 + 1,
                // green.
                const int q = (y >= spec.height / 2 ? 2 : 0) + (x >= spec.width / 2 ? 1 : 0);
                uint8_t yy, u, v;
                toYuv(picture ? picture(x, y, index) : MPEG_QUADRANTS[q], yy, u, v);
                frame->data[0][y * frame->linesize[0] + x] = yy;
                // Chroma has half the resolution both ways and is taken from the top left pixel of
                // each 2x2 block, not averaged: pixel (4, 2) fills chroma cell (2, 1). Rows are
                // addressed by linesize, which may exceed the width.
                if ((x & 1) == 0 && (y & 1) == 0) {
                    frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = u;
                    frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = v;
                }
            }
        }
        frame->pts = index;
        return send(video, videoStream, frame);
    }

    // `first` is the number of the frame's first sample since the start. The sine is computed from
    // that absolute position, so it runs on without a jump between frames.
    bool audioFrame(int64_t first) {
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_S16;
        frame->nb_samples = audio->frame_size;
        frame->sample_rate = audio->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
            return false;
        auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
        for (int i = 0; i < frame->nb_samples; ++i) {
            const double t = double(first + i) / audio->sample_rate;
            const auto s = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * t)));
            samples[2 * i] = samples[2 * i + 1] = s;
        }
        frame->pts = first;
        return send(audio, audioStream, frame);
    }

    bool run(const MpegSpec& spec) {
        // Odd sizes are refused because the chroma planes are exactly half as wide and high.
        if (spec.width <= 0 || spec.height <= 0 || (spec.width & 1) || (spec.height & 1) || spec.frames <= 0)
            return fail("size");
        // Applies to the whole process and stays in force after the call.
        av_log_set_level(AV_LOG_ERROR);
        if (avformat_alloc_output_context2(&out, nullptr, "mpeg", nullptr) < 0 || !out) return fail("the muxer");
        auto* buffer = static_cast<unsigned char*>(av_malloc(32768));
        // No read or seek callback is given, so the output can only be appended to. If the context
        // can't be made, the buffer still belongs to this method and is freed below.
        out->pb = buffer ? avio_alloc_context(buffer, 32768, 1, &bytes, nullptr, writeBytes, nullptr) : nullptr;
        if (!out->pb) {
            av_free(buffer);
            return fail("the output");
        }
        out->flags |= AVFMT_FLAG_CUSTOM_IO;
        // All streams have to exist before the header is written.
        video = openEncoder(AV_CODEC_ID_MPEG1VIDEO, videoStream, spec);
        if (!video) return fail("the video encoder");
        if (spec.audio) {
            audio = openEncoder(AV_CODEC_ID_MP2, audioStream, spec);
            if (!audio) return fail("the audio encoder");
        }
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet || avformat_write_header(out, nullptr) < 0) return fail("the header");
        int64_t audioSamples = 0;
        for (int i = 0; i < spec.frames; ++i) {
            if (!videoFrame(spec, i)) return fail("a picture");
            // Keep the sound a little ahead of the pictures.
            const int64_t due = int64_t(i + 1) * 44100 / 25;
            // After picture 0, 1764 samples are due; with MP2 frames of 1152 samples two are sent,
            // reaching 2304.
            while (audio && audioSamples < due) {
                if (!audioFrame(audioSamples)) return fail("the sound");
                audioSamples += audio->frame_size;
            }
        }
        // Packets the encoders still hold have to be written before the trailer closes the stream.
        if (!send(video, videoStream, nullptr) || (audio && !send(audio, audioStream, nullptr))) return fail("the flush");
        if (av_write_trailer(out) < 0) return fail("the trailer");
        // Pushes what is left in the 32 KB buffer into `bytes` before the caller takes them.
        avio_flush(out->pb);
        return true;
    }
};

} // namespace

// The empty function makes videoFrame fall back to MPEG_QUADRANTS.
std::vector<uint8_t> mpegQuadrants(const MpegSpec& spec) { return mpegMovie(spec, {}); }

std::vector<uint8_t> mpegMovie(const MpegSpec& spec, const MpegPicture& picture) {
    Encoder e;
    e.picture = picture;
    if (!e.run(spec)) return {};
    // A member isn't moved implicitly on return; the result is built before the Encoder is
    // destroyed.
    return std::move(e.bytes);
}

namespace {
bool writeMovie(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Empty means the encoding failed; leaving here keeps a file already at `path` from being
    // truncated.
    if (bytes.empty()) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}
} // namespace

bool writeMpegQuadrants(const std::string& path, const MpegSpec& spec) { return writeMovie(path, mpegQuadrants(spec)); }

namespace {

// The demo intro's picture: a night over hills and a castle, the moon climbing, fading in
// from black and out again.
QuadrantColour introPicture(int x, int y, int frame, int w, int h, int frames) {
    // With 75 frames the factor is 0 at frame 0, 0.5 at 6, 1 from 12 to 62 and 0 again at 74.
    const double fade = std::clamp(std::min(frame / 12.0, (frames - 1 - frame) / 12.0), 0.0, 1.0);
    const double u = double(x) / w, v = double(y) / h;
    double r, g, b;
    // The sky, lighter towards the horizon, with stars.
    r = 10 + 40 * v, g = 14 + 46 * v, b = 50 + 70 * v;
    // Hashes the position only, so the stars stay in place from frame to frame while their
    // brightness varies between 160 and 240.
    const uint32_t k = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    if ((k >> 7) % 331 == 0 && v < 0.5) r = g = b = 200 + 40 * std::sin(frame * 0.4 + x);
    // The moon.
    const double mx = w * (0.15 + 0.4 * frame / frames), my = h * (0.35 - 0.15 * frame / frames);
    if (std::hypot(x - mx, y - my) < h * 0.07) r = 235, g = 232, b = 200;
    // The far mountains, the castle on them, the near hills.
    const double far = 0.62 - 0.14 * std::sin(u * 7.0 + 0.5) - 0.05 * std::sin(u * 19.0);
    const double near = 0.8 - 0.06 * std::sin(u * 4.0 + 2.0);
    // `top` is the far ridge's height at u = 0.62, the castle's centre, about 0.79, so the castle
    // stands on the ridge. A change to the ridge formula has to be made here as well.
    const double cu = u - 0.62, top = 0.62 - 0.14 * std::sin(0.62 * 7.0 + 0.5) - 0.05 * std::sin(0.62 * 19.0);
    const double ac = std::fabs(cu);
    const bool castle = (ac < 0.06 && v > top - 0.06 && v < top + 0.03) ||        // the walls
                        (std::fabs(ac - 0.06) < 0.012 && v > top - 0.1 && v < top + 0.03) || // two towers
                        (ac < 0.018 && v > top - 0.13 && v < top + 0.03);          // the keep
    // Painted from back to front: each later line overwrites the earlier colours, so the near
    // hills go last.
    if (v > far) r = 40, g = 44, b = 70;
    if (castle) r = 16, g = 17, b = 30;
    // Dark for frames 0 to 9, lit for 10 to 29, dark again from 30.
    if (castle && std::fabs(cu - 0.03) < 0.005 && std::fabs(v - top + 0.03) < 0.008 && (frame / 10) % 3 != 0)
        r = 250, g = 210, b = 90; // a lit window
    if (v > near) r = 20, g = 60 + 30 * (v - near) / (1 - near), b = 24;
    const auto level = [fade](double c) { return uint8_t(std::clamp(c * fade, 0.0, 255.0)); };
    return {level(r), level(g), level(b)};
}

} // namespace

bool writeDemoIntroMpeg(const std::string& folder) {
    std::error_code ec;
    // `folder` has to end in a separator, as the names are simply appended. A directory that
    // already exists is no error.
    std::filesystem::create_directories(folder + "music", ec);
    MpegSpec spec;
    spec.frames = 75;
    const MpegPicture picture = [w = spec.width, h = spec.height, n = spec.frames](int x, int y, int frame) {
        return introPicture(x, y, frame, w, h, n);
    };
    // If the directory couldn't be made, nothing is encoded.
    return !ec && writeMovie(folder + "music/intro.mpg", mpegMovie(spec, picture));
}

} // namespace kvtest
