#include "game/core/tables.h"

#include <algorithm>
#include <cstring>

#include "game/core/tools.h"
#include "game/creatures/instance.h"
#include "game/creatures/research.h"
#include "game/fabric/door.h"
#include "game/fabric/shot.h"
#include "game/fabric/trap.h"
#include "game/fabric/visibility.h"
#include "library/dos/files.h"

CreateConstants& create_constants = game.gold_constants;

namespace {

// The file is read whole into this buffer and cut into lines there.
u8 file_buffer[DATA_TABLES_BUFFER_SIZE];

enum Section : u8 {
    SEC_NONE,
    SEC_CREATURE,
    SEC_ROOM,
    SEC_MAGIC,
    SEC_INSTANCE,
    SEC_SHOT,
    SEC_TRAP,
    SEC_DOOR,
    SEC_HEALTH,
    SEC_GAME,
    SEC_BLOCK,
    SEC_SPELL,
    SEC_RESEARCH_ROOM,
    SEC_RESEARCH_MAGIC,
};

struct SectionWord {
    const char* word;
    u8 length; // characters compared
    Section section;
    u8 columns; // columns read
    s32 rows;   // row numbers 0..rows-1 accepted; 0: any (the row is an index checked later)
};

// In the order they are tried; the first that matches takes the line.
constexpr SectionWord kSections[] = {
    {"CREATURE", 8, SEC_CREATURE, CREATURE_COLUMNS, CREATURE_KINDS_COUNT},
    {"ROOM", 4, SEC_ROOM, 3, ROOM_KINDS_COUNT},
    {"MAGIC", 4, SEC_MAGIC, 50, MAGIC_STATS_COUNT},
    {"INSTANCE", 4, SEC_INSTANCE, 50, CREATURE_INSTANCES_COUNT},
    {"SHOT", 4, SEC_SHOT, 4, SHOT_KINDS_COUNT},
    {"TRAP", 4, SEC_TRAP, 100, TRAP_KINDS_COUNT},
    {"DOOR", 4, SEC_DOOR, 100, DOOR_KINDS_COUNT},
    {"HEALTH", 6, SEC_HEALTH, 100, 0},
    {"GAME", 4, SEC_GAME, 100, 0},
    {"BLOCK", 5, SEC_BLOCK, 100, BLOCK_KINDS_COUNT},
    {"SPELL", 5, SEC_SPELL, 100, 30},
    {"RESEARCH_ROOM", 12, SEC_RESEARCH_ROOM, 3, ROOM_KINDS_COUNT},
    {"RESEARCH_MAGIC", 12, SEC_RESEARCH_MAGIC, 3, POWERS_COUNT},
};

const SectionWord* section_of(const u8* line, const u8* end) {
    for (const SectionWord& s : kSections) {
        if (static_cast<size_t>(end - line) < s.length) continue;
        if (std::memcmp(line, s.word, s.length) == 0) return &s;
    }
    return nullptr;
}

bool is_space(u8 c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The decimal integer at p (leading white space, one sign, digits up to the first
// non-digit; text gives 0). The line's terminating zero stops every scan. Values beyond
// 32 bits wrap, so that every field keeps the low bits of the file's number.
s32 read_integer(const u8* p, const u8* end) {
    while (p < end && is_space(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    u32 value = 0;
    while (p < end && *p >= '0' && *p <= '9') value = value * 10u + static_cast<u32>(*p++ - '0');
    return static_cast<s32>(negative ? 0u - value : value);
}

// The columns of one line: column 0 is the cell after the section word. Calls f(column,
// value) for every column below the limit; returns the number of columns seen.
template <class F> int for_each_column(const u8* line, const u8* end, int limit, F&& f) {
    const u8* p = line;
    int column = 0;
    for (;;) {
        while (p < end && *p != '\t') ++p;
        while (p < end && *p == '\t') ++p;
        if (p >= end) break;
        if (column < limit) f(column, read_integer(p, end));
        ++column;
        if (column >= limit) break;
    }
    return column;
}

void store(u8* base, CreatureColumn c, s32 value) {
    const u32 v = static_cast<u32>(value);
    for (int i = 0; i < c.width; ++i) base[c.offset + i] = static_cast<u8>(v >> (8 * i));
}

struct CreatureColumns {
    CreatureColumn c[CREATURE_COLUMNS];
};

#define AT(field) static_cast<u8>(offsetof(CreatureStats, field))
constexpr CreatureColumns make_creature_columns() {
    CreatureColumns t{};
    for (auto& c : t.c) c = {0, 0};
    auto set = [&](int column, u8 offset, u8 width) { t.c[column] = {offset, width}; };
    set(1, AT(job_primary), 2);
    set(2, AT(job_others), 2);
    set(3, AT(job_refused), 2);
    set(4, AT(anger_jobs), 2);
    set(5, AT(base_health), 2);
    set(6, AT(heal_requirement), 1);
    set(7, AT(sleep_until_health), 1);
    set(8, AT(Strength), 1);
    set(9, AT(armour), 1);
    set(10, AT(Dexterity), 1);
    set(11, AT(flee_threshold), 1);
    set(12, AT(Defence), 1);
    set(13, AT(Luck), 1);
    set(14, AT(sleep_heal), 1);
    set(15, AT(eats), 2);
    set(16, AT(chickens_per_meal), 1);
    set(17, AT(anger_threshold), 2);
    set(18, AT(lair_size), 1);
    set(19, AT(lava_damage), 1);
    set(20, AT(sleep_exp_slab_kind), 1);
    set(21, AT(sleep_exp), 1);
    set(22, AT(scavenge_value), 1);
    set(23, AT(scavenge_worth), 2);
    set(24, AT(Speed), 1);
    set(25, AT(HitExperience), 2);
    set(26, AT(training_value), 1);
    set(27, AT(training_cost), 2);
    set(28, AT(gold_hold), 2);
    set(29, AT(combat_sight_range), 1);
    set(30, AT(scavenge_cost), 2);
    for (int k = 0; k < 10; ++k) set(31 + k, static_cast<u8>(AT(exp_for_level) + 4 * k), 4);
    set(41, AT(grow_up_kind), 2);
    set(42, AT(grow_up_level), 1);
    set(43, AT(turn_rate), 2);
    set(44, AT(eye_height), 2);
    set(45, AT(footprint), 2);
    set(46, AT(height), 2);
    set(47, AT(flying), 1);
    set(48, AT(walk_anim_speed), 2);
    set(49, AT(column49_stored), 1);
    set(50, AT(attack_preference), 1);
    set(51, AT(attack_angle), 2);
    for (int k = 0; k < 10; ++k) set(52 + k, static_cast<u8>(AT(learned_instance) + k), 1);
    for (int k = 0; k < 10; ++k) set(62 + k, static_cast<u8>(AT(learned_at_level) + k), 1);
    set(72, AT(research_value), 1);
    set(73, AT(becomes_skeleton), 1);
    set(74, AT(reacts_to_bodies), 1);
    set(75, AT(pay), 2);
    set(76, AT(column76_stored), 2);
    set(77, AT(manufacture_value), 1);
    set(78, AT(vision_range), 1);
    for (int k = 0; k < 3; ++k) set(79 + k, static_cast<u8>(AT(EntranceRoom) + k), 1);
    for (int k = 0; k < 3; ++k) set(82 + k, static_cast<u8>(AT(EntranceSlabs) + k), 1);
    set(85, AT(rest_anger), 2);
    set(86, AT(hunger_anger), 2);
    set(87, AT(sleep_slap_anger), 2);
    set(88, AT(AngerOtherBody), 2);
    set(89, AT(sulk_anger_change), 2);
    set(90, AT(anger_no_treasury), 2);
    set(91, AT(slap_anger), 2);
    set(92, AT(AngerOwnBody), 2);
    set(93, AT(torture_anger), 2);
    set(94, AT(temple_anger), 2);
    set(95, AT(sleep_annoyance_change), 2);
    set(96, AT(pay_anger), 2);
    set(97, AT(kill_anger), 2);
    set(98, AT(training_interval), 2);
    set(99, AT(untrained_anger), 2);
    set(100, AT(research_attack_period), 2);
    set(101, AT(research_attack_anger), 2);
    set(102, AT(anger_locked_door), 2);
    set(103, AT(partner_chance), 1);
    set(104, AT(torture_time), 2);
    set(105, AT(refused_job_anger), 2);
    set(106, AT(slap_damage_divisor), 1);
    set(109, AT(lair_enemy_kind), 2);
    set(110, AT(eye_lens), 1);
    set(111, AT(scavenge_counted_fail), 1);
    set(112, AT(rebirth_level), 1);
    set(113, AT(sees_invisible), 1);
    set(114, AT(keeps_body_style), 1);
    set(115, AT(leaving_anger), 2);
    set(116, AT(WearingShotHealthLoss), 2);
    set(117, AT(column117_stored), 2);
    set(118, AT(column118_stored), 2);
    set(119, AT(chicken_anger), 2);
    set(120, AT(Bleeds), 1);
    set(121, AT(hand_anger), 2);
    set(122, AT(Pushable), 1);
    return t;
}
#undef AT
constexpr CreatureColumns kCreatureColumns = make_creature_columns();

void store_creature(int kind, int column, s32 value) {
    if (column < 1 || column >= CREATURE_COLUMNS) return;
    const CreatureColumn c = kCreatureColumns.c[column];
    if (c.width == 0) return;
    if (column == CREATURE_TURN_SPEED_COLUMN) value = static_cast<s32>(static_cast<s64>(value) * 2048 / 360);
    if (column == CREATURE_FOOTPRINT_COLUMN && (value < 0 || value > CREATURE_FOOTPRINT_MAX)) {
        report_error("file", __LINE__, "XLS file: creature %d footprint %d bounded to 0..%d", kind,
                     static_cast<int>(value), static_cast<int>(CREATURE_FOOTPRINT_MAX));
        value = std::clamp<s32>(value, 0, CREATURE_FOOTPRINT_MAX);
    }
    // The walking animation's speed divides by this value + 1.
    if (column == CREATURE_WALK_ANIM_SPEED_COLUMN && (value < 0 || value > 32767)) {
        report_error("file", __LINE__, "XLS file: creature %d walk animation speed %d bounded to 0..32767",
                     kind, static_cast<int>(value));
        value = std::clamp<s32>(value, 0, 32767);
    }
    if (column == CREATURE_ANGER_THRESHOLD_COLUMN && (value < 0 || value > 32767)) {
        report_error("file", __LINE__, "XLS file: creature %d anger threshold %d bounded to 0..32767", kind,
                     static_cast<int>(value));
        value = std::clamp<s32>(value, 0, 32767);
    }
    // Full health at a level divides by the full health at the level before, and health is
    // 16-bit: the base health is bounded to 1 .. the most whose top-level health still fits.
    if (column == CREATURE_BASE_HEALTH_COLUMN && (value < 1 || value > CREATURE_BASE_HEALTH_MAX)) {
        report_error("file", __LINE__, "XLS file: creature %d base health %d bounded to 1..%d", kind,
                     static_cast<int>(value), static_cast<int>(CREATURE_BASE_HEALTH_MAX));
        value = std::clamp<s32>(value, 1, CREATURE_BASE_HEALTH_MAX);
    }
    store(reinterpret_cast<u8*>(&game.creature_stats[kind]), c, value);
}

// The eye of POWER_SIGHT divides by its open time and reaches as far as it: each level's
// time read from the file is held within its bounds (game/fabric/visibility.h).
template <class Has> void bound_sight_open_times(MagicStats& m, Has has) {
    for (int k = 0; k < SIGHT_LEVELS; ++k) {
        if (!has(11 + k)) continue;
        const s32 read = m.strength[k]; // a copy: the record is packed
        const s32 bounded = std::clamp<s32>(read, sight_open_time_min(k), SIGHT_OPEN_TIME_MAX);
        if (bounded == read) continue;
        report_error("file", __LINE__, "XLS file: MAGIC %d level %d open time %d bounded to %d..%d",
                     MAGIC_ROW_SIGHT, k, static_cast<int>(read),
                     static_cast<int>(sight_open_time_min(k)), static_cast<int>(SIGHT_OPEN_TIME_MAX));
        m.strength[k] = bounded;
    }
}

void store_health_value(int index, u16 v) {
    switch (index) {
        case 0: game.starve_damage = v; break;
        case 1: game.starve_interval = v; break;
        case 2: game.food_health = v; break;
        case 5: game.torture_damage = v; break;
        case 6: game.torture_damage_interval = v; break;
        default: break; // 3, 4 and the rest are not stored
    }
}

void store_game_value(int index, s32 v) {
    const s16 w = static_cast<s16>(v);
    const u8 b = static_cast<u8>(v);
    switch (index) {
        case 0: game.gold_per_gold_block = std::max<s16>(w, 0); break;
        // The gold an object is made with: a negative amount would be read as a vast one
        // (the thing's gold is unsigned), so it is held at 0.
        case 1: game.gold_constants.gold_pot_amount = std::max<s16>(w, 0); break;
        case 2: game.gold_constants.gold_chest_amount = std::max<s16>(w, 0); break;
        case 3: game.gold_pile_maximum = w; break;
        // Sleepers heal on the turns that are multiples of it: 1..255 (a byte; 0 would divide
        // by zero).
        case 4:
            if (v < 1 || v > 255)
                report_error("file", __LINE__, "XLS file: GAME 4 sleep heal interval %d bounded to 1..255",
                             static_cast<int>(v));
            game.sleep_heal_interval = static_cast<u8>(std::clamp<s32>(v, 1, 255));
            break;
        case 5: game.hate_of_others = w; break;
        case 6: game.game_value_6 = w; break;
        case 7: game.hate_of_own = w; break;
        // A chicken's life outside its garden: a negative one would mark it as counted in a
        // garden it is not in (it would never die and free a place it never held).
        case 8:
            if (v < 0 || v > 32767)
                report_error("file", __LINE__, "XLS file: GAME 8 chicken life %d bounded to 0..32767",
                             static_cast<int>(v));
            game.chicken_outside_life = static_cast<s16>(std::clamp<s32>(v, 0, 32767));
            break;
        case 9: game.hate_per_kill = w; break;
        case 10: game.slap_duration = static_cast<u16>(v); break;
        case 11: game.passenger_camera_raise = static_cast<u16>(v); break;
        case 12: game.room_slab_capacity = b; break;
        case 13: game.cave_in_damage = v; break;
        case 14: game.cave_in_damage_interval = v; break;
        case 15: game.teleport_min_distance = b; break;
        case 16: game.flee_time = static_cast<u16>(v); break;
        case 17: game.gate_time = static_cast<u16>(v); break;
        case 21: game.torture_ghost_chance = b; break;
        case 28: game.slap_damage = v; break;
        // Health is 16-bit: a damage outside 0..32767 would wrap it or heal.
        case 29: game.boulder_hit_damage = std::clamp<s32>(v, 0, 32767); break;
        case 30: game.room_slab_shot_damage = std::clamp<s32>(v, 0, 32767); break;
        case 31: game.game_values_31_32[0] = w; break;
        case 32: game.game_values_31_32[1] = w; break;
        case 33: game.armageddon_countdown = static_cast<u32>(v); break;
        case 34: game.armageddon_duration = v; break;
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
        case 40:
        case 41:
        case 42: game.game_values_35_42[index - 35] = w; break;
        case 43: game.generation_interval_default = w; break;
        case 45: game.chicken_interval = static_cast<u16>(v); break;
        case 47: game.dungeon_counter_start = v; break;
        case 48: game.dig_damage_own = v; break;
        case 49: game.dig_damage_other = v; break;
        case 50: game.skeleton_chance = b; break;
        case 52: game.fight_threshold = static_cast<u16>(v); break;
        case 53: game.training_pay_interval = v; break;
        case 55: game.pay_day_interval = static_cast<u32>(v); break;
        case 56: game.gold_constants.gold_pile_amount = std::max<s16>(w, 0); break;
        case 58: {
            // The heart's health is shown and judged as a share of this: bounded to 1..32767
            // (16-bit health).
            if (v < 1 || v > 32767)
                report_error("file", __LINE__, "XLS file: GAME 58 heart health %d bounded to 1..32767",
                             static_cast<int>(v));
            v = std::clamp<s32>(v, 1, 32767);
            game.heart_max_health = v;
            // The heart object model's start health.
            const u16 h = static_cast<u16>(v);
            u8* row = game.object_config + 5 * 29;
            row[0] = static_cast<u8>(h);
            row[1] = static_cast<u8>(h >> 8);
            break;
        }
        case 59: game.game_value_59 = v; break;
        case 60: game.heart_regen_interval = v; break;
        case 61: game.heart_regen_amount = v; break;
        case 62: game.hero_timer_value = v; break;
        case 63: game.disease_transfer_percent = b; break;
        case 64: game.disease_damage_percent = b; break;
        case 65: game.disease_damage_interval = b; break;
        case 66: game.hold_audience_time = v; break;
        case 67: game.armageddon_own_gap = v; break;
        case 68: game.armageddon_enemy_gap = v; break;
        case 69: game.scavenge_pay_interval = v; break;
        case 70: game.temple_scavenge_protection = v; break;
        case 71: game.bodies_per_vampire = b; break;
        case 72: game.dead_body_life = w; break;
        case 73: game.body_decay_turns = w; break;
        case 74: game.movement_value = b; break;
        default: break; // read and not stored
    }
}

// One line of a section. With apply false only checks the row number.
bool process_line(const SectionWord& s, const u8* line, const u8* end, bool apply) {
    s32 row = 0;
    s32 values[100] = {}; // columns 1..99 of the sections other than CREATURE
    int seen = 0;
    bool have_row = false;
    const int limit = s.columns;
    for_each_column(line, end, limit, [&](int column, s32 value) {
        if (column == 0) {
            row = value;
            have_row = true;
            return;
        }
        if (!apply) return;
        if (s.section == SEC_CREATURE) {
            if (row >= 0 && row < CREATURE_KINDS_COUNT) store_creature(row, column, value);
            return;
        }
        if (column < 100) {
            values[column] = value;
            if (column + 1 > seen) seen = column + 1;
        }
    });
    if (!have_row) return true; // a section word with nothing after it: nothing to store
    if (s.rows != 0 && (row < 0 || row >= s.rows)) {
        if (!apply)
            report_error("file", __LINE__, "XLS file: %s row %d out of range", s.word, static_cast<int>(row));
        return false;
    }
    if (!apply) return true;
    auto has = [&](int column) { return column < seen; };
    switch (s.section) {
        case SEC_NONE:
        case SEC_CREATURE: break;
        case SEC_ROOM:
            if (has(1)) game.room_stats[row].cost = static_cast<s16>(values[1]);
            if (has(2)) game.room_stats[row].value2 = static_cast<s16>(values[2]);
            break;
        case SEC_MAGIC: {
            MagicStats& m = game.magic_stats[row];
            for (int k = 0; k < 9; ++k)
                if (has(1 + k)) m.cost[k] = values[1 + k];
            if (has(10)) m.time = values[10];
            for (int k = 0; k < 9; ++k)
                if (has(11 + k)) m.strength[k] = values[11 + k];
            if (row == MAGIC_ROW_SIGHT) bound_sight_open_times(m, has);
            break;
        }
        case SEC_INSTANCE: {
            // Times are kept in 16-bit turn counters: -1 (a refused row) to 32767 turns;
            // the visibility turns 0 to 32767.
            CreatureInstanceInfo& i = creature_instances[row];
            auto turns = [&](int column) { return std::clamp<s32>(values[column], -1, 32767); };
            if (has(1)) i.time = turns(1);
            if (has(2)) i.action_time = turns(2);
            if (has(3)) i.reset_time = turns(3);
            if (has(4)) i.possessed_time = turns(4);
            if (has(5)) i.possessed_action_time = turns(5);
            if (has(6)) i.possessed_reset_time = turns(6);
            if (has(7)) i.visibility_turns = static_cast<s16>(std::clamp<s32>(values[7], 0, 32767));
            break;
        }
        case SEC_SHOT: {
            // Health is the shot's signed start health, damage a signed hit; the speed is
            // kept to what a thing's 16-bit velocity holds along any direction.
            ShotKindInfo& k = shot_kind_info[row];
            if (has(1)) k.health = static_cast<u16>(std::clamp<s32>(values[1], 0, 32767));
            if (has(2)) k.damage = static_cast<u16>(std::clamp<s32>(values[2], 0, 32767));
            if (has(3)) k.speed = static_cast<u16>(std::clamp<s32>(values[3], 0, 4096));
            break;
        }
        case SEC_TRAP: {
            WorkshopItemStats& w = game.workshop_item_stats[row];
            if (has(1)) w.manufacture_work = values[1];
            if (has(2)) w.manufacture_level = values[2];
            // A trap holds its shots in a signed byte: -1 endless, 0 spent.
            if (has(3)) w.shots = std::clamp<s32>(values[3], -1, 127);
            if (has(4)) w.shot_interval = values[4];
            if (has(5)) w.selling_price = values[5];
            break;
        }
        case SEC_DOOR: {
            WorkshopItemStats& w = game.workshop_item_stats[TRAP_KINDS_COUNT + row];
            if (has(1)) w.manufacture_work = values[1];
            if (has(2)) w.manufacture_level = values[2];
            if (has(3)) w.selling_price = values[3];
            // A door's health is a signed 16-bit count that goes below 0 only when it breaks.
            if (has(4) && row >= 1) {
                for (DoorKindOrientation& o : door_kind_info[row].orientation)
                    o.health = static_cast<s16>(std::clamp<s32>(values[4], 0, 32767));
            }
            break;
        }
        case SEC_HEALTH:
            if (has(1)) store_health_value(row, static_cast<u16>(values[1]));
            break;
        case SEC_GAME:
            if (has(1) && row >= 0 && row <= 74) store_game_value(row, values[1]);
            break;
        case SEC_BLOCK:
            // A slab keeps its health in one byte, and the mined gold is divided by the
            // gold block's health: 1 to 255.
            if (has(1)) game.block_health[row] = static_cast<u16>(std::clamp<s32>(values[1], 1, 255));
            break;
        case SEC_SPELL:
            if (has(1)) game.spell_durations[row] = values[1];
            break;
        case SEC_RESEARCH_ROOM: add_research_item_all_players(2, row, has(1) ? values[1] : 0); break;
        case SEC_RESEARCH_MAGIC: add_research_item_all_players(1, row, has(1) ? values[1] : 0); break;
    }
    return true;
}

// Runs over the lines of the cut buffer (each ends at its terminating zero).
bool run_lines(u8* buffer, u32 length, bool apply) {
    u32 start = 0;
    bool ok = true;
    while (start <= length && ok) {
        u32 stop = start;
        while (stop < length && buffer[stop] != 0) ++stop;
        // The line's end: the byte after its terminating zero (or the end of the data).
        const u8* line = buffer + start;
        const u8* end = buffer + (stop < length ? stop + 1 : length);
        if (stop > start) {
            if (const SectionWord* s = section_of(line, end)) ok = process_line(*s, line, end, apply);
        }
        if (stop >= length) break;
        start = stop + 1;
    }
    return ok;
}

} // namespace

CreatureColumn creature_column(int column) {
    if (column < 0 || column >= CREATURE_COLUMNS) return {0, 0};
    return kCreatureColumns.c[column];
}

int data_tables_parse(const u8* text, u32 length) {
    if (length >= DATA_TABLES_BUFFER_SIZE) {
        report_error("file", __LINE__, "Cannot load XLS file, scratch too small");
        return 0;
    }
    if (text != file_buffer) std::memmove(file_buffer, text, length);
    // Lines end at each line feed; a zero byte in the text also ends a line.
    for (u32 i = 0; i < length; ++i)
        if (file_buffer[i] == '\n') file_buffer[i] = 0;
    // The last line ends at the end of the data: give it its terminating zero.
    file_buffer[length] = 0;
    const u32 cut = length;
    int result = 1;
    if (!run_lines(file_buffer, cut + 1, false)) {
        report_error("file", __LINE__, "XLS file refused");
        result = 0;
    } else {
        run_lines(file_buffer, cut + 1, true);
    }
    std::memset(file_buffer, 0, sizeof file_buffer);
    return result;
}

int load_data_tables() {
    const s32 length = ZtFileLength(DATA_TABLES_FILE);
    if (length <= 0) {
        report_error("file", __LINE__, "Cannot load XLS file");
        return 0;
    }
    if (static_cast<u32>(length) >= DATA_TABLES_BUFFER_SIZE) {
        report_error("file", __LINE__, "Cannot load XLS file, scratch too small");
        return 0;
    }
    const s32 handle = ZtFileOpen(DATA_TABLES_FILE, kZtFileRead);
    if (handle < 0) {
        report_error("file", __LINE__, "Cannot load XLS file");
        return 0;
    }
    const s32 got = ZtFileRead(handle, file_buffer, length);
    ZtFileClose(handle);
    if (got != length) {
        std::memset(file_buffer, 0, sizeof file_buffer);
        report_error("file", __LINE__, "Cannot load XLS file");
        return 0;
    }
    return data_tables_parse(file_buffer, static_cast<u32>(length));
}

CreatureStatsView creature_stats_view(s32 model) {
    CreatureStatsView v{};
    if (model < 0 || model >= CREATURE_KINDS_COUNT) return v;
    const CreatureStats& s = game.creature_stats[model];
    v.health = s.base_health;
    v.speed = s.Speed;
    v.footprint = s.footprint;
    v.height = s.height;
    v.flies = s.flying;
    return v;
}
