// Season art remapping: land tiles read from the map and static items made from the
// statics files are drawn with other graphics in some seasons. Items sent by the server
// are never remapped.
#pragma once
#include <cstdint>

// Season 4 is the desolation season (the configuration's Desolation setting decides
// whether the server may choose it).
constexpr int32_t SEASON_DESOLATION = 4;
constexpr int32_t SEASON_LAND_TABLE_SIZE = 16384;

// The current season 0..4; 1 at start and after each world reset.
extern int32_t Season;
// The current map facet (0 = the first), told by the server; 0 after each world reset.
extern int32_t CurrentFacet;

// Builds the four land tables (one per season 0..3); the first land lookup does it.
void BuildSeasonLandTables();
// Land graphic as drawn in the current season. A graphic outside 0..16383 (32769 marks a
// cell outside the map) and every graphic in season 4 or an unknown season is unchanged.
int32_t SeasonMapLandId(int32_t graphic);
// Static item graphic as drawn in the current season (seasons 0, 2 and 4 change some).
int32_t SeasonMapStaticId(int32_t graphic);
// The fixed maps of seasons 2 and 4, whatever the current season.
int32_t SeasonMapStaticId2(int32_t graphic);
int32_t SeasonMapStaticId4(int32_t graphic);
