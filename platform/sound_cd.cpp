// CD audio: a folder stands for the disc. Its files TRACKnn.WAV (nn = 01..99) are the
// audio tracks; a missing number (track 1, the data track, as a rule) is a silent track
// of two seconds. Tracks follow each other on one time line in milliseconds.
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

namespace {
// Length given to a track number that has no usable WAV file, so that the tracks after it keep
// their numbers and still get bounds on the time line.
constexpr u32 kDataTrackMillis = 2000;
// 256 MiB, applied to one file when it is read and also to the files of one cd_play together,
// because they stay in memory while they play.
constexpr size_t kMaxTrackBytes = 256u << 20;
} // namespace

struct CdTrack {
    std::string path; // empty: a data (silent) track
    u32 start_ms = 0;
    u32 end_ms = 0;
};

// One track's share of a play. wav points into file's buffer, so the two belong together: a copy
// of this struct would still point at the source's buffer until parse_wav is run again.
struct CdSegment {
    std::vector<u8> file;
    audio_internal::WavInfo wav;
    // The whole frame is in the bits from 16 up and the fraction in the low 16: frame 100.5 is 100
    // * 65536 + 32768 = 6586368.
    u64 position = 0; // 16.16 frames into the data
    u64 end_frame = 0;
};

// The state of the one disc. status, volume, segments, segment and played_frames are also used by
// cd_render, so the calls that change them during play hold mixer_lock. tracks is filled by scan
// on opening and then stays as it is until the disc is closed.
struct CdHandle {
    bool open = false;
    std::string folder;
    std::vector<CdTrack> tracks;
    int status = cd_status_stopped;
    int volume = 127;
    // the play between two disc positions
    std::vector<CdSegment> segments;
    size_t segment = 0;
    // Counted in frames at the output rate, not the track's own rate, so tracks of different rates
    // add up to one elapsed time.
    u64 played_frames = 0;
    u32 play_start_ms = 0;
    u32 play_end_ms = 0;
};

