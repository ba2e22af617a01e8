// Streamed sound: one sample fed from a file in two 16 KB buffers (raw PCM, two layered
// 16-bit channels mixed to one, or Microsoft ADPCM), and the CD read-speed probe.
#include "library/dos/memory.h"
#include "library/dos/time.h"
#include "library/sound/sound_state.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Two interleaved 16-bit layers take twice the room of their mix: 32768 bytes read give 8192
// frames, which mix down to 16384 bytes, one stream buffer.
constexpr u32 kMixSize = 32768;
constexpr u32 kAdpcmInput = 4096;

// The one stream's state. enabled means that stream_init got the buffers and the sample; allowed
// is the separate switch of stream_enable and stream_disable, and playing needs both. file serves
// raw PCM and layered streams, adpcm_active the ADPCM ones, and stream_play closes both before it
// opens a new source. submitted and adjustment exist for the position: buffers handed over, and a
// byte correction after a loop or a seek.
struct StreamState {
    u8 enabled = 0;
    u8 allowed = 1;
    platform::SampleHandle* sample = nullptr;
    u8* buffer[2] = {nullptr, nullptr};
    u8* mix = nullptr;
    u8* adpcm_input = nullptr;
    int file = -1;
    s32 loops = 0;
    u32 flags = 0;
    u8 sixteen = 1;
    int format = 1;
    u16 rate = 22050;
    u32 submitted = 0;
    s32 adjustment = 0;
    u8 layered = 0;
    s32 pan = 0, target = 0, direction = 0;
    u8 adpcm_active = 0;
    u32 block_size = 0;
    u32 decoded_block_size = 0;
    u32 blocks_per_refill = 8;
    s32 volume = 127;
} st;

// The state of the single open ADPCM file; file is -1 when none is open. fact is the total of
// samples per channel to deliver and decoded how many of them are done, so decoding ends by this
// count and not by the end of the file.
struct AdpcmReader {
    int file = -1;
    u8 format[22] = {};
    u32 fact = 0;
    u32 samples_per_block = 0;
    u32 decoded = 0;
    u16 coefficient_count = 0;
    s16 coefficients[32][2] = {};
    u16 channels = 1;
    u32 block_size = 0;
} ad;

// Step factors in 256ths, indexed by the raw nibble 0..15, where 8..15 stand for -8..-1. Small
// nibbles shrink the step (230/256, about 0.9) and large ones widen it, up to 768/256 = 3 for -8.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};
// The step grows by up to 768/256 a nibble; held here it cannot overflow.
constexpr s32 kMaxDelta = INT32_MAX / 768;

u16 le16(const u8* p) {
    return static_cast<u16>(p[0] | p[1] << 8);
}
u32 stream_le32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Works on a partly allocated set too, since null pointers are skipped and each pointer is cleared
// after its release; a second call does nothing.
void free_buffers() {
    for (auto*& b : st.buffer) {
        if (b) ZtMemoryFree(b);
        b = nullptr;
    }
    if (st.mix) ZtMemoryFree(st.mix);
    if (st.adpcm_input) ZtMemoryFree(st.adpcm_input);
    st.mix = st.adpcm_input = nullptr;
}

void close_plain() {
    if (st.file >= 0) sound_file_close(st.file);
    st.file = -1;
}

void close_reader() {
    if (st.adpcm_active) adpcm_close();
    st.adpcm_active = 0;
}

// Fills buf with up to capacity bytes from the plain file, looping as the loop count
// says. The byte count.
u32 fill_from_file(u8* buf, u32 capacity) {
    // A count of 0 plays what is left and stops, a positive count is lowered at each rewind, and a
    // negative one loops without end. When the data ends exactly at the buffer's end there is no
    // rewind yet: the next call reads nothing, rewinds and goes on. That is why one empty read is
    // allowed and only a second in a row gives up.
    u32 n = 0;
    int empty_passes = 0;
    while (n < capacity) {
        const s64 got = sound_file_read(st.file, buf + n, capacity - n);
        if (got > 0) {
            n += static_cast<u32>(got);
            empty_passes = 0;
        } else if (++empty_passes > 1) {
            break; // an empty file never fills a buffer
        }
        if (st.loops == 0) break;
        if (n < capacity) {
            // Position counting starts anew at the wrap. With 6000 bytes placed before it the
            // adjustment is -6000, and the caller's increment makes this buffer number 1.
            st.submitted = 0;
            st.adjustment = -static_cast<s32>(n);
            sound_file_seek(st.file, 0, 0);
            if (st.loops > 0) --st.loops;
        }
    }
    return n;
}

