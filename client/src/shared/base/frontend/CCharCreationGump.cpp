/*
 * Lets the player choose the looks and name of a new character and keeps a paperdoll preview in
 * step with them. Controls report to OnChildChanged, which either opens a colour grid or copies
 * the new value into the hue, style and item fields; RedrawPreview then rebuilds the bitmap from
 * those fields. The gender decides which controls are visible, which arts are drawn and which rows
 * the lists offer. The forward callback checks the name, stores it and brings up the city map. The
 * other choices stay in this object for the map to read, so moving on hides the screen and doesn't
 * destroy it.
 */
#include "frontend/CCharCreationGump.h"

#include "core/Settings.h"

#include "frontend/CCaldMapGump.h"
#include "frontend/CMainMenuGump.h"
#include "frontend/FrontEndDraw.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "frontend/ProfessionGump.h"
#include "net/LoginState.h"
#include "render/GraphicManager.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CHueGump.h"
#include "ui/CInputControlGump.h"
#include "ui/CListBoxControlGump.h"
#include "ui/CPanelChoiceGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"

#include <algorithm>
#include <cstring>

// The row number is what the list reports and what hairStyle holds. Buns must remain the last row,
// 10: the list for men is cut by one row, and two other places test for 10. The screen takes
// femaleItem for both genders, which works because the two columns agree in every row except Buns,
// and men can't pick that one.
const HairStyle HAIR_STYLES[HAIR_STYLE_COUNT] = {
    {"NONE", 0, 0},           {"Short", 0x203B, 0x203B},   {"Long", 0x203C, 0x203C},   {"Pony Tail", 0x203D, 0x203D},
    {"Mohawk", 0x2044, 0x2044}, {"Pageboy", 0x2045, 0x2045}, {"Topknot", 0x204A, 0x204A}, {"Curly", 0x2047, 0x2047},
    {"Receding", 0x2048, 0x2048}, {"2 Tails", 0x2049, 0x2049}, {"Buns", 0, 0x2046},
};

// The row number is the list's value, as with the hair; item 0 in the first row means that no
// beard is drawn.
const FacialHairStyle FACIAL_HAIR_STYLES[FACIAL_HAIR_STYLE_COUNT] = {
    {"NONE", 0},           {"Goatee", 0x2040},  {"Long beard", 0x203E}, {"Short beard", 0x203F}, {"Moustache", 0x2041},
    {"Short beard/moustache", 0x204B}, {"Long beard/moustache", 0x204C}, {"Vandyke", 0x204D},
};

namespace {

constexpr int32_t LABEL_FONT = 9, LABEL_HUE = 1153, FIELD_HUE = 902;

// Links a hair or beard item to the gump art that shows it on the male and on the female body.
struct HairArt {
    int32_t item, male, female;
};
constexpr HairArt HAIR_ARTS[] = {
    {0x203B, 1875, 1847}, {0x203C, 1876, 1842}, {0x203D, 1879, 1845}, {0x2044, 1877, 1843}, {0x2045, 1871, 1844},
    {0x2046, 1841, 1841}, {0x2047, 1873, 1839}, {0x2048, 1880, 1846}, {0x2049, 1870, 1836}, {0x204A, 1874, 1840},
};
// The female column is 0 because the preview looks beards up for men alone.
constexpr HairArt BEARD_ARTS[] = {
    {0x203E, 1883, 0}, {0x203F, 1885, 0}, {0x2040, 1881, 0}, {0x2041, 1884, 0},
    {0x204B, 1886, 0}, {0x204C, 1882, 0}, {0x204D, 1887, 0},
};

// An item that isn't in the table gives 0, which the preview takes as nothing to draw.
template <size_t N> int32_t artOf(const HairArt (&table)[N], int32_t item, bool female) {
    for (const HairArt& a : table)
        if (a.item == item) return female ? a.female : a.male;
    return 0;
}

// The grids share one rectangle that covers the column of colour panels, so they start hidden and
// OnChildChanged shows the one asked for.
CHueControlGump* addGrid(CGump* owner, int32_t mode, int32_t randomStart, int32_t tooltip) {
    auto* g = new CHueControlGump(489, 138, 125, 280, mode, owner, 3604, randomStart);
    g->SetVisible(false);
    g->tooltipId = tooltip;
    CGump::Link(g, owner);
    g->Render();
    return g;
}

// The panel's y also fixes its colour swatch: RedrawPreview fills from 14 below it, so a panel at
// 140 has its swatch at 154. Move both together.
CPanelChoiceGump* addPanel(CGump* owner, int32_t y, const char* caption, int32_t tooltip) {
    auto* p = new CPanelChoiceGump(490, y, 130, 40, owner, nullptr, 3500, 0);
    p->AddItem(1, caption, LABEL_HUE);
    p->tooltipId = tooltip;
    CGump::Link(p, owner);
    p->Refresh();
    return p;
}

CInputFieldGump* addPicker(CGump* owner, int32_t y, int32_t font, const char* text, int32_t tooltip) {
    auto* f = new CInputFieldGump(97, y, 121, 24, CInputControlGump::PICK, 10, font, FIELD_HUE, 0, 0, 0, text);
    f->readOnly = 0;
    f->rightArt = 253;
    f->tooltipId = tooltip;
    CGump::Link(f, owner);
    f->Redraw();
    return f;
}

// The hue's colour is widened when the 5-6-5 format is in use, so that the fill matches the format
// of the other pixels.
uint16_t swatchColour(int32_t hue) {
    const uint16_t c = HueManager::GetHueColor(hue, 16);
    return GraphicManager::getUse565() ? Widen565(c) : c;
}

// An art at the preview, hued when a hue is given (-1: plain).
void drawPiece(const Surface& s, int32_t art, int32_t x, int32_t y, int32_t hue) {
    if (hue < 0) DrawGumpArt(CopySpanTransparent, art, x, y, s);
    else DrawGumpArt(HueSpanTransparent, art, x, y, s, hue);
}

// The IsCharCreationGump test is what makes the downcast valid; the callbacks below do nothing for
// another gump or a dead one.
CCharCreationGump* creationScreen(CGump* g) {
    return g && g->IsAlive() && g->IsCharCreationGump() ? static_cast<CCharCreationGump*>(g) : nullptr;
}

void showControl(CGump* g, bool shown) {
    if (!g) return;
    g->SetVisible(shown);
}

} // namespace

