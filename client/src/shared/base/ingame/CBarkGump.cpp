#include "ingame/CBarkGump.h"

#include <algorithm>
#include <vector>

#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CMapGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/ServerSpeech.h"
#include "net/ClientMessages.h"
#include "net/LanguageTranslationServer.h"
#include "net/NetHooks.h"
#include "ingame/TextManager.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "ui/WindowSteps.h"
#include "world/CObjectManager.h"
#include "world/CMobile.h"
#include "world/objects.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

KV_HOOK_TABLE(BarkHooks, barkHooks)

namespace {

// The newest system line; older ones hang from it.
COverheadText* g_systemNewest = nullptr;
// Set while barks are deleted in bulk (the destructor then does not re-arrange).
bool g_barkBulkDelete = false;

// An item inside a container or worn by a mobile.
bool itemWithParent(CObj* speaker) {
    return speaker && speaker->IsDynamic() && !speaker->IsMobile() && static_cast<CDynamicObj*>(speaker)->parent;
}

struct Limits {
    int32_t right = 0;
    int32_t bottom = 0;
};

Limits limitsFor(bool inWindow) {
    if (inWindow) {
        int32_t w = 0, h = 0;
        barkHooks.windowSize(&w, &h);
        return Limits{w - 1, h - 1};
    }
    return Limits{BackBuffer.width - 1, BackBuffer.height - 1};
}

// The window a bark of an item in a container or paperdoll is shown in: the one its maker
// named (a paperdoll shows its texts over the player's backpack), else the one that holds
// the item.
CGump* holderFor(CObj* speaker, const GumpRef& named) {
    CGump* g = named.get();
    return g && g->IsAlive() ? g : FindGumpHoldingItem(speaker);
}

// The speaker's anchor point: over the middle of its top edge in view coordinates, or the
// press point of the window that shows an item inside a container or paperdoll.
bool anchorOf(CObj* speaker, CGump* holder, bool inWindow, int32_t* ax, int32_t* ay) {
    if (!speaker) return false;
    if (inWindow) {
        if (!holder) return false;
        int32_t gx = 0, gy = 0;
        CGump::GumpToScreenCoords(holder, &gx, &gy);
        *ax = gx + holder->dragX;
        *ay = gy + holder->dragY;
        return true;
    }
    const ScreenRect& r = speaker->screenRect;
    *ax = int32_t((int64_t(r.left) + r.right) / 2 - ViewOffset.x);
    *ay = int32_t(int64_t(r.top) - ViewOffset.y + 4);
    return true;
}

int32_t clampInto(int32_t v, int32_t hi) { return std::max(0, std::min(v, hi)); }

int64_t lifeFor(int32_t lines) {
    const int64_t modifier = ScaleBarkTimes ? int64_t(BarkTimeModifier) * lines : int64_t(BarkTimeModifier);
    return std::clamp<int64_t>(modifier * 4000 / 100, 0, INT32_MAX);
}

// The journal line of a new bark, prefixed as the journal prefix says; the prefix goes back
// to plain afterwards.
uint8_t journalModeFor(BarkJournal journal) {
    if (journal == BarkJournal::WithoutSpeaker) return JOURNAL_YOU_SEE;
    return journalPrefixMode;
}

std::string journalPrefix(uint8_t mode) {
    if (mode == JOURNAL_NAMED) return std::string(journalPrefixName) + ": ";
    if (mode == JOURNAL_YOU_SEE) return "You see: ";
    return std::string();
}

template <class Enter> void enterJournal(BarkJournal journal, Enter enter) {
    const bool wasSuspended = journalSuspended;
    if (journal == BarkJournal::NotRecorded) journalSuspended = true;
    enter(journalPrefix(journalModeFor(journal)));
    journalSuspended = wasSuspended;
    SetJournalPrefix(JOURNAL_PLAIN, "");
}

ScreenRect screenRectOf(CGump* g) {
    int32_t x = 0, y = 0;
    CGump::GumpToScreenCoords(g, &x, &y);
    return ScreenRect{x, y, x + g->width, y + g->height};
}

// A single click on the bark of a mobile or corpse under a target cursor: the game view's
// rule for the speaker (the criminal question first under NotorietyQuery).
void targetSpeaker(CObj* s) {
    if (!s || !mapGumpHooks.targetReady()) return;
    if (s->IsMobile() && CMapGump::AskBeforeTargeting(static_cast<CMobile*>(s))) return;
    mapGumpHooks.targetPicked(s);
}

const char* userLanguage() {
    const char* code = ingameHooks.userLanguageCode();
    return code && code[0] ? code : "enu";
}

} // namespace