void stream_open_adpcm(const char* path) {
    u32 block = 0, decoded = 0;
    if (adpcm_open(path, &block, &decoded, nullptr) == 0) {
        sound_logf("TW101 - cannot open file %s\n", path);
        st.adpcm_active = 0;
        return;
    }
    st.adpcm_active = 1;
    st.block_size = block;
    st.decoded_block_size = decoded;
    // A packed block is read whole into the 4096-byte input buffer, so a larger one is refused
    // here. This also bounds the output: a mono block of 4096 bytes decodes to 16360 bytes, which
    // still fits one 16 KB stream buffer.
    if (block > kAdpcmInput) {
        sound_logf("TW103 - oversized ADPCM chunks (%ld)\n", static_cast<long>(block));
        close_reader();
        return;
    }
    // Eight decoded blocks fill a buffer; larger blocks give fewer per refill.
    st.blocks_per_refill = std::max<u32>(1, std::min<u32>(8, kStreamBufferSize / std::max<u32>(decoded, 1)));
}

void refill_adpcm() {
    if (!st.adpcm_active) return;
    const int b = platform::sample_buffer_ready(st.sample);
    if (b < 0) return;
    u32 count = 0;
    bool ended = false;
    for (u32 i = 0; i < st.blocks_per_refill; ++i) {
        const int more = adpcm_decode_block(st.adpcm_input, reinterpret_cast<s16*>(st.buffer[b] + count));
        // The last block counts in full as well, because the decoder fills its unused tail with
        // silence.
        count += st.decoded_block_size;
        if (more == 0) {
            ended = true;
            break;
        }
    }
    platform::sample_load_buffer(st.sample, b, st.buffer[b], count);
    ++st.submitted;
    if (ended) close_reader();
}

// Fills at most one free buffer a call. A short fill means that the data and the loops are used
// up, so the file is closed and later calls return at once.
void refill_plain() {
    if (st.file < 0) return;
    const int b = platform::sample_buffer_ready(st.sample);
    if (b < 0) return;
    const u32 n = fill_from_file(st.buffer[b], kStreamBufferSize);
    platform::sample_load_buffer(st.sample, b, st.buffer[b], n);
    ++st.submitted;
    if (n < kStreamBufferSize) close_plain();
}

void refill_layered() {
    if (!st.layered || st.file < 0) return;
    const int b = platform::sample_buffer_ready(st.sample);
    if (b < 0) return;
    // Each frame holds one sample of both layers, 4 bytes in and 2 bytes out, hence n / 4 frames
    // to mix and n / 2 bytes to submit.
    const u32 n = fill_from_file(st.mix, kMixSize);
    const s32 sign = st.direction > 0 ? 1 : (st.direction < 0 ? -1 : 0);
    // The pan after the buffer is kept, so that a glide goes on across buffers.
    st.pan = stream_mix_layers(reinterpret_cast<const s16*>(st.mix), reinterpret_cast<s16*>(st.buffer[b]),
                               n / 4, st.pan, sign);
    sound_logf("Pan Position = %d, pan target = %d, pan direction = %d\n", st.pan, st.target, sign);
    platform::sample_load_buffer(st.sample, b, st.buffer[b], n / 2);
    ++st.submitted;
    if (n < kMixSize) close_plain();
}

} // namespace

bool stream_is_enabled() {
    return st.enabled;
}