CCharCreationGump::CCharCreationGump() {
    label = "CharCreation gump";
    x = y = 0;
    width = 640;
    height = 480;
    gumpArt = 1260;
    tooltipId = -1;
    MakeScreenFrame(this, 640, 480);

    hairHues = addGrid(this, 1, 0, 100035);
    facialHairHues = addGrid(this, 2, 0, 100037);
    skinHues = addGrid(this, 0, 0, 100039);
    shirtHues = addGrid(this, 3, 1, 100040);
    trouserHues = addGrid(this, 4, 1, 100041);

    nameField = new CInputControlGump(250, 63, 210, 30, CInputControlGump::TEXT, 16, 5, FIELD_HUE, 1, 0, 0, "");
    nameField->leftMargin = 7;
    nameField->topMargin = 2;
    nameField->nameCharsOnly = 1;
    nameField->tooltipId = 100043;
    Link(nameField, this);
    nameField->Redraw();

    AddScreenLabel(this, 97, 140, 160, LABEL_FONT, LABEL_HUE, "Hair Style", 100036, 30);
    hairStylePicker = addPicker(this, 154, 9, HAIR_STYLES[1].name, 100036);
    facialHairLabel = AddScreenLabel(this, 97, 185, 160, LABEL_FONT, LABEL_HUE, "Facial Hair Style", 100037, 30);
    facialHairPicker = addPicker(this, 199, 1, FACIAL_HAIR_STYLES[0].name, 100037);

    skinTonePanel = addPanel(this, 140, "Skin Tone", 100039);
    shirtColorPanel = addPanel(this, 185, "Shirt Color", 100040);
    pantsColorPanel = addPanel(this, 230, "Pants Color", 100041);
    // Occupies the same place as the pants panel; GenderToggleCallback keeps one of the two
    // visible.
    skirtColorPanel = addPanel(this, 230, "Skirt Color", 100042);
    skirtColorPanel->SetVisible(false);
    hairColorPanel = addPanel(this, 275, "Hair Color", 100035);
    facialHairColorPanel = addPanel(this, 320, "Facial Hair Color", 100037);

    maleButton = AddScreenButton(this, 310, 408, 1808, 1810, 1809, GenderToggleCallback, 100038);
    // Lies exactly over the male button. The visible one shows the current gender, and pressing
    // either runs the same toggle.
    femaleButton = AddScreenButton(this, 310, 408, 1805, 1807, 1806, GenderToggleCallback, 100038);
    femaleButton->SetVisible(false);
    AddScreenButton(this, 610, 445, 5540, 5542, 5541, CharCreationOkCallback, 100045);
    AddScreenButton(this, 586, 445, 5537, 5539, 5538, CharCreationBackCallback, 100044);
    AddFrontEndButtons(this);

    // The grids' first choices: the first colour of skin and hair, a random one of the clothes.
    skinHue = skinHues->selectedHue;
    hairHue = hairHues->selectedHue;
    facialHairHue = facialHairHues->selectedHue;
    shirtHue = shirtHues->selectedHue;
    trouserHue = trouserHues->selectedHue;
    hairStyle = 1;
    // The item must belong to the row set in hairStyle, here 1 (Short, 0x203B): the preview draws
    // from the item and the picker's text comes from the row.
    hairItem = HAIR_STYLES[1].femaleItem;
    facialHairStyle = 0;
    facialHairItem = 0;
    female = 0;
    // Comes last because it uses both pickers without a null check and draws from the hues copied
    // just above.
    RedrawPreview();
}

