/*
 * Defines the variables behind the settings and can put them all back to their start values. Two
 * lists, one for scalars and one for texts, hold each start value once; each list is expanded
 * twice, into definitions and into the statements of the reset, so the two cannot drift apart. The
 * server addresses and the circle position stand outside the lists and are reset by hand. The
 * start values are constants, so they are in place before any dynamic initialiser runs. Nothing
 * here locks, so a reset must not run while another thread uses the settings.
 */
#include "core/Settings.h"

#include <cstring>

// Every scalar setting with its start value, the value in force when its key is absent.
#define KV_SCALAR_SETTINGS(X) \
    X(int32_t, CacheSize, 0) \
    X(int32_t, HdUsage, MaxHD) \
    X(uint8_t, UseVerData, 1) \
    X(uint8_t, OrderCacheOnStartup, 0) \
    X(uint8_t, RememberAcctPW, 0) \
    X(uint8_t, GlobalQueue, 0) \
    X(int32_t, NextLoginKey, 0) \
    X(int32_t, DefaultChar, 0) \
    X(int32_t, LastServerID, 0) \
    X(uint8_t, autoLogIn, 0) \
    X(int32_t, LoginServerCount, 0) \
    X(int32_t, BackupLoginServerCount, 0) \
    X(int32_t, LoginServerIndex, -1) \
    X(uint8_t, Sound, 1) \
    X(int32_t, SoundVol, 255) \
    X(uint8_t, Music, 1) \
    X(int32_t, MusicVol, 255) \
    X(uint8_t, Sound8Bit, 0) \
    X(uint8_t, ReverseSpeakers, 0) \
    X(uint8_t, Footsteps, 1) \
    X(uint8_t, CombatMusic, 1) \
    X(uint8_t, PageFlip, 1) \
    X(uint8_t, GDIFullScreen, 0) \
    X(uint8_t, GDIFullScreenGiven, 0) \
    X(uint8_t, FrameCounter, 0) \
    X(uint8_t, FullScreen, 0) \
    X(uint8_t, use565, 0) \
    X(uint8_t, FrameSkipping, 0) \
    X(uint8_t, AllowWindowResize, 1) \
    X(uint8_t, ColoredLighting, 1) \
    X(uint8_t, ShadedFonts, 0) \
    X(uint8_t, DarkNights, 0) \
    X(uint8_t, FilterWeather, 0) \
    X(uint8_t, TreeCanopies, 0) \
    X(uint8_t, UseCircleTrans, 0) \
    X(int32_t, CircleTransRadius, 64) \
    X(uint8_t, CensorFlesh, 0) \
    X(uint8_t, CensorBlood, 0) \
    X(int32_t, CensoredBloodColor, 992) \
    X(uint8_t, ShowIntroAnim, 0) \
    X(uint8_t, ClientFirstLaunch, 1) \
    X(uint8_t, UnicodeSpeech, 0) \
    X(uint8_t, TranslationServer, 1) \
    X(uint32_t, TranslationServerIPAddress, 0x7F000001u) \
    X(int32_t, TranslationServerPort, 28888) \
    X(char, TranslationServerSystranTopicalGlossaries, 0) \
    X(char, TranslationServerSystranDocumentType, 0) \
    X(uint8_t, TranslationServerAutomatic, 1) \
    X(uint8_t, ObscenityFilter, 1) \
    X(uint8_t, FilterPWOn, 0) \
    X(uint8_t, MouseThread, 1) \
    X(uint8_t, SaveJournal, 0) \
    X(uint8_t, JournalSaveUnicode, 0) \
    X(uint8_t, NotorietyQuery, 1) \
    X(uint8_t, ShowTips, 1) \
    X(int32_t, LastTip, -1) \
    X(int32_t, CurrentVer, -1) \
    X(int32_t, BarkTimeModifier, 100) \
    X(uint8_t, ScaleBarkTimes, 1) \
    X(int32_t, BarkFontNumber, 0) \
    X(int32_t, CombatHueColor, 0) \
    X(uint8_t, AllowPathfind, 1) \
    X(uint8_t, HoldTabForCombat, 1) \
    X(uint8_t, OffsetGumps, 1) \
    X(uint8_t, AutoArrangeMinimized, 1) \
    X(int32_t, AltKeyModNum, -1) \
    X(uint8_t, AssumePlayAsGhost, 1) \
    X(uint8_t, UseToolTips, 1) \
    X(int32_t, ToolTipFont, 1) \
    X(int32_t, ToolTipPreDelay, 1000) \
    X(int32_t, ToolTipTextColor, 0x7FFF) \
    X(uint8_t, PopupHelpEnabled, 1) \
    X(uint8_t, PopupHelpEnabledConfigured, 0) \
    X(int32_t, PopupHelpPreDelay, 1000) \
    X(int32_t, PopupHelpTextColor, 0x7FFF) \
    X(int32_t, PopupHelpTextFont, 1) \
    X(uint8_t, PopupHelpSticky, 0) \
    X(uint8_t, PopupHelpStickyConfigured, 0) \
    X(uint8_t, PopupHelpPersistant, 1) \
    X(int32_t, PartyMessageColor, 368) \
    X(int32_t, SpamLimit, 30) \
    X(int32_t, SkillReportDiff, 1) \
    X(uint8_t, ShowIncomingNames, 1) \
    X(uint8_t, StatReport, 1) \
    X(uint8_t, AlwaysRun, 0) \
    X(uint8_t, Desolation, 1) \
    X(int32_t, ProfileColor1, 2144) \
    X(int32_t, ProfileColor2, 2144) \
    X(uint8_t, EnableMessenger, 1) \
    X(uint8_t, KVMessengerPing, 1) \
    X(int32_t, ChatColorSelfText, 0x7FFF) \
    X(int32_t, ChatColorSelfName, 0x3DEF) \
    X(int32_t, ChatColorOpsText, 0x7C1F) \
    X(int32_t, ChatColorOpsName, 0x3C0F) \
    X(int32_t, ChatColorMutedText, 0x001F) \
    X(int32_t, ChatColorMutedName, 0x000F) \
    X(int32_t, ChatColorText, 0x7FE0) \
    X(int32_t, ChatColorName, 0x3DE0) \
    X(int32_t, ChatColorMenuOption, 0x7FE0) \
    X(int32_t, ChatColorInput, 0x7BDE) \
    X(int32_t, ChatColorSystemMessage, 0x03E0) \
    X(int32_t, ChatColorConferenceMenuBackground, 0x0C63) \
    X(int32_t, ChatColorCommandMenuBackground, 0x0C63) \
    X(int32_t, ChatColorUserListBackground, 0) \
    X(int32_t, ChatColorTextBackground, 0) \
    X(int32_t, ChatColorInputBackground, 0) \
    X(int32_t, ChatColorDialogBackground, 0) \
    X(int32_t, ChatFontNumber, 2) \
    X(int32_t, ChatSpaceWidth, 6) \
    X(uint8_t, ChatAntiAlias, 0) \
    X(int32_t, HighlightColorInnocent, 89) \
    X(int32_t, HighlightColorFriend, 63) \
    X(int32_t, HighlightColorCanAttack, 946) \
    X(int32_t, HighlightColorCriminal, 946) \
    X(int32_t, HighlightColorEnemy, 144) \
    X(int32_t, HighlightColorMurderer, 34) \
    X(uint8_t, passwordSavingLocked, 0) \
    X(int32_t, MessengerUserNumber, -1)

