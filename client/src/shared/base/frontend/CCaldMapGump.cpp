/*
 * Shows the map of start cities, follows the hovered and the selected one, and turns a confirmed
 * choice into a creation request. The mouse handlers find a city with CityAt, SelectCity records
 * it and replaces the description, and Paint redraws the bitmap from the selected, shown and
 * hovered indices. Confirming copies the looks from the creation screen, which must still be alive
 * behind the map, into FrontEnd::creation, and then calls the createCharacter hook. Going back
 * shows the creation screen again and destroys the map.
 */
#include "frontend/CCaldMapGump.h"

#include "core/CUnicodeString.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "frontend/CCharCreationGump.h"
#include "frontend/CLoginGump.h"
#include "frontend/FrontEndDraw.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "frontend/ProfessionGump.h"
#include "net/LoginState.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/HTMLBox.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// The order is a contract: the index picks the "citytext" block, decides what IsOffered allows and
// is the position looked up in LoginState::cities. The coordinates place the name, and the marker
// with it.
const StartCityPlace START_CITIES[START_CITY_COUNT] = {
    {"Bryholm", 101, 143}, {"Gasku", 247, 96},     {"Halvena", 173, 203}, {"Dunreath", 335, 160},
    {"Corvale", 200, 307}, {"Telvoran", 335, 252}, {"Pirsto", 161, 396},  {"Wendle Fen", 99, 247},
    {"Ostrel", 277, 133},
};

namespace {

constexpr int32_t MARKER_ART = 1209, SELECTED_MARKER_ART = 1210;
constexpr int32_t SHOWN_HUE = 1153, HOVER_HUE = 153, CITY_HUE = 88;

// The "citytext" block of a city: its entries joined by a blank line; empty when missing.
std::u16string cityText(int32_t city) {
    // The ".END" entries are counted to find the block. City 2 owns the entries after the third
    // ".END" and before the fourth; whatever precedes the first one belongs to no city.
    const int32_t count = uiHooks.languageSectionCount("citytext");
    std::u16string text;
    int32_t ends = 0;
    bool any = false;
    CUnicodeString entry;
    for (int32_t i = 0; i < count; ++i) {
        if (!uiHooks.languageSectionText("citytext", i, &entry)) continue;
        const std::u16string e = entry.GetText() ? std::u16string(entry.GetText(), size_t(entry.GetLength()))
                                                 : std::u16string();
        if (e == u".END") {
            if (++ends > city + 1) break;
            continue;
        }
        if (ends != city + 1) continue;
        // The flag, not text.empty(), decides on the separator, so an empty first entry still gets
        // its blank line.
        if (any) text += u"\n\n";
        text += e;
        any = true;
    }
    return text;
}

// The downcast rests on g being the registered map; another live gump yields null.
CCaldMapGump* mapScreen(CGump* g) {
    return g && g->IsAlive() && g == FrontEnd::startCityGump ? static_cast<CCaldMapGump*>(g) : nullptr;
}

// The lowest character index that no filled slot of the character list uses.
int32_t freeCharacterIndex() {
    // Without a live list, index 0 is taken as free. If the slots hold 0, 1 and 3 the result is 2;
    // a result of SLOTS means that none is free.
    CGump* g = FrontEnd::characterListGump;
    if (!g || !g->IsAlive()) return 0;
    const auto* list = static_cast<CLoginGump*>(g);
    for (int32_t index = 0; index < CLoginGump::SLOTS; ++index) {
        bool used = false;
        for (int32_t slot = 0; slot < CLoginGump::SLOTS; ++slot)
            if (list->slotCharacter[slot] == index) used = true;
        if (!used) return index;
    }
    return CLoginGump::SLOTS;
}

} // namespace

CCaldMapGump::CCaldMapGump(CGump* owner, int32_t mapArt) : creationOwner(owner) {
    label = "map gump";
    x = y = 0;
    width = 640;
    height = 480;
    gumpArt = mapArt;
    MakeScreenFrame(this, 640, 480);
    okButton = AddScreenButton(this, 610, 445, 5540, 5542, 5541, CityChoiceOkCallback, -123);
    backButton = AddScreenButton(this, 586, 445, 5537, 5539, 5538, CityChoiceBackCallback, -123);
    // City 2 is preselected by the field initialisers, and SelectCity(2) would return at once, so
    // the name and description are set up here directly.
    std::snprintf(selectedName, sizeof selectedName, "%s", START_CITIES[selectedCity].name);
    ShowDescription();
    Paint();
}

