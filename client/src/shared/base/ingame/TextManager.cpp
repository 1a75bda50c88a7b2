#include "ingame/TextManager.h"

#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CBarkGump.h"
#include "net/ObjectMessageHooks.h"
#include "render/FontManager.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"

#include <cstdio>
#include <cstring>
#include <deque>

KV_HOOK_TABLE(JournalWindowHooks, journalWindowHooks)

uint8_t journalPrefixMode = JOURNAL_PLAIN;
char journalPrefixName[JOURNAL_NAME_SIZE] = "";
bool journalSuspended = false;

void SetJournalPrefix(int32_t mode, const char* name) {
    journalPrefixMode = (mode == JOURNAL_NAMED || mode == JOURNAL_YOU_SEE) ? uint8_t(mode) : JOURNAL_PLAIN;
    std::snprintf(journalPrefixName, sizeof journalPrefixName, "%s", name ? name : "");
}

namespace TextManager {

namespace {

JournalEntry* g_head = nullptr;
JournalEntry* g_tail = nullptr;
int32_t g_count = 0;
// The entries by index, oldest first, beside the list: a window reads entry i without a walk.
std::deque<JournalEntry*> g_index;
FILE* g_logFile = nullptr;

void freeAll() {
    for (JournalEntry* e = g_head; e;) {
        JournalEntry* next = e->next;
        delete e;
        e = next;
    }
    g_head = g_tail = nullptr;
    g_count = 0;
    g_index.clear();
}

// Every journal window hears of the oldest entry's end before it is freed.
void dropOldest() {
    JournalEntry* oldest = g_head;
    if (!oldest) return;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (g->IsTextGump()) journalWindowHooks.oldestDropped(g);
    }
    g_head = oldest->next;
    if (g_head) g_head->prev = nullptr;
    else g_tail = nullptr;
    delete oldest;
    g_index.pop_front();
    --g_count;
}

int32_t append(JournalEntry* e) {
    while (g_count >= JOURNAL_CAPACITY) dropOldest();
    e->prev = g_tail;
    if (g_tail) g_tail->next = e;
    else g_head = e;
    g_tail = e;
    g_index.push_back(e);
    return ++g_count;
}

void refreshWindows() {
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (g->IsTextGump()) journalWindowHooks.refresh(g);
    }
}

// The log file, opened on first use as configured; a failed open is tried again by the
// next line.
FILE* logFile() {
    if (!SaveJournal || !JournalSaveFile[0]) return nullptr;
    if (!g_logFile) g_logFile = FileManager::openAbsolute(JournalSaveFile, "a+");
    return g_logFile;
}

void writeUnits(FILE* f, const char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b[2] = {uint8_t(units[i] & 0xff), uint8_t(units[i] >> 8)};
        std::fwrite(b, 1, 2, f);
    }
}

// Line feed first, then carriage return.
void writeUnicodeEnd(FILE* f) {
    static const char16_t end[2] = {0x000A, 0x000D};
    writeUnits(f, end, 2);
    std::fflush(f);
}

} // namespace

void startup() {
    KVReport::message("TextManager::startup: begin.\n");
    freeAll();
    SetJournalPrefix(JOURNAL_PLAIN, "");
    journalSuspended = false;
}

void shutdown() {
    KVReport::verbose("TextManager::shutdown\n");
    freeAll();
}

void CloseJournalFile() {
    if (g_logFile) FileManager::close(g_logFile);
    g_logFile = nullptr;
}

int32_t AddEntry(const char* text, uint32_t hue) {
    auto* e = new JournalEntry;
    e->text = text ? text : "";
    e->hue = hue;
    return append(e);
}

int32_t AddEntryUnicode(const char16_t* text, uint32_t hue) {
    auto* e = new JournalEntry;
    if (text) e->wide = text;
    e->hue = hue;
    e->isUnicode = 1;
    return append(e);
}

void LogLine(const char* text) {
    FILE* f = logFile();
    if (!f) return;
    if (!text) text = "";
    if (JournalSaveUnicode) {
        for (const char* p = text; *p; ++p) {
            const char16_t unit = char16_t(uint8_t(*p));
            writeUnits(f, &unit, 1);
        }
        writeUnicodeEnd(f);
    } else {
        std::fprintf(f, "%s\n", text);
        std::fflush(f);
    }
}

void LogLineUnicode(const char16_t* text) {
    FILE* f = logFile();
    if (!f) return;
    if (!text) text = u"";
    if (JournalSaveUnicode) {
        writeUnits(f, text, std::char_traits<char16_t>::length(text));
        writeUnicodeEnd(f);
    } else {
        // Narrowed: units above 255 have no 8-bit form and are written as '?'.
        std::string line;
        for (const char16_t* p = text; *p; ++p) line.push_back(*p < 256 ? char(*p) : '?');
        std::fprintf(f, "%s\n", line.c_str());
        std::fflush(f);
    }
}

void AddLine(const char* text, uint32_t hue) {
    if (journalSuspended) return;
    AddEntry(text, hue);
    LogLine(text);
    refreshWindows();
}

void AddLineUnicode(const char16_t* text, uint32_t hue) {
    if (journalSuspended) return;
    AddEntryUnicode(text, hue);
    LogLineUnicode(text);
    refreshWindows();
}

JournalEntry* Head() { return g_head; }
JournalEntry* Tail() { return g_tail; }
int32_t Count() { return g_count; }
JournalEntry* Entry(int32_t index) {
    return index >= 0 && size_t(index) < g_index.size() ? g_index[size_t(index)] : nullptr;
}

} // namespace TextManager

CBarkGump* ShowSystemMessage(int32_t hue, int32_t font, const char* text) {
    KVReport::verbose("ShowSystemMessage: (hue %d, font %d) %s\n", hue, font, text ? text : "");
    if (!FontManager::IsFontLoaded(font)) return nullptr;
    SetJournalPrefix(JOURNAL_PLAIN, "");
    return CBarkGump::Make(nullptr, text ? text : "", hue, font, nullptr, 0);
}

CBarkGump* ShowUnicodeSystemMessage(int32_t hue, int32_t font, const char16_t* text, const char* language) {
    SetJournalPrefix(JOURNAL_PLAIN, "");
    return CUnicodeBarkGump::Make(nullptr, text ? text : u"", hue, font, language, nullptr);
}

void InstallSystemLineHooks() { objectMessageHooks.clearSystemLines = CBarkGump::DiscardSystemLines; }
