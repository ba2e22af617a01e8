// The lights: records and lists, the operations' guards, animation through the light-map
// update, and the level's light file as the level loader decodes it.
#include "game/core/file.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/light.h"
#include "game/fabric/light_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns a copy, so the comparison macros, which take their operands by reference, bind to a
// temporary and not to a field inside the game record.
template <class T> T lt_val(T v) {
    return v;
}

// An empty record with the ray table built and dynamic lighting on; every subtile an open
// floor of one cube (column 1).
void lt_world() {
    // The wipe has to come first: it also clears the mark that the ray table is built, so
    // lights_reset works the table out again, and it would undo the column, the map and the
    // dynamic lighting switch set below.
    std::memset(&game, 0, sizeof game);
    report_error_reset();
    game.columns[1].bitfields = 1 << 4;
    for (MapElement& e : game.map_elements) e.data = 1;
    lights_reset();
    lights_set_dynamic_enabled(1);
}

// The light stands at the centre of its subtile: 50 becomes 50 * 256 + 128 = 12928. Height 384 is
// one and a half cubes, above the one-cube floor of lt_world, so the floor does not enclose the
// light.
LightDesc lt_desc(s32 stl_x, s32 stl_y, u16 size, u8 intensity, bool dynamic, u8 flicker = 0) {
    const MapPosition at{static_cast<u16>(stl_x * 256 + 128), static_cast<u16>(stl_y * 256 + 128), 384};
    return light_desc_make(size, intensity, flicker, at, dynamic);
}

// Gives the new light's number, or 0 when light_create refuses; the slot tests rely on that 0.
u16 lt_make(s32 x, s32 y, u16 size, u8 intensity, bool dynamic) {
    const LightDesc d = lt_desc(x, y, size, intensity, dynamic);
    return light_create(&d);
}

// Collects light numbers in list order, newest first. Number 0 ends a list, and the size bound
// stops the walk if a broken link makes the list circular, so a fault shows as a wrong result and
// not as a hang.
std::vector<u16> lt_list(const ThingList& list) {
    std::vector<u16> out;
    for (s32 at = list.first; at != 0 && out.size() < LIGHTS_COUNT; at = game.lights[at].next_in_list)
        out.push_back(static_cast<u16>(at));
    return out;
}

// Fills both pools to the end, then frees one entry. Slot 0 and cache 0 are never handed out, so
// 40 caches serve 39 dynamic lights and 400 slots hold 399 lights. The steps build on each other
// and cannot be reordered.
TEST(LightRecords, SlotsCachesAndListHeads) {
    lt_world();
    // 39 dynamic lights take every cache; the 40th is refused and gives its slot back.
    for (int i = 0; i < SHADOW_CACHES_COUNT - 1; ++i) ASSERT_EQ(lt_make(10, 10, 2560, 30, true), i + 1);
    EXPECT_EQ(lt_make(10, 10, 2560, 30, true), 0);
    // The 39 here is the length of the expected text, not the number of lights: the pointer starts
    // that far before the end of the report, so whatever precedes the text is ignored.
    EXPECT_STREQ(report_error_last() + std::strlen(report_error_last()) - 39,
                 "Cannot allocate cache for dynamic light");
    // Slot 40 must be free again after the refusal, since the static lights below are expected to
    // start at exactly that number.
    EXPECT_EQ(light_is_allocated(SHADOW_CACHES_COUNT), 0);
    EXPECT_EQ(lt_val(game.dynamic_lights.count), 39);
    // Static lights fill the other slots: 399 in all, the 400th gets 0 without a report.
    for (int i = SHADOW_CACHES_COUNT; i < LIGHTS_COUNT; ++i) ASSERT_EQ(lt_make(20, 20, 2560, 30, false), i);
    // The refused dynamic light has already been reported, so silence is checked against this
    // count and not against 0.
    const u32 reports = report_error_count();
    EXPECT_EQ(lt_make(20, 20, 2560, 30, false), 0);
    EXPECT_EQ(report_error_count(), reports);
    EXPECT_EQ(lt_val(game.static_lights.count), 399 - 39);
    // The newest light heads its list.
    EXPECT_EQ(lt_list(game.static_lights).front(), LIGHTS_COUNT - 1);
    EXPECT_EQ(lt_list(game.dynamic_lights).size(), 39u);
    // Deleting frees the cache (zeroed) and the slot; a new dynamic light takes both again.
    light_delete(5);
    // Light 5 was the fifth dynamic light made and holds cache 5. With every other slot and cache
    // still taken, the next dynamic light can only get 5 for both.
    EXPECT_EQ(lt_val(game.shadow_caches[5].in_use), 0);
    EXPECT_EQ(lt_make(10, 10, 2560, 30, true), 5);
    EXPECT_EQ(lt_val(game.lights[5].shadow_cache), 5);
    lights_reset();
    EXPECT_EQ(lt_val(game.static_lights.count), 0);
    EXPECT_EQ(lt_val(game.dynamic_lights.count), 0);
    EXPECT_EQ(light_is_allocated(1), 0);
}

