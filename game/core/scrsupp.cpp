/*
 * Turns script requests into things on the map: a location number is resolved to a dungeon heart,
 * an action point or a hero door, a creature is made there, stood on the floor, and then given its
 * gold and level. Parties and tunnellers are built on that same single-creature path, and
 * afterwards grouped or given a destination. Party definitions and action points come from the
 * shared game state. A creature that cannot be made or placed comes back as null, which the party
 * and tunneller code tests before going on. Random draws happen along the way, so moving a step
 * can change what later draws return.
 */
#include "game/core/scrsupp.h"

#include "game/computer/compproc.h"
#include "game/computer/compturn.h"
#include "game/core/create.h"
#include "game/core/level.h"
#include "game/core/map.h"
#include "game/core/script.h"
#include "game/core/script_access.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/navigation/routes.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/good.h"
#include "game/creatures/group.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/light.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"

namespace {

constexpr const char* MODULE = "scrsupp";
// Effect and state given to a hero player's creature that enters at an action point;
// script_create_creature applies them together.
constexpr s32 HERO_DROP_EFFECT = 36;
constexpr s32 HERO_DROP_STATE = 96;

using script_access::read;
using script_access::write;

// Checked before a script's number is used to look up a player or dungeon, since scripts also use
// negative numbers for other kinds of location.
bool player_number_valid(s32 player) {
    return player >= 0 && player < PLAYERS_COUNT;
}

// A dynamic light of the given intensity and flicker at the creature, with its shadows
// computed directly; a failed light is reported.
void give_creature_light(Thing* creature, u8 intensity, u8 flicker) {
    const LightDesc desc = light_desc_make(2560, intensity, flicker, creature->position, true);
    const u16 light = light_create(&desc);
    // Light number 0 means none was allocated. The creature stays in the game without a light, so
    // callers need no result from here.
    if (light == 0) {
        report_error(MODULE, __LINE__, "Cannot allocate light to new hero");
        return;
    }
    creature->light_number = light;
    light_set_uncached(light);
}

// Knights and avatars are announced.
void announce_arrival(s32 kind) {
    if (kind != 6 && kind != 7) return;
    announce_play(19, 0, 1);
    // Picks one of eight sounds, 118 to 125. The draw is made just for the two announced kinds, so
    // the kind of creature affects how far the seed advances.
    announce_play(118 + static_cast<s32>(game_random(8)), 0, 1);
}

// Stands the creature on the floor; a creature stuck in a wall is deleted (true).
bool stand_or_delete(Thing* creature, bool try_move_out) {
    // The height is set first because the wall test below looks at the whole position, z included.
    creature->position.z = static_cast<u16>(get_thing_floor_height_at(creature, &creature->position));
    if (!thing_in_wall_at(creature, &creature->position)) return false;
    // With try_move_out set, a creature that can be shifted clear of the wall is kept. After a
    // true result the pointer refers to a deleted thing and must not be used.
    if (try_move_out && thing_move_out_of_wall(creature)) return false;
    thing_delete(creature, 0);
    return true;
}

// Records where the creature entered the level and clears its target player to -1. The floor
// height is looked up again rather than copied from the creature, because moving out of a wall can
// change the place after the first lookup.
void keep_arrival_position(Thing* creature) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    cctrl->creation_position.x = creature->position.x;
    cctrl->creation_position.y = creature->position.y;
    cctrl->creation_position.z = static_cast<u16>(get_thing_floor_height_at(creature, &creature->position));
    cctrl->target_player = -1;
}

// Number 0 is refused along with negatives, so slot 0 of the table is never handed out. A number
// in range still gives null unless the point is flagged as in use.
const ActionPoint* action_point_in_use(s32 number) {
    if (number <= 0 || number >= ACTION_POINTS_COUNT) return nullptr;
    const ActionPoint* apt = &game.action_points[number];
    return (apt->flags & APF_IN_USE) ? apt : nullptr;
}

} // namespace

