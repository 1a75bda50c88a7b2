// The last screen of a new character: the map of the start cities. A city is selected by a
// press on its name (its description shows at the right) and confirmed by the forward arrow
// or a double click; the confirmation fills the creation record from the creation screen,
// picks the new character's index and sends the creation message.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CButtonGump;
class HTMLBox;

struct StartCityPlace {
    const char* name;
    int32_t x, y;
};
constexpr int32_t START_CITY_COUNT = 9;
extern const StartCityPlace START_CITIES[START_CITY_COUNT];

class CCaldMapGump : public CGump {
public:
    // A front-end screen: the login steps open and close it.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t NAME_FONT = 3;

    CCaldMapGump(CGump* owner, int32_t mapArt);
    ~CCaldMapGump() override;

    // Whether the map offers city i (every city after the custom choice, else 1 to 4).
    static bool IsOffered(int32_t city);
    // The offered city whose name is at a point of the gump, or -1.
    int32_t CityAt(int32_t x, int32_t y) const;
    // Paints the map, the markers and the names.
    void Paint();
    // The description of selectedCity from "citytext" (nothing changes without one).
    void ShowDescription();
    // Selects a city as a press does (nothing when it is already selected).
    void SelectCity(int32_t city);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t IsClosable() override { return 0; }

    int32_t longPress = 0;
    uint32_t firstClickTime = 0;
    int32_t clickState = 0;
    int32_t tickCounter = 0;
    int32_t mouseDown = 0;
    int32_t shownCity = 2;
    HTMLBox* descriptionBox = nullptr;
    ScreenRect nameClip{0, 0, 640, 480};
    int32_t selectedCity = 2;
    int32_t hoveredCity = 2;
    char selectedName[64] = {};
    CButtonGump* backButton = nullptr;
    CButtonGump* okButton = nullptr;
    CGump* creationOwner = nullptr;

protected:
    void Close() override;
};

void CityChoiceOkCallback(CGump* map);
void CityChoiceBackCallback(CGump* map);
