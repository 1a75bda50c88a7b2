/*
 * Turns a compact table of name runs into a hash table that maps a sound's name to its id. Fill
 * empties the table, expands the runs in order and passes each name with the next free number to
 * Insert, so the order of the runs is itself the numbering. Insert and Find both pick the chain
 * through Bucket and must go on agreeing on it. The bucket array is the one piece of shared state:
 * Insert allocates its nodes and Clear frees them. Until Fill or Insert has run, Find returns -1
 * for every name.
 */
#include "media/SoundNames.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace SoundNameTable {

namespace {
// One entry of a bucket's chain. The node owns its copy of the name, so callers may reuse or free
// their text once Insert returns.
struct Node {
    std::string name;
    int32_t id;
    Node* next;
};
// Heads of the chains, null for an empty bucket. As a static array it starts out all null, so
// Find, Count and Clear work before the first Fill.
Node* g_buckets[BUCKETS] = {};

// One run of names: a stem, then (with `digits` > 0) the numbers first..last written with
// that many digits, then the suffix. digits 0 is one name alone.
struct Run {
    // With digits 0 the stem is the complete name, even where it ends in a number or in "_l", as
    // "aaafoley_drip03_l" does; first, last and suffix are then not read.
    const char* stem;
    // Both ends are included: first 4, last 6 and digits 2 give 04, 05 and 06. Gaps in the
    // numbering need a run of their own, which is why some stems occur in several runs.
    int first, last, digits;
    // Follows the number: stem "dungeon_sfx", 16 to 18, suffix "_l" gives dungeon_sfx16_l,
    // dungeon_sfx17_l and dungeon_sfx18_l.
    const char* suffix;
};

// The names by sound id, in id order.
constexpr Run kRuns[] = {
    {"aaaenvir_d_frst", 1, 3, 2, ""}, {"aaaenvir_d_jung", 1, 3, 2, ""}, {"aaaenvir_d_swmp", 1, 2, 2, ""},
    {"aaaenvir_n_frst", 1, 2, 2, ""}, {"aaaenvir_n_gen", 1, 2, 2, ""}, {"aaaenvir_n_jung", 1, 2, 2, ""},
    {"aaaenvir_n_swmp", 1, 2, 2, ""}, {"aaaenvir_watr", 1, 2, 2, "_l"}, {"aaaenvir_wave", 1, 2, 2, "_l"},
    {"aaaenvir_wind", 1, 3, 2, "_l"}, {"aaafoley_bird", 1, 9, 2, ""}, {"aaafoley_bubl", 1, 2, 2, "_l"},
    {"aaafoley_drip", 1, 2, 2, ""}, {"aaafoley_drip03_l", 0, 0, 0, ""}, {"aaafoley_splash", 1, 3, 2, ""},
    {"aaafoley_thundr", 1, 2, 2, ""}, {"actions_anvil", 0, 0, 0, ""}, {"actions_bellows", 0, 0, 0, ""},
    {"actions_chstcls3", 0, 0, 0, ""}, {"actions_chstopn2", 0, 0, 0, ""}, {"actions_drawercl", 0, 0, 0, ""},
    {"actions_drawerop", 0, 0, 0, ""}, {"actions_drink01", 0, 0, 0, ""}, {"actions_drink05", 0, 0, 0, ""},
    {"actions_dropgem", 1, 3, 1, ""}, {"actions_dropmny", 1, 3, 1, ""}, {"actions_drum01", 0, 0, 0, ""},
    {"actions_drum01_b", 0, 0, 0, ""}, {"actions_eat01", 0, 0, 0, ""}, {"actions_eat03", 0, 0, 0, ""},
    {"actions_eat06", 0, 0, 0, ""}, {"actions_flute01", 0, 0, 0, ""}, {"actions_glasbrk", 1, 4, 1, ""},
    {"actions_hamer01", 0, 0, 0, ""}, {"actions_harp01", 0, 0, 0, ""}, {"actions_harp01_b", 0, 0, 0, ""},
    {"actions_harp02", 0, 0, 0, ""}, {"actions_harp02_b", 0, 0, 0, ""}, {"actions_igntorch", 0, 0, 0, ""},
    {"actions_leather1", 0, 0, 0, ""}, {"actions_lever", 1, 2, 2, ""}, {"actions_lever05", 0, 0, 0, ""},
    {"actions_lute01", 0, 0, 0, ""}, {"actions_lute01_b", 0, 0, 0, ""}, {"actions_pouring", 0, 0, 0, ""},
    {"actions_rustle", 0, 0, 0, ""}, {"actions_swallow2", 0, 0, 0, ""}, {"actions_switch01", 0, 0, 0, ""},
    {"actions_tamborin", 0, 0, 0, ""}, {"actions_tambrn_b", 0, 0, 0, ""}, {"actions_torch01", 0, 0, 0, ""},
    {"actions_turnpage", 0, 0, 0, ""}, {"actions_unsheth1", 0, 0, 0, ""}, {"actions_usecloth", 0, 0, 0, ""},
    {"actions_uselethr", 0, 0, 0, ""}, {"actions_uselthr1", 0, 0, 0, ""}, {"animals_aligatr", 1, 5, 1, ""},
    {"animals_bear", 1, 5, 1, ""}, {"animals_bull", 1, 5, 1, ""}, {"animals_cat", 1, 5, 1, ""},
    {"animals_chicken", 1, 5, 1, ""}, {"animals_cougar", 1, 5, 1, ""}, {"animals_cow", 1, 5, 1, ""},
    {"animals_crow", 1, 5, 1, ""}, {"animals_deer", 3, 5, 1, ""}, {"animals_dog", 1, 5, 1, ""},
    {"animals_dolphin", 1, 5, 1, ""}, {"animals_eagle", 1, 5, 1, ""}, {"animals_frstbrd", 1, 5, 1, ""},
    {"animals_goat", 1, 5, 1, ""}, {"animals_gorilla", 1, 5, 1, ""}, {"animals_grizzly", 1, 5, 1, ""},
    {"animals_horse", 1, 5, 1, ""}, {"animals_jungbrd", 1, 5, 1, ""}, {"animals_lion", 1, 5, 1, ""},
    {"animals_llama", 3, 5, 1, ""}, {"animals_panther", 1, 5, 1, ""}, {"animals_parrot", 1, 5, 1, ""},
    {"animals_pig", 1, 5, 1, ""}, {"animals_rabbit", 3, 5, 1, ""}, {"animals_rat", 1, 5, 1, ""},
    {"animals_raven", 1, 5, 1, ""}, {"animals_sheep", 1, 5, 1, ""}, {"animals_snake", 1, 5, 1, ""},
    {"animals_walrus", 1, 5, 1, ""}, {"animals_wolf", 1, 5, 1, ""}, {"doors_open01a", 0, 0, 0, ""},
    {"doors_open03a", 0, 0, 0, ""}, {"doors_open04b", 0, 0, 0, ""}, {"doors_open09", 0, 0, 0, ""},
    {"doors_portclos", 0, 0, 0, ""}, {"doors_portcul", 4, 5, 1, ""}, {"doors_shut03a", 0, 0, 0, ""},
    {"doors_shut07a", 0, 0, 0, ""}, {"doors_shut14b", 0, 0, 0, ""}, {"doors_shut17", 0, 0, 0, ""},
    {"dungeon_sfx", 1, 2, 2, ""}, {"dungeon_sfx", 4, 6, 2, ""}, {"dungeon_sfx08", 0, 0, 0, ""},
    {"dungeon_sfx", 10, 11, 2, ""}, {"dungeon_sfx12_l", 0, 0, 0, ""}, {"dungeon_sfx13", 0, 0, 0, ""},
    {"dungeon_sfx14_l", 0, 0, 0, ""}, {"dungeon_sfx15", 0, 0, 0, ""}, {"dungeon_sfx", 16, 18, 2, "_l"},
    {"dungeon_sfx", 20, 22, 2, "_l"}, {"elementl_airelem", 1, 5, 1, ""}, {"elementl_erthel", 1, 5, 1, ""},
    {"elementl_firelem", 1, 5, 1, ""}, {"elementl_watrel", 1, 5, 1, ""}, {"explode_exp01", 0, 0, 0, ""},
    {"explode_exp", 4, 6, 2, ""}, {"footstep_bigfoot", 1, 2, 1, ""}, {"footstep_feet01a", 0, 0, 0, ""},
    {"footstep_feet01b", 0, 0, 0, ""}, {"footstep_feet03a", 0, 0, 0, ""}, {"footstep_feet03b", 0, 0, 0, ""},
    {"footstep_feet05a", 0, 0, 0, ""}, {"footstep_feet05b", 0, 0, 0, ""}, {"footstep_feet08a", 0, 0, 0, ""},
    {"footstep_feet08b", 0, 0, 0, ""}, {"footstep_feet10a", 0, 0, 0, ""}, {"footstep_feet10b", 0, 0, 0, ""},
    {"footstep_feet12a", 0, 0, 0, ""}, {"footstep_feet12b", 0, 0, 0, ""}, {"footstep_feet13a", 0, 0, 0, ""},
    {"footstep_feet13b", 0, 0, 0, ""}, {"footstep_feet14a", 0, 0, 0, ""}, {"footstep_feet14b", 0, 0, 0, ""},
    {"footstep_feet15a", 0, 0, 0, ""}, {"footstep_feet15b", 0, 0, 0, ""}, {"footstep_feet15c", 0, 0, 0, ""},
    {"footstep_feet15d", 0, 0, 0, ""}, {"hits_hit", 1, 22, 2, ""}, {"human_foomph01", 0, 0, 0, ""},
    {"human_foomph", 6, 9, 2, ""}, {"human_f_die_", 1, 4, 2, ""}, {"human_moomph", 1, 5, 2, ""},
    {"human_moomph13", 0, 0, 0, ""}, {"human_m_die_", 1, 4, 2, ""}, {"magic_fyrbal", 1, 3, 2, ""},
    {"monster_corpsr1", 0, 0, 0, ""}, {"monster_corpsr", 3, 5, 1, ""}, {"monster_daemon", 1, 5, 1, ""},
    {"monster_dragon", 1, 5, 1, ""}, {"monster_ettin", 1, 5, 1, ""}, {"monster_gargyl", 1, 5, 1, ""},
    {"monster_gazer", 1, 5, 1, ""}, {"monster_ghost", 1, 5, 1, ""}, {"monster_gispidr", 1, 5, 1, ""},
    {"monster_grat", 1, 5, 1, ""}, {"monster_gscorp", 1, 5, 1, ""}, {"monster_harpy", 1, 5, 1, ""},
    {"monster_headls", 1, 5, 1, ""}, {"monster_liche", 1, 5, 1, ""}, {"monster_lzrdmn", 1, 5, 1, ""},
    {"monster_mngbat", 1, 5, 1, ""}, {"monster_ogre", 1, 5, 1, ""}, {"monster_orc", 1, 5, 1, ""},
    {"monster_ratman", 1, 5, 1, ""}, {"monster_reaper", 1, 5, 1, ""}, {"monster_seaserp1", 0, 0, 0, ""},
    {"monster_seaserp", 3, 5, 1, ""}, {"monster_skletn", 1, 5, 1, ""}, {"monster_slime", 1, 5, 1, ""},
    {"monster_troll", 1, 5, 1, ""}, {"monster_wisp", 1, 5, 1, ""}, {"monster_zombie", 1, 5, 1, ""},
    {"spells_elec_l", 0, 0, 0, ""}, {"spells_fire_l", 0, 0, 0, ""}, {"spells_hiss_l", 0, 0, 0, ""},
    {"c01_clumsy", 0, 0, 0, ""}, {"c01_cure", 0, 0, 0, ""}, {"c01_curse", 0, 0, 0, ""},
    {"c01_c_food", 0, 0, 0, ""}, {"c01_c_light", 0, 0, 0, ""}, {"c01_feblmind", 0, 0, 0, ""},
    {"c01_m_arrow", 0, 0, 0, ""}, {"c01_weaken", 0, 0, 0, ""}, {"c02_agility", 0, 0, 0, ""},
    {"c02_archcure", 0, 0, 0, ""}, {"c02_birdseye", 0, 0, 0, ""}, {"c02_bless", 0, 0, 0, ""},
    {"c02_cunning", 0, 0, 0, ""}, {"c02_identify", 0, 0, 0, ""}, {"c02_protect", 0, 0, 0, ""},
    {"c02_strength", 0, 0, 0, ""}, {"c02_trap", 0, 0, 0, ""}, {"c02_untrap", 0, 0, 0, ""},
    {"c03_harm", 0, 0, 0, ""}, {"c03_heal", 0, 0, 0, ""}, {"c03_magic_fyrbal01", 0, 0, 0, ""},
    {"c03_m_lock", 0, 0, 0, ""}, {"c03_teleknes", 0, 0, 0, ""}, {"c03_walstone", 0, 0, 0, ""},
    {"c04_aprotect", 0, 0, 0, ""}, {"c04_manadran", 0, 0, 0, ""}, {"c04_manavamp", 0, 0, 0, ""},
    {"c04_mark", 0, 0, 0, ""}, {"c04_masscurs", 0, 0, 0, ""}, {"c04_recall", 0, 0, 0, ""},
    {"c04_reveal", 0, 0, 0, ""}, {"c04_teleport", 0, 0, 0, ""}, {"c04_unlock", 0, 0, 0, ""},
    {"c05_bladsprt", 0, 0, 0, ""}, {"c05_dispfild", 0, 0, 0, ""}, {"c05_gratheal", 0, 0, 0, ""},
    {"c05_invisibl", 0, 0, 0, ""}, {"c05_paralyze", 0, 0, 0, ""}, {"c05_poison", 0, 0, 0, ""},
    {"c05_thundr01", 0, 0, 0, ""}, {"c06_explode", 0, 0, 0, ""}, {"c06_flamstrk", 0, 0, 0, ""},
    {"c06_massdisp", 0, 0, 0, ""}, {"c06_nrgybolt", 0, 0, 0, ""}, {"c06_parafild", 0, 0, 0, ""},
    {"c06_posnfild", 0, 0, 0, ""}, {"c07_earthqke", 0, 0, 0, ""}, {"c07_gatetrvl", 0, 0, 0, ""},
    {"c07_morph", 0, 0, 0, ""}, {"c07_nergyfld", 0, 0, 0, ""}, {"c07_nrgywind", 0, 0, 0, ""},
    {"c08_dethvrtx", 0, 0, 0, ""}, {"c08_mindblst", 0, 0, 0, ""}, {"c08_resurect", 0, 0, 0, ""},
    {"c08_sumncrtr", 0, 0, 0, ""}, {"c08_sumndemn", 0, 0, 0, ""}, {"c08_sumnelem", 0, 0, 0, ""},
    {"traps_blade", 1, 5, 2, ""}, {"traps_boulder", 1, 2, 1, ""}, {"traps_crumble", 1, 4, 1, ""},
    {"traps_dart", 1, 2, 2, ""}, {"traps_flame01", 0, 0, 0, ""}, {"traps_flame03", 0, 0, 0, ""},
    {"traps_flame05", 0, 0, 0, ""}, {"traps_mushrm", 1, 3, 2, ""}, {"traps_spike", 1, 4, 2, ""},
    {"traps_vapor", 1, 3, 2, ""}, {"weapons_axe01", 0, 0, 0, ""}, {"weapons_blunt01", 0, 0, 0, ""},
    {"weapons_crossbow", 0, 0, 0, ""}, {"weapons_gilotin1", 0, 0, 0, ""}, {"weapons_hvyswrd1", 0, 0, 0, ""},
    {"weapons_hvyswrd4", 0, 0, 0, ""}, {"weapons_swish", 1, 3, 2, ""}, {"weapons_sword1", 0, 0, 0, ""},
    {"weapons_sword7", 0, 0, 0, ""}, {"z_end_carpntry", 0, 0, 0, ""}, {"z_end_dye", 0, 0, 0, ""},
    {"z_end_fshsplsh", 0, 0, 0, ""}, {"z_end_liquid", 0, 0, 0, ""}, {"z_end_lockpick", 0, 0, 0, ""},
    {"z_end_mortar", 0, 0, 0, ""}, {"z_end_mystery", 1, 3, 1, ""}, {"z_end_poison", 0, 0, 0, ""},
    {"z_end_powder", 0, 0, 0, ""}, {"z_end_scissors", 0, 0, 0, ""}, {"z_end_scribe", 0, 0, 0, ""},
    {"z_end_spirtspk", 0, 0, 0, ""}, {"z_horseft2", 0, 0, 0, ""}, {"z_horseft1", 0, 0, 0, ""},
    {"monster_spider_warrior_", 1, 5, 1, ""}, {"monster_spider_drone_", 1, 5, 1, ""},
    {"monster_spider_queen_", 1, 5, 1, ""}, {"monster_cyclops_", 1, 5, 1, ""},
    {"monster_cyclops_boss_", 1, 5, 1, ""}, {"monster_frog_big_", 1, 5, 1, ""},
    {"monster_frog_small_", 1, 5, 1, ""}, {"monster_desertbird1_", 1, 5, 1, ""},
    {"monster_desertbird2_", 1, 5, 1, ""}, {"monster_snake_warrior_", 1, 5, 1, ""},
    {"monster_snake_mage_", 1, 5, 1, ""}, {"monster_snake_queen_", 1, 5, 1, ""},
    {"monster_lava_lizard_", 1, 5, 1, ""},
};
} // namespace