// Follows the chain of objects through next_of_class and returns the first hero gate with this
// number. Thing number 0 ends the chain, which is why 0 can also stand for "not found".
u16 script_find_hero_door(s32 door_number) {
    const ThingList* list = thing_class_list_for(TCls_Object);
    if (list == nullptr) return 0;
    s32 n = list->first;
    // The guard limits the walk to THINGS_COUNT steps, so a chain that loops back on itself still
    // ends.
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        const Thing* thing = thing_get(static_cast<u32>(n));
        if ((thing->in_use_flags & TF_IN_USE) && thing->model == HERO_GATE_OBJECT_MODEL &&
            thing->object_number == door_number)
            return static_cast<u16>(n);
        n = thing->next_of_class;
    }
    return 0;
}

// Makes a creature at an action point, or, with spread, at a random angle around it. Null means
// that the point is not in use, that no thing could be made, or that the creature was stuck in a
// wall and deleted.
Thing* script_create_creature_at_action_point(s32 action_point, s32 thing_class, s32 kind, s32 owner,
                                              bool spread) {
    const ActionPoint* apt = action_point_in_use(action_point);
    if (apt == nullptr) return nullptr;
    MapPosition pos{apt->x, apt->y, 0};
    if (spread && apt->range > 0) {
        // Just the angle is random; the distance is the point's full range, so creatures land
        // around the rim and not inside it. The angle is drawn once and shared by x and y. Without
        // spread, or with a range of 0, no draw is made.
        const u32 angle = game_random(2048);
        // Widened to 64 bits so that the products with the sine and cosine cannot overflow. With
        // range 512 and a sine value of 32768, x moves by 512 * 32768 >> 16 = 256.
        const s64 range = apt->range;
        pos.x = static_cast<u16>(apt->x + ((range * angle_sine(angle)) >> 16));
        // The negation sits between two shifts of 8, and this affects rounding: a product of 1
        // gives 0 here, while negating first and shifting by 16 would give -1. Joining the shifts
        // would move some creatures by one unit.
        pos.y = static_cast<u16>(apt->y + ((0 - ((angle_cosine(angle) * range) >> 8)) >> 8));
    }
    Thing* creature = thing_new_by_class(&pos, thing_class, kind, owner, -1);
    if (thing_is_invalid(creature)) return nullptr;
    if (stand_or_delete(creature, true)) return nullptr;
    // The creature's byte 174 holds its immobile flags (0x01 held as food, 0x02 frozen): the
    // marks "can reach the hero heart" and "came through a hero door", which nothing reads,
    // are not written there, so that a creature the script makes can move.
    keep_arrival_position(creature);
    // The new seed's low two bits decide the light.
    if (game_random(4) == 0) give_creature_light(creature, 48, 5);
    announce_arrival(kind);
    return creature;
}

// Makes a creature at a numbered hero gate and pushes it off in a random direction. After a
// successful placement the draws run in this order: light, x, y, z, then the announcement.
Thing* script_create_creature_at_hero_door(s32 door_number, s32 thing_class, s32 kind, s32 owner) {
    const u16 door = script_find_hero_door(door_number);
    if (door == 0) {
        report_error(MODULE, __LINE__, "Script error - could not find hero door");
        return nullptr;
    }
    const Thing* gate = thing_get(door);
    // The creature is made 384 above the gate's own height, but stand_or_delete then sets z to the
    // floor, so the raised height matters just while the thing is being created.
    MapPosition pos{gate->position.x, gate->position.y, static_cast<u16>(gate->position.z + 384)};
    Thing* creature = thing_new_by_class(&pos, thing_class, kind, owner, -1);
    if (thing_is_invalid(creature)) return nullptr;
    if (stand_or_delete(creature, true)) return nullptr;
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    keep_arrival_position(creature);
    if (game_random(4) == 0) give_creature_light(creature, 36, 1);
    // The flag is added by reading the byte and writing it back, which keeps the other bits in it.
    write<u8>(cctrl, script_access::CCT_DOOR_FLAGS,
              static_cast<u8>(read<u8>(cctrl, script_access::CCT_DOOR_FLAGS) | 0x20));
    // Sideways, a draw of 0 to 191 less 96 gives -96 to 95 on each axis. Upward, 0 to 95 plus 80
    // gives 80 to 175, so the push is always up. The amounts are added to any velocity already
    // pending.
    creature->pending_velocity.x =
        static_cast<s16>(creature->pending_velocity.x + s32(game_random(192)) - 96);
    creature->pending_velocity.y =
        static_cast<s16>(creature->pending_velocity.y + s32(game_random(192)) - 96);
    creature->pending_velocity.z = static_cast<s16>(creature->pending_velocity.z + s32(game_random(96)) + 80);
    creature->motion_flags |= TMF_BASE_VELOCITY_PENDING;
    announce_arrival(kind);
    return creature;
}

