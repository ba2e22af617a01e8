// CD audio: one track at a time with a countdown of its length, so that the game's
// repeated request for the same track starts it again once it has ended.
#include "library/sound/sound_state.h"

namespace {

// The current field belongs to redbook_play_track and play_to_end to redbook_play_to_end; 0 means
// none in both. The length and countdown are in seconds. A saved_volume of -1 means there is no
// volume to restore.
struct RedbookState {
    platform::CdHandle* cd = nullptr;
    u32 opened = 0;
    u32 track_count = 0;
    u32 current = 0;
    u32 play_to_end = 0;
    u32 length = 0;
    u32 countdown = 0;
    int timer = -1;
    u8 countdown_active = 0;
    s32 saved_volume = -1;
    u8 volume_locked = 0;
} rb;

// The platform layer is shared by sound, music and CD audio. CD code starts or stops it when
// neither of the other two is installed to do so.
bool any_installed() {
    return snd.sound_installed || snd.music_installed;
}

// Does nothing when no countdown exists, so callers need not check. The flag stays set during a
// pause, which means a paused timer is released too.
void release_countdown() {
    if (rb.countdown_active) {
        platform::timer_release(rb.timer);
        rb.timer = -1;
        rb.countdown_active = 0;
    }
}

void no_disc_line() {
    sound_logf("TW110 - No CD or non-audio CD inserted in redbook audio device\n");
}

} // namespace

// Each failure undoes what was done before it: the handle is closed and the platform stopped if
// this module started it. The opened flag then stays 0, and the other functions do nothing.
void redbook_init() {
    if (!any_installed()) sound_platform_start();
    rb.cd = platform::cd_open(0);
    if (!rb.cd) {
        sound_logf("TW110 - Could not open redbook audio device %d\n", 0);
        if (!any_installed()) sound_platform_stop();
        return;
    }
    if (platform::cd_status(rb.cd) == platform::cd_status_no_disc) {
        sound_logf("tw110 - no cd or non-audio cd inserted in redbook audio cd\n");
        platform::cd_close(rb.cd);
        rb.cd = nullptr;
        if (!any_installed()) sound_platform_stop();
        return;
    }
    rb.track_count = static_cast<u32>(platform::cd_tracks(rb.cd));
    sound_logf("Tracks %d \n", static_cast<int>(rb.track_count));
    // Set before the forced volume is applied, because redbook_set_volume refuses to work on an
    // unopened device. The disc's own volume is saved first so that shutdown can restore it.
    rb.opened = 1;
    rb.saved_volume = platform::cd_volume(rb.cd);
    if (snd.forced_redbook_volume) redbook_set_volume(static_cast<s32>(snd.forced_redbook_volume));
}

// Plays one track and starts its countdown. While current equals the track a repeated request is
// ignored; when the countdown ends, current becomes 0 and the same request starts the track again.
void redbook_play_track(u32 track) {
    if (snd.forced_redbook_track && rb.current == snd.forced_redbook_track) return;
    if (!rb.opened || track == rb.current) return;
    if (snd.forced_redbook_track) track = snd.forced_redbook_track;
    const int status = platform::cd_status(rb.cd);
    if (status == platform::cd_status_no_disc) {
        sound_logf("tw110 - play error - no cd or non-audio cd inserted in redbook audio\n");
        return;
    }
    rb.track_count = static_cast<u32>(platform::cd_tracks(rb.cd));
    sound_logf("Tracks %d \n", static_cast<int>(rb.track_count));
    // Tested before anything is stopped, so a bad number leaves the present track playing.
    if (track == 0 || track > rb.track_count) {
        sound_logf("TW110 - CD Track %d is invalid on redbook audio CD\n", static_cast<int>(track));
        return;
    }
    release_countdown();
    if (status != platform::cd_status_stopped) platform::cd_stop(rb.cd);
    u32 start = 0, end = 0;
    platform::cd_track_info(rb.cd, static_cast<int>(track), &start, &end);
    // Track positions are in milliseconds. The countdown is the length cut to a multiple of 5 plus
    // 5: 183 seconds give 185, or 37 ticks. It must be a multiple of 5, since the tick subtracts 5
    // from an unsigned value and waits for exactly 0.
    rb.length = (end - start) / 1000;
    rb.countdown = rb.length / 5 * 5 + 5;
    sound_logf(" Redbook Track Length %d\n", static_cast<int>(rb.length));
    sound_logf(" Redbook countdown %d\n", static_cast<int>(rb.countdown));
    rb.timer = platform::timer_register(redbook_countdown_tick);
    // The period is in microseconds, so a tick comes every 5 seconds.
    platform::timer_set_period(rb.timer, 5000000);
    platform::cd_play(rb.cd, start, end);
    sound_logf(" Redbook start %d   end %d\n", static_cast<int>(start), static_cast<int>(end));
    platform::timer_start(rb.timer);
    rb.countdown_active = 1;
    rb.current = track;
}

// Timer callback. At 0 it marks the track as ended and releases its own timer; it does not stop
// the disc, which is expected to have reached the track's end by then.
void redbook_countdown_tick(u32) {
    if (rb.countdown > 0) rb.countdown -= 5;
    if (rb.countdown == 0) {
        sound_logf(" Redbook countdown ended \n");
        rb.current = 0;
        platform::timer_release(rb.timer);
        rb.timer = -1;
        rb.countdown_active = 0;
    }
}

