// The root of the front end: the main menu (the full-screen picture with the front-end
// buttons) and its one child, the account panel (account name, password, "Save Password",
// the log-in arrow), with the seven front-end buttons that the screens before the world
// carry and the callbacks of the panel and of those buttons.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CButtonGump;
class CInputFieldGump;
class CToggleControlGump;

class CMainMenuGump : public CGump {
public:
    // A front-end screen: the login steps open and close it.
    GumpLife Life() override { return GumpLife::Program; }
    // Resets the view for the front end and builds the menu with its account panel.
    CMainMenuGump();

    void Draw(const ScreenRect& rect) override;
    bool AddDrawState(DrawKey& key) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void Update() override;
    int32_t UsesAreaOffset() override { return 1; }
    int32_t IsClosable() override { return 0; }

protected:
    void Close() override;
};

class CAcctLoginGump : public CGump {
public:
    // A front-end screen: the login steps open and close it.
    GumpLife Life() override { return GumpLife::Program; }
    CAcctLoginGump();

    void Draw(const ScreenRect& rect) override;
    bool AddDrawState(DrawKey& key) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnChildChanged(CGump*) override {}
    void OnChildTab(CGump* child) override;
    void OnChildEnter(CGump* child) override;
    void OnChildEscape(CGump* child) override;
    void OnChildClicked(CGump* child) override;
    void OnChildPick(CGump*) override {}
    void Update() override;
    int32_t UsesAreaOffset() override { return 1; }
    int32_t IsClosable() override { return 0; }
    int32_t IsAcctLoginGump() override { return 1; }

    CButtonGump* loginButton = nullptr;
    CInputFieldGump* accountField = nullptr;
    CInputFieldGump* passwordField = nullptr;
    CToggleControlGump* savePasswordToggle = nullptr;

protected:
    void Close() override;
};

// The front-end buttons of a screen, in their order (the intro button only on a gump that
// answers IsAcctLoginGump).
void AddFrontEndButtons(CGump* gump);
void AddAccountToolLinkButton(CGump* gump);
void AddAccountSiteLinkButton(CGump* gump);
void AddQuitButton(CGump* gump);
void AddRegistrationLinkButton(CGump* gump);
void AddSupportLinkButton(CGump* gump);
void AddIntroButton(CGump* gump);
void AddCreditsButton(CGump* gump);

// The callbacks (each called with the gump that owns the button).
void AcctLoginCallback(CGump* panel);
void AcctLoginBackCallback(CGump* panel);
void QuitProgramCallback(CGump* owner);
void ShowCreditsCallback(CGump* owner);
void ReplayIntroCallback(CGump* owner);
void OpenAccountToolPageCallback(CGump* owner);
void OpenAccountSitePageCallback(CGump* owner);
void OpenRegistrationPageCallback(CGump* owner);
void OpenSupportPageCallback(CGump* owner);

// The client's version text, shown on the account panel.
extern const char* const CLIENT_VERSION_TEXT;
