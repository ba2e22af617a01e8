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

// The loop in write_speech adds the announcements in number order from 1, and bank_file puts an
// empty entry in front of them, so announcement n ends up at directory entry n. Skipping a number
// would shift every later one.
constexpr int kAnnouncements = 125;
// The report loop runs one past this value: GOOD files cover 1..21 and BAD files 0..20.
constexpr int kCampaignLevels = 20;

// Numbers without a line of their own get a generic notice, so the result is never empty and each
// bank entry has something to speak. Number 8, for example, gives "Keeper, notice 8."
std::string announcement_text(int n) {
    // What each announcement says, as the routines that raise it mean it.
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
        {14, "Your creatures are attacking."},
        {15, "A room is under attack."},
        {17, "You have taken over a room."},
        {18, "You have claimed a room."},
        {19, "A mighty hero has arrived."},
        {20, "Your creatures are fighting each other."},
        {22, "The hatchery is empty."},
        {23, "Your lair is too small."},
        {24, "Your treasury is full."},
        {25, "Your library is too small."},
        {26, "Your prison is full."},
        {27, "Your torture chamber is full."},
        {28, "Your training room is too small."},
        {29, "Your workshop is too small."},
        {30, "Your scavenger room is too small."},
        {31, "Your temple is too small."},
        {32, "Your graveyard is full."},
        {33, "Your barracks is too small."},
        {34, "You need a bigger hatchery."},
        {35, "You need more treasury space."},
        {37, "You have claimed an entrance."},
        {38, "You have lost an entrance."},
        {39, "You need a treasury."},
        {40, "You need a lair."},
        {41, "You need a hatchery."},
        {42, "Research is complete."},
        {43, "A new room has been researched."},
        {44, "Manufacture is complete."},
        {46, "There is nothing left to research."},
        {47, "Your creature has stolen a spell."},
        {50, "Your library has been raided."},
        {58, "A vampire has risen."},
        {76, "New territory has been found."},
        {86, "Your gold is running low."},
        {87, "You cannot afford that."},
        {90, "It is payday."},
        {101, "Too many dig orders."},
        {102, "Game loaded."},
        {103, "Game saved."},
        {105, "You have been defeated."},
        {106, "You are victorious. The level is complete."},
        {110, "Your dungeon will crumble, keeper."},
        {111, "I will take your gold."},
        {112, "Your creatures will serve me."},
        {113, "Your heart will break."},
        {114, "Run while you can."},
        {115, "You cannot hide from me."},
        {116, "This realm is mine."},
        {117, "You are no keeper."},
        {118, "The heroes are coming for you."},
        {119, "A champion of the land is here."},
        {120, "Beware, keeper, the good ones are near."},
        {121, "The forces of light have come."},
        {122, "A hero seeks your heart."},
        {123, "The land sends its defender."},
        {124, "The heroes gather."},
        {125, "A noble warrior has entered your realm."},
    };
    const auto it = texts.find(n);
    if (it != texts.end()) return it->second;
    return "Keeper, notice " + std::to_string(n) + ".";
}

// An empty result from speak means there is no synthesiser, its command failed or its output held
// no usable samples. The chime then stands in, and number only picks its pitch. Both paths produce
// samples at the rate asked for, so the caller can write that rate into the header either way.
Samples spoken(const std::string& text, int number, int rate) {
    Samples s = speak(text, rate);
    if (s.empty()) s = chime(number, rate);
    return s;
}

bool write_speech(const Context& ctx) {
    std::vector<BankImage> entries;
    for (int n = 1; n <= kAnnouncements; ++n) {
        // The same rate goes to the samples, the WAV header and the directory entry, and the three
        // must agree or the sound plays at the wrong speed. If the synthesiser is there but fails
        // on one text, that chime is made at 11025 Hz too.
        const int rate = speech_available() ? 11025 : 22050;
        char name[18];
        // The buffer is as wide as the name field of a directory entry; "SPEECH125" takes ten
        // bytes with its terminator.
        std::snprintf(name, sizeof name, "SPEECH%03d", n);
        entries.push_back(
            {wav_pcm16(spoken(announcement_text(n), n, rate), rate), static_cast<uint32_t>(rate), 4, name});
    }
    // Only group 2 of the nine is filled, and the trailer lists the groups in plain order, the
    // same arrangement as the effects bank.
    if (!write_file(ctx.installed / "SOUND" / "SPEECH.DAT",
                    bank_file(entries, 9, {2}, {0, 1, 2, 3, 4, 5, 6, 7, 8})))
        return false;
    // The campaign map's reports: streamed at 22050 Hz, mono.
    constexpr int kRate = 22050;
    // Both ends of the range are half used: level 0 writes only BAD00.WAV and level 21 only
    // GOOD21.WAV. The first failed write ends the whole run with false.
    for (int level = 0; level <= kCampaignLevels + 1; ++level) {
        char good[32], bad[32];
        std::snprintf(good, sizeof good, "GOOD%02d.WAV", level);
        std::snprintf(bad, sizeof bad, "BAD%02d.WAV", level);
        if (level >= 1) {
            const std::string text = "Realm " + std::to_string(level) + " awaits its new master.";
            // The offsets 40 here and 80 below matter only for the fallback chime, where they keep
            // a level's two reports apart. Level 1 uses chime 41 (41 % 12 = 5, about 440 Hz) for
            // good and 81 (81 % 12 = 9, about 555 Hz) for bad.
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

// write_speech has internal linkage and nothing else here refers to it, so this line is its only
// link to the rest of the program.
MKDATA_WRITER("sound_speech", write_speech);

} // namespace mkdata
