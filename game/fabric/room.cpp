// Least form until the room module lands.
#include "game/fabric/room.h"

#include "game/core/structs.h"

RoomKindInfo room_kind_info[ROOM_KINDS_TOTAL] = {
    {0, 0},  {14, 0}, {16, 1}, {18, 0}, {20, 1}, {22, 0}, {24, 0}, {26, 0}, {28, 0},
    {30, 0}, {32, 1}, {34, 0}, {40, 0}, {36, 1}, {38, 1}, {51, 0}, {53, 0},
};

Room* room_add_slab(u8 /*room_kind*/, s8 /*owner*/, u16 /*stl_x*/, u16 /*stl_y*/) {
    return nullptr;
}
void room_delete_slab(Room* /*room*/, u16 /*stl_x*/, u16 /*stl_y*/) {}
Room* room_place_slab(s8 /*player*/, u8 /*room_kind*/, u16 /*stl_x*/, u16 /*stl_y*/) {
    return nullptr;
}
void room_update_capacity(Room* /*room*/, u8 /*only_marked*/) {}
void room_update_efficiency(Room* /*room*/) {}
void rooms_update() {}
void room_remove_creature(Thing* creature) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    cctrl->control_flags = static_cast<u8>(cctrl->control_flags & ~CCF_IN_ROOM_LIST);
    cctrl->next_room_worker = 0;
    cctrl->prev_room_worker = 0;
}
Room* get_room_at_position(const MapPosition* /*pos*/) {
    return nullptr;
}
Room* get_room_thing_is_in(const Thing* /*thing*/) {
    return nullptr;
}
