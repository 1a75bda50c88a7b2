// The program's settings: one variable for each key of the configuration file (kv.cfg),
// named by its key and holding the value in force. The configuration reader
// (app/config.h) and the option registry (app/OptionRegistry.h) write them; every
// subsystem reads them directly. On/off settings are bytes (0 off, 1 on); numbers and
// colours are signed 32-bit; texts are terminated buffers cut to their size.
#pragma once
#include <cstdint>

// Text field sizes, terminator included.
constexpr int SETTING_NAME_SIZE = 32;        // PlayerName, Password, AcctID, AcctLastName, AcctPassword
constexpr int SETTING_FILTER_PW_SIZE = 36;   // FilterPassword
constexpr int SETTING_PATH_SIZE = 261;       // CdRomDataPath, LoginServerFile, JournalSaveFile
constexpr int SETTING_CHOICE_SIZE = 512;     // FullScreenRes, GamePlayWindowSize, Language
constexpr int SETTING_TEXT_SIZE = 256;       // the other free texts
constexpr int SETTING_NFW_MARKER_SIZE = 16;  // TranslationServerSystranNFWMarker (15 characters kept)
constexpr int SETTING_HOST_SIZE = 256;       // a host name of a server address

// HdUsage values.
constexpr int32_t MaxHD = 1;

// A server address from the configuration: "host,port" or "a.b.c.d,port". `address` is
// the IPv4 address in host order (first octet in the high byte); 0 means the host name
// is to be resolved when the entry is used.
struct ServerAddress {
    char host[SETTING_HOST_SIZE];
    uint32_t address;
    int32_t port;
};

constexpr int MAX_LOGIN_SERVERS = 8;

// --- Paths, cache and data ---
extern char CdRomDataPath[SETTING_PATH_SIZE];      // stored; nothing reads it
extern int32_t CacheSize;                          // hard-disk cache size in units of 1,000,000 bytes
extern int32_t HdUsage;                            // MaxHD (1) for "max", else 0
extern uint8_t UseVerData;                         // apply the patch file
extern uint8_t OrderCacheOnStartup;                // set through OrderCache as well
extern char LoginServerFile[SETTING_PATH_SIZE];    // empty: "login.cfg"

// --- Account, character and login ---
extern char PlayerName[SETTING_NAME_SIZE];         // the current character's name
extern char Password[SETTING_NAME_SIZE];           // the character password (plain in memory)
extern char AcctID[SETTING_NAME_SIZE];
extern char AcctLastName[SETTING_NAME_SIZE];
extern char AcctPassword[SETTING_NAME_SIZE];       // plain in memory
extern uint8_t RememberAcctPW;
extern uint8_t GlobalQueue;
extern int32_t NextLoginKey;                       // one byte sent with the account login
extern int32_t DefaultChar;                        // character slot 0 to 4
extern int32_t LastServerID;
extern uint8_t autoLogIn;                          // stored; no effect
extern ServerAddress UserCentral;                  // parsed; nothing reads it
extern ServerAddress LoginServer[MAX_LOGIN_SERVERS];
extern int32_t LoginServerCount;
extern ServerAddress BackupLoginServer[MAX_LOGIN_SERVERS]; // filled, never connected to
extern int32_t BackupLoginServerCount;
extern int32_t LoginServerIndex;                   // -1 until the first LoginServer entry

// --- Sound and music ---
extern uint8_t Sound;
extern int32_t SoundVol;
extern uint8_t Music;
extern int32_t MusicVol;
extern uint8_t Sound8Bit;                          // stored; nothing reads it
extern uint8_t ReverseSpeakers;
extern uint8_t Footsteps;
extern uint8_t CombatMusic;

// --- Display ---
extern uint8_t PageFlip;
extern uint8_t GDIFullScreen;
extern uint8_t GDIFullScreenGiven;                 // GDIFullScreen was read; PageFlip no longer sets it
extern uint8_t FrameCounter;
extern uint8_t FullScreen;                         // start in full screen
extern char FullScreenRes[SETTING_CHOICE_SIZE];
extern char GamePlayWindowSize[SETTING_CHOICE_SIZE];
extern uint8_t use565;
extern uint8_t FrameSkipping;
extern uint8_t AllowWindowResize;
extern uint8_t ColoredLighting;
extern uint8_t ShadedFonts;
extern uint8_t DarkNights;
extern uint8_t FilterWeather;
extern uint8_t TreeCanopies;
extern uint8_t UseCircleTrans;
extern int32_t CircleTransRadius;                  // 2 to 256
struct ScreenPoint {
    int32_t x;
    int32_t y;
};
extern ScreenPoint CircleTransPos;
extern uint8_t CensorFlesh;
extern uint8_t CensorBlood;
extern int32_t CensoredBloodColor;
extern uint8_t ShowIntroAnim;
extern uint8_t ClientFirstLaunch;

