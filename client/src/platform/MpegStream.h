// MPEG movies (MPEG-1/2 video and MPEG audio in a program stream), decoded through FFmpeg.
//
// The file is read through the files layer (an AVIOContext over the opened file), so its
// path is never taken as a URL and no protocol is opened. Only the MPEG program-stream
// demuxer and the MPEG video and audio decoders are allowed. Video frames come out as 16-bit
// pixels in the asked layout at the movie's own size; audio comes out as 16-bit stereo at
// the movie's own rate, queued as it is decoded. The queue holds at most the newest
// AUDIO_QUEUE_SECONDS of sound: what nobody takes (no audio device) is dropped, oldest first.
//
// Every failure ends the stream: lastError() then holds one line naming the step and
// FFmpeg's error text.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/PresentTarget.h"

namespace plat {

struct MpegFrame {
    const uint16_t* pixels = nullptr; // valid until the next nextFrame()
    int32_t pitch = 0;                // in pixels
    int32_t width = 0;
    int32_t height = 0;
    double seconds = 0.0; // when it is due, from the start of the movie
};

class MpegStream {
public:
    enum class Next { Frame, End, Error };
    static constexpr int32_t AUDIO_QUEUE_SECONDS = 2;

    // Null, with the reason in *error, when the file cannot be opened or holds no MPEG video.
    static std::unique_ptr<MpegStream> open(const char* path, Pixel16 format, std::string* error);
    ~MpegStream();
    MpegStream(const MpegStream&) = delete;
    MpegStream& operator=(const MpegStream&) = delete;

    int32_t width() const;
    int32_t height() const;
    bool hasAudio() const;
    // The audio's rate (0 without audio).
    int32_t audioRate() const;

    // Decodes on to the next video frame; audio met on the way is queued. End once the file
    // is played out (a truncated file ends where its data does), Error (with lastError) when
    // decoding cannot go on.
    Next nextFrame(MpegFrame& out);
    // Decoded stereo frames waiting (two samples each).
    size_t audioFramesQueued() const { return m_audio.size() / 2; }
    // Moves up to `frames` queued stereo frames to out; answers how many.
    size_t takeAudio(int16_t* out, size_t frames);
    const std::string& lastError() const { return m_error; }

    struct Impl;

private:
    MpegStream();
    std::unique_ptr<Impl> m_impl;
    std::deque<int16_t> m_audio;
    std::string m_error;
    friend struct Impl;
};

} // namespace plat