// ---- making ------------------------------------------------------------------------------

CBarkGump::CBarkGump(CObj* speaker, const char* text, int32_t hue, int32_t font, int32_t persistent)
    : COverheadText(speaker, text, hue, font, persistent, speaker ? nullptr : &g_systemNewest) {
    label = "bark gump";
    std::snprintf(language, sizeof language, "%s", userLanguage());
}

CBarkGump* CBarkGump::Make(CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder, int32_t persistent,
                           BarkJournal journal) {
    if (!text) text = "";
    const bool youSee = journalModeFor(journal) == JOURNAL_YOU_SEE;
    enterJournal(journal, [&](const std::string& prefix) { TextManager::AddLine((prefix + text).c_str(), uint32_t(hue)); });
    // Nothing to show it in: the item's container or paperdoll is closed.
    const GumpRef named(holder);
    if (itemWithParent(speaker) && !holderFor(speaker, named)) return nullptr;
    auto* bark = new CBarkGump(speaker, text, hue, font, persistent);
    bark->m_holder.set(holder);
    bark->Place(youSee);
    return bark;
}

void CBarkGump::Measure(int32_t wrap, int32_t* w, int32_t* h) {
    const char* t = text().empty() ? " " : text().c_str();
    const FontWrapInfo info = FontManager::CalcInfoWrap(font(), t, wrap);
    *w = info.width;
    *h = info.height;
}

void CBarkGump::Place(bool youSee) {
    CObj* s = speaker();
    m_itemInHolder = itemWithParent(s);
    m_wrap = s ? SPEAKER_WRAP : SYSTEM_WRAP;
    const Limits lim = limitsFor(m_itemInHolder);

    int32_t w = 0, h = 0;
    Measure(m_wrap, &w, &h);
    // At least one: a font lower than a line would measure 0 lines and give the bark no time to live.
    lineCount = std::max(1, h / LINE_HEIGHT);
    // Never wider or taller than the room it is shown in (lines below are not rendered).
    w = std::clamp(w, 1, std::max(1, lim.right + 1));
    h = std::clamp(h, 1, std::max(1, lim.bottom + 1));
    width = w;
    height = h;

    if (s) {
        int32_t ax = 0, ay = 0;
        anchorOf(s, HolderGump(), m_itemInHolder, &ax, &ay);
        anchorX = ax;
        anchorY = ay;
        // Over a mobile the bark starts lower by the room its fixed effects added above its
        // head. The stored anchor leaves that out, as following the speaker computes it, so
        // the first step does not take the offset back.
        if (s->IsMobile() && !m_itemInHolder) ay += static_cast<CMobile*>(s)->boundsB;
        int32_t px = ax, py = ay;
        // A name label of an item on the ground stands where the player pressed; over a
        // mobile or a corpse it stands over the speaker.
        if (youSee && !s->IsCorpse() && !s->IsMobile() && !m_itemInHolder) {
            if (CGump* view = uiHooks.gameView()) {
                px = view->dragX;
                py = view->dragY;
            }
        }
        x = px - w / 2;
        wantedX = x;
        if (x + w > lim.right) x = lim.right - w;
        if (x < 0) x = 0;
        wantedY = py - h;
        y = wantedY;
        if (lim.bottom < py) y = lim.bottom - h;
        if (y < 0) y = 0;
    } else {
        int32_t ww = 0, wh = 0;
        barkHooks.windowSize(&ww, &wh);
        x = 0;
        y = std::min(wh, BackBuffer.height) - SystemLineRise();
        wantedX = x;
        wantedY = y;
    }

    SetFrameCount(1);
    frames[0] = std::make_unique<FrameBitmap>(w, h);
    RenderText(hue());

    // The older barks of the stack move up by this one's height.
    for (COverheadText* o = older(); o; o = o->older()) {
        CBarkGump* b = FromText(o);
        if (!b) continue;
        b->wantedY -= h;
        b->y = b->wantedY;
        if (b->y < 0) b->y = 0;
        if (b->y + b->height > lim.bottom + 1) b->y = lim.bottom + 1 - b->height;
    }
    ArrangeStack(this);

    createdTick = plat::getTickCount();
    displayTime = uint32_t(lifeFor(lineCount));
    CGump::Link(this, nullptr);
}