// Makes a creature at the heart of heart_player, who need not be its owner. Unlike the other two
// ways in, it does not try to move a stuck creature out of the wall, and it leaves
// creation_position as creature creation set it.
Thing* script_create_creature_at_heart(s32 kind, s32 owner, s32 heart_player) {
    const Dungeon* dungeon =
        player_number_valid(heart_player) ? dungeon_get(static_cast<u32>(heart_player)) : nullptr;
    // The tests run from left to right: the dungeon must exist before its heart number is read,
    // and that number must be nonzero before the thing is looked up.
    if (dungeon == nullptr || dungeon->heart_thing == 0 ||
        thing_is_invalid(thing_get(dungeon->heart_thing))) {
        report_error(MODULE, __LINE__, "SCRIPT SUPPORT - Player %d has no dungeon heart", owner);
        return nullptr;
    }
    const MapPosition pos = thing_get(dungeon->heart_thing)->position;
    Thing* creature = thing_new_creature(&pos, kind, owner);
    if (thing_is_invalid(creature)) return nullptr;
    creature->position.z = static_cast<u16>(get_thing_floor_height_at(creature, &creature->position));
    if (thing_in_wall_at(creature, &creature->position)) {
        report_error(MODULE, __LINE__, "SCRIPT SUPPORT - Dungeon heart created thing in wall");
        thing_delete(creature, 0);
        return nullptr;
    }
    creature_control_get(creature->control_number)->target_player = -1;
    if (game_random(4) == 0) give_creature_light(creature, 36, 1);
    announce_arrival(kind);
    return creature;
}

// Decodes the location by range, farthest negative first. For example, -1003 is hero door 3, -5 is
// action point 5, and 2 is the heart of player 2. Values from -1000 to -32 match no branch and
// give null.
Thing* script_create_creature(s32 owner, s32 kind, s32 location, s32 gold, s32 exp_level) {
    if (!player_number_valid(owner) || kind <= 0 || kind >= CREATURE_KINDS_COUNT) return nullptr;
    Thing* creature = nullptr;
    // Door numbers run from 1 to 255, so -1255 is the lowest location accepted.
    if (location < SCRIPT_HERO_DOOR_BASE - 255) {
        return nullptr; // no hero gate has such a number
    } else if (location < SCRIPT_HERO_DOOR_BASE) {
        creature =
            script_create_creature_at_hero_door(SCRIPT_HERO_DOOR_BASE - location, TCls_Creature, kind, owner);
    } else if (location >= 0) {
        creature = script_create_creature_at_heart(kind, owner, location);
    } else if (location >= -31) {
        creature = script_create_creature_at_action_point(-location, TCls_Creature, kind, owner, true);
        if (creature != nullptr && owner == game.hero_player_number) {
            // A creature of the hero player comes in from the ceiling. It is raised before the
            // effect is made, so that the effect appears up there and not on the floor.
            creature->position.z = static_cast<u16>(get_map_ceiling_height_at(&creature->position));
            create_effect(&creature->position, HERO_DROP_EFFECT, owner);
            initialise_creature_state(creature, HERO_DROP_STATE);
            creature->draw_flags |= 0x01;
            write<u16>(creature_control_get(creature->control_number), script_access::CCT_DROP_TURNS,
                       u16{24});
        }
    }
    if (creature == nullptr) return nullptr;
    creature->gold_carried = gold;
    // The level is held to 0..9: -1 becomes 0 and 12 becomes 9.
    creature_set_level_full_health(creature, exp_level < 0 ? 0 : (exp_level > 9 ? 9 : exp_level));
    return creature;
}

