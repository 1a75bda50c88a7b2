#include "ui/MouseManager.h"
#include "core/KVReport.h"
#include "render/Display.h"

// The software cursor is not drawn yet: nothing is put into or taken out of the buffer,
// and the pointer points at nothing in the world.
namespace MouseManager {

namespace {
// The pointer state that the cursor timer and the main thread share.
std::mutex g_mouseLock;
bool g_drawing = false;
int32_t g_cursor = 0;
int32_t g_x = 0;
int32_t g_y = 0;
} // namespace

void startup() {
    g_drawing = false;
    SetCursor(0);
}
void shutdown() {
    KVReport::verbose("MouseManager::shutdown\n");
    g_drawing = false;
}
void LoadCursors() {}
void EnableCursorDrawing(int32_t flag) { g_drawing = flag != 0; }
bool IsCursorDrawingEnabled() { return g_drawing; }
void OnLButtonDown(int32_t, int32_t) {}
void OnLButtonUp(int32_t, int32_t) {}
void OnRButtonDown(int32_t, int32_t) {}
void OnRButtonUp(int32_t, int32_t) {}

void DrawCursorToBackBuffer() {}
void RestoreUnderCursor() {}
void GetHotSpotPosition(int32_t& x, int32_t& y) {
    std::lock_guard<std::mutex> g(g_mouseLock);
    x = g_x;
    y = g_y;
}
void Update() {}

void SetCursor(int32_t id) {
    std::lock_guard<std::mutex> g(g_mouseLock);
    g_cursor = id;
}

int32_t GetCursor() {
    std::lock_guard<std::mutex> g(g_mouseLock);
    return g_cursor;
}

void UpdateCursorShape() {}

bool CursorChanged() { return false; }

void SetPosition(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> g(g_mouseLock);
    g_x = x;
    g_y = y;
}

void GetPosition(int32_t& x, int32_t& y) {
    std::lock_guard<std::mutex> g(g_mouseLock);
    x = g_x;
    y = g_y;
}

void DrawSoftwareCursor(int32_t) { std::lock_guard<std::recursive_mutex> g(DisplayLock); }

void GetMapPointAt(int32_t, int32_t, int32_t& mapX, int32_t& mapY) {
    mapX = -1;
    mapY = -1;
}

} // namespace MouseManager