void CBarkGump::RenderText(int32_t withHue) {
    FrameBitmap* bitmap = frames.empty() ? nullptr : frames[0].get();
    if (!bitmap) return;
    const Surface target = bitmap->surface();
    ClearSurface(target);
    const char* t = text().empty() ? " " : text().c_str();
    FontManager::DrawstringBuf(target, 0, 0, font(), withHue, t, m_wrap);
}

CBarkGump::~CBarkGump() {
    if (IsAlive()) {
        const bool was = g_barkBulkDelete;
        g_barkBulkDelete = true;
        CBarkGump::Close();
        g_barkBulkDelete = was;
    }
}

void CBarkGump::Discard() {
    // Out of the stack now; the gump closes and is freed when the running step ends.
    COverheadText::Unlink();
    Destroy(1);
}

void CBarkGump::Close() {
    if (!IsAlive()) return;
    CObj* s = speaker();
    COverheadText::Unlink();
    // The speaker's remaining barks close up, unless a larger deletion is under way.
    if (s && !g_barkBulkDelete && !AppState::quitting) {
        for (COverheadText* t = s->overheadTexts; t; t = t->older())
            if (CBarkGump* b = FromText(t)) FollowSpeaker(b);
        if (CBarkGump* newest = FromText(s->overheadTexts)) ArrangeStack(newest);
    }
    CGump::Close();
}

// ---- the stack ---------------------------------------------------------------------------

CBarkGump* CBarkGump::FromText(COverheadText* text) {
    CGump* g = text ? text->AsGump() : nullptr;
    return g && g->IsBark() ? static_cast<CBarkGump*>(g) : nullptr;
}

CBarkGump* CBarkGump::NewestSystemBark() { return FromText(g_systemNewest); }

void CBarkGump::DiscardSystemLines() {
    // Each discard takes the newest line out of the list, so the list empties.
    while (COverheadText* t = g_systemNewest) t->Discard();
}

void CBarkGump::ArrangeStack(CBarkGump* bark) {
    if (!bark) return;
    CBarkGump* newest = bark;
    while (CBarkGump* n = FromText(newest->newer())) newest = n;
    CBarkGump* oldest = bark;
    while (CBarkGump* o = FromText(oldest->older())) oldest = o;
    int64_t total = 0;
    for (CBarkGump* b = newest; b; b = FromText(b->older())) total += b->height;

    const Limits lim = limitsFor(!bark->UsesAreaOffset());
    const bool was = g_barkBulkDelete;
    g_barkBulkDelete = true;
    while (total > lim.bottom && oldest != bark) {
        CBarkGump* next = FromText(oldest->newer());
        total -= oldest->height;
        oldest->Discard();
        if (!next) break;
        oldest = next;
    }
    g_barkBulkDelete = was;

    if (oldest->wantedY < 0) {
        oldest->y = 0;
        for (CBarkGump* b = oldest; CBarkGump* n = FromText(b->newer()); b = n) n->y = b->y + b->height;
    } else if (newest->wantedY + newest->height > lim.bottom + 1) {
        newest->y = lim.bottom - newest->height + 1;
        for (CBarkGump* b = newest; CBarkGump* o = FromText(b->older()); b = o) o->y = b->y - o->height;
    }
}

void CBarkGump::FollowSpeaker(CBarkGump* bark) {
    if (!bark) return;
    CObj* s = bark->speaker();
    if (!s || bark->m_itemInHolder) return;
    if (s == static_cast<CObj*>(CObjectManager::GetPlayer())) return; // the view is centred on the player
    int32_t ax = 0, ay = 0;
    if (!anchorOf(s, nullptr, false, &ax, &ay)) return;
    bark->wantedX += ax - bark->anchorX;
    bark->wantedY += ay - bark->anchorY;
    bark->anchorX = ax;
    bark->anchorY = ay;
    const Limits lim = limitsFor(false);
    bark->x = clampInto(bark->wantedX, lim.right - bark->width);
    bark->y = clampInto(bark->wantedY, lim.bottom - bark->height);
}

