/*
 * Decodes an MPEG movie with FFmpeg, giving 16-bit pictures one at a time and sound as interleaved
 * stereo samples. open builds the whole chain from file to decoders; nextFrame then reads packets
 * until a picture is ready. Sound packets met on the way are decoded into a queue that takeAudio
 * empties, so sound advances only while pictures are being requested. Both decoders share one
 * packet and one frame, which are released after each use. At the end of the data the decoders are
 * flushed, so pictures they still hold are delivered before End.
 */
#include "platform/MpegStream.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {

constexpr int IO_BUFFER_BYTES = 32768;
// Pictures beyond this are refused rather than converted.
constexpr int MAX_SIDE = 4096;
// These lists are handed to FFmpeg, which then refuses any other container or decoder, whatever
// the file claims to be.
constexpr const char* ALLOWED_FORMATS = "mpeg";
constexpr const char* ALLOWED_CODECS = "mpeg1video,mpeg2video,mp1,mp1float,mp2,mp2float,mp3,mp3float";

bool isMpegVideo(AVCodecID id) { return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO; }
bool isMpegAudio(AVCodecID id) { return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3; }

std::string describe(const char* step, int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof(text));
    return std::string(step) + ": " + text;
}

int readFile(void* opaque, uint8_t* buf, int size) {
    const size_t n = std::fread(buf, 1, size_t(size), static_cast<std::FILE*>(opaque));
    // FFmpeg expects an error code at the end of the data, not a count of 0. A short read is
    // passed on as it is.
    return n == 0 ? AVERROR_EOF : int(n);
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
    std::FILE* f = static_cast<std::FILE*>(opaque);
    // FFmpeg asks for the total size this way. The read position must be the same afterwards, so
    // it is saved and restored around the jump to the end.
    if (whence & AVSEEK_SIZE) {
        const long here = std::ftell(f);
        if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
        const long size = std::ftell(f);
        std::fseek(f, here, SEEK_SET);
        return size;
    }
    // The force flag is only a hint and would spoil the comparison with the plain seek origins.
    whence &= ~AVSEEK_FORCE;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    if (std::fseek(f, long(offset), whence) != 0) return -1;
    return std::ftell(f);
}

// Returns an opened decoder that the caller must free, or null with *error set. error must not be
// null.
AVCodecContext* openDecoder(const AVStream* stream, std::string* error) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        *error = "avcodec_find_decoder: no decoder";
        return nullptr;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) {
        *error = "avcodec_alloc_context3: out of memory";
        return nullptr;
    }
    int err = avcodec_parameters_to_context(ctx, stream->codecpar);
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "codec_whitelist", ALLOWED_CODECS, 0);
    if (err >= 0) err = avcodec_open2(ctx, codec, &opts);
    av_dict_free(&opts);
    if (err < 0) {
        *error = describe("avcodec_open2", err);
        // Also sets ctx to null, so the return below reports the failure.
        avcodec_free_context(&ctx);
    }
    return ctx;
}

} // namespace

// Owns every FFmpeg object and the file. Members start out null and the destructor accepts a
// partly built set, so open can simply return at any failure.
struct MpegStream::Impl {
    std::FILE* file = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVPixelFormat outFormat = AV_PIX_FMT_RGB555LE;
    std::vector<uint16_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    double lastSeconds = -1.0;
    bool draining = false;      // the demuxer is at its end; the decoders are being flushed
    bool videoFlushed = false;

    ~Impl() {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        // The format context goes before the I/O context it reads through, and the file last,
        // since the I/O callbacks use it.
        if (format) avformat_close_input(&format);
        if (io) {
            // FFmpeg may have replaced the buffer given to it at the start, so the current one is
            // freed through the context.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (file) std::fclose(file);
    }

    // Gives the picture's time in seconds from the start of the video stream. With a time base of
    // 1/90000, a start of 9000 and a timestamp of 99000, the result is 1.0.
    double frameSeconds(const AVFrame* f) {
        const AVStream* s = format->streams[videoIndex];
        int64_t pts = f->best_effort_timestamp;
        double t;
        if (pts == AV_NOPTS_VALUE) {
            // Without a timestamp the picture follows the previous one by one frame period, at 25
            // per second if the rate is unknown: after 2.00 comes 2.04. The first such picture
            // gets 0.
            AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : AVRational{25, 1};
            t = lastSeconds < 0 ? 0.0 : lastSeconds + av_q2d(av_inv_q(rate));
        } else {
            if (s->start_time != AV_NOPTS_VALUE) pts -= s->start_time;
            t = double(pts) * av_q2d(s->time_base);
        }
        if (t < 0) t = 0;
        lastSeconds = t;
        return t;
    }

    // The picture handed out points into pixels, so it holds only until the next conversion or the
    // end of the stream object.
    bool convertVideo(MpegFrame& out, std::string& error) {
        const int w = frame->width, h = frame->height;
        // Checked for each picture, because the size may change within a stream; it also bounds
        // the buffer allocated below.
        if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) {
            error = "sws_scale: picture size out of range";
            return false;
        }
        // Reuses the scaler while size and format stay the same and replaces it when they change.
        // Source and target sizes are equal, so only the pixel format is converted and point
        // sampling is enough.
        scaler = sws_getCachedContext(scaler, w, h, AVPixelFormat(frame->format), w, h, outFormat, SWS_POINT,
                                      nullptr, nullptr, nullptr);
        if (!scaler) {
            error = "sws_getCachedContext: cannot convert the picture";
            return false;
        }
        pixels.resize(size_t(w) * size_t(h));
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
        // The stride counts bytes while out.pitch counts pixels: a width of 320 gives 640 here and
        // 320 there.
        int dstStride[4] = {w * 2, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, h, dst, dstStride);
        width = w;
        height = h;
        out.pixels = pixels.data();
        out.pitch = w;
        out.width = w;
        out.height = h;
        out.seconds = frameSeconds(frame);
        return true;
    }