TEST(LightRecords, CreationLinksAtTheHeadAndUnlinksAnywhere) {
    lt_world();
    // The three differ only in x (5, 6, 7), which lets the area deletion at the end take a and
    // leave b.
    const u16 a = lt_make(5, 5, 2560, 20, false), b = lt_make(6, 5, 2560, 20, false), c = lt_make(7, 5, 2560, 20, false);
    EXPECT_EQ(lt_list(game.static_lights), (std::vector<u16>{c, b, a}));
    const Light& l = game.lights[a];
    // The whole flag byte is compared, so a static light must not carry LGTF_DYNAMIC either.
    EXPECT_EQ(lt_val(l.flags), LGTF_ALLOCATED | LGTF_ON | LGTF_CHANGED);
    EXPECT_EQ(lt_val(l.index), a);
    light_turn_off(b);
    EXPECT_EQ(lt_list(game.static_lights), (std::vector<u16>{c, a}));
    light_turn_off(b); // already off: nothing, nothing reported
    light_turn_on(a);  // already on
    EXPECT_EQ(report_error_count(), 0u);
    // Turning a light on links it at the head again, not at its former place between c and a; this
    // also puts c in the middle for the deletion that follows.
    light_turn_on(b);
    EXPECT_EQ(lt_list(game.static_lights), (std::vector<u16>{b, c, a}));
    light_delete(c);
    EXPECT_EQ(lt_list(game.static_lights), (std::vector<u16>{b, a}));
    EXPECT_EQ(lt_val(game.static_lights.count), 2);
    // The far edge of the area counts: a stands on subtile 5,5 and goes, b on 6,5 stays.
    lights_delete_static_in_area(0, 0, 5, 5);
    EXPECT_EQ(lt_list(game.static_lights), (std::vector<u16>{b}));
}