namespace {

// Within one redraw the answers of every bark, in one walk from the top: each bark's rectangle
// is found once and tried against those of the visible barks above it. A gump that fails
// validation ends the walk; the barks below it get no answer from it.
void findCoveredBarks(uint32_t redraw) {
    static uint32_t g_found = 0;
    static std::vector<ScreenRect> g_above;
    if (g_found == redraw) return;
    g_found = redraw;
    g_above.clear();
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) return;
        if (!g->IsBark()) continue;
        auto* b = static_cast<CBarkGump*>(g);
        const ScreenRect mine = screenRectOf(b);
        b->coverRedraw = redraw;
        b->coveredInRedraw = std::any_of(g_above.begin(), g_above.end(), [&](const ScreenRect& r) { return RectsOverlap(r, mine); });
        if (b->visible) g_above.push_back(mine);
    }
}

} // namespace

bool IsCovered(CBarkGump* bark) {
    if (!bark) {
        KVReport::error("IsCovered: pBark == NULL\n");
        return false;
    }
    if (const uint32_t redraw = CGumpManager::RedrawSerial()) {
        findCoveredBarks(redraw);
        if (bark->coverRedraw == redraw) return bark->coveredInRedraw;
    }
    const ScreenRect mine = screenRectOf(bark);
    for (CGump* g = CGumpManager::topGump; g && g != bark; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) return false;
        if (g->IsBark() && g->visible && RectsOverlap(screenRectOf(g), mine)) return true;
    }
    return false;
}

// ---- the gump ------------------------------------------------------------------------------

int32_t CBarkGump::UsesAreaOffset() { return m_itemInHolder ? 0 : 1; }

bool CBarkGump::IsClickable() const {
    CObj* s = speaker();
    return s && (s->IsMobile() || s->IsCorpse());
}

CGump* CBarkGump::HolderGump() const { return m_itemInHolder ? holderFor(speaker(), m_holder) : nullptr; }

bool CBarkGump::Expired(uint32_t now) const { return uint32_t(now - createdTick) > displayTime; }

void CBarkGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    // Nothing of it in this piece of the frame: nothing is drawn, covered or not.
    if (!RectsOverlap(GumpScreenRect(this), rect)) return;
    // A bark under another one shows through it, half and half.
    DrawFrame(rect, IsCovered(this) ? BlendSpanTransparent : CopySpanTransparent);
}

void CBarkGump::Update() {
    // The window that showed the item closed: so does its bark.
    if (m_itemInHolder && !HolderGump()) Destroy(1);
}

void CBarkGump::OnLButtonDown(int32_t px, int32_t py) {
    MouseManager::SetCapture(this);
    const uint32_t now = plat::getTickCount();
    clickHeld = 1;
    clickMoved = 0;
    dragX = px;
    dragY = py;
    if (clickState == 1 && uint32_t(now - clickDownTick) <= plat::doubleClickTime()) {
        clickState = 2;
    } else {
        clickState = 1;
        clickDownTick = now;
    }
}

void CBarkGump::OnMouseDrag(int32_t px, int32_t py) {
    if (clickHeld && (std::abs(px - dragX) > 4 || std::abs(py - dragY) > 4)) clickMoved = 1;
}

void CBarkGump::OnLButtonUp(int32_t, int32_t) {
    clickHeld = 0;
    CObj* s = speaker();
    const bool doubleClick = clickState == 2;
    if (doubleClick) clickState = 0;
    MouseManager::ReleaseCaptureOf(this);
    if (doubleClick && !clickMoved && IsClickable()) CMapGump::HandleDoubleClick(s);
}

void CBarkGump::OnHoverTick() {
    if (clickState != 1) return;
    if (uint32_t(plat::getTickCount() - clickDownTick) <= plat::doubleClickTime()) return;
    clickState = 0;
    if (clickMoved || clickHeld) return;
    CObj* s = speaker();
    if (IsClickable()) targetSpeaker(s);
    // A click asks for the translation of a bark in another language, unless every text
    // is translated as it comes.
    if (!TranslationServerAutomatic && LanguageTranslationServer::needsTranslation(language)) {
        const uint32_t serial = s && s->IsDynamic() ? static_cast<CDynamicObj*>(s)->serial : 0;
        const std::u16string wide = WideText();
        LanguageTranslationServer::requestTranslation(nullptr, wide.c_str(), TranslationReadyCallback, nullptr,
                                                      static_cast<int32_t>(serial));
    }
}