    bool queueAudio(std::deque<int16_t>& queue, std::string& error) {
        // Created at the first sound frame. The rate is the same on both sides, so only the sample
        // format and the channel layout change; mono, for example, becomes stereo.
        if (!resampler) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            const int err = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, audio->sample_rate,
                                                &audio->ch_layout, audio->sample_fmt, audio->sample_rate, 0, nullptr);
            if (err < 0 || swr_init(resampler) < 0) {
                error = describe("swr_init", err < 0 ? err : AVERROR(EINVAL));
                return false;
            }
        }
        // An upper bound on the samples per channel; the call below returns the true count, and
        // only that many are queued.
        const int room = swr_get_out_samples(resampler, frame->nb_samples);
        if (room <= 0) return true;
        std::vector<int16_t> samples(size_t(room) * 2);
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(samples.data())};
        const int got = swr_convert(resampler, dst, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (got < 0) {
            error = describe("swr_convert", got);
            return false;
        }
        queue.insert(queue.end(), samples.begin(), samples.begin() + ptrdiff_t(got) * 2);
        const size_t limit = size_t(audio->sample_rate) * 2 * MpegStream::AUDIO_QUEUE_SECONDS;
        // Drops the oldest sound when nobody collects it, so the queue cannot grow without bound.
        // At 44100 Hz each second is 88200 values. Both sizes are even, so whole left and right
        // pairs go and the channels stay in step.
        if (queue.size() > limit) queue.erase(queue.begin(), queue.begin() + ptrdiff_t(queue.size() - limit));
        return true;
    }

    // Takes every audio frame the decoder has ready.
    bool drainAudio(std::deque<int16_t>& queue, std::string& error) {
        // Each packet can yield several frames, so this runs until the decoder asks for more input
        // or ends. Only a failed conversion is reported as an error.
        for (;;) {
            const int err = avcodec_receive_frame(audio, frame);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
            if (err < 0) return true; // a damaged audio frame is skipped, the movie goes on
            const bool ok = queueAudio(queue, error);
            av_frame_unref(frame);
            if (!ok) return false;
        }
    }
};

MpegStream::MpegStream() : m_impl(std::make_unique<Impl>()) {}
MpegStream::~MpegStream() = default;

