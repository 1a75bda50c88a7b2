/*
 * Swaps graphic numbers by the global Season, which is read afresh at each lookup, so a change of
 * season needs no rebuild. Land goes through tables filled on first use, while statics go through
 * switch statements that need no setup. A graphic without an entry of its own comes back as it was
 * given.
 */
#include "world/Season.h"

#include <initializer_list>

int32_t Season = 1;
int32_t CurrentFacet = 0;

namespace {

int32_t g_landTables[4][SEASON_LAND_TABLE_SIZE];
bool g_landTablesBuilt = false;

// Season 0: winter dress of the trees and bushes.
int32_t mapStatic0(int32_t g) {
    switch (g) {
    case 3239: return 3204;
    case 3244: return 3142;
    case 3245: return 3144;
    case 3246: case 3253: return 3146;
    case 3247: return 3150;
    case 3248: return 3149;
    case 3254: case 3341: case 3348: return 3371;
    case 3340: return 3369;
    case 3342: return 3262;
    case 3343: return 3263;
    case 3344: return 3264;
    case 3345: return 3207;
    case 3346: return 3128;
    case 3347: return 3375;
    default: return g;
    }
}

} // namespace

void BuildSeasonLandTables() {
    // Every table starts as the identity, so the lines below list only the exceptions. Tables 0 to
    // 2 get none, and land in those seasons keeps its graphic.
    for (auto& table : g_landTables)
        for (int32_t i = 0; i < SEASON_LAND_TABLE_SIZE; ++i) table[i] = i;
    int32_t* t = g_landTables[3];
    for (int32_t g : {196, 248, 1521, 1529}) t[g] = 282;
    for (int32_t g : {197, 249, 1522, 1530, 1533, 1536}) t[g] = 283;
    for (int32_t g : {198, 250, 1523, 1531, 1534, 1537, 1539}) t[g] = 284;
    for (int32_t g : {199, 251, 1524, 1532, 1535, 1538, 1540}) t[g] = 285;
    t[206] = 1472;
    // A run of six neighbours moves as a block: 804 becomes 913 and 809 becomes 918.
    for (int32_t i = 0; i < 6; ++i) t[804 + i] = 913 + i;
    g_landTablesBuilt = true;
}

int32_t SeasonMapLandId(int32_t graphic) {
    if (!g_landTablesBuilt) BuildSeasonLandTables();
    if (graphic < 0 || graphic >= SEASON_LAND_TABLE_SIZE) return graphic;
    // Season 4 is valid for statics but has no row in the land tables, so it must leave before the
    // index below.
    if (Season < 0 || Season > 3) return graphic;
    return g_landTables[Season][graphic];
}

int32_t SeasonMapStaticId2(int32_t g) {
    switch (g) {
    case 3204: case 3248: return 6946;
    case 3211: case 3212: case 3213: case 3214: return 3270;
    case 3230: case 3305: return 3391;
    case 3239: return 3144;
    case 3244: return 6943;
    case 3245: return 6944;
    case 3246: return 6945;
    case 3247: return 3341;
    case 3253: return 3344;
    case 3254: return 3371;
    case 3271: return 3150;
    // Each of these takes the graphic after it: 3278 becomes 3279, which has no case and stays
    // 3279, so both look the same.
    case 3278: case 3281: case 3284: case 3291: case 3294: case 3297: case 3300: case 3303: return g + 1;
    case 3306: return 3392;
    case 3477: return 3479;
    case 3481: return 3483;
    default: return g;
    }
}

int32_t SeasonMapStaticId4(int32_t g) {
    switch (g) {
    case 3127: case 3128: case 3143: case 3146: case 3147: case 3149: case 3212: case 3213: case 3219:
    case 3220: case 3224: case 3231: case 3232: case 3233: case 3234: case 3235: case 3236: case 3248:
    case 3249: case 3250: case 3251: case 3252: case 3255: case 3269: case 3340: case 3341: case 3342:
    case 3344: case 3346: case 3347: case 3352: case 3353: case 3375:
        // Many graphics share one result, so the original can't be recovered from a mapped value.
        return 7086;
    case 3141: case 3144: case 3150: case 3205: case 3239: case 3246: case 3247: case 3253: case 3349:
    case 3369:
        return 7068;
    case 3142: case 3145: case 3254: return 7069;
    case 3148: return 6934;
    case 3204: case 3211: return 7044;
    case 3214: case 3225: case 3244: case 3257: case 3258: case 3259: case 3260: case 3261: case 3262:
    case 3350:
        return 7053;
    case 3230: return 4482;
    case 3245: return 6881;
    case 3256: return 7402;
    case 3271: return 6925;
    case 3305: return 3799;
    case 3306: return 3391;
    case 3343: return 6940;
    case 3345: case 3348: case 3351: return 4651;
    case 3371: return 6933;
    case 7038: return 7732;
    default: return g;
    }
}

int32_t SeasonMapStaticId(int32_t graphic) {
    // Pass the unmapped graphic, as results aren't meant to be chained across seasons: 3239 gives
    // 3144 in season 2, but its season 0 result 3204 would give 6946.
    switch (Season) {
    case 0: return mapStatic0(graphic);
    case 2: return SeasonMapStaticId2(graphic);
    case SEASON_DESOLATION: return SeasonMapStaticId4(graphic);
    default: return graphic;
    }
}