// A creature that fails does not stop the rest, so fewer than count may appear. A count of 0 or
// less makes none.
void script_create_creatures(s32 owner, s32 kind, s32 location, s32 count, s32 gold, s32 exp_level) {
    for (s32 i = 0; i < count; ++i) script_create_creature(owner, kind, location, gold, exp_level);
}

// Makes count copies of a party, each as its own group. The result is the leader of the last copy
// that produced anyone.
Thing* script_create_party(s32 party, s32 owner, s32 location, s32 count) {
    const s32 parties = game.script.party_count;
    if (party < 0 || party >= parties || party >= SCRIPT_PARTIES_MAX) return nullptr;
    const ScriptParty& p = game.script.parties[party];
    Thing* leader = nullptr;
    for (s32 c = 0; c < count; ++c) {
        const s32 members = p.member_count;
        if (members > SCRIPT_PARTY_MEMBERS_MAX || members < 0) {
            report_error("script", __LINE__, "Party too big");
            continue;
        }
        Thing* previous = nullptr;
        Thing* group_leader = nullptr;
        for (s32 m = 0; m < members; ++m) {
            const ScriptPartyMember& member = p.members[m];
            Thing* made = script_create_creature(owner, member.kind, location, member.gold, member.exp_level);
            if (made == nullptr) {
                // Forgetting the previous member means the next one made joins no group; members
                // after it then join that one.
                previous = nullptr;
                continue;
            }
            CreatureControl* cctrl = creature_control_get(made->control_number);
            cctrl->hero_objective = member.objective;
            // The countdown becomes an absolute turn: at turn 1000, a countdown of 200 gives 1200.
            cctrl->hero_idle_until = game.GameTurn + static_cast<u32>(member.countdown);
            if (previous != nullptr) {
                // Leadership passes only to a strictly higher level. With levels 2, 5, 5 the
                // second member takes over from the first, and the third joins as a follower.
                if (cctrl->exp_level > get_group_highest_level(previous)) {
                    creature_add_to_group_as_leader(made, previous);
                    group_leader = made;
                } else {
                    creature_add_to_group(made, previous);
                }
            } else if (group_leader == nullptr) {
                // The first member made leads until a stronger one arrives, so a party of one also
                // has a leader.
                group_leader = made;
            }
            previous = made;
        }
        if (group_leader != nullptr) leader = group_leader;
    }
    return leader;
}

namespace {

// Sends a tunneller toward a player: a random position of that dungeon.
void head_for_dungeon(Thing* tunneller, s32 player) {
    const Dungeon* dungeon = player_number_valid(player) ? dungeon_get(static_cast<u32>(player)) : nullptr;
    if (dungeon == nullptr || dungeon->heart_thing == 0) {
        report_error(MODULE, __LINE__, "SCRIPT SUPPORT - No Dungeon Heart to send tunneller to!");
        return;
    }
    MapPosition pos{};
    if (dungeon_random_position(player, 1, tunneller, &pos)) hero_head_for_player(tunneller, player, &pos);
}

} // namespace

void send_tunneller_to_appropriate_dungeon(Thing* tunneller) {
    const s32 player = find_appropriate_dungeon(tunneller);
    if (!player_number_valid(player)) {
        report_error(MODULE, __LINE__, "SCRIPT SUPPORT - Could not find appropriate dungeon to send tunneller to!");
        return;
    }
    head_for_dungeon(tunneller, player);
}