// Every text setting with its start value.
// Every text setting with its buffer size and start value.
#define KV_TEXT_SETTINGS(X) \
    X(CdRomDataPath, SETTING_PATH_SIZE, "") \
    X(LoginServerFile, SETTING_PATH_SIZE, "") \
    X(PlayerName, SETTING_NAME_SIZE, "KV Player") \
    X(Password, SETTING_NAME_SIZE, "") \
    X(AcctID, SETTING_NAME_SIZE, "") \
    X(AcctLastName, SETTING_NAME_SIZE, "") \
    X(AcctPassword, SETTING_NAME_SIZE, "") \
    X(FullScreenRes, SETTING_CHOICE_SIZE, "640x480") \
    X(GamePlayWindowSize, SETTING_CHOICE_SIZE, "640x480") \
    X(Language, SETTING_CHOICE_SIZE, "English") \
    X(UserLanguageCodeString, SETTING_TEXT_SIZE, "") \
    X(TranslationServerTranslatorName, SETTING_TEXT_SIZE, "") \
    X(TranslationServerSystranNFWMarker, SETTING_NFW_MARKER_SIZE, "") \
    X(FilterPassword, SETTING_FILTER_PW_SIZE, "") \
    X(JournalSaveFile, SETTING_PATH_SIZE, "") \
    X(ServerName, SERVER_NAME_SIZE, "") \
    X(MessengerServer, SETTING_HOST_SIZE, "") \
    X(MessengerMailDomain, SETTING_HOST_SIZE, "localhost")

