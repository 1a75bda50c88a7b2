// Writes seed inputs for the HTML text's fuzz target into a folder: flags, scroll, caret and
// selection, then documents that reach the head, every tag, links and anchors.
#include "support/RunFolder.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Packs each seed as a ten-byte header and a text: 32-bit flags, then scroll, caret and selection
// in 16 bits each, all with the low byte first. The text follows as UTF-16 without a length or
// terminator, so it runs to the end of the file. main writes five such seeds and stops with status
// 1 at the first failure.
std::string seed(uint32_t flags, uint16_t scroll, uint16_t caret, uint16_t selection, const std::u16string& text) {
    std::string b;
    // Shifts of 0, 8, 16 and 24 bits: the flags 0x0001 | 0x0010 become 11 00 00 00.
    for (int k = 0; k < 4; ++k) b.push_back(char(flags >> (8 * k)));
    for (uint16_t v : {scroll, caret, selection}) {
        b.push_back(char(v & 0xFF));
        b.push_back(char(v >> 8));
    }
    for (char16_t u : text) {
        b.push_back(char(u & 0xFF));
        b.push_back(char(u >> 8));
    }
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_html_document_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = kvtest::fromStartFolder(argv[1]);
    const std::string seeds[] = {
        seed(0, 0, 0xFFFF, 0xFFFF,
             u"<TITLE>t</TITLE><BODY TEXT=red BGCOLOR=#00FF00 LINK=blue VLINK=7 TOPMARGIN=3 LEFTMARGIN=4>"
             u"<b>bold</b> <i>it</i> <u>u</u> <big>B</big><small>s</small><em>e</em><strong>S</strong>"
             u"<h1>1</h1><h6>6</h6><br><center>c</center><div align=right>r</div><p align=center>p</p>"
             u"<bq>q</bq><basefont size=5 color=#123456>f<a href=\"http://x.org/\">link</a> "
             u"<a href=\"#top\">up</a><a name=\"top\" int>t</a></BODY>"),
        seed(0x0001 | 0x0010, 0, 3, 1, u"a single line that is far too long for its box \"quoted <b>\" \\<i>"),
        seed(0x0020, 20, 5, 9, u"plain text\nwith lines\nand \u4e00\u4e00\u3002\u4e00 ideographs"),
        seed(0x0100 | 0x0800, 0, 0, 0, u"<big>a big run that does not fit</big> <a href=\"http://y/\">aaaa bbbb cccc</a>"),
        seed(0x0040 | 0x0080, 0, 0, 0, u"<a href=\"u\">off</a>x</y>z<"),
    };
    int n = 0;
    // The number advances while the name is built, giving seed0 to seed4 in array order; an entry
    // put in the middle renames those after it.
    for (const std::string& s : seeds)
        if (!kvtest::writeFile(dir + "/seed" + std::to_string(n++), s)) return 1;
    return 0;
}