TEST(LightRecords, GuardsReportTheirOwnWords) {
    lt_world();
    const u16 live = lt_make(5, 5, 2560, 20, false);
    // Only one light exists after the reset and it has slot 1, so 77 is sure to be unallocated.
    const u16 free_slot = 77;
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain pointer type, which lets operations with
        // different parameter lists share one table; each lambda fixes the extra arguments.
        void (*call)(u16);
        const char* zero_text;
        const char* free_text; // "" when a free slot is silent
    };
    const Case cases[] = {
        {"delete", [](u16 l) { light_delete(l); }, "Attempt to delete light 0", ""},
        {"set anglexy", [](u16 l) { light_set_anglexy(l, 5); }, "Attempt to set anglexy of light 0",
         "Attempt to set anglexy of unallocated light structure"},
        {"get width", [](u16 l) { light_get_width(l); }, "Attempt to get width of light 0",
         "Attempt to get width of unallocated light structure"},
        {"set width", [](u16 l) { light_set_width(l, 5); }, "Attempt to set width of light 0",
         "Attempt to set width of unallocated dynamic light structure"},
        {"set intensity", [](u16 l) { light_set_intensity(l, 5); }, "Attempt to set intensity of light 0",
         "Attempt to set intensity of unallocated light structure"},
        {"get size", [](u16 l) { light_get_size(l); }, "Attempt to get size of light 0",
         "Attempt to get size of unallocated light structure"},
        {"animate size", [](u16 l) { light_animate_size(l, 1, 2, 3, 1); }, "Attempt to animate size of light 0",
         "Attempt to animate size of unallocated light structure"},
        {"turn on", [](u16 l) { light_turn_on(l); }, "Attempt to turn on light 0",
         "Attempt to turn on unallocated light structure"},
        {"minimum cache", [](u16 l) { light_set_minimum_cache_size(l, 0, 56); },
         "Attempt to set minimum light size for light 0",
         "Attempt to set minimum light size for unallocated light structure"},
    };
    // Compares only the tail, so a report may carry a prefix. The length test must come first, or
    // the subtraction would wrap around for a report shorter than the tail.
    auto ends_with = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const Case& c : cases) {
        // Cleared before each call, so that the text left by an earlier operation cannot pass for
        // this one's.
        report_error_reset();
        c.call(0);
        EXPECT_TRUE(ends_with(report_error_last(), c.zero_text)) << c.what << ": " << report_error_last();
        report_error_reset();
        c.call(free_slot);
        if (*c.free_text)
            EXPECT_TRUE(ends_with(report_error_last(), c.free_text)) << c.what << ": " << report_error_last();
        else
            EXPECT_EQ(report_error_count(), 0u) << c.what;
    }
    // The minimum cache size belongs to dynamic lights.
    report_error_reset();
    // This light is allocated, so neither guard of the table applies; the call is refused because
    // the light is static, and the field must keep its 0.
    light_set_minimum_cache_size(live, 0, 56);
    EXPECT_TRUE(ends_with(report_error_last(), "Attempt to set_minimum light size to cache on non dynamic light"));
    EXPECT_EQ(lt_val(game.lights[live].min_cached_intensity), 0);
}

TEST(LightRecords, ChangesMarkOnlyWhatChanged) {
    lt_world();
    const u16 l = lt_make(5, 5, 2560, 20, true);
    Light& r = game.lights[l];
    // Clears by hand the mark that a light-map update would clear, so each check below sees only
    // the effect of the call just before it.
    r.flags = static_cast<u8>(r.flags & ~LGTF_CHANGED);
    // Angles wrap at 2048: 2050 is stored as 2. Setting 2 afterwards is therefore no change and
    // must not mark the light.
    light_set_anglexy(l, 2050);
    EXPECT_EQ(light_get_anglexy(l), 2);
    EXPECT_TRUE(r.flags & LGTF_CHANGED);
    r.flags = static_cast<u8>(r.flags & ~LGTF_CHANGED);
    light_set_anglexy(l, 2);
    EXPECT_FALSE(r.flags & LGTF_CHANGED);
    // The heart's light: intensities up to its cached minimum keep the cache.
    light_set_minimum_cache_size(l, 0, 56);
    EXPECT_TRUE(r.flags & LGTF_ON);
    // The intensity does rise from 20 to 40, but 40 is within the minimum of 56, so the shadow
    // cache stays valid; 60 goes past it and forces a rebuild.
    light_set_intensity(l, 40);
    EXPECT_FALSE(r.flags & LGTF_CHANGED);
    light_set_intensity(l, 60);
    EXPECT_TRUE(r.flags & LGTF_CHANGED);
    r.flags = static_cast<u8>(r.flags & ~LGTF_CHANGED);
    // A copy, not a reference, so the call gets equal coordinates from a separate object and the
    // comparison is by value.
    const MapPosition same = r.position;
    light_set_position(l, &same);
    EXPECT_FALSE(r.flags & LGTF_CHANGED);
    const MapPosition moved{1000, 1000, 384};
    light_set_position(l, &moved);
    EXPECT_TRUE(r.flags & LGTF_CHANGED);
    EXPECT_EQ(lt_val(light_get_position(l)->x), 1000);
}