namespace {

using namespace audio_internal;

CdHandle the_cd;

// The setting wins over the DOS folder. An empty result means that the folder could not be
// translated; scan then finds no tracks and cd_status reports no disc.
std::string disc_folder() {
    const std::string folder = setting_text("CDAUDIO");
    if (!folder.empty()) return folder;
    std::string host;
    return dos_to_host("D:\\MUSIC", &host) ? host : std::string();
}

// The length of a WAV file in milliseconds from its header; 0 when it is no PCM WAV.
u32 wav_millis(const std::string& path) {
    std::vector<u8> bytes;
    if (!read_host_file(path, bytes, kMaxTrackBytes)) return 0;
    WavInfo w;
    if (!parse_wav(bytes.data(), static_cast<u32>(bytes.size()), &w)) return 0;
    // Bytes divided by the size of one frame. Stereo 16-bit data of 1764000 bytes holds 441000
    // frames, which at 44100 Hz last 10000 ms.
    const u64 frames = w.data_bytes / static_cast<u32>(w.channels * (w.bits / 8));
    return static_cast<u32>(frames * 1000u / static_cast<u64>(w.rate));
}

// Works in two passes, because a directory is listed in no set order: files are first sorted by
// track number, then laid end to end. With only a ten-second TRACK02.WAV, track 1 covers 0 to 2000
// ms and track 2 covers 2000 to 12000 ms.
void scan(CdHandle& cd) {
    cd.tracks.clear();
    if (cd.folder.empty()) return;
    std::vector<std::string> paths(100);
    int last = 0;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop just ends
    // and the disc has the tracks found until then.
    for (std::filesystem::directory_iterator it(cd.folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        int n = 0;
        // The length test comes first, so the characters at 5 and 6 exist when they are read. The
        // name was put in upper case above, so track02.wav matches too.
        if (name.size() == 11 && name.compare(0, 5, "TRACK") == 0 && name.compare(7, 4, ".WAV") == 0 &&
            std::isdigit(static_cast<unsigned char>(name[5])) &&
            std::isdigit(static_cast<unsigned char>(name[6])))
            n = (name[5] - '0') * 10 + (name[6] - '0');
        if (n >= 1 && n <= 99) {
            paths[static_cast<size_t>(n)] = it->path().string();
            last = std::max(last, n);
        }
    }
    u32 at = 0;
    for (int n = 1; n <= last; ++n) {
        CdTrack t;
        u32 length = 0;
        if (!paths[static_cast<size_t>(n)].empty()) length = wav_millis(paths[static_cast<size_t>(n)]);
        // A file that gives no length is handled like a missing one: it keeps its number but gets
        // no path, so cd_play does not try to load it.
        if (length) t.path = paths[static_cast<size_t>(n)];
        if (!length) length = kDataTrackMillis;
        t.start_ms = at;
        t.end_ms = at + length;
        at = t.end_ms;
        cd.tracks.push_back(t);
    }
}

// The mixer's CD source. It adds to the interleaved left and right sums in acc, leaving other
// sounds there intact; with acc null it only moves the play on. It takes no lock itself.
void cd_render(s32* acc, u32 frames) {
    CdHandle& cd = the_cd;
    if (!cd.open || cd.status != cd_status_playing) return;
    const int rate = output_rate();
    u32 done = 0;
    while (done < frames) {
        // Past the last segment the play has ended by itself: the status changes here and the file
        // images are released.
        if (cd.segment >= cd.segments.size()) {
            cd.status = cd_status_stopped;
            cd.segments.clear();
            return;
        }
        CdSegment& g = cd.segments[cd.segment];
        const u64 end = g.end_frame << 16;
        if (g.position >= end || !g.wav.data) {
            ++cd.segment;
            continue;
        }
        // Source frames per output frame in 16.16. A 44100 Hz track at 22050 Hz output gives
        // 131072, that is 2.0, so every second frame is taken, without interpolation.
        const u64 step = (static_cast<u64>(g.wav.rate) << 16) / static_cast<u64>(rate);
        // Rounded up to count the output frames that still start before the end. With 3 frames
        // left and a step of 2.0 it gives 2, for frames 0 and 2. This bound keeps the reads below
        // inside the data.
        const u64 left = (end - g.position + step - 1) / step;
        const u32 n = static_cast<u32>(std::min<u64>(left, frames - done));
        if (acc) {
            const int ch = g.wav.channels;
            for (u32 i = 0; i < n; ++i) {
                const u64 f = g.position >> 16;
                s32 l, r;
                if (g.wav.bits == 16) {
                    s16 a, b;
                    // memcpy is used because a sample in the file image need not be aligned. For
                    // mono, ch - 1 is 0, so the right side reads the same sample as the left.
                    std::memcpy(&a, g.wav.data + f * static_cast<u64>(ch) * 2, 2);
                    std::memcpy(&b, g.wav.data + (f * static_cast<u64>(ch) + static_cast<u64>(ch - 1)) * 2,
                                2);
                    l = a;
                    r = b;
                } else {
                    // 8-bit WAV samples are unsigned with silence at 128; this brings them to the
                    // 16-bit range, from -32768 to 32512.
                    l = (g.wav.data[f * static_cast<u64>(ch)] - 128) * 256;
                    r = (g.wav.data[f * static_cast<u64>(ch) + static_cast<u64>(ch - 1)] - 128) * 256;
                }
                acc[(done + i) * 2] += l * cd.volume / 127;
                acc[(done + i) * 2 + 1] += r * cd.volume / 127;
                g.position += step;
            }
        } else {
            // The same distance as the mixing loop covers in n frames, so muted time and heard
            // time stay equal.
            g.position += step * n;
        }
        cd.played_frames += n;
        done += n;
    }
}

CdHandle* cd_live(CdHandle* cd) {
    return cd && cd->open ? cd : nullptr;
}

} // namespace

// There is one disc, so opening it again returns the same handle without a new scan and without
// disturbing a play. The source is registered last, when the handle is complete.
CdHandle* cd_open(int drive) {
    if (drive != 0) return nullptr;
    CdHandle& cd = the_cd;
    if (cd.open) return &cd;
    open_output();
    cd = CdHandle{};
    cd.folder = disc_folder();
    scan(cd);
    cd.open = true;
    cd.status = cd_status_stopped;
    set_cd_source(cd_render);
    return &cd;
}

void cd_close(CdHandle* cd) {
    if (!cd_live(cd)) return;
    // The mixer lets go of cd_render first; the reset under the lock then frees the segments. It
    // also clears open, so later calls with this pointer find the handle closed.
    set_cd_source(nullptr);
    std::lock_guard<std::mutex> guard(mixer_lock());
    *cd = CdHandle{};
}

int cd_status(CdHandle* cd) {
    if (!cd_live(cd)) return cd_status_no_disc;
    // A disc without one audio track is no audio disc.
    bool audio = false;
    for (const auto& t : cd->tracks) audio = audio || !t.path.empty();
    if (!audio) return cd_status_no_disc;
    std::lock_guard<std::mutex> guard(mixer_lock());
    return cd->status;
}

int cd_tracks(CdHandle* cd) {
    return cd_live(cd) ? static_cast<int>(cd->tracks.size()) : 0;
}

int cd_track_info(CdHandle* cd, int track, u32* start_ms, u32* end_ms) {
    if (!cd_live(cd) || track < 1 || track > static_cast<int>(cd->tracks.size())) return 0;
    const CdTrack& t = cd->tracks[static_cast<size_t>(track - 1)];
    if (start_ms) *start_ms = t.start_ms;
    if (end_ms) *end_ms = t.end_ms;
    return 1;
}

// Loads every track that overlaps the range before it takes the lock, so the mixer does not wait
// for file reading. A new play replaces the old one; an empty range returns 0 and leaves the old
// one running.
int cd_play(CdHandle* cd, u32 start_ms, u32 end_ms) {
    if (!cd_live(cd) || end_ms <= start_ms) return 0;
    std::vector<CdSegment> segments;
    size_t total = 0;
    for (const auto& t : cd->tracks) {
        if (t.end_ms <= start_ms || t.start_ms >= end_ms) continue;
        CdSegment g;
        if (!t.path.empty() && read_host_file(t.path, g.file, kMaxTrackBytes) &&
            total + g.file.size() <= kMaxTrackBytes &&
            parse_wav(g.file.data(), static_cast<u32>(g.file.size()), &g.wav)) {
            total += g.file.size();
            const u64 frames = g.wav.data_bytes / static_cast<u32>(g.wav.channels * (g.wav.bits / 8));
            const u64 from = start_ms > t.start_ms ? static_cast<u64>(start_ms - t.start_ms) : 0;
            // from and to count from the start of the track. For a track at 2000 to 12000 ms and a
            // play from 5000 to 20000 they are 3000 and 10000, at 44100 Hz frames 132300 and
            // 441000.
            const u64 to = std::min(end_ms, t.end_ms) - t.start_ms;
            g.position = (from * static_cast<u64>(g.wav.rate) / 1000u) << 16;
            g.end_frame = std::min<u64>(frames, to * static_cast<u64>(g.wav.rate) / 1000u);
        } else {
            g.file.clear();
            g.wav = WavInfo{};
        }
        segments.push_back(std::move(g));
    }
    std::lock_guard<std::mutex> guard(mixer_lock());
    cd->segments = std::move(segments);
    // WAV images point into their own file buffers, which moved with the vector: re-point.
    for (auto& g : cd->segments)
        if (!g.file.empty()) parse_wav(g.file.data(), static_cast<u32>(g.file.size()), &g.wav);
    cd->segment = 0;
    cd->played_frames = 0;
    cd->play_start_ms = start_ms;
    cd->play_end_ms = end_ms;
    // A range wholly beyond the last track yields no segments: the disc is then stopped and the
    // call returns 0.
    cd->status = cd->segments.empty() ? cd_status_stopped : cd_status_playing;
    return cd->status == cd_status_playing ? 1 : 0;
}

// Unlike a pause, this drops the segments, and cd_resume acts only on a paused disc, so playing
// again takes a new cd_play.
void cd_stop(CdHandle* cd) {
    if (!cd_live(cd)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    cd->status = cd_status_stopped;
    cd->segments.clear();
}

void cd_pause(CdHandle* cd) {
    if (!cd_live(cd)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    if (cd->status == cd_status_playing) cd->status = cd_status_paused;
}

void cd_resume(CdHandle* cd) {
    if (!cd_live(cd)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    if (cd->status == cd_status_paused) cd->status = cd_status_playing;
}

int cd_volume(CdHandle* cd) {
    return cd_live(cd) ? cd->volume : 0;
}

void cd_set_volume(CdHandle* cd, int volume) {
    if (!cd_live(cd)) return;
    std::lock_guard<std::mutex> guard(mixer_lock());
    cd->volume = std::clamp(volume, 0, 127);
}

u32 cd_position(CdHandle* cd) {
    if (!cd_live(cd)) return 0;
    std::lock_guard<std::mutex> guard(mixer_lock());
    if (cd->status != cd_status_playing && cd->status != cd_status_paused) return 0;
    // For a play from 2000 ms, 33075 frames at 22050 Hz are 1500 ms, giving 3500.
    return cd->play_start_ms + static_cast<u32>(cd->played_frames * 1000u / static_cast<u64>(output_rate()));
}

namespace audio_internal {
void shutdown_cd() {
    cd_close(&the_cd);
}
} // namespace audio_internal

} // namespace platform