// Each entry becomes one definition: X(int32_t, SoundVol, 255) turns into int32_t SoundVol = 255.
// The type must match the extern line in the header, or the compiler rejects this file. A new
// setting therefore needs both a list entry and an extern line. List entries cannot carry a //
// comment: the backslashes join the lines first, and the comment would swallow the entries behind
// it.
#define KV_DEFINE_SCALAR(type, name, start) type name = start;
KV_SCALAR_SETTINGS(KV_DEFINE_SCALAR)
#undef KV_DEFINE_SCALAR

#define KV_DEFINE_TEXT(name, size, start) char name[size] = start;
KV_TEXT_SETTINGS(KV_DEFINE_TEXT)
#undef KV_DEFINE_TEXT

ServerAddress UserCentral = {};
// The eight slots start zeroed: empty host, address 0, port 0. This goes with LoginServerCount 0
// and LoginServerIndex -1 in the scalar list, so the reset has to restore all of them together.
ServerAddress LoginServer[MAX_LOGIN_SERVERS] = {};
ServerAddress BackupLoginServer[MAX_LOGIN_SERVERS] = {};
// Half of 640x480, the start value of GamePlayWindowSize, in each direction. The pair is written
// again in the reset below, and both places must change together.
ScreenPoint CircleTransPos = {320, 240};

// Overwrites the variables in place, so a pointer to a text buffer stays valid while the text
// behind it changes. Values set by the login, such as ServerName, are lost as well.
void ResetSettingsToStartValues() {
// Scalars are assigned; texts are zeroed over the whole buffer and then copied. strncpy stops one
// byte short, so the last zero from memset remains as the terminator: for the 32 bytes of
// PlayerName it writes 31, the 9 characters of "KV Player" and 22 zeros. A start text longer than
// its buffer never gets here, because the array definition above would not compile.
#define KV_RESET_SCALAR(type, name, start) name = start;
    KV_SCALAR_SETTINGS(KV_RESET_SCALAR)
#undef KV_RESET_SCALAR
#define KV_RESET_TEXT(name, size, start) \
    std::memset(name, 0, sizeof name); \
    std::strncpy(name, start, sizeof name - 1);
    KV_TEXT_SETTINGS(KV_RESET_TEXT)
#undef KV_RESET_TEXT
    UserCentral = {};
    // The reference matters: with a plain auto the loop would clear copies and leave the array as
    // it was. All eight slots are cleared, whatever the count was; the count itself has already
    // gone to 0 with the scalars.
    for (auto& e : LoginServer) e = {};
    for (auto& e : BackupLoginServer) e = {};
    CircleTransPos = {320, 240};
}