// All or nothing: the chain stops at the first failed allocation, and whatever was obtained is
// given back. enabled is raised last, so the other calls never see a half-built stream. A second
// call while enabled does nothing.
void stream_init() {
    if (!snd.sound_installed || !snd.sound_able || st.enabled) return;
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const char* error = nullptr;
    if (!(st.buffer[0] = static_cast<u8*>(ZtMemoryAlloc(kStreamBufferSize))))
        error = "Error alloc lock [0]\n";
    else if (!(st.buffer[1] = static_cast<u8*>(ZtMemoryAlloc(kStreamBufferSize))))
        error = "Error alloc lock [1]\n";
    else if (!(st.mix = static_cast<u8*>(ZtMemoryAlloc(kMixSize))))
        error = "Error allocating mix buffer\n";
    else if (!(st.adpcm_input = static_cast<u8*>(ZtMemoryAlloc(kAdpcmInput))))
        error = "Error allocating adpcm buffer\n";
    if (error) {
        sound_logf("%s", error);
        free_buffers();
        sound_logf("TW100 - Cannot allocate buffers for streamed sound\n");
        return;
    }
    sound_logf("allocated all stream buffers\n");
    st.sample = platform::sample_allocate(snd.digital_driver);
    if (!st.sample) {
        free_buffers();
        sound_logf("TW100 - Cannot allocate handle for streamed sound\n");
        return;
    }
    sound_logf("TW100 - Streamed sound enabled\n");
    st.enabled = 1;
}

// The order matters: stream_disable stops the sample and clears the buffers, which must still
// exist and be marked enabled, so release and freeing come after it. It also leaves allowed at 0,
// and stream_init does not raise it; stream_enable must be called before the next stream_play.
void stream_shutdown() {
    close_plain();
    stream_disable();
    close_reader();
    if (st.sample) platform::sample_release(st.sample);
    st.sample = nullptr;
    free_buffers();
    st.enabled = 0;
}

// Prepares the sample and opens the source but submits no sound; the buffers are filled by later
// stream_service calls. The type picks sample width and rate, for example 1622 for 16-bit at
// 22050. The 8-bit types are turned away unless the layered flag is set.
void stream_play(const char* path, u16 type, s32 loops, u32 flags) {
    if (!snd.sound_installed || !snd.sound_able || !st.allowed || !st.enabled) return;
    st.submitted = 0;
    st.adjustment = 0;
    st.flags = flags;
    platform::sample_end(st.sample);
    platform::sample_init(st.sample);
    if (!(flags & kStreamLayered) && (type == 811 || type == 822 || type == 844)) return;
    const bool stereo = flags & kStreamStereo;
    switch (type) {
        case 1644: st.sixteen = 1, st.rate = 44100; break;
        case 1622: st.sixteen = 1, st.rate = 22050; break;
        case 1611: st.sixteen = 1, st.rate = 11025; break;
        case 844: st.sixteen = 0, st.rate = 44100; break;
        case 822: st.sixteen = 0, st.rate = 22050; break;
        case 811: st.sixteen = 0, st.rate = 11025; break;
        default: sound_logf("TW100 - Unknown streamed sample type %d\n", type); return;
    }
    // Bit 1 is stereo and bit 0 is 16-bit: a 16-bit stereo stream gives 3, a 16-bit mono one 1.
    st.format = (stereo ? 2 : 0) + (st.sixteen ? 1 : 0);
    platform::sample_set_type(st.sample, st.format, st.sixteen ? 1 : 0);
    platform::sample_set_playback_rate(st.sample, st.rate);
    // Without stereo output the volume is halved, so 127 becomes 63; stream_set_volume applies the
    // same rule.
    platform::sample_set_volume(st.sample, snd.stereo ? st.volume : st.volume >> 1);
    platform::sample_set_pan(st.sample, 64);
    close_plain();
    close_reader();
    // An ADPCM stream leaves here before the loop count is stored, so it plays through once
    // whatever loops says.
    if (flags & kStreamAdpcm) {
        stream_open_adpcm(path);
        return;
    }
    st.file = sound_file_open(path);
    if (st.file < 0) {
        sound_logf("TW101 - cannot open file %s\n", path ? path : "");
        return;
    }
    sound_logf("TW101 - opened streamed sample file %s\n", path);
    sound_file_seek(st.file, 0, 0);
    st.layered = (flags & kStreamLayered) ? 1 : 0;
    st.pan = st.direction = st.target = 0;
    st.loops = loops;
}

