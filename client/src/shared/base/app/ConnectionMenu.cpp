/*
 * Builds, draws and runs a modal pop-up list and hands the picked id to a callback. The
 * constructor copies the items, sizes the window to the widest one, paints it and links itself as
 * the modal gump. Mouse and key handlers then either repaint with a new highlight or set m_answer
 * and destroy the gump. Close reports the answer through the callback, and an answer nobody set
 * stays 0.
 */
#include "app/ConnectionMenu.h"

#include <algorithm>

#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/Surface.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"

namespace {

// Set by the constructor and cleared by Close; Current also tests that the gump is still alive.
ConnectionMenuGump* g_open = nullptr;

} // namespace

ConnectionMenuGump::ConnectionMenuGump(const CApp::ConnectionMenuItem* items, int32_t count, int32_t px, int32_t py,
                                       CApp::ConnectionChosen chosen)
    : CGump(px, py, nullptr, nullptr, 1, 0, 0), m_chosen(chosen) {
    label = "connection menu";
    if (items && count > 0) m_items.assign(items, items + count);
    // The text is a fixed array, so its last byte is forced to zero before anything measures or
    // draws it as a string.
    for (CApp::ConnectionMenuItem& item : m_items) item.text[sizeof item.text - 1] = 0;
    m_lineHeight = std::max(FontManager::CalcInfo(FONT, "Aq").height, 1) + 2;
    int32_t widest = 40;
    for (const CApp::ConnectionMenuItem& item : m_items)
        widest = std::max(widest, FontManager::CalcInfo(FONT, item.text).width);
    width = widest + 2 * PADDING;
    // Rounds an odd width up to even: a widest text of 51 gives 51 + 8 = 59, then 60.
    width += width & 1;
    height = int32_t(m_items.size()) * m_lineHeight + 2 * PADDING;
    stride = width;
    // The inner max keeps the upper bound from going below 0, which clamp requires; a menu wider
    // than the screen starts at column 0.
    x = std::clamp(px, 0, std::max(BackBuffer.width - width, 0));
    y = std::clamp(py, 0, std::max(BackBuffer.height - height, 0));
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    render();
    CGump::Link(this, nullptr);
    CGumpManager::modalGump = this;
    CGumpManager::SetFocusGump(this);
    g_open = this;
}

ConnectionMenuGump* ConnectionMenuGump::Current() { return g_open && g_open->IsAlive() ? g_open : nullptr; }

void ConnectionMenuGump::render() {
    FrameBitmap& face = *frames[0];
    const Surface s = face.surface();
    // A one-pixel frame round the background (the pair fill starts at an even column, so
    // the inside is filled row by row and the left edge keeps its frame).
    FillRect16(0, 0, width - 1, height - 1, FRAME, s);
    for (int32_t row = 1; row < height - 1; ++row)
        std::fill_n(&face.pixels[size_t(row) * size_t(face.pitch) + 1], size_t(std::max(width - 2, 0)), BACKGROUND);
    const int32_t baseline = FontManager::CalcInfo(FONT, "Aq").baseline;
    for (int32_t i = 0; i < int32_t(m_items.size()); ++i) {
        const int32_t top = PADDING + i * m_lineHeight;
        const bool lit = i == m_highlighted && !m_items[size_t(i)].greyed;
        if (lit) FillRect16(2, top, width - 3, top + m_lineHeight - 1, HIGHLIGHT, s);
        // Clips the text to its own line and inside the padding, so it cannot run over the frame
        // or a neighbouring item.
        const Surface line = ClippedSurface(s, ScreenRect{PADDING, top, width - PADDING, top + m_lineHeight});
        FontManager::DrawString(line, PADDING, top + 1 + baseline, FONT, 0, m_items[size_t(i)].text);
        if (!m_items[size_t(i)].greyed) continue;
        // A greyed item: its letters in one flat grey.
        for (int32_t row = top; row < std::min(top + m_lineHeight, height - 1); ++row)
            for (int32_t col = PADDING; col < width - PADDING; ++col) {
                uint16_t& p = face.pixels[size_t(row) * size_t(face.pitch) + size_t(col)];
                // Needs the text already drawn, since it recolours whatever differs from the
                // background. A greyed item never gets the highlight bar, so only its letters
                // differ.
                if (p != BACKGROUND) p = GREYED;
            }
    }
    DirtyRect(ScreenRect{x, y, x + width, y + height});
}

void ConnectionMenuGump::Draw(const ScreenRect& rect) { DrawFrame(rect); }

int32_t ConnectionMenuGump::HitTest(int32_t, int32_t) { return visible ? 1 : 0; }

int32_t ConnectionMenuGump::ItemAt(int32_t px, int32_t py) const {
    // Points above the first line are refused before the division, which rounds toward zero: with
    // a line height of 16, row 1 would give -3 / 16 = 0 and wrongly name the first item. Row 20
    // gives 16 / 16 = 1, the second item.
    if (!inside(px, py) || py < PADDING) return -1;
    const int32_t i = (py - PADDING) / m_lineHeight;
    return i < int32_t(m_items.size()) ? i : -1;
}

void ConnectionMenuGump::OnLButtonDown(int32_t px, int32_t py) {
    // A press inside does nothing yet; the pick is made when the button is released.
    if (!inside(px, py)) Destroy(1);
}

void ConnectionMenuGump::OnLButtonUp(int32_t px, int32_t py) {
    MouseManager::SetCapture(nullptr);
    const int32_t i = ItemAt(px, py);
    // Releasing on the padding, outside the menu or on a greyed item leaves the menu open.
    if (i < 0 || m_items[size_t(i)].greyed) return;
    m_answer = m_items[size_t(i)].id;
    Destroy(1);
}

void ConnectionMenuGump::OnRButtonDown(int32_t px, int32_t py) {
    if (!inside(px, py)) Destroy(1);
}

void ConnectionMenuGump::OnMouseOver(int32_t px, int32_t py) {
    const int32_t i = ItemAt(px, py);
    // Repaints only when the pointer reaches another item, not at each movement.
    if (i == m_highlighted) return;
    m_highlighted = i;
    render();
}

int32_t ConnectionMenuGump::OnKey(int32_t key) {
    if (key != KEY_ESCAPE) return 0;
    Destroy(1);
    return 1;
}

void ConnectionMenuGump::Close() {
    if (!IsAlive()) return;
    // Cleared before the callback runs, so Current no longer returns this menu if the callback
    // asks for it.
    if (g_open == this) g_open = nullptr;
    DirtyRect(ScreenRect{x, y, x + width, y + height});
    // Callback and answer are read into locals because they are used after CGump::Close; clearing
    // m_chosen keeps the answer from being told twice.
    const CApp::ConnectionChosen chosen = m_chosen;
    const int32_t answer = m_answer;
    m_chosen = nullptr;
    CGump::Close();
    // Told last: the answer may open another menu.
    if (chosen) chosen(answer);
}

namespace CApp {

void ShowConnectionMenu(const ConnectionMenuItem* items, int32_t count, ConnectionChosen chosen) {
    if (ConnectionMenuGump* old = ConnectionMenuGump::Current()) old->Destroy(1);
    int32_t px = 0, py = 0;
    // At the pointer's hot spot, not the corner of its picture.
    MouseManager::GetHotSpotPosition(px, py);
    // The pointer is not kept here: the constructor links the gump and records it in g_open.
    new ConnectionMenuGump(items, count, px, py, chosen);
}

} // namespace CApp
