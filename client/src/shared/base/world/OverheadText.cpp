#include "world/OverheadText.h"

#include "platform/Clock.h"
#include "world/objects.h"

COverheadText::COverheadText(CObj* speaker, const char* text, int32_t hue, int32_t font, int32_t userValue)
    : createdTick(plat::getTickCount()), m_speaker(speaker), m_text(text ? text : ""), m_hue(hue), m_font(font),
      m_userValue(userValue) {
    if (!m_speaker) return;
    m_older = m_speaker->overheadTexts;
    if (m_older) m_older->m_newer = this;
    m_speaker->overheadTexts = this;
}

COverheadText::~COverheadText() { Unlink(); }

void COverheadText::Unlink() {
    if (m_newer) m_newer->m_older = m_older;
    else if (m_speaker && m_speaker->overheadTexts == this) m_speaker->overheadTexts = m_older;
    if (m_older) m_older->m_newer = m_newer;
    m_older = m_newer = nullptr;
    m_speaker = nullptr;
}

void COverheadText::ForgetSpeaker() {
    m_older = m_newer = nullptr;
    m_speaker = nullptr;
}