// The result lies in 0 to BUCKETS - 1 and can index g_buckets directly. An empty name gives 0. The
// pointer must not be null, so Insert and Find test it before they call. Example: "ab" gives 97
// after the first letter, then 97 * 64 + 98 = 6306, and 6306 mod 293 = 153.
int32_t Bucket(const char* name) {
    int32_t h = 0;
    for (const char* c = name; *c; ++c) {
        // Reducing at each character keeps h at 292 or less, so the product stays near 18,800 and
        // cannot overflow however long the name is. The signed cast gives the same bucket on
        // platforms where plain char is unsigned.
        h = (h * 64 + int32_t(static_cast<signed char>(*c))) % BUCKETS;
        // A byte above 127 counts as negative, and % keeps the sign of the left operand. The
        // remainder is above -293, so adding BUCKETS once is enough: a first byte of -128 gives
        // 165.
        if (h < 0) h += BUCKETS;
    }
    return h;
}

// Does not look for an existing entry. If a name is inserted twice both nodes stay in the chain,
// and Find returns the id of the earlier one because new nodes go to the tail.
void Insert(const char* name, int32_t id) {
    // A null name is dropped without a trace; in Fill its id would still be used up, because the
    // counter is raised in the call.
    if (!name) return;
    Node* node = new Node{name, id, nullptr};
    // Points at the link to be changed rather than at a node, so an empty bucket and the end of a
    // chain are handled by the same assignment.
    Node** tail = &g_buckets[Bucket(name)];
    while (*tail) tail = &(*tail)->next;
    *tail = node;
}

