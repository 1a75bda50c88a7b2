// The editing steps the book and the board's post editor share, written once for both: a
// text of 8-bit lines on numbered pages with a cursor, its wrap (a line too wide hands its
// rest to the next line), the keys (characters, Enter, Backspace, Delete, the arrows, Home,
// End, PageUp, PageDown) and how lines move between pages. A body type B gives:
//   std::vector<std::string>* Lines(uint16_t page, bool make)  a page's lines, null when the
//                                     page is not kept (make: a page that may exist is made)
//   int32_t PageLimit() const         the lines a page holds
//   bool Fits(const std::string&) const  whether a line fits its width and length
//   bool PageShown(uint16_t page) const  whether the cursor may stand on that page
//   void ShowPage(uint16_t page)      turns back to a page before the shown ones
//   void Edited(uint16_t page)        the page's text changed
//   bool MayAddLine() const           whether Enter may add a line
//   void PageKeyAgain(bool down)      PageUp on a page's first line, PageDown on its last
//   uint16_t CursorPage() const, void PutCursor(uint16_t page, int32_t line, int32_t column)
//   int32_t& Line(), int32_t& Column()  the cursor's line in its page and its column
// The cursor may stand one line after a page's last line (the line typing there makes).
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/FontManager.h"
#include "ui/CGump.h"