std::unique_ptr<MpegStream> MpegStream::open(const char* path, Pixel16 format, std::string* error) {
    std::string ignored;
    std::string& err = error ? *error : ignored;
    // Failures are reported by the caller, one line each; FFmpeg's own chatter stays out.
    av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<MpegStream> s(new MpegStream());
    Impl& m = *s->m_impl;
    m.outFormat = format == Pixel16::RGB565 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB555LE;
    m.file = openFile(path, "rb");
    if (!m.file) {
        err = std::string("open: cannot open ") + path;
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_BYTES));
    // A null write callback makes the stream read-only. From here the I/O context holds the
    // buffer.
    m.io = buffer ? avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, m.file, readFile, nullptr, seekFile) : nullptr;
    m.format = avformat_alloc_context();
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.io || !m.format || !m.packet || !m.frame) {
        // With no I/O context to own it, the destructor would never see this buffer.
        if (!m.io) av_free(buffer);
        err = "avformat_alloc_context: out of memory";
        return nullptr;
    }
    m.format->pb = m.io;
    // Tells FFmpeg that the I/O context is not its own, so closing the format leaves it for the
    // destructor.
    m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "format_whitelist", ALLOWED_FORMATS, 0);
    av_dict_set(&opts, "codec_whitelist", ALLOWED_CODECS, 0);
    // The format is named outright, so nothing is guessed from the content. The null name is fine
    // because reading goes through pb.
    int rc = avformat_open_input(&m.format, nullptr, av_find_input_format("mpeg"), &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        m.format = nullptr;
        err = describe("avformat_open_input", rc);
        return nullptr;
    }
    rc = avformat_find_stream_info(m.format, nullptr);
    if (rc < 0) {
        err = describe("avformat_find_stream_info", rc);
        return nullptr;
    }
    for (unsigned i = 0; i < m.format->nb_streams; ++i) {
        const AVCodecParameters* par = m.format->streams[i]->codecpar;
        // The first usable stream of each kind wins; later ones are ignored.
        if (m.videoIndex < 0 && par->codec_type == AVMEDIA_TYPE_VIDEO && isMpegVideo(par->codec_id)) m.videoIndex = int(i);
        if (m.audioIndex < 0 && par->codec_type == AVMEDIA_TYPE_AUDIO && isMpegAudio(par->codec_id)) m.audioIndex = int(i);
    }
    if (m.videoIndex < 0) {
        err = "avformat_find_stream_info: no MPEG video stream";
        return nullptr;
    }
    m.video = openDecoder(m.format->streams[m.videoIndex], &err);
    if (!m.video) return nullptr;
    m.width = m.video->width;
    m.height = m.video->height;
    if (m.audioIndex >= 0) {
        std::string audioError;
        m.audio = openDecoder(m.format->streams[m.audioIndex], &audioError);
        // A movie whose sound cannot be decoded still plays, silently.
        if (!m.audio || m.audio->sample_rate <= 0 || m.audio->ch_layout.nb_channels <= 0) {
            // Sets audio to null, which hasAudio, audioRate and nextFrame take to mean a silent
            // movie.
            avcodec_free_context(&m.audio);
            m.audioIndex = -1;
        }
    }
    return s;
}

int32_t MpegStream::width() const { return m_impl->width; }
int32_t MpegStream::height() const { return m_impl->height; }
bool MpegStream::hasAudio() const { return m_impl->audio != nullptr; }
int32_t MpegStream::audioRate() const { return m_impl->audio ? m_impl->audio->sample_rate : 0; }

// Asks the decoder for a picture first and feeds it a packet only when it has none, since one
// packet can release several pictures or none.
MpegStream::Next MpegStream::nextFrame(MpegFrame& out) {
    Impl& m = *m_impl;
    // An error is final: every later call returns it again without touching the decoder.
    if (!m_error.empty()) return Next::Error;
    for (;;) {
        if (m.videoFlushed) return Next::End;
        int err = avcodec_receive_frame(m.video, m.frame);
        if (err >= 0) {
            const bool ok = m.convertVideo(out, m_error);
            av_frame_unref(m.frame);
            return ok ? Next::Frame : Next::Error;
        }
        if (err == AVERROR_EOF) {
            m.videoFlushed = true;
            return Next::End;
        }
        if (err != AVERROR(EAGAIN)) {
            m_error = describe("avcodec_receive_frame", err);
            return Next::Error;
        }
        if (m.draining) {
            // The flush packet went in; EAGAIN here means there is nothing more.
            m.videoFlushed = true;
            return Next::End;
        }
        err = av_read_frame(m.format, m.packet);
        if (err < 0) {
            // End of the file, or data that ends mid-packet: play out what is decoded.
            m.draining = true;
            // An empty packet starts the flush. The loop then goes back to collect the pictures
            // still held for reordering.
            avcodec_send_packet(m.video, nullptr);
            if (m.audio) {
                avcodec_send_packet(m.audio, nullptr);
                if (!m.drainAudio(m_audio, m_error)) return Next::Error;
            }
            continue;
        }
        if (m.packet->stream_index == m.videoIndex) {
            // A damaged packet is skipped; the decoder picks up at the next picture.
            avcodec_send_packet(m.video, m.packet);
        } else if (m.packet->stream_index == m.audioIndex && m.audio) {
            // A packet the decoder rejects is passed over; only a failed conversion ends the
            // movie.
            if (avcodec_send_packet(m.audio, m.packet) >= 0 && !m.drainAudio(m_audio, m_error)) {
                av_packet_unref(m.packet);
                return Next::Error;
            }
        }
        // The packet is reused by the next read, so its data must be released on every path.
        av_packet_unref(m.packet);
    }
}

// Counts in stereo frames, so out needs room for twice that many values. With 10 values queued and
// 8 frames asked for, it writes 10 values and returns 5; filling the rest with silence is up to
// the caller.
size_t MpegStream::takeAudio(int16_t* out, size_t frames) {
    const size_t n = std::min(frames, m_audio.size() / 2);
    for (size_t i = 0; i < n * 2; ++i) {
        out[i] = m_audio.front();
        m_audio.pop_front();
    }
    return n;
}

} // namespace plat
