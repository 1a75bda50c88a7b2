// Path search for the player: a best-first (A*) search over map cells, every move checked
// with the step test. It serves the server's pathfinding request, following a mobile and
// the game view's walking to a clicked point; the found path is a chain of nodes that the
// game view's walker follows step by step.
#pragma once
#include <cstdint>

class CMobile;

struct PathNode {
    float f = 0, h = 0, g = 0;
    int32_t x = 0, y = 0, z = 0;
    PathNode* parent = nullptr;
    PathNode* next = nullptr; // the following node of a found path
    PathNode* children[8] = {};
    PathNode* listNext = nullptr; // the open or closed list
    int32_t inOpen = 0;
};

// What the game view's walker follows.
struct PathfindingState {
    bool active = false;
    PathNode* start = nullptr;
    PathNode* current = nullptr;
    int32_t targetX = 0, targetY = 0, targetZ = 0;
    int32_t facing = 0;
};
extern PathfindingState pathfinding;

namespace PathManager {

// Nodes expanded at most, whatever the caller's limit.
constexpr int32_t MAX_EXPANDED = 5000;

void startup();
void shutdown();
// The goal node of a path from the start to within `goalRange` cells (and 8 in height) of
// the goal, expanding at most `stepLimit` nodes; null when there is none. A found path's
// nodes stay until FreeLists; a failed search leaves nothing allocated.
PathNode* FindPath(int32_t sx, int32_t sy, int32_t sz, int32_t gx, int32_t gy, int32_t gz, int32_t stepLimit,
                   int32_t goalRange);
// Frees every node of the last search.
void FreeLists();
// Nodes allocated and not yet freed (for checks).
int32_t LiveNodes();
// Tests: allocations after `count` more fail (-1: never).
void FailAllocationsAfter(int32_t count);
// Sets each node's next link along the found path and answers its start node.
PathNode* LinkPathNodes(PathNode* goal);

} // namespace PathManager

// The server's pathfinding request: one in 19 is carried out, from where the queued steps
// will put the player.
void StartPathfinding(int32_t x, int32_t y, int32_t z);
// Puts the request counter back (login, tests).
void ResetPathfindingRequests();
// The followed mobile moved: when it is not within 3 cells, a path toward it is searched
// (dropping a path being walked), or following reports that it cannot get there; false
// then (the mobile's handling ends there).
bool FollowMobileStep(CMobile* mobile);