namespace LineEditSteps {

// Where a line too wide is cut: after the last blank that fits, else after the most
// characters that fit (at least one).
template <class Fits>
size_t BreakAt(const std::string& text, Fits fits) {
    size_t keep = 0;
    while (keep < text.size() && fits(text.substr(0, keep + 1))) ++keep;
    const size_t blank = keep ? text.rfind(' ', keep - 1) : std::string::npos;
    if (blank != std::string::npos && blank > 0) return blank + 1;
    return std::max<size_t>(keep, 1);
}

template <class B>
int32_t LineLength(B& b, uint16_t page, int32_t line) {
    const std::vector<std::string>* lines = b.Lines(page, false);
    return lines && line >= 0 && size_t(line) < lines->size() ? int32_t((*lines)[size_t(line)].size()) : 0;
}

// The position after (page, line): the next line of the page, a new line while the page has
// room, else the first line of the next page; false past the last page.
template <class B>
bool NextLine(B& b, uint16_t& page, int32_t& line) {
    std::vector<std::string>* lines = b.Lines(page, true);
    if (!lines) return false;
    if (line + 1 < int32_t(lines->size())) {
        ++line;
        return true;
    }
    if (line + 1 < b.PageLimit()) {
        lines->resize(size_t(line + 2));
        b.Edited(page);
        ++line;
        return true;
    }
    std::vector<std::string>* following = b.Lines(uint16_t(page + 1), true);
    if (!following) return false;
    if (following->empty()) following->emplace_back();
    ++page;
    line = 0;
    return true;
}

// Re-flows from a line on: a line that does not fit is cut and its rest put in front of the
// next line (a blank between them when the rest ends without one), which is re-flowed in
// turn, page after page; what falls past the last line is dropped. The cursor goes with the
// text it stood in, while that text stays on a page it may stand on.
template <class B>
void Reflow(B& b, uint16_t page, int32_t line) {
    for (;;) {
        std::vector<std::string>* lines = b.Lines(page, true);
        if (!lines || size_t(line) >= lines->size()) return;
        std::string& text = (*lines)[size_t(line)];
        if (b.Fits(text)) return;
        b.Edited(page);
        const size_t at = BreakAt(text, [&](const std::string& s) { return b.Fits(s); });
        const std::string rest = text.substr(at);
        text.resize(at);
        const int32_t kept = int32_t(text.size());
        const bool cursorHere = b.CursorPage() == page && b.Line() == line && b.Column() > kept;
        uint16_t nextPage = page;
        int32_t nextLine = line;
        if (!NextLine(b, nextPage, nextLine)) {
            if (cursorHere) b.Column() = kept;
            return;
        }
        std::string& target = (*b.Lines(nextPage, true))[size_t(nextLine)];
        target = target.empty() || rest.empty() || rest.back() == ' ' ? rest + target : rest + " " + target;
        b.Edited(nextPage);
        if (cursorHere) {
            if (nextPage == page || b.PageShown(nextPage)) b.PutCursor(nextPage, nextLine, b.Column() - kept);
            else b.Column() = kept;
        }
        page = nextPage;
        line = nextLine;
    }
}

// Lines pushed past a page's height move to the top of the next page, and so on; past the
// last page they are dropped.
template <class B>
void PushLineDown(B& b, uint16_t page) {
    for (std::vector<std::string>* full = b.Lines(page, false); full && int32_t(full->size()) > b.PageLimit();
         full = b.Lines(++page, false)) {
        std::string over = std::move(full->back());
        full->pop_back();
        std::vector<std::string>* next = b.Lines(uint16_t(page + 1), true);
        if (!next) return;
        next->insert(next->begin(), std::move(over));
        b.Edited(uint16_t(page + 1));
    }
}

// A character goes in at the cursor; on the line after the last one the page first grows by
// that line, within its limit. The line is re-flowed.
template <class B>
void InsertChar(B& b, char c) {
    const uint16_t page = b.CursorPage();
    std::vector<std::string>* lines = b.Lines(page, true);
    if (!lines) return;
    if (size_t(b.Line()) >= lines->size()) {
        if (b.Line() >= b.PageLimit()) return;
        lines->resize(size_t(b.Line() + 1));
    }
    std::string& line = (*lines)[size_t(b.Line())];
    b.Column() = std::clamp(b.Column(), 0, int32_t(line.size()));
    line.insert(size_t(b.Column()), 1, c);
    ++b.Column();
    b.Edited(page);
    Reflow(b, page, b.Line());
}

// Enter: the rest of the line from the cursor moves to a new line below; the cursor goes to
// its start, or to the first line of the next page when the page is full and that page is
// shown (else it stays at the start of the page's last line).
template <class B>
void SplitLine(B& b) {
    const uint16_t page = b.CursorPage();
    std::vector<std::string>* lines = b.Lines(page, true);
    if (!lines) return;
    if (size_t(b.Line()) >= lines->size()) lines->resize(size_t(b.Line() + 1));
    if (!b.MayAddLine()) return;
    std::string& line = (*lines)[size_t(b.Line())];
    const size_t at = std::min(size_t(std::max(b.Column(), 0)), line.size());
    std::string rest = line.substr(at);
    line.resize(at);
    lines->insert(lines->begin() + b.Line() + 1, std::move(rest));
    b.Edited(page);
    PushLineDown(b, page);
    b.Column() = 0;
    if (b.Line() + 1 < b.PageLimit()) ++b.Line();
    else if (b.PageShown(uint16_t(page + 1))) b.PutCursor(uint16_t(page + 1), 0, 0);
}

// Backspace at a line's start: the line joins the line before (at a page's first line, the
// last line of the page before, which is turned to when not shown) and is re-flowed there.
template <class B>
void PullLineUp(B& b) {
    const uint16_t page = b.CursorPage();
    std::vector<std::string>* lines = b.Lines(page, true);
    if (!lines) return;
    uint16_t before = page;
    int32_t target = b.Line() - 1;
    if (b.Line() == 0) {
        if (page == 0) return;
        before = uint16_t(page - 1);
        const std::vector<std::string>* previous = b.Lines(before, false);
        if (!previous || previous->empty()) return;
        target = int32_t(previous->size()) - 1;
    }
    std::vector<std::string>* into = b.Lines(before, true);
    if (!into || target < 0 || size_t(target) >= into->size()) return;
    std::string moved;
    if (size_t(b.Line()) < lines->size()) {
        moved = std::move((*lines)[size_t(b.Line())]);
        lines->erase(lines->begin() + b.Line());
    }
    b.Edited(page);
    std::string& joined = (*into)[size_t(target)];
    const int32_t column = int32_t(joined.size());
    joined += moved;
    b.Edited(before);
    if (!b.PageShown(before)) b.ShowPage(before);
    b.PutCursor(before, target, column);
    Reflow(b, before, target);
}

// Backspace: the character before the cursor goes, or at a line's start the line joins the
// one before.
template <class B>
void Backspace(B& b) {
    const uint16_t page = b.CursorPage();
    std::vector<std::string>* lines = b.Lines(page, true);
    if (!lines) return;
    if (b.Column() > 0 && size_t(b.Line()) < lines->size()) {
        std::string& line = (*lines)[size_t(b.Line())];
        const size_t at = std::min(size_t(b.Column()), line.size());
        if (at > 0) line.erase(at - 1, 1);
        b.Column() = int32_t(at) - 1;
        b.Edited(page);
        return;
    }
    PullLineUp(b);
}

// Right: the next column, or the start of the next line of the page; false at the page's end.
template <class B>
bool MoveRight(B& b) {
    const std::vector<std::string>* lines = b.Lines(b.CursorPage(), false);
    if (!lines) return false;
    if (b.Column() < LineLength(b, b.CursorPage(), b.Line())) {
        ++b.Column();
        return true;
    }
    if (b.Line() + 1 < int32_t(lines->size())) {
        b.PutCursor(b.CursorPage(), b.Line() + 1, 0);
        return true;
    }
    return false;
}

// Left: the column before, or the end of the line before in the page.
template <class B>
void MoveLeft(B& b) {
    if (!b.Lines(b.CursorPage(), false)) return;
    if (b.Column() > 0) --b.Column();
    else if (b.Line() > 0) b.PutCursor(b.CursorPage(), b.Line() - 1, LineLength(b, b.CursorPage(), b.Line() - 1));
}

// Up and Down: the line before or after, the column kept within it; past a page's first or
// last line, the last or first line of the shown page beside it.
template <class B>
void MoveVertical(B& b, int32_t step) {
    uint16_t page = b.CursorPage();
    const std::vector<std::string>* lines = b.Lines(page, false);
    if (!lines) return;
    const int32_t last = std::max(int32_t(lines->size()) - 1, 0);
    int32_t line = b.Line() + step;
    if (line < 0 || line > last) {
        if (line < 0 && page == 0) return;
        page = uint16_t(line < 0 ? page - 1 : page + 1);
        const std::vector<std::string>* beside = b.PageShown(page) ? b.Lines(page, false) : nullptr;
        if (!beside) return;
        line = line < 0 ? std::max(int32_t(beside->size()) - 1, 0) : 0;
    }
    b.PutCursor(page, line, std::min(b.Column(), LineLength(b, page, line)));
}

// PageUp and PageDown: the page's first or last line at column 0; pressed there again, the
// body's own step.
template <class B>
void PageKey(B& b, bool down) {
    const std::vector<std::string>* lines = b.Lines(b.CursorPage(), false);
    const int32_t last = lines ? std::max(int32_t(lines->size()) - 1, 0) : 0;
    if (down ? b.Line() < last : b.Line() > 0) b.Line() = down ? last : 0;
    else b.PageKeyAgain(down);
    b.Column() = 0;
}

// One key for the body (CGump::OnKey's codes); a printable character that
// `font` can draw is typed. 0 when the key is not the body's.
template <class B>
int32_t OnKey(B& b, int32_t key, int32_t font) {
    switch (key) {
    case CGump::KEY_ENTER: SplitLine(b); break;
    case CGump::KEY_BACKSPACE: Backspace(b); break;
    case CGump::KEY_DELETE:
        if (MoveRight(b)) Backspace(b);
        break;
    case CGump::KEY_LEFT: MoveLeft(b); break;
    case CGump::KEY_RIGHT: MoveRight(b); break;
    case CGump::KEY_UP: MoveVertical(b, -1); break;
    case CGump::KEY_DOWN: MoveVertical(b, 1); break;
    case CGump::KEY_HOME: b.Column() = 0; break;
    case CGump::KEY_END: b.Column() = LineLength(b, b.CursorPage(), b.Line()); break;
    case CGump::KEY_PAGE_UP: PageKey(b, false); break;
    case CGump::KEY_PAGE_DOWN: PageKey(b, true); break;
    default:
        if (key < 32 || key > 255 || !FontManager::HasGlyph(font, uint8_t(key))) return 0;
        InsertChar(b, char(key));
        break;
    }
    return 1;
}

} // namespace LineEditSteps