CCaldMapGump::~CCaldMapGump() {
    if (IsAlive()) Close();
}

// The global pointer is cleared just when it names this map, so closing an old map can't
// unregister a newer one.
void CCaldMapGump::Close() {
    if (!IsAlive()) return;
    if (FrontEnd::startCityGump == this) FrontEnd::startCityGump = nullptr;
    descriptionBox = nullptr;
    okButton = backButton = nullptr;
    CGump::Close();
}

bool CCaldMapGump::IsOffered(int32_t city) {
    if (city < 0 || city >= START_CITY_COUNT) return false;
    return FrontEnd::allCities || (city >= 1 && city <= 4);
}

// The box reaches one text height above and below c.y: Halvena, at y 203 with a height of 12,
// answers from 191 to 215. Where boxes overlap, the lower index wins.
int32_t CCaldMapGump::CityAt(int32_t px, int32_t py) const {
    for (int32_t i = 0; i < START_CITY_COUNT; ++i) {
        if (!IsOffered(i)) continue;
        const StartCityPlace& c = START_CITIES[i];
        const FontLineInfo info = FontManager::CalcInfo(NAME_FONT, c.name);
        if (px >= c.x && px <= c.x + info.width && py >= c.y - info.height && py <= c.y + info.height) return i;
    }
    return -1;
}

void CCaldMapGump::Paint() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& b = *frames[0];
    // The arts are copied with transparency, so pixels of the last painting would show through
    // without this.
    std::fill(b.pixels.begin(), b.pixels.end(), uint16_t(0));
    const Surface s = b.surface();
    DrawGumpArt(CopySpanTransparent, gumpArt, 57, 49, s);
    DrawGumpArt(CopySpanTransparent, 5536, 0, 4, s);
    const Surface names = ClippedSurface(s, nameClip);
    for (int32_t i = 0; i < START_CITY_COUNT; ++i) {
        if (!IsOffered(i)) continue;
        const StartCityPlace& c = START_CITIES[i];
        // Dunreath's marker is moved 60 to the right, to x 395, while its name stays at 335, where
        // CityAt looks for it.
        DrawGumpArt(CopySpanTransparent, i == selectedCity ? SELECTED_MARKER_ART : MARKER_ART, c.x + (i == 3 ? 60 : 0),
                    c.y, s);
        // The shown city is tested first and so keeps its hue while the mouse is over it.
        const int32_t hue = i == shownCity ? SHOWN_HUE : i == hoveredCity ? HOVER_HUE : CITY_HUE;
        FontManager::DrawStringBufEllips(names, c.x, c.y, NAME_FONT, hue, c.name);
    }
}

void CCaldMapGump::ShowDescription() {
    if (selectedCity < 0) return;
    // The text is fetched before the old box is destroyed; a city without text leaves the previous
    // description standing.
    const std::u16string text = cityText(selectedCity);
    if (text.empty()) return;
    if (descriptionBox && descriptionBox->IsAlive()) descriptionBox->Destroy(1);
    descriptionBox = new HTMLBox(this, 0, 8194, 0, true);
    descriptionBox->Resize(452, 60, 173, 367);
    descriptionBox->SetText(text.c_str(), 0);
}

void CCaldMapGump::SelectCity(int32_t city) {
    // A miss of CityAt arrives as -1 and keeps the current selection. There is no upper check:
    // city must be below START_CITY_COUNT.
    if (city < 0 || city == selectedCity) return;
    std::snprintf(selectedName, sizeof selectedName, "%s", START_CITIES[city].name);
    shownCity = selectedCity = city;
    ShowDescription();
}

void CCaldMapGump::Draw(const ScreenRect& rect) { DrawBitmapGump(this, rect); }

int32_t CCaldMapGump::HitTest(int32_t hx, int32_t hy) {
    const FrameBitmap* b = frames.empty() ? nullptr : frames[0].get();
    if (!b) return 0;
    // The area extends past the bitmap: with a 640 by 480 frame, x up to 839 and y up to 629 count
    // as hits.
    return hx >= 0 && hx < b->width + 200 && hy >= 0 && hy < b->height + 150 ? 1 : 0;
}

void CCaldMapGump::OnMouseOver(int32_t px, int32_t py) {
    MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
    hoveredCity = CityAt(px, py);
    Paint();
}