// Must be called again and again while a stream plays, since each call refills at most one buffer.
// The layered flag is tested together with the open file because it can be left set from an
// earlier stream when an ADPCM one starts; that start has closed the plain file, so the flag is
// then passed over.
void stream_service() {
    if (!st.enabled || !st.allowed) return;
    if (st.layered && st.file >= 0)
        refill_layered();
    else if (st.flags & kStreamAdpcm)
        refill_adpcm();
    else
        refill_plain();
}

// Mixes with weights that add up to 128: at pan 32, samples 1000 and 2000 give (1000 * 96 + 2000 *
// 32) >> 7 = 1250. The pan moves one unit every per_step frames. With direction 2, 8192 frames and
// 128 units to go, that is 2 * 8192 / 128 = 128 frames a unit. The spacing is worked out anew for
// each buffer from the distance left, so a glide slows down near its target unless direction is 1
// or -1.
s32 stream_mix_layers(const s16* source, s16* destination, u32 frames, s32 pan, s32 sign) {
    s32 first_weight = 128 - pan;
    s32 second_weight = pan;
    const s32 distance = std::abs(st.target - pan);
    u32 per_step =
        distance ? static_cast<u32>(std::abs(st.direction)) * frames / static_cast<u32>(distance) : 1;
    // Too many units for the frames would round the spacing to 0, and the remainder test below
    // would divide by it.
    if (per_step == 0) per_step = 1;
    // A resting pan at either end needs only one layer, so its samples are copied without mixing.
    if (pan == 0 && sign == 0) {
        for (u32 i = 0; i < frames; ++i) destination[i] = source[i * 2];
        return pan;
    }
    if (first_weight == 0 && sign == 0) {
        for (u32 i = 0; i < frames; ++i) destination[i] = source[i * 2 + 1];
        return pan;
    }
    auto step = [&] {
        // The glide stops at its target (and within 0..128).
        if (sign == 0 || pan == st.target || pan + sign < 0 || pan + sign > 128) return;
        first_weight -= sign;
        pan += sign;
        second_weight = pan;
    };
    for (u32 i = 0; i < frames; ++i) {
        const s32 mixed = (source[i * 2] * first_weight + source[i * 2 + 1] * second_weight) >> 7;
        destination[i] = static_cast<s16>(std::clamp(mixed, -32768, 32767));
        if ((i + 1) % per_step == 0) step();
    }
    // One more step per buffer, so a glide cannot stall when the spacing exceeds the buffer: with
    // direction 2 and 1 unit left it is 16384 frames, which the loop over 8192 never reaches.
    step();
    // A direction of 0 lets the next buffers take the plain copies above when the pan rests at 0
    // or 128.
    if (pan == st.target) st.direction = 0;
    return pan;
}

// Sets only the goal; the pan itself moves as later buffers are mixed. Level 1 aims at 0, the
// first layer alone, and level 2 at 128, the second alone. A larger speed gives a slower glide,
// because it stretches the frames between pan steps.
void stream_set_layer(u8 level, u8 speed) {
    if (snd.danger_music_disabled) {
        st.target = 0;
        st.direction = st.pan == 0 ? 0 : -1;
        return;
    }
    st.target = level * 128 - 128;
    if (st.target == st.pan)
        st.direction = 0;
    else
        st.direction = level == 1 ? -speed : speed;
}

// Tells that the source has been read to its end or closed, not that the sample has fallen silent:
// the last submitted buffers may still be playing.
u8 stream_is_finished() {
    return st.file < 0 && !st.adpcm_active ? 1 : 0;
}

