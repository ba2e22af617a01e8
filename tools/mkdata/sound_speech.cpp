// Spoken announcements: the speech bank SOUND\SPEECH.DAT (announcements 1..125) and the
// campaign map's reports SOUND\ATLAS\GOODnn.WAV and BADnn.WAV (Microsoft ADPCM, streamed).
// They are spoken by espeak-ng when it is on the machine; otherwise each is a short
// chime of its own.
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/sound_synth.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace mkdata {
namespace {

using namespace mkdata::sound;

constexpr int kAnnouncements = 125;
constexpr int kCampaignLevels = 20;

std::string announcement_text(int n) {
    static const std::map<int, const char*> texts = {
        {1, "A creature is angry about its lair."},
        {2, "A creature has no lair."},
        {3, "A creature wants more pay."},
        {4, "A creature is hungry."},
        {5, "A creature is wrecking your dungeon."},
        {6, "A creature is leaving your dungeon."},
        {7, "The enemy has broken into your dungeon."},
        {11, "One of your creatures has died."},
        {12, "Your creature has slain an enemy."},
        {13, "Your creatures are under attack."},
        {14, "Your creatures are fighting."},
        {15, "A room is under attack."},
        {19, "A creature has arrived."},
        {20, "Your creatures are fighting each other."},
        {22, "The hatchery is empty."},
        {23, "Your lair is too small."},
        {24, "Your treasury is full."},
        {25, "You need a bigger library."},
        {26, "Your prison is full."},
        {28, "You need a training room."},
        {31, "You need a temple."},
        {32, "Your graveyard is full."},
        {34, "You need a bigger hatchery."},
        {35, "You need more treasury space."},
        {39, "You need a treasury."},
        {40, "You need a lair."},
        {41, "You need a hatchery."},
        {47, "A spell has been stolen."},
        {50, "Your library has been raided."},
        {58, "A vampire has risen."},
        {76, "New territory has been found."},
        {86, "Your gold is running low."},
        {87, "You cannot afford that."},
        {101, "Too many dig orders."},
        {102, "Game loaded."},
        {103, "Game saved."},
        {105, "The level is complete."},
        {106, "The hero has been captured."},
    };
    const auto it = texts.find(n);
    if (it != texts.end()) return it->second;
    return "Keeper, notice " + std::to_string(n) + ".";
}

Samples spoken(const std::string& text, int number, int rate) {
    Samples s = speak(text, rate);
    if (s.empty()) s = chime(number, rate);
    return s;
}

bool write_speech(const Context& ctx) {
    std::vector<BankImage> entries;
    for (int n = 1; n <= kAnnouncements; ++n) {
        const int rate = speech_available() ? 11025 : 22050;
        char name[18];
        std::snprintf(name, sizeof name, "SPEECH%03d", n);
        entries.push_back(
            {wav_pcm16(spoken(announcement_text(n), n, rate), rate), static_cast<uint32_t>(rate), 4, name});
    }
    if (!write_file(ctx.installed / "SOUND" / "SPEECH.DAT",
                    bank_file(entries, 9, {2}, {0, 1, 2, 3, 4, 5, 6, 7, 8})))
        return false;
    // The campaign map's reports: streamed at 22050 Hz, mono.
    constexpr int kRate = 22050;
    for (int level = 0; level <= kCampaignLevels + 1; ++level) {
        char good[32], bad[32];
        std::snprintf(good, sizeof good, "GOOD%02d.WAV", level);
        std::snprintf(bad, sizeof bad, "BAD%02d.WAV", level);
        if (level >= 1) {
            const std::string text = "Realm " + std::to_string(level) + " awaits its new master.";
            if (!write_file(ctx.installed / "SOUND" / "ATLAS" / good,
                            wav_adpcm(spoken(text, 40 + level, kRate), kRate)))
                return false;
        }
        if (level <= kCampaignLevels) {
            const std::string text = "Realm " + std::to_string(level) + " still resists you.";
            if (!write_file(ctx.installed / "SOUND" / "ATLAS" / bad,
                            wav_adpcm(spoken(text, 80 + level, kRate), kRate)))
                return false;
        }
    }
    return true;
}

} // namespace

MKDATA_WRITER("sound_speech", write_speech);

} // namespace mkdata
