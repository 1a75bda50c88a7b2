/*
 * Keeps overhead texts in doubly linked lists, newest first, each list headed by the speaker or by
 * a pointer the maker passes in. The constructor links at the head; Unlink repairs the neighbours
 * and the head.
 */
#include "world/OverheadText.h"

#include "platform/Clock.h"
#include "world/objects.h"

COverheadText::COverheadText(CObj* speaker, const char* text, int32_t hue, int32_t font, int32_t userValue,
                             COverheadText** listHead)
    : createdTick(plat::getTickCount()), m_speaker(speaker), m_text(text ? text : ""), m_hue(hue), m_font(font),
      m_userValue(userValue) {
    m_list = m_speaker ? &m_speaker->overheadTexts : listHead;
    if (!m_list) return;
    m_older = *m_list;
    if (m_older) m_older->m_newer = this;
    *m_list = this;
}

COverheadText::~COverheadText() { Unlink(); }

void COverheadText::Unlink() {
    if (m_newer) m_newer->m_older = m_older;
    else if (m_list && *m_list == this) *m_list = m_older;
    if (m_older) m_older->m_newer = m_newer;
    // Cleared links make a second Unlink harmless, such as the destructor's after an early one.
    m_older = m_newer = nullptr;
    m_list = nullptr;
    m_speaker = nullptr;
}

void COverheadText::ForgetSpeaker() {
    m_older = m_newer = nullptr;
    m_list = nullptr;
    m_speaker = nullptr;
}
