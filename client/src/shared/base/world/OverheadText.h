// The speech barks an object carries over its head, as the world sees them: a list from
// the newest to the oldest, each bark knowing its speaker, its text, hue and font, a user
// value (not 0: persistent, left alone by trimming and clearing), its creation tick and its
// display time. The in-game windows make the barks (through the world's hook table) as
// gumps that are also COverheadTexts; destroying one unlinks it from its speaker.
#pragma once
#include <cstdint>
#include <string>

class CObj;
class CGump;

class COverheadText {
public:
    // Links the text as the speaker's newest. Without a speaker it joins the list whose
    // newest `listHead` holds (the system line), or stands alone when that is null.
    COverheadText(CObj* speaker, const char* text, int32_t hue, int32_t font, int32_t userValue,
                  COverheadText** listHead = nullptr);
    virtual ~COverheadText();
    COverheadText(const COverheadText&) = delete;
    COverheadText& operator=(const COverheadText&) = delete;

    const std::string& text() const { return m_text; }
    int32_t hue() const { return m_hue; }
    int32_t font() const { return m_font; }
    int32_t GetUserValue() const { return m_userValue; }
    bool IsPersistent() const { return m_userValue != 0; }
    CObj* speaker() const { return m_speaker; }
    // Towards older and newer barks of the same speaker.
    COverheadText* older() const { return m_older; }
    COverheadText* newer() const { return m_newer; }

    // Milliseconds of the tick clock.
    uint32_t createdTick = 0;
    uint32_t displayTime = 0;

    // The speaker goes without destroying its barks (the program is ending): the bark keeps
    // its text but no links.
    void ForgetSpeaker();
    // Gets rid of the text (trimming, clearing, the speaker's deletion). The base deletes
    // it; a bark gump unlinks at once and closes, its memory freed when the running step
    // ends.
    virtual void Discard() { delete this; }
    // The gump the text is drawn as, or null.
    virtual CGump* AsGump() { return nullptr; }

protected:
    // Leaves the list (the list's newest moves to the older text when this was it).
    void Unlink();
    void SetText(const char* text) { m_text = text ? text : ""; }

private:
    COverheadText** m_list = nullptr;

    CObj* m_speaker = nullptr;
    COverheadText* m_older = nullptr;
    COverheadText* m_newer = nullptr;
    std::string m_text;
    int32_t m_hue = 0;
    int32_t m_font = 0;
    int32_t m_userValue = 0;
};

// How a new bark goes into the journal.
enum class BarkJournal {
    AsSet,          // as the journal's kind and speaker name are set
    WithoutSpeaker, // a line without the speaker's name
    NotRecorded,    // not at all (texts given back to a re-sent object)
};