CCharCreationGump::~CCharCreationGump() {
    if (IsAlive()) Close();
}

void CCharCreationGump::Close() {
    if (!IsAlive()) return;
    // Another screen may have been registered since; its pointer is left alone.
    if (FrontEnd::creationGump == this) FrontEnd::creationGump = nullptr;
    CGump::Close();
}

void CCharCreationGump::Draw(const ScreenRect& rect) { DrawBitmapGump(this, rect); }

int32_t CCharCreationGump::HitTest(int32_t hx, int32_t hy) { return InsideScreenFrame(this, hx, hy) ? 1 : 0; }

void CCharCreationGump::OnLButtonDown(int32_t px, int32_t py) {
    dragX = px;
    dragY = py;
    dragging = 1;
}

void CCharCreationGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void CCharCreationGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

// Enter and Escape in a child control act as the forward and back arrows, with the same name
// checks on Enter.
void CCharCreationGump::OnChildEnter(CGump*) { CharCreationOkCallback(this); }
void CCharCreationGump::OnChildEscape(CGump*) { CharCreationBackCallback(this); }

// Two kinds of report arrive here. A colour panel opens its grid and returns with nothing changed;
// a grid or picker delivers a value, which is stored and then drawn by the call at the end.
void CCharCreationGump::OnChildChanged(CGump* child) {
    if (!child) return;
    // A caption opens its grid.
    CHueControlGump* grid = nullptr;
    if (child == hairColorPanel) grid = hairHues;
    else if (child == facialHairColorPanel) grid = female ? nullptr : facialHairHues;
    else if (child == skinTonePanel) grid = skinHues;
    else if (child == shirtColorPanel) grid = shirtHues;
    else if (child == pantsColorPanel || child == skirtColorPanel) grid = trouserHues;
    if (grid) {
        grid->SetVisible(true);
        grid->Render();
        // The grid covers the panels, which were linked after it, so it is raised when opened.
        BringToFront(grid, 0);
        return;
    }
    if (child == facialHairColorPanel) return;
    // A grid reports its colour.
    if (child == hairHues) hairHue = hairHues->selectedHue;
    else if (child == facialHairHues) facialHairHue = facialHairHues->selectedHue;
    else if (child == skinHues) skinHue = skinHues->selectedHue;
    else if (child == shirtHues) shirtHue = shirtHues->selectedHue;
    else if (child == trouserHues) trouserHue = trouserHues->selectedHue;
    else if (child == hairStylePicker) {
        // The picker's value is the row picked: outside the table nothing changes.
        const int32_t row = hairStylePicker->value;
        // Row 10 is Buns, which is refused for men even if the value arrives without the list
        // having offered it.
        if (row < 0 || row >= HAIR_STYLE_COUNT || (row == 10 && !female)) return;
        hairStyle = row;
        hairItem = HAIR_STYLES[row].femaleItem;
    } else if (child == facialHairPicker) {
        const int32_t row = facialHairPicker->value;
        if (row < 0 || row >= FACIAL_HAIR_STYLE_COUNT) return;
        facialHairStyle = row;
        facialHairItem = FACIAL_HAIR_STYLES[row].item;
    } else {
        return;
    }
    RedrawPreview();
}