// A static light whose intensity is set again is not drawn again; a new value marks every
// static light over the square it covered and resets the base map there.
TEST(LightRecords, AStaticChangeRedrawsTheAreaItLit) {
    lt_world();
    // At intensity 40 and size 2560 the radius is (10240 - 2560) / (10240 / 10) + 1 = 8 in whole
    // numbers. The square of a therefore spans subtiles 32 to 48, which takes in b at 43 and
    // leaves out the light at 90.
    const u16 a = lt_make(40, 40, 2560, 40, false), b = lt_make(43, 40, 2560, 40, false), far = lt_make(90, 90, 2560, 40, false);
    // The area covers all three lights, so every one is drawn and loses its changed mark before
    // the changes are tested.
    light_map_update_area(10, 10, 120, 120);
    for (u16 l : {a, b, far}) ASSERT_FALSE(game.lights[l].flags & LGTF_CHANGED);
    // Static lights are drawn into the base map, indexed row first: this is x 41, y 40, right
    // beside a.
    const u16 lit = game.light_map_base[40][41];
    ASSERT_GT(lit, LIGHT_AMBIENT_DYNAMIC * 256);
    light_set_intensity(a, 40);
    EXPECT_FALSE(game.lights[b].flags & LGTF_CHANGED);
    light_set_intensity(a, 20);
    EXPECT_TRUE(game.lights[a].flags & LGTF_CHANGED);
    EXPECT_TRUE(game.lights[b].flags & LGTF_CHANGED);
    EXPECT_FALSE(game.lights[far].flags & LGTF_CHANGED);
    // The base map falls back to the ambient level within light_set_intensity itself, before any
    // update has run.
    EXPECT_EQ(lt_val(game.light_map_base[40][41]), LIGHT_AMBIENT_DYNAMIC * 256);
    light_map_update_area(10, 10, 120, 120);
    EXPECT_GT(lt_val(game.light_map_base[40][41]), LIGHT_AMBIENT_DYNAMIC * 256);
    // Not strictly less: a is dimmer now, but a cell keeps the brighter of its lights, and b
    // reaches this one too.
    EXPECT_LE(lt_val(game.light_map_base[40][41]), lit);
}

// Animation runs once per light-map update for a dynamic light near the camera.
TEST(LightAnimation, SizeAndIntensityBounceBetweenTheirBounds) {
    lt_world();
    const u16 l = lt_make(50, 50, 512, 20, true);
    // The last argument is the starting direction, 1 for rising and 2 for falling, so size starts
    // upwards and intensity downwards.
    light_animate_size(l, 512, 1024, 200, 1);
    light_animate_intensity(l, 10, 30, 8, 2);
    light_set_anglexy_anim_step(l, 100);
    struct Step {
        u16 size;
        u8 size_direction;
        u8 intensity;
        u8 intensity_direction;
    };
    // A step past a bound stops on the bound and turns round. Size: 912 + 200 = 1112 becomes 1024,
    // direction 2; later 624 - 200 = 424 becomes 512, direction 1. Intensity: 12 - 8 = 4 becomes
    // 10, direction 1; later 26 + 8 = 34 becomes 30, direction 2.
    const Step steps[] = {
        {712, 1, 12, 2}, {912, 1, 10, 1}, {1024, 2, 18, 1}, {824, 2, 26, 1}, {624, 2, 30, 2}, {512, 1, 22, 2},
        {712, 1, 14, 2},
    };
    int n = 0;
    for (const Step& s : steps) {
        light_map_update_area(20, 20, 80, 80);
        ++n;
        const Light& r = game.lights[l];
        EXPECT_EQ(lt_val(r.size), s.size) << "update " << n;
        EXPECT_EQ(lt_val(r.size_direction), s.size_direction) << "update " << n;
        EXPECT_EQ(lt_val(r.intensity), s.intensity) << "update " << n;
        EXPECT_EQ(lt_val(r.intensity_direction), s.intensity_direction) << "update " << n;
        EXPECT_EQ(lt_val(r.anglexy), 100 * n) << "update " << n;
    }
    // Far from the camera nothing animates.
    light_map_update_area(200, 200, 230, 230);
    EXPECT_EQ(lt_val(game.lights[l].size), 712);
    // Size was rising at 712, so without this call the next update near the light would make it
    // 912.
    light_stop_animating_size(l);
    light_map_update_area(20, 20, 80, 80);
    EXPECT_EQ(lt_val(game.lights[l].size), 712);
}

// ---- The level's light file ----------------------------------------------------------------

