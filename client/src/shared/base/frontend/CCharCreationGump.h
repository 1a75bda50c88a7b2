// The second screen of a new character: gender, hair and facial-hair styles, the colours of
// skin, hair, facial hair, shirt and trousers or skirt, and the name, over a paperdoll
// preview that follows every choice. Its forward arrow checks the name and opens the
// start-city map; the choices reach the creation record when the city is confirmed.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CButtonGump;
class CHueControlGump;
class CInputControlGump;
class CInputFieldGump;
class CPanelChoiceGump;

struct HairStyle {
    const char* name;
    int32_t maleItem, femaleItem;
};
struct FacialHairStyle {
    const char* name;
    int32_t item;
};

constexpr int32_t HAIR_STYLE_COUNT = 11;
constexpr int32_t FACIAL_HAIR_STYLE_COUNT = 8;
extern const HairStyle HAIR_STYLES[HAIR_STYLE_COUNT];
extern const FacialHairStyle FACIAL_HAIR_STYLES[FACIAL_HAIR_STYLE_COUNT];

class CCharCreationGump : public CGump {
public:
    // A front-end screen: the login steps open and close it.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t PREVIEW_X = 238, PREVIEW_Y = 98;

    CCharCreationGump();
    ~CCharCreationGump() override;

    // Repaints the bitmap (frames, preview, swatches) and the two pickers' texts. The
    // unchanging layer under the preview (the cleared bitmap, the two frames and arts
    // 1800-1804) is kept in a bitmap of its own and copied; it is painted again when the
    // bitmap's shape, the pixel format or whether the layer is shown changes.
    void RedrawPreview();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnChildChanged(CGump* child) override;
    void OnChildTab(CGump*) override {}
    void OnChildEnter(CGump* child) override;
    void OnChildEscape(CGump* child) override;
    void OnChoiceClosed() override {}
    void OnChildPick(CGump* child) override;
    int32_t GetTooltipId(int32_t, int32_t) override { return -1; }
    int32_t UsesAreaOffset() override { return 1; }
    int32_t IsClosable() override { return 0; }
    int32_t IsCharCreationGump() override { return 1; }

    int32_t dragging = 0;
    CInputFieldGump* hairStylePicker = nullptr;
    CInputFieldGump* facialHairPicker = nullptr;
    CInputControlGump* nameField = nullptr;
    CButtonGump* maleButton = nullptr;
    CButtonGump* femaleButton = nullptr;
    CHueControlGump* skinHues = nullptr;
    CHueControlGump* hairHues = nullptr;
    CHueControlGump* facialHairHues = nullptr;
    CHueControlGump* shirtHues = nullptr;
    CHueControlGump* trouserHues = nullptr;
    CPanelChoiceGump* hairColorPanel = nullptr;
    CPanelChoiceGump* facialHairColorPanel = nullptr;
    CPanelChoiceGump* skinTonePanel = nullptr;
    CPanelChoiceGump* shirtColorPanel = nullptr;
    CPanelChoiceGump* pantsColorPanel = nullptr;
    CPanelChoiceGump* skirtColorPanel = nullptr;
    CInputControlGump* facialHairLabel = nullptr;
    int32_t skinHue = 0, hairHue = 0, facialHairHue = 0, trouserHue = 0, shirtHue = 0;
    int32_t previewX = PREVIEW_X, previewY = PREVIEW_Y;
    int32_t hairStyle = 1, facialHairStyle = 0;
    int32_t hairItem = 0x203B, facialHairItem = 0;
    int32_t female = 0;

protected:
    void Close() override;

private:
    // Paints the unchanging layer into `bitmap` (cleared first); `shown` is false when the
    // body art is missing (the layer is then the cleared bitmap alone).
    static void paintPreviewLayer(FrameBitmap& bitmap, bool shown);

    std::unique_ptr<FrameBitmap> m_layer;
    // What m_layer holds: -1 nothing; else bit 0 the layer is shown (not the cleared bitmap
    // alone), bit 1 it was painted with the 5-6-5 setting on.
    int32_t m_layerKey = -1;
};

void CharCreationOkCallback(CGump* screen);
void CharCreationBackCallback(CGump* screen);
void GenderToggleCallback(CGump* screen);