// Can be called again at any time: the table is emptied first, so a second call leaves the same
// names and ids and no duplicates. Entries added separately through Insert are lost by it.
void Fill() {
    Clear();
    // Runs on across all runs and is raised once per name. The first run of three names takes ids
    // 0 to 2, the next one 3 to 5, then 6 and 7. Adding, removing or lengthening a run shifts the
    // id of every name after it.
    int32_t id = 0;
    // Scratch space for one generated name at a time, which Insert copies. The longest names built
    // from the present runs have 24 characters; snprintf would cut a name that did not fit, and
    // Find would then miss it.
    char name[64];
    for (const Run& run : kRuns) {
        if (run.digits == 0) {
            Insert(run.stem, id++);
            continue;
        }
        for (int n = run.first; n <= run.last; ++n) {
            // The asterisk takes the field width from run.digits and the 0 pads with zeros, so 1
            // becomes "01" with two digits and "1" with one. The width is a minimum: a number with
            // more digits is written in full.
            std::snprintf(name, sizeof name, "%s%0*d%s", run.stem, run.digits, n, run.suffix);
            Insert(name, id++);
        }
    }
}

// Frees each node and leaves the table ready for use again.
void Clear() {
    // The loop variable is a reference to the bucket itself, so the last step of the inner loop
    // leaves null there and no pointer to a freed node remains.
    for (Node*& head : g_buckets) {
        while (head) {
            // Has to be read before the delete, since the link is part of the node being freed.
            Node* next = head->next;
            delete head;
            head = next;
        }
    }
}

// The comparison is exact, including upper and lower case and the "_l" ending. Only the chain of
// the name's own bucket is searched.
int32_t Find(const char* name) {
    if (!name) return -1;
    for (const Node* n = g_buckets[Bucket(name)]; n; n = n->next)
        if (n->name == name) return n->id;
    // Cannot be mistaken for a result of Fill, whose ids start at 0. Callers must test for a
    // negative value, not for zero.
    return -1;
}

// Counts by walking every chain, so the cost grows with the table, and a name inserted twice
// counts twice.
int32_t Count() {
    int32_t count = 0;
    for (const Node* head : g_buckets)
        for (const Node* n = head; n; n = n->next) ++count;
    return count;
}

} // namespace SoundNameTable