void CCaldMapGump::OnLButtonDown(int32_t px, int32_t py) {
    SelectCity(CityAt(px, py));
    Paint();
    dragX = px;
    dragY = py;
    mouseDown = 1;
    // Arms the single repeat of the selection that OnHoverTick makes while the button is held.
    tickCounter = 1;
    BringToFront(this, 0);
    CountPress(&clickState, &firstClickTime);
}

void CCaldMapGump::OnHoverTick() {
    // Runs before the early return because a first click has to expire with the button up as well.
    ExpireFirstClick(&clickState, firstClickTime, mouseDown, &longPress);
    if (!mouseDown || tickCounter <= 0) return;
    tickCounter = 0;
    SelectCity(CityAt(dragX, dragY));
    Paint();
}

void CCaldMapGump::OnLButtonUp(int32_t, int32_t) {
    const bool doubleClick = ReleaseCountedPress(&mouseDown, &longPress, &clickState);
    // Capture is released first, since the confirmation may hide this map and open a message box.
    // A double click confirms the current selection wherever it lands.
    MouseManager::ReleaseCaptureOf(this);
    if (doubleClick) CityChoiceOkCallback(this);
}

void CityChoiceOkCallback(CGump* g) {
    CCaldMapGump* map = mapScreen(g);
    if (!map) return;
    // The registered screen is used, not creationOwner, so a screen that has closed meanwhile is
    // noticed before the cast below.
    CGump* owner = FrontEnd::creationGump;
    if (!owner || !owner->IsAlive() || !owner->IsCharCreationGump()) {
        KVReport::error("CityChoiceOkCallback: the character creation screen is gone\n");
        return;
    }
    const int32_t index = freeCharacterIndex();
    if (index >= CLoginGump::SLOTS) {
        // The list filled up meanwhile (a character list update): no sixth character.
        map->SetVisible(false);
        FrontEnd::OpenMessageBox(map, "You already have 5 characters.");
        return;
    }
    const auto* c = static_cast<CCharCreationGump*>(owner);
    CharacterCreation& r = FrontEnd::creation;
    r.female = uint8_t(c->female ? 1 : 0);
    // The hues go into the record one higher than the screen holds them: 0 is stored as 1.
    r.skinHue = uint16_t(c->skinHue + 1);
    r.hairStyle = uint16_t(c->hairItem);
    r.hairHue = uint16_t(c->hairHue + 1);
    // The screen keeps a beard chosen before a switch to female, so it has to be dropped here.
    r.facialHairStyle = uint16_t(c->female ? 0 : c->facialHairItem);
    r.facialHairHue = uint16_t(c->facialHairHue + 1);
    r.shirtHue = uint16_t(c->shirtHue + 1);
    r.pantsHue = uint16_t(c->trouserHue + 1);
    // The map's city is a position in the server's start-city list.
    const int32_t position = std::max(map->selectedCity, 0);
    // The clamp keeps the lookup inside the array whatever count is held. With 3 cities, position
    // 2 gives cities[2].index and position 4 gives 255.
    r.startCity = position < std::clamp(LoginState::cityCount, 0, LoginState::MAX_CITIES)
                      ? LoginState::cities[position].index
                      : uint8_t(255);
    r.slot = uint32_t(index);
    r.shardIndex = uint8_t(FrontEnd::currentShardId);
    LoginState::currentCharacterIndex = index;
    // The new character's slot is the one played from here on, as its name is (the login's
    // reading of the character's settings leaves both as they are).
    DefaultChar = index;
    if (index < LoginState::CHARACTER_SLOTS)
        LoginState::CopyText(LoginState::characters[index].name, sizeof LoginState::characters[index].name, r.name);
    frontEndHooks.saveSetting(FrontEndSetting::PlayerName, r.name, false);
    char number[16];
    std::snprintf(number, sizeof number, "%d", index);
    frontEndHooks.saveSetting(FrontEndSetting::DefaultChar, number, false);
    // The hook gets just the index, so the record, the current index and the settings are
    // completed before it.
    frontEndHooks.createCharacter(index);
}

void CityChoiceBackCallback(CGump* g) {
    CCaldMapGump* map = mapScreen(g);
    if (FrontEnd::creationGump && FrontEnd::creationGump->IsAlive()) FrontEnd::creationGump->SetVisible(true);
    if (!map) return;
    map->SetVisible(false);
    // With the map gone, the next confirmation on the creation screen builds a new one, with city
    // 2 selected again.
    map->Destroy(1);
    FrontEnd::startCityGump = nullptr;
}
