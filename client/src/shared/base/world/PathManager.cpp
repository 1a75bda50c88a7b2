/*
 * Searches the map for a walkable route, keeping its nodes in a file-wide open and closed list
 * with a hash index across both. Each FindPath frees the nodes of the search before it, so only
 * one path exists at a time and the chain in `pathfinding` lasts until the next search or
 * FreeLists. The request and follow functions therefore drop the walked path first, then search,
 * and pass a found goal to takePath, which links the chain forwards and publishes it.
 */
#include "world/PathManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/KVReport.h"
#include "platform/System.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/StepTest.h"
#include "world/Walking.h"
#include "world/WorldHooks.h"

PathfindingState pathfinding;

namespace PathManager {
namespace {

// The open list (sorted by f when each node went in; among equal f the newest first) and
// the closed list (the newest first), each behind a dummy head.
PathNode* g_open = nullptr;
PathNode* g_closed = nullptr;
int32_t g_expanded = 0;
int32_t g_live = 0;
// Allocations still allowed; -1 sets no limit and is never counted down.
int32_t g_allocationsLeft = -1;
// Nodes whose lower cost is being passed on to their children.
std::vector<PathNode*> g_stack;

// An index of every node of both lists by cell and height, beside the lists (whose order
// decides ties): open addressing, emptied between searches by a generation stamp.
constexpr uint32_t INDEX_SLOTS = 1u << 17; // above 8 children for each of 5000 nodes
// A slot is occupied only while its stamp equals g_stamp; any other stamp means empty, whatever
// key and node still hold.
struct IndexSlot {
    uint64_t key;
    PathNode* node;
    uint32_t stamp;
};
IndexSlot* g_index = nullptr;
uint32_t g_stamp = 0;

uint64_t cellKey(int32_t x, int32_t y, int32_t z) {
    // x fills the upper 32 bits, y the next 24 and z the lowest 8. Heights 5 and 261 give the same
    // key, which is why findNode also compares the real coordinates.
    return (uint64_t(uint32_t(x)) << 32) ^ (uint64_t(uint32_t(y) & 0xffffff) << 8) ^ uint64_t(uint8_t(z));
}

uint32_t slotOf(uint64_t key) {
    uint64_t h = key * 0x9E3779B97F4A7C15ull;
    // Shifting a 64-bit product by 47 leaves its top 17 bits, exactly the range of the 2^17 slots.
    // A different INDEX_SLOTS needs a different shift.
    return uint32_t(h >> 47) & (INDEX_SLOTS - 1);
}

PathNode* findNode(int32_t x, int32_t y, int32_t z) {
    const uint64_t key = cellKey(x, y, z);
    for (uint32_t i = slotOf(key);; i = (i + 1) & (INDEX_SLOTS - 1)) {
        IndexSlot& s = g_index[i];
        // An empty slot ends the probe. That is valid because entries are not removed during a
        // search, and the loop relies on the table never filling up.
        if (s.stamp != g_stamp) return nullptr;
        if (s.key == key && s.node->x == x && s.node->y == y && s.node->z == z) return s.node;
    }
}

// Does not look for an existing entry; FindPath calls findNode first, so each cell and height
// enters once.
void indexNode(PathNode* n) {
    const uint64_t key = cellKey(n->x, n->y, n->z);
    for (uint32_t i = slotOf(key);; i = (i + 1) & (INDEX_SLOTS - 1)) {
        IndexSlot& s = g_index[i];
        if (s.stamp != g_stamp) {
            s = IndexSlot{key, n, g_stamp};
            return;
        }
    }
}

void newIndex() {
    if (!g_index) g_index = static_cast<IndexSlot*>(std::calloc(INDEX_SLOTS, sizeof(IndexSlot)));
    // Raising the stamp empties the whole table without touching it. Stamp 0 marks fresh slots, so
    // when the counter wraps the table is wiped and counting resumes at 1.
    if (++g_stamp == 0) {
        std::memset(g_index, 0, INDEX_SLOTS * sizeof(IndexSlot));
        g_stamp = 1;
    }
}

PathNode* allocNode() {
    if (g_allocationsLeft == 0) return nullptr;
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    void* p = std::calloc(1, sizeof(PathNode));
    if (!p) return nullptr;
    ++g_live;
    return new (p) PathNode();
}

void freeNode(PathNode* n) {
    if (!n) return;
    --g_live;
    // No destructor runs; this suffices as long as PathNode owns nothing itself.
    std::free(n);
}

void freeList(PathNode*& head) {
    PathNode* n = head;
    while (n) {
        PathNode* next = n->listNext;
        freeNode(n);
        n = next;
    }
    head = nullptr;
}

float distance(int32_t x, int32_t y, int32_t z, int32_t gx, int32_t gy, int32_t gz) {
    const float dx = float(gx - x), dy = float(gy - y), dz = float(gz - z);
    // Height weighs as much as cells do: 3 across, 4 down and no climb give 5.
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void addChild(PathNode* parent, PathNode* child) {
    // The first free slot is taken. Eight are enough because a node is expanded once, in eight
    // directions.
    for (PathNode*& slot : parent->children)
        if (!slot) {
            slot = child;
            return;
        }
}

// A closed node reached more cheaply: its children, and theirs, take the shorter way.
void passOnCost(PathNode* node) {
    g_stack.clear();
    g_stack.push_back(node);
    while (!g_stack.empty()) {
        PathNode* p = g_stack.back();
        g_stack.pop_back();
        for (PathNode* c : p->children) {
            // Only a child that gets cheaper is changed and followed further, which also ends the
            // loop when children form a cycle. If the parent's cost drops from 6 to 4, a child at
            // 7 becomes 5, while one at 5 keeps its other parent.
            if (!c || c->g <= p->g + 1) continue;
            c->parent = p;
            c->g = p->g + 1;
            c->f = c->g + c->h;
            g_stack.push_back(c);
        }
    }
}

void insertOpen(PathNode* n) {
    PathNode* at = g_open;
    while (at->listNext && at->listNext->f < n->f) at = at->listNext;
    n->listNext = at->listNext;
    at->listNext = n;
    n->inOpen = 1;
    // A node is indexed once, here; its later move to the closed list leaves the entry valid.
    indexNode(n);
}

// Whether the node may move in direction d, and the height it gets there.
bool canMove(const PathNode* n, int32_t d, int32_t& z) {
    using StepTest::DX;
    using StepTest::DY;
    if (!TestStep(n->x + DX[d], n->y + DY[d], n->z, d, z)) return false;
    // An odd direction also needs both directions beside it to be passable: 7 needs 6 and 0. The
    // heights of those side steps are thrown away.
    if ((d & 1) == 0) return true;
    const int32_t ccw = (d + 7) & 7, cw = (d + 1) & 7;
    int32_t other;
    return TestStep(n->x + DX[ccw], n->y + DY[ccw], n->z, ccw, other) &&
           TestStep(n->x + DX[cw], n->y + DY[cw], n->z, cw, other);
}

// Frees both lists, heads included, so a failed search leaves no nodes behind.
PathNode* fail() {
    FreeLists();
    return nullptr;
}

PathNode* outOfMemory() {
    plat::messageBox("Failed to calloc memory.", "Oops.");
    return fail();
}

} // namespace

void startup() {
    KVReport::verbose("PathManager::startup: begin.\n");
    g_open = g_closed = nullptr;
    g_expanded = 0;
    g_stack.reserve(64);
    pathfinding = PathfindingState{};
}

void shutdown() {
    FreeLists();
    std::free(g_index);
    g_index = nullptr;
    g_stack = {};
}

int32_t LiveNodes() { return g_live; }
void FailAllocationsAfter(int32_t count) { g_allocationsLeft = count; }

void FreeLists() {
    freeList(g_open);
    freeList(g_closed);
}

PathNode* FindPath(int32_t sx, int32_t sy, int32_t sz, int32_t gx, int32_t gy, int32_t gz, int32_t stepLimit,
                   int32_t goalRange) {
    // Nodes of an earlier search nobody freed go first.
    FreeLists();
    newIndex();
    if (!g_index) return outOfMemory();
    g_expanded = 0;
    g_open = allocNode();
    g_closed = allocNode();
    PathNode* start = allocNode();
    if (!g_open || !g_closed || !start) {
        // The start node is in no list yet, so FreeLists would miss it.
        freeNode(start);
        return outOfMemory();
    }
    start->x = sx;
    start->y = sy;
    start->z = sz;
    start->h = distance(sx, sy, sz, gx, gy, gz);
    start->f = start->h;
    insertOpen(start);
    const int32_t limit = stepLimit < MAX_EXPANDED ? stepLimit : MAX_EXPANDED;

    for (;;) {
        PathNode* node = g_open->listNext;
        if (!node) return fail();
        g_open->listNext = node->listNext;
        // The node joins the closed list before the goal test, so a returned goal is still owned
        // by a list and freed with the rest.
        node->inOpen = 0;
        node->listNext = g_closed->listNext;
        g_closed->listNext = node;
        // The start counts as the first node: with a limit of 100, the hundredth may still be the
        // goal and the next one ends the search.
        if (++g_expanded > limit) return fail();
        if (std::abs(gx - node->x) <= goalRange && std::abs(gy - node->y) <= goalRange && std::abs(gz - node->z) <= 8)
            return node;

        for (int32_t d = 0; d < 8; ++d) {
            int32_t z = 0;
            if (!canMove(node, d, z)) continue;
            const int32_t x = node->x + StepTest::DX[d], y = node->y + StepTest::DY[d];
            const float g = node->g + 1;
            if (PathNode* seen = findNode(x, y, z)) {
                // The known node is recorded as a child even when this way is no cheaper, so that
                // a later drop in this node's cost can reach it through passOnCost.
                addChild(node, seen);
                if (g < seen->g) {
                    seen->g = g;
                    seen->parent = node;
                    seen->f = g + seen->h;
                    // Only a closed node can already have children that need the new cost.
                    if (!seen->inOpen) passOnCost(seen);
                }
                continue;
            }
            PathNode* fresh = allocNode();
            if (!fresh) return outOfMemory();
            fresh->parent = node;
            fresh->x = x;
            fresh->y = y;
            fresh->z = z;
            fresh->g = g;
            fresh->h = distance(x, y, z, gx, gy, gz);
            fresh->f = g + fresh->h;
            // f must be set by now, since it decides the place in the list.
            insertOpen(fresh);
            addChild(node, fresh);
        }
    }
}

PathNode* LinkPathNodes(PathNode* goal) {
    PathNode* n = goal;
    if (!n) return nullptr;
    n->next = nullptr;
    while (n->parent) {
        // Parents lead from goal to start; writing each node into its parent's next turns the
        // chain round for walking.
        n->parent->next = n;
        n = n->parent;
    }
    return n;
}

} // namespace PathManager

namespace {

int32_t g_requestCounter = 20;

// A found path becomes the walker's.
void takePath(PathNode* goal) {
    PathNode* start = PathManager::LinkPathNodes(goal);
    pathfinding.active = true;
    // The nodes stay owned by the search lists; the walker only borrows them.
    pathfinding.start = pathfinding.current = start;
    pathfinding.targetX = start->x;
    pathfinding.targetY = start->y;
    pathfinding.targetZ = start->z;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    pathfinding.facing = player ? (player->direction & 7) : 0;
}

void dropPath() {
    // Must run before a new search: FindPath frees the nodes that start and current point to, and
    // a failed search would leave them dangling.
    if (pathfinding.active) PathManager::FreeLists();
    pathfinding = PathfindingState{};
}

void sayOverPlayer(const char* text) {
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->AddOverheadText(text, 0, 3, nullptr, 0);
}

} // namespace

void ResetPathfindingRequests() { g_requestCounter = 20; }

void StartPathfinding(int32_t x, int32_t y, int32_t z) {
    // From 20 the counter falls to 19 on the first call and to 1 on the nineteenth, which is the
    // one that goes on and resets it.
    if (--g_requestCounter > 1) return;
    g_requestCounter = 20;
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d", x, y, z);
    sayOverPlayer(text);
    dropPath();
    int32_t sx, sy, sz;
    WalkTargetPosition(sx, sy, sz);
    PathNode* goal = PathManager::FindPath(sx, sy, sz, x, y, z, 500, 1);
    if (!goal) return;
    takePath(goal);
    std::snprintf(text, sizeof text, "Pathfinding to %d, %d, %d.", x, y, z);
    sayOverPlayer(text);
}

bool FollowMobileStep(CMobile* mobile) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    // True lets the mobile's handling continue, so a mobile nobody follows also answers true.
    if (!mobile || !player || !player->followFlag || player->followSerial != mobile->serial) return true;
    if (mobile->IsInRange(3)) return true;
    dropPath();
    int32_t gx, gy, gz;
    mobile->GetNewestPosition(gx, gy, gz);
    // The search aims at the mobile's newest position and is satisfied one cell from it, with a
    // tighter limit of 100 nodes.
    PathNode* goal = PathManager::FindPath(player->x, player->y, player->z, gx, gy, gz, 100, 1);
    if (!goal) {
        // Following ends here: the mobile's next move would search again and say so again.
        player->followFlag = 0;
        SetWalkFollowMode(false);
        worldHooks.showSystemText(0, 3, "Can't get there (follow)");
        return false;
    }
    takePath(goal);
    return true;
}