// Builds the drop-down for the picker pressed. The list's values are table rows, which
// OnChildChanged reads back from the picker.
void CCharCreationGump::OnChildPick(CGump* child) {
    CListBoxListGump* list = nullptr;
    if (child == hairStylePicker) {
        list = new CListBoxListGump(97, 154, 3000, 130, 30, 1, FIELD_HUE, 0);
        // Women get all 11 rows, men the first 10, without Buns.
        const int32_t rows = female ? HAIR_STYLE_COUNT : HAIR_STYLE_COUNT - 1;
        for (int32_t i = 0; i < rows; ++i) list->AddItem(i, HAIR_STYLES[i].name);
    } else if (child == facialHairPicker && !female) {
        list = new CListBoxListGump(100, 199, 3000, 170, 30, 1, FIELD_HUE, 0);
        for (int32_t i = 0; i < FACIAL_HAIR_STYLE_COUNT; ++i) list->AddItem(i, FACIAL_HAIR_STYLES[i].name);
    }
    // A list exists just when child was one of the two pickers, which also makes the cast below
    // valid.
    if (!list) return;
    list->highlighted = -1;
    OpenChoiceList(list, static_cast<CInputControlGump*>(child));
}

void CCharCreationGump::paintPreviewLayer(FrameBitmap& b, bool shown) {
    // Clearing comes before the test so that a reused layer loses its old frames when the body art
    // is missing.
    std::fill(b.pixels.begin(), b.pixels.end(), uint16_t(0));
    if (!shown) return;
    const Surface s = b.surface();
    DrawNinePieceFrame(82, 125, 151, 310, 3600, b, 1);
    DrawNinePieceFrame(475, 125, 151, 310, 3600, b, 1);
    DrawGumpArt(CopySpanTransparent, 1800, 238, 98, s);
    DrawGumpArt(CopySpanTransparent, 1801, 280, 53, s);
    DrawGumpArt(CopySpanTransparent, 1802, 240, 73, s);
    DrawGumpArt(CopySpanTransparent, 1803, 247, 73, s);
    DrawGumpArt(CopySpanTransparent, 1804, 463, 73, s);
}

void CCharCreationGump::RedrawPreview() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& b = *frames[0];
    const int32_t body = female ? 1888 : 1889;
    // The width of the body art serves as the test for its presence; without it the frames, figure
    // and swatches are left out, yet the pickers are still updated.
    const bool shown = GumpArtWidth(body) > 0;
    // The layer is kept for the bitmap's shape: a new size or pitch paints it again.
    if (!m_layer || m_layer->width != b.width || m_layer->height != b.height || m_layer->pitch != b.pitch ||
        m_layer->pixels.size() != b.pixels.size())
        m_layerKey = -1;
    // Shown art in 5-6-5 gives 3, shown art without it 1, and missing art in 5-6-5 gives 2. No key
    // can equal -1, so an invalidated layer is sure to be painted.
    const int32_t key = (shown ? 1 : 0) | (use565 ? 2 : 0); // (the art is drawn in the setting's format)
    if (m_layerKey != key) {
        // A new bitmap is needed just for a first use or a changed shape; if the key alone
        // differs, the existing one is painted over.
        if (m_layerKey == -1) m_layer = std::make_unique<FrameBitmap>(b.width, b.height, b.pitch);
        paintPreviewLayer(*m_layer, shown);
        m_layerKey = key;
    }
    // Replaces the whole previous preview. The shape check above guarantees that both pixel
    // buffers have the same size.
    std::copy(m_layer->pixels.begin(), m_layer->pixels.end(), b.pixels.begin());
    const Surface s = b.surface();
    if (shown) {
        // The pieces are stacked from the body outwards, with hair and beard last, so the order
        // decides what covers what. Skin hue 0 becomes -1, the plain art, whereas the other pieces
        // pass 0 on as a hue.
        drawPiece(s, body, previewX, previewY, skinHue != 0 ? skinHue : -1);
        DrawGumpArt(CopySpanTransparent, female ? 1891 : 1890, previewX, previewY, s);
        drawPiece(s, female ? 1892 : 1848, previewX, previewY, trouserHue);
        drawPiece(s, female ? 1812 : 1849, previewX, previewY, shirtHue);
        if (hairItem != 0) {
            const int32_t art = artOf(HAIR_ARTS, hairItem, female != 0);
            if (art) drawPiece(s, art, previewX, previewY, hairHue);
        }
        if (!female && facialHairItem != 0) {
            const int32_t art = artOf(BEARD_ARTS, facialHairItem, false);
            if (art) drawPiece(s, art, previewX, previewY, facialHairHue);
        }
        // The tops follow the panels from Skin Tone down to Facial Hair Color, 45 apart. The last
        // swatch is left out for women, whose panel is hidden.
        const struct {
            int32_t top, hue;
            bool shown;
        } swatches[] = {{154, skinHue, true},
                        {199, shirtHue, true},
                        {244, trouserHue, true},
                        {289, hairHue, true},
                        {334, facialHairHue, !female}};
        for (const auto& w : swatches)
            if (w.shown) FillRect16(490, w.top, 610, w.top + 23, swatchColour(w.hue), s);
    }
    if (hairStyle >= 0 && hairStyle < HAIR_STYLE_COUNT) {
        // From here value holds the item and no longer the row: picking Long delivers 2, and this
        // turns it into 0x203C. A further report with that value (8252) falls outside the table
        // and is ignored, while NONE has item 0, which is its own row as well.
        hairStylePicker->value = HAIR_STYLES[hairStyle].femaleItem;
        hairStylePicker->SetText(HAIR_STYLES[hairStyle].name);
        hairStylePicker->Redraw();
    }
    if (facialHairStyle >= 0 && facialHairStyle < FACIAL_HAIR_STYLE_COUNT) {
        facialHairPicker->value = facialHairItem;
        facialHairPicker->SetText(FACIAL_HAIR_STYLES[facialHairStyle].name);
        facialHairPicker->Redraw();
    }
}