std::vector<u8> lt_file(const std::vector<LightDesc>& lights, s32 stated) {
    std::vector<u8> f(4 + lights.size() * LIGHT_RECORD_SIZE);
    for (int i = 0; i < 4; ++i) f[i] = static_cast<u8>(static_cast<u32>(stated) >> (8 * i));
    for (size_t i = 0; i < lights.size(); ++i) std::memcpy(&f[4 + i * LIGHT_RECORD_SIZE], lights[i].bytes, 20);
    return f;
}

TEST(LightFile, BadFieldsAreBoundedWithAReportOrRefused) {
    struct Case {
        const char* what;
        LightDesc light;
        s32 result;
        u16 size;       // of light 1 when taken
        u8 flicker;     // its flicker value
        bool reported;
    };
    // Takes the record by value, so the good light stays untouched for the other cases. Two-byte
    // fields are stored low byte first and 2560 has a high byte of 10, so the size cases must set
    // both bytes: the low one alone would give 2660 and not 100.
    auto with = [](LightDesc d, int at, u8 v) {
        d.bytes[at] = v;
        return d;
    };
    const LightDesc good = lt_desc(30, 30, 2560, 30, false, 3);
    // A size from 1 to 255 is raised to one subtile, 256, with a report, while 0 is kept silently
    // as a light without reach. The bad angle has a high byte of 8, which makes it at least 2048,
    // past the last valid 2047, and the file is refused.
    const Case cases[] = {
        {"a good light", good, LEVEL_FILE_OK, 2560, 3, false},
        {"a size under a subtile", with(with(good, LDESC_SIZE, 100), LDESC_SIZE + 1, 0), LEVEL_FILE_OK, 256, 3, true},
        {"size 0", with(with(good, LDESC_SIZE, 0), LDESC_SIZE + 1, 0), LEVEL_FILE_OK, 0, 3, false},
        {"a flicker of eight bits", with(good, LDESC_FLICKER, 0x85), LEVEL_FILE_OK, 2560, 5, true},
        {"a dynamic flag", with(good, LDESC_DYNAMIC, 1), LEVEL_FILE_OK, 2560, 3, true},
        {"an angle past the circle", with(good, LDESC_ANGLEXY + 1, 0x08), LEVEL_FILE_BAD, 0, 0, false},
    };
    for (const Case& c : cases) {
        lt_world();
        const std::vector<u8> f = lt_file({c.light}, 1);
        // The pass with false is judged by its result alone; the pass with true must leave light 1
        // in place.
        EXPECT_EQ(decode_map_lgt(f.data(), static_cast<s32>(f.size()), false), c.result) << c.what;
        if (c.result != LEVEL_FILE_OK) continue;
        ASSERT_EQ(decode_map_lgt(f.data(), static_cast<s32>(f.size()), true), LEVEL_FILE_OK) << c.what;
        // The count runs from lt_world, so a report from either pass counts.
        EXPECT_EQ(report_error_count() != 0, c.reported) << c.what << ": " << report_error_last();
        ASSERT_EQ(light_is_allocated(1), 1) << c.what;
        const Light& l = game.lights[1];
        EXPECT_EQ(lt_val(l.size), c.size) << c.what;
        // The flicker value is held above the lowest bit of the field, hence the shift.
        EXPECT_EQ(l.flicker >> 1, c.flicker) << c.what;
        EXPECT_FALSE(l.flags & LGTF_DYNAMIC) << c.what;
        // Whatever the file held, the light draws without fault.
        light_map_update_area(0, 0, 80, 80);
    }
    // A count above what the lights hold takes the first 399 and says so.
    lt_world();
    // All 450 records are really in the file, so its length agrees with the stated count and only
    // the 399 usable slots limit what is taken.
    std::vector<LightDesc> many(450, good);
    const std::vector<u8> f = lt_file(many, 450);
    ASSERT_EQ(decode_map_lgt(f.data(), static_cast<s32>(f.size()), true), LEVEL_FILE_OK);
    EXPECT_EQ(lt_val(game.static_lights.count), 399);
    EXPECT_NE(std::string(report_error_last()).find("states 450 lights"), std::string::npos) << report_error_last();
}

} // namespace