// Values outside 0..127 are ignored, not clamped. The volume is kept for the next stream_play as
// well.
void stream_set_volume(s32 v) {
    if (!st.enabled || v < 0 || v > 127 || v == st.volume) return;
    st.volume = v;
    platform::sample_set_volume(st.sample, snd.stereo ? v : v >> 1);
}

// Counts the buffers before the latest one in full and adds the sample's own position. For ADPCM
// with 8 blocks of 2024 bytes and 3 buffers submitted this is 2 * 16192 + played. The plain sum is
// signed because the adjustment is negative after a loop.
u32 stream_get_position() {
    if (!st.enabled || st.submitted == 0) return 0;
    const u32 k = st.submitted - 1;
    const u32 played = platform::sample_position(st.sample);
    if (st.flags & kStreamAdpcm) return k * st.decoded_block_size * st.blocks_per_refill + played;
    return static_cast<u32>(static_cast<s64>(k) * kStreamBufferSize + played + st.adjustment);
}

// Sets the counters so that stream_get_position continues from p: for 40000 the quotient is 2 and
// the remainder 7232, so submitted becomes 3 and the adjustment 7232, and 2 * 16384 + 7232 is
// 40000 again. ADPCM streams are left alone.
void stream_set_position(u32 p) {
    if (st.file < 0 || (st.flags & kStreamAdpcm)) return;
    sound_file_seek(st.file, p, 0);
    st.adjustment = static_cast<s32>(p % kStreamBufferSize);
    st.submitted = p / kStreamBufferSize + 1;
}

// Ends the sample before its buffers are cleared, then closes the source. Buffers and sample stay
// allocated, so stream_play can start again.
void stream_stop() {
    if (!st.enabled) return;
    platform::sample_end(st.sample);
    std::memset(st.buffer[0], 0, kStreamBufferSize);
    std::memset(st.buffer[1], 0, kStreamBufferSize);
    close_plain();
    close_reader();
    st.layered = 0;
}

void stream_disable() {
    if (st.enabled && st.allowed) {
        stream_stop();
        st.allowed = 0;
    }
}

void stream_enable() {
    st.allowed = 1;
}

// ---- the ADPCM reader