void GenderToggleCallback(CGump* g) {
    CCharCreationGump* c = creationScreen(g);
    if (!c) return;
    c->female = c->female ? 0 : 1;
    const bool male = !c->female;
    showControl(c->maleButton, male);
    showControl(c->femaleButton, !male);
    // Men have no Buns, so the style falls back to NONE. Row and item are reset together to keep
    // the text and the preview in agreement.
    if (male && c->hairStyle == 10) {
        c->hairStyle = 0;
        c->hairItem = 0;
    }
    // Hiding the beard controls leaves the chosen beard in its fields: the preview skips it for a
    // woman, and it returns with the switch back to male.
    showControl(c->facialHairPicker, male);
    showControl(c->facialHairColorPanel, male);
    showControl(c->facialHairLabel, male);
    showControl(c->pantsColorPanel, male);
    showControl(c->skirtColorPanel, !male);
    if (male) {
        c->facialHairPicker->Redraw();
        c->facialHairColorPanel->Refresh();
        c->facialHairLabel->Redraw();
    }
    c->RedrawPreview();
}

void CharCreationOkCallback(CGump* g) {
    CCharCreationGump* c = creationScreen(g);
    if (!c) return;
    const char* name = c->nameField->text;
    // At least two characters are required: "A" is refused, "Al" goes on to the name check.
    if (std::strlen(name) <= 1) {
        c->SetVisible(false);
        FrontEnd::OpenMessageBox(c, "Your character name is too short.");
        return;
    }
    if (frontEndHooks.isInvalidName(name)) {
        c->SetVisible(false);
        FrontEnd::OpenMessageBox(c, "Unacceptable name.");
        return;
    }
    // The screen has to stay alive while hidden, because CityChoiceOkCallback reads the looks from
    // it.
    c->SetVisible(false);
    // The name is the one choice stored at this point; the city confirmation later takes it from
    // this record for the character slot and the saved setting.
    LoginState::CopyText(FrontEnd::creation.name, sizeof FrontEnd::creation.name, name);
    // The new character is the current one from here on: its title, settings, desktop and
    // macros are its own, not those of the character played before.
    LoginState::CopyText(PlayerName, sizeof PlayerName, name);
    // A map that is still alive is shown again with its selection kept; otherwise a new one is
    // built and registered before it is linked.
    if (!FrontEnd::startCityGump || !FrontEnd::startCityGump->IsAlive()) {
        auto* map = new CCaldMapGump(c, 5528);
        FrontEnd::startCityGump = map;
        CGump::Link(map, nullptr);
        AddFrontEndButtons(map);
    } else {
        FrontEnd::startCityGump->SetVisible(true);
    }
}

void CharCreationBackCallback(CGump* g) {
    CCharCreationGump* c = creationScreen(g);
    if (!c) return;
    // A living profession screen is reused with its state, and a new one is built if it has gone.
    // This screen is hidden, so its choices aren't lost by going back.
    if (FrontEnd::professionGump && FrontEnd::professionGump->IsAlive()) {
        FrontEnd::professionGump->SetVisible(true);
    } else {
        auto* screen = new ProfessionGump();
        FrontEnd::professionGump = screen;
        CGump::Link(screen, nullptr);
    }
    c->SetVisible(false);
}