std::u16string CBarkGump::WideText() const {
    std::u16string wide;
    for (unsigned char c : text()) wide.push_back(char16_t(c));
    return wide;
}

void CBarkGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void CBarkGump::OnMouseOver(int32_t, int32_t) {
    if (CGumpManager::topGump != this) BringToFront(this, 1);
    if (IsClickable() && !m_highlighted) {
        m_highlighted = true;
        RenderText(HOVER_HUE);
    }
}

void CBarkGump::OnMouseLeave() {
    if (!m_highlighted) return;
    m_highlighted = false;
    RenderText(hue());
}

// ---- Unicode barks -----------------------------------------------------------------------

namespace {

std::string narrowed(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(*text < 256 ? char(*text) : '?');
    return out;
}

// The bark font is current for a measure or a draw and the previous one afterwards.
struct BarkFontScope {
    int32_t saved = UnicodeGetFont();
    BarkFontScope() { UnicodeSetFont(BarkFontNumber); }
    ~BarkFontScope() { UnicodeSetFont(saved); }
};

} // namespace

CUnicodeBarkGump::CUnicodeBarkGump(CObj* speaker, const char16_t* text, int32_t hue, int32_t font,
                                   const char* lang)
    : CBarkGump(speaker, narrowed(text).c_str(), hue, font, 0), m_wide(text ? text : u"") {
    label = "unicode bark gump";
    std::snprintf(language, sizeof language, "%s", lang && lang[0] ? lang : "enu");
}

CUnicodeBarkGump* CUnicodeBarkGump::Make(CObj* speaker, const char16_t* text, int32_t hue, int32_t font,
                                         const char* lang, CGump* holder) {
    if (!text) text = u"";
    const bool youSee = journalPrefixMode == JOURNAL_YOU_SEE;
    enterJournal(BarkJournal::AsSet, [&](const std::string& prefix) {
        std::u16string line(prefix.begin(), prefix.end());
        line += text;
        TextManager::AddLineUnicode(line.c_str(), uint32_t(hue));
    });
    const GumpRef named(holder);
    if (itemWithParent(speaker) && !holderFor(speaker, named)) return nullptr;
    auto* bark = new CUnicodeBarkGump(speaker, text, hue, font, lang);
    bark->m_holder.set(holder);
    bark->Place(youSee);
    return bark;
}

void CUnicodeBarkGump::Measure(int32_t wrap, int32_t* w, int32_t* h) {
    BarkFontScope font;
    int32_t third = 0;
    UnicodeCalcWrapInfo(m_wide.empty() ? u" " : m_wide.c_str(), wrap, w, h, &third);
    // Room for the outline.
    *w += 2;
    *h += 2;
}

void CUnicodeBarkGump::RenderText(int32_t withHue) {
    FrameBitmap* bitmap = frames.empty() ? nullptr : frames[0].get();
    if (!bitmap) return;
    const Surface target = bitmap->surface();
    ClearSurface(target);
    const uint16_t colour = UnicodeTextColour(withHue - 1);
    {
        BarkFontScope font;
        UnicodeDrawWrapped(target, m_wrap, m_wide.empty() ? u" " : m_wide.c_str(), 1, 1, colour, false);
    }
    OutlineTextPixels(bitmap->pixels.data(), bitmap->width, bitmap->height, bitmap->pitch, 1);
}

void OutlineTextPixels(uint16_t* px, int32_t width, int32_t height, int32_t pitch, uint16_t key) {
    if (!px || width < 3 || height < 3) return;
    for (int32_t y = 1; y < height - 1; ++y)
        for (int32_t x = 1; x < width - 1; ++x) {
            const uint16_t p = px[ptrdiff_t(y) * pitch + x];
            if (p == 0 || p == key) continue;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    uint16_t& n = px[ptrdiff_t(y + dy) * pitch + x + dx];
                    if (n == 0) n = key;
                }
        }
}