u32 adpcm_open(const char* path, u32* block_size, u32* decoded_block_size, AdpcmFormat* format) {
    if (ad.file >= 0) return 0;
    const int f = sound_file_open(path);
    if (f < 0) return 0;
    auto refuse = [&] {
        sound_file_close(f);
        return 0u;
    };
    const s64 length = sound_file_length(f);
    u8 head[12];
    if (sound_file_read(f, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return refuse();
    const u32 riff_size = stream_le32(head + 4);
    AdpcmReader r;
    bool have_format = false, have_data = false;
    u32 data_start = 0;
    s64 at = 12;
    // Bounded by the stated RIFF size and by the real file length. The position is 64-bit, so a
    // huge chunk size ends the walk and does not wrap around.
    while (at < riff_size && at + 8 <= length) {
        u8 chunk[8];
        if (sound_file_seek(f, at, 0) != at || sound_file_read(f, chunk, 8) != 8) return refuse();
        const u32 size = stream_le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::memset(r.format, 0, sizeof r.format);
            const u32 take = std::min<u32>(size, 22);
            if (sound_file_read(f, r.format, take) != take) return refuse();
            // The coefficient count sits at byte 20 of the format data and the pairs follow it
            // directly, so they are read on from the current place. A shorter chunk has none, and
            // more than 32 would overrun the table.
            r.coefficient_count = take >= 22 ? le16(r.format + 20) : 0;
            if (r.coefficient_count > 32) return refuse();
            for (u16 i = 0; i < r.coefficient_count; ++i) {
                u8 pair[4];
                if (sound_file_read(f, pair, 4) != 4) return refuse();
                r.coefficients[i][0] = static_cast<s16>(le16(pair));
                r.coefficients[i][1] = static_cast<s16>(le16(pair + 2));
            }
            have_format = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0) {
            u8 count[4];
            if (size < 4 || sound_file_read(f, count, 4) != 4) return refuse();
            r.fact = stream_le32(count);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The start is only remembered, since the chunks may come in another order; the file
            // is moved back to it after the walk.
            data_start = static_cast<u32>(at + 8);
            have_data = true;
        }
        // RIFF: a chunk of odd length is followed by a pad byte.
        at += static_cast<s64>(size) + 8 + (size & 1);
    }
    const u16 tag = le16(r.format);
    r.channels = le16(r.format + 2);
    const u32 rate = stream_le32(r.format + 4);
    r.block_size = le16(r.format + 12);
    const u16 bits = le16(r.format + 14);
    if (!have_format || !have_data || tag != 2 || (r.channels != 1 && r.channels != 2) || bits != 4 ||
        r.fact == 0)
        return refuse();
    // A block must hold more than its 7 header bytes per channel, or the subtraction below would
    // leave no nibbles or wrap around.
    if (r.block_size <= 7u * r.channels) return refuse();
    // Two samples per channel come from the header and the rest from nibbles: 512 bytes mono give
    // 505 * 2 + 2 = 1012.
    r.samples_per_block = (r.block_size - 7u * r.channels) * 8u / (bits * r.channels) + 2u;
    if (sound_file_seek(f, data_start, 0) != data_start) return refuse();
    r.file = f;
    r.decoded = 0;
    ad = r;
    if (block_size) *block_size = r.block_size;
    if (decoded_block_size) *decoded_block_size = r.channels * r.samples_per_block * 2;
    if (format) {
        format->sample_rate = rate;
        format->channels = static_cast<u8>(r.channels);
    }
    return r.fact;
}

// Decodes the next block and returns 1 while more follow, 0 at the end. The block that ends the
// stream is padded with zeros to full length, so the caller can submit a fixed size. An unreadable
// header ends the stream with a silent block.
int adpcm_decode_block(u8* input, s16* output) {
    if (ad.file < 0 || !output) return 0;
    const u32 channels = ad.channels;
    const u32 per_block = ad.samples_per_block;
    u32 n = std::min(ad.fact - ad.decoded, per_block);
    auto pad = [&](u32 from) {
        std::memset(output + from * channels, 0, (per_block - from) * channels * 2);
        return 0;
    };
    if (n == 0) return 0;
    const u32 header = 7 * channels;
    u8 head[14];
    if (!input || ad.block_size > kAdpcmInput || sound_file_read(ad.file, head, header) != header) {
        ad.decoded = ad.fact;
        return pad(0);
    }
    const u32 rest = ad.block_size - header;
    const s64 got = sound_file_read(ad.file, input, rest);
    // Missing data becomes zero nibbles, so a cut-off file does not replay the previous block's
    // bytes.
    if (got < static_cast<s64>(rest))
        std::memset(input + std::max<s64>(got, 0), 0, rest - static_cast<u32>(std::max<s64>(got, 0)));
    s32 c1[2], c2[2], delta[2], s1[2], s2[2];
    for (u32 c = 0; c < channels; ++c) {
        const u8 predictor = head[c];
        if (predictor < ad.coefficient_count) {
            c1[c] = ad.coefficients[predictor][0];
            c2[c] = ad.coefficients[predictor][1];
        } else {
            c1[c] = c2[c] = 0; // no coefficients: the nibbles alone
        }
        // Fields are grouped by kind, not by channel: in stereo the predictors are at 0 and 1, the
        // steps at 2 and 4, the newer samples at 6 and 8, the older at 10 and 12.
        delta[c] = static_cast<s16>(le16(head + channels + 2 * c));
        s1[c] = static_cast<s16>(le16(head + 3 * channels + 2 * c));
        s2[c] = static_cast<s16>(le16(head + 5 * channels + 2 * c));
    }
    u32 out = 0; // frames written
    // The header's older sample is played first, then the newer one; both count towards n.
    if (n >= 1) {
        for (u32 c = 0; c < channels; ++c) output[c] = static_cast<s16>(s2[c]);
        out = 1;
    }
    if (n >= 2) {
        for (u32 c = 0; c < channels; ++c) output[channels + c] = static_cast<s16>(s1[c]);
        out = 2;
    }
    u32 nibble_index = 0;
    auto next_nibble = [&]() -> int {
        const u8 byte = input[nibble_index / 2];
        const int v = (nibble_index % 2 == 0) ? (byte >> 4) : (byte & 0x0f);
        ++nibble_index;
        return v;
    };
    const u32 nibbles = rest * 2;
    for (; out < n; ++out) {
        for (u32 c = 0; c < channels; ++c) {
            if (nibble_index >= nibbles) break;
            const int raw = next_nibble();
            const int signed_nibble = raw >= 8 ? raw - 16 : raw;
            // Coefficients are in 256ths. With 512 and -256, samples 100 and 80 predict 120; raw
            // nibble 14 is -2, so a step of 16 gives 120 - 32 = 88. The step would fall to 14 and
            // is held at 16.
            const s32 predicted = (s1[c] * c1[c] + s2[c] * c2[c]) >> 8;
            const s32 value = std::clamp(predicted + signed_nibble * delta[c], -32768, 32767);
            output[out * channels + c] = static_cast<s16>(value);
            delta[c] = std::clamp((delta[c] * kAdaptation[raw & 15]) >> 8, 16, kMaxDelta);
            s2[c] = s1[c];
            s1[c] = value;
        }
    }
    ad.decoded += n;
    if (ad.decoded < ad.fact) return 1;
    return pad(n);
}

// Resetting the reader sets its file to -1, which is what lets adpcm_open accept the next file.
void adpcm_close() {
    if (ad.file >= 0) sound_file_close(ad.file);
    ad = AdpcmReader{};
}

// ---- the CD read-speed probe

const char* find_large_file(const char* directory, const char* pattern) {
    static char result[260];
    namespace fs = std::filesystem;
    (void)pattern;
    std::string host;
    if (!directory || !platform::dos_to_host(directory, &host)) return nullptr;
    std::error_code ec;
    std::vector<fs::path> subdirectories;
    for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) {
            subdirectories.push_back(it->path());
        } else if (it->is_regular_file(ec) && it->file_size(ec) >= 5242880u) {
            std::snprintf(result, sizeof result, "%s%s", directory, it->path().filename().c_str());
            return result;
        }
    }
    std::sort(subdirectories.begin(), subdirectories.end());
    for (const auto& d : subdirectories) {
        char sub[260];
        std::snprintf(sub, sizeof sub, "%s%s/", directory, d.filename().c_str());
        if (const char* found = find_large_file(sub, pattern)) return found;
    }
    return nullptr;
}