// --- Language and translation ---
extern char Language[SETTING_CHOICE_SIZE];         // the options window's language choice
extern char UserLanguageCodeString[SETTING_TEXT_SIZE];
extern uint8_t UnicodeSpeech;
extern uint8_t TranslationServer;
extern uint32_t TranslationServerIPAddress;        // host order; 127.0.0.1 unless configured
extern int32_t TranslationServerPort;              // 28888 unless configured
extern char TranslationServerTranslatorName[SETTING_TEXT_SIZE];
extern char TranslationServerSystranNFWMarker[SETTING_NFW_MARKER_SIZE];
extern char TranslationServerSystranTopicalGlossaries; // first character of the value
extern char TranslationServerSystranDocumentType;      // first character of the value
extern uint8_t TranslationServerAutomatic;

// --- Game play and windows ---
extern uint8_t ObscenityFilter;
extern char FilterPassword[SETTING_FILTER_PW_SIZE]; // plain in memory
extern uint8_t FilterPWOn;
extern uint8_t MouseThread;                        // cursor timer (also the key Mouse)
extern uint8_t SaveJournal;                        // on once JournalSaveFile is given
extern char JournalSaveFile[SETTING_PATH_SIZE];
extern uint8_t JournalSaveUnicode;
extern uint8_t NotorietyQuery;
extern uint8_t ShowTips;
extern int32_t LastTip;
extern int32_t CurrentVer;
extern int32_t BarkTimeModifier;
extern uint8_t ScaleBarkTimes;
extern int32_t BarkFontNumber;
extern int32_t CombatHueColor;
extern uint8_t AllowPathfind;
extern uint8_t HoldTabForCombat;
extern uint8_t OffsetGumps;
extern uint8_t AutoArrangeMinimized;
extern int32_t AltKeyModNum;                       // stored; nothing reads it
extern uint8_t AssumePlayAsGhost;                  // stored; nothing reads it
extern uint8_t UseToolTips;
extern int32_t ToolTipFont;                        // 0 to 2
extern int32_t ToolTipPreDelay;                    // ms, at least 100
extern int32_t ToolTipTextColor;
extern uint8_t PopupHelpEnabled;
extern uint8_t PopupHelpEnabledConfigured;         // PopupHelpEnabled was given in the file
extern int32_t PopupHelpPreDelay;                  // ms, at least 100
extern int32_t PopupHelpTextColor;
extern int32_t PopupHelpTextFont;                  // 0 to 2
extern uint8_t PopupHelpSticky;
extern uint8_t PopupHelpStickyConfigured;          // PopupHelpSticky "on" was given in the file
extern uint8_t PopupHelpPersistant;
extern int32_t PartyMessageColor;                  // hue of party chat
extern int32_t SpamLimit;                          // speech throttle, at least 1
extern int32_t SkillReportDiff;                    // at most 100
extern uint8_t ShowIncomingNames;
extern uint8_t StatReport;
extern uint8_t AlwaysRun;
extern uint8_t Desolation;
extern int32_t ProfileColor1;
extern int32_t ProfileColor2;

// --- Messenger and chat ---
extern uint8_t EnableMessenger;
extern uint8_t KVMessengerPing;                    // stored; nothing reads it
extern int32_t ChatColorSelfText;
extern int32_t ChatColorSelfName;
extern int32_t ChatColorOpsText;
extern int32_t ChatColorOpsName;
extern int32_t ChatColorMutedText;
extern int32_t ChatColorMutedName;
extern int32_t ChatColorText;
extern int32_t ChatColorName;
extern int32_t ChatColorMenuOption;
extern int32_t ChatColorInput;
extern int32_t ChatColorSystemMessage;
extern int32_t ChatColorConferenceMenuBackground;
extern int32_t ChatColorCommandMenuBackground;
extern int32_t ChatColorUserListBackground;
extern int32_t ChatColorTextBackground;
extern int32_t ChatColorInputBackground;
extern int32_t ChatColorDialogBackground;
extern int32_t ChatFontNumber;
extern int32_t ChatSpaceWidth;
extern uint8_t ChatAntiAlias;

// --- Notoriety highlight hues (entries 1 to 6 of the notoriety hue table) ---
extern int32_t HighlightColorInnocent;
extern int32_t HighlightColorFriend;
extern int32_t HighlightColorCanAttack;
extern int32_t HighlightColorCriminal;
extern int32_t HighlightColorEnemy;
extern int32_t HighlightColorMurderer;

// --- Session values the settings files depend on (set by the login and the front end) ---
constexpr int SERVER_NAME_SIZE = 64;
extern char ServerName[SERVER_NAME_SIZE];          // the chosen shard's name; empty when none
extern uint8_t passwordSavingLocked;               // the forget-password flag

// --- Messenger ---
extern char MessengerServer[SETTING_HOST_SIZE];     // "host:port"; empty: no connection is made
extern int32_t MessengerUserNumber;                 // -1 until known; the reconnect step waits for it
extern char MessengerMailDomain[SETTING_HOST_SIZE]; // the host name of the own mail address

// Puts every setting back to its start value (the program's state before kv.cfg is read).
void ResetSettingsToStartValues();