// A missing disc is logged but does not end the call, so the countdown and the track numbers are
// cleared in that case as well.
void redbook_stop() {
    if (!rb.opened) return;
    const int status = platform::cd_status(rb.cd);
    if (status == platform::cd_status_no_disc)
        sound_logf("TW110 - No CD or non-audio CD inserted in redbook audio device \n");
    if (status != platform::cd_status_stopped) platform::cd_stop(rb.cd);
    release_countdown();
    rb.current = 0;
    rb.play_to_end = 0;
}

void redbook_pause() {
    if (!rb.opened) return;
    const int status = platform::cd_status(rb.cd);
    if (status == platform::cd_status_no_disc) {
        no_disc_line();
        return;
    }
    if (status == platform::cd_status_playing) {
        platform::cd_pause(rb.cd);
        // The countdown stands still with the disc; otherwise it would run out during a long pause
        // and the track would count as ended.
        if (rb.countdown_active) platform::timer_stop(rb.timer);
    }
}

void redbook_resume() {
    if (!rb.opened) return;
    const int status = platform::cd_status(rb.cd);
    if (status == platform::cd_status_no_disc) {
        no_disc_line();
        return;
    }
    // Acts on a paused disc alone, so a resume without a pause cannot start the countdown timer a
    // second time.
    if (status == platform::cd_status_paused) {
        platform::cd_resume(rb.cd);
        if (rb.countdown_active) platform::timer_start(rb.timer);
    }
}

// Plays from the start of the given track to the end of the last one: track 3 of 12 plays 3 to 12.
// There is no countdown, so the same request stays ignored until redbook_stop or a shutdown clears
// play_to_end.
void redbook_play_to_end(u32 track) {
    if (!rb.opened || track == rb.play_to_end) return;
    const int status = platform::cd_status(rb.cd);
    if (status == platform::cd_status_no_disc) {
        no_disc_line();
        return;
    }
    // Unlike redbook_play_track, this stops the disc before the number is checked, so an invalid
    // track leaves silence.
    if (status != platform::cd_status_stopped) platform::cd_stop(rb.cd);
    release_countdown();
    rb.track_count = static_cast<u32>(platform::cd_tracks(rb.cd));
    if (track == 0 || track > rb.track_count) {
        sound_logf("TW110 - CD Track %d is invalid on redbook device\n", static_cast<int>(track));
        return;
    }
    u32 start = 0, end = 0, last_start = 0, last_end = 0;
    platform::cd_track_info(rb.cd, static_cast<int>(track), &start, &end);
    platform::cd_track_info(rb.cd, static_cast<int>(rb.track_count), &last_start, &last_end);
    platform::cd_play(rb.cd, start, last_end);
    rb.play_to_end = track;
}

void redbook_set_volume(s32 volume) {
    if (!rb.opened || volume < 0 || volume > 127 || rb.volume_locked) return;
    // With a forced volume the first accepted call, made by redbook_init, locks the setting and
    // later calls are ignored until shutdown.
    if (snd.forced_redbook_volume) rb.volume_locked = 1;
    sound_logf("TW110 - set redbook volume to %d\n", volume);
    platform::cd_set_volume(rb.cd, volume);
}

// The saved volume goes straight to the device, past the lock and range tests of
// redbook_set_volume. It must be set before the handle is closed.
void redbook_shutdown() {
    if (!rb.opened) return;
    platform::cd_stop(rb.cd);
    release_countdown();
    rb.volume_locked = 0;
    if (rb.saved_volume >= 0) platform::cd_set_volume(rb.cd, rb.saved_volume);
    platform::cd_close(rb.cd);
    rb.cd = nullptr;
    rb.opened = 0;
    rb.current = 0;
    rb.play_to_end = 0;
    if (!any_installed()) sound_platform_stop();
}

// This and the status and volume queries give -1 while the device is not open, whereas the
// position gives 0.
s32 redbook_track_count() {
    return rb.opened ? platform::cd_tracks(rb.cd) : -1;
}
// Both outputs are set to 0 first, so the caller has defined values when the device is closed.
// Either pointer may be null in that case.
void redbook_track_info(u32 track, u32* start_ms, u32* end_ms) {
    if (start_ms) *start_ms = 0;
    if (end_ms) *end_ms = 0;
    if (rb.opened) platform::cd_track_info(rb.cd, static_cast<int>(track), start_ms, end_ms);
}
s32 redbook_status() {
    return rb.opened ? platform::cd_status(rb.cd) : -1;
}
s32 redbook_get_volume() {
    return rb.opened ? platform::cd_volume(rb.cd) : -1;
}
u32 redbook_position() {
    return rb.opened ? platform::cd_position(rb.cd) : 0;
}
u32 redbook_current_track() {
    return rb.current;
}
// Seconds left in steps of 5. A stop does not clear the value, so it has meaning while a current
// track exists.
u32 redbook_countdown() {
    return rb.countdown;
}

// An open device is shut down first, because the assignment would lose its handle and timer.
void redbook_reset_state() {
    if (rb.opened) redbook_shutdown();
    rb = RedbookState{};
}