// Times whole 102400-byte reads until 5242880 bytes are reached. Under 14 elapsed seconds gives 4,
// otherwise 2; 255 stands for any failure, a short read included.
u8 cd_read_speed_test(const char* path) {
    if (!path) path = find_large_file("d:/", "*.*");
    if (!path) return 255;
    u8* buffer = static_cast<u8*>(ZtMemoryAlloc(102400));
    if (!buffer) return 255;
    const int f = sound_file_open(path);
    if (f < 0) {
        ZtMemoryFree(buffer);
        return 255;
    }
    sound_file_seek(f, 0, 0);
    const u32 t0 = ZtTimerClock() / 1000;
    u32 total = 0;
    u8 result = 0;
    while (total < 5242880u) {
        if (sound_file_read(f, buffer, 102400) != 102400) {
            result = 255;
            break;
        }
        total += 102400;
    }
    sound_file_close(f);
    if (result != 255) {
        const u32 seconds = ZtTimerClock() / 1000 - t0;
        sound_logf("time elapsed between reads = %d\n", static_cast<int>(seconds));
        result = seconds < 14 ? 4 : 2;
    }
    ZtMemoryFree(buffer);
    return result;
}

// Shuts down before the state is overwritten, or the sample and buffers would be lost. The reader
// is closed separately because it can also be opened without a stream.
void stream_reset_state() {
    if (st.enabled) stream_shutdown();
    adpcm_close();
    st = StreamState{};
}