// Creates the tunneller first and then orders it to its goal. If the goal cannot be resolved, the
// tunneller is still returned, just without an order.
Thing* script_create_tunneller(s32 owner, s32 location, s32 head_for, s32 target, s32 exp_level, s32 gold) {
    Thing* tunneller = script_create_creature(owner, CREATURE_MODEL_TUNNELLER, location, gold, exp_level);
    if (tunneller == nullptr) return nullptr;
    switch (head_for) {
        case HEAD_FOR_ACTION_POINT: {
            const ActionPoint* apt = action_point_in_use(target);
            if (apt != nullptr) {
                const MapPosition pos{apt->x, apt->y, 0};
                hero_head_for_position(tunneller, &pos);
            }
            break;
        }
        case HEAD_FOR_DUNGEON: head_for_dungeon(tunneller, target); break;
        case HEAD_FOR_DUNGEON_HEART: {
            const Dungeon* dungeon =
                player_number_valid(target) ? dungeon_get(static_cast<u32>(target)) : nullptr;
            if (dungeon == nullptr || dungeon->heart_thing == 0) {
                report_error(MODULE, __LINE__, "SCRIPT SUPPORT - No Dungeon Heart to send tunneller to!");
                break;
            }
            const MapPosition pos = thing_get(dungeon->heart_thing)->position;
            hero_head_for_player(tunneller, target, &pos);
            break;
        }
        case HEAD_FOR_APPROPRIATE_DUNGEON: send_tunneller_to_appropriate_dungeon(tunneller); break;
        default: report_error(MODULE, __LINE__, "Invalid HEAD_FOR"); return nullptr;
    }
    return tunneller;
}

// The gold and level given here are for the tunneller alone; party members use those in the
// party's definition.
Thing* script_create_tunneller_party(s32 owner, s32 party, s32 location, s32 head_for, s32 target,
                                     s32 exp_level, s32 gold) {
    Thing* tunneller = script_create_tunneller(owner, location, head_for, target, exp_level, gold);
    if (tunneller == nullptr) return nullptr;
    Thing* leader = script_create_party(party, owner, location, 1);
    // The tunneller takes the lead whatever the members' levels, so the party follows its
    // destination. If no party member could be made, it goes alone.
    if (leader != nullptr) creature_add_to_group_as_leader(tunneller, leader);
    return tunneller;
}

// Marks the player's record as computer controlled before running the computer setup. An invalid
// number changes nothing.
void script_set_computer_player(s32 player, s32 computer_type) {
    if (!player_number_valid(player)) return;
    Player* p = player_get(static_cast<u32>(player));
    p->player_kind = 1;
    p->player_number = static_cast<u8>(player);
    p->player_flags |= 0x41;
    player_heart_find(player);
    computer_player_setup(player, computer_type);
}

// Works out a map position from the location, then sets the objective text and adds the event.
// Positions are shifted right by 8 to drop the fraction: 2688 becomes 10.
void script_show_objective(s32 text_number, s32 location, s32 x, s32 y) {
    // Stays 0, 0 when the location is 0 or more, or names a door or action point that is not
    // found.
    s32 sx = 0, sy = 0;
    if (location == -1) {
        // An objective without a position of its own at action point 1 comes as -1 with
        // no position (255, 255): it means the point.
        const ActionPoint* apt = (x == 255 && y == 255) ? action_point_in_use(1) : nullptr;
        // If action point 1 is not in use, the 255, 255 passed in goes on unchanged.
        if (apt != nullptr) {
            sx = apt->x >> 8;
            sy = apt->y >> 8;
        } else {
            sx = x;
            sy = y;
        }
    } else if (location < SCRIPT_HERO_DOOR_BASE) {
        const u16 door = location < SCRIPT_HERO_DOOR_BASE - 255
                             ? 0
                             : script_find_hero_door(SCRIPT_HERO_DOOR_BASE - location);
        if (door != 0) {
            sx = thing_get(door)->position.x >> 8;
            sy = thing_get(door)->position.y >> 8;
        }
    } else if (location < 0) {
        const ActionPoint* apt = action_point_in_use(-location);
        if (apt != nullptr) {
            sx = apt->x >> 8;
            sy = apt->y >> 8;
        }
    }
    const char* text = (text_number >= 0 && text_number < kGameTextCount) ? game_texts[text_number] : nullptr;
    set_objective_text(text != nullptr ? text : "");
    // The same on every machine: the event is made for every human player.
    add_objective_event_for_players(sx, sy);
}

// The three name lookups keep no table here; each hands its number unchanged to the computer
// player's own function.
const char* script_computer_process_name(u32 name) {
    return computer_process_name(name);
}
const char* script_computer_check_name(u32 name) {
    return computer_check_name(name);
}
const char* script_computer_event_name(u32 name) {
    return computer_event_name(name);
}
