// The network map (front-end state 24): the players of a network game (or one player without a
// network) vote for a multiplayer level of the level-name file on the painted map of the land,
// each seeing the others' hands. A right click slaps (a hand that strikes another pushes it
// away and drops its choice); when every player has chosen, a level has the most votes and no
// other level has as many, the map zooms into it and the level starts. Escape by any player
// takes everybody back to the lobby. The picture, scrolling and zoom are the map screens'
// (frontend_map.h).
//
// Each frame every machine puts one 12-byte record into the exchange (little-endian, packed;
// the first four bytes are the network library's):
//   4 u8  bit 0 present; bits 3-7 the hand's state: 0 pointing, 1 slapping, 2 pushed away
//   6 u16 hand x, 8 u16 hand y (map coordinates)
//   10 s8 the choice: -1 none, -2 leave the map, else an index into the level-name list;
//         while slapping, the slap frame 9..16
//   11 u8 while pushed away, the frames left (12..1)
// A peer's record is outside input: a choice that is no index of the list counts as undecided
// (reported), a slap frame outside 9..16 and a push count outside 1..12 draw nothing and strike
// nothing, an unknown hand state is taken as undecided.
#pragma once

#include "base/types.h"

constexpr s32 NETMAP_PLAYERS = 4;

VORLAK_PACKED_BEGIN
struct NetMapRecord {
    u8 library[4];
    u8 flags; // NMRF_PRESENT, the hand state in bits 3-7
    u8 unused;
    u16 x, y;
    s8 choice;
    u8 frames_left;
};
VORLAK_PACKED_END
static_assert(sizeof(NetMapRecord) == 12);

enum : u8 { NMRF_PRESENT = 0x01 };
enum NetMapHand : u8 {
    NMH_POINTING = 0,
    NMH_SLAPPING = 1,
    NMH_PUSHED = 2,
};
constexpr s8 NETMAP_NO_CHOICE = -1;
constexpr s8 NETMAP_LEAVE = -2;
constexpr s32 NETMAP_SLAP_FIRST = 9, NETMAP_SLAP_LAST = 16, NETMAP_SLAP_STRIKE = 13;
constexpr s32 NETMAP_PUSH_FRAMES = 12;

// This machine's side of the map.
struct NetMapState {
    s32 choice;          // NETMAP_NO_CHOICE, NETMAP_LEAVE or a level index
    s32 hovered;         // the level index under the pointer, -1 none
    s32 players;         // the players present when the map began (1 without a network)
    s32 slap_frame;      // 0, or 9..16 while slapping
    s32 push_frames;     // 0, or 12..1 while being pushed away
    s32 push_x, push_y;  // the map point the push began at
};
extern NetMapState net_map;

// The result of counting the votes of the present records.
struct NetMapVote {
    bool leave;      // a player chose to leave the map
    s32 undecided;   // present players without a choice (or slapping)
    s32 winner;      // the level index with the most votes, -1 none
    bool tie;        // another level has as many votes as the winner
};
NetMapVote network_map_count_votes(const NetMapRecord* records, s32 level_count);

// Whether a slapping hand at (sx, sy) strikes a hand at (x, y) in the given record's state
// (hand sizes: MAPHAND sprites 9, 1 and 17, given as w, h pairs).
struct NetMapHandSizes {
    s32 slap_w, slap_h, point_w, point_h, chosen_w, chosen_h;
};
bool network_map_slap_hits(s32 sx, s32 sy, const NetMapRecord& struck, const NetMapHandSizes& sizes);

// The state 24 routines. The set-up gives 0 when the map's pictures or sprites cannot load.
int network_map_setup();
void network_map_input();
// 1 when the zoom into the chosen level has ended and state 7 or 8 was entered.
int network_map_update();
void network_map_draw();
void network_map_free();
// "<level text> <number>": the caption of the level the map decided on ("" before).
const char* network_map_caption();
