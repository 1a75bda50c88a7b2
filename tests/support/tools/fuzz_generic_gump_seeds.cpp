// Writes the seeds of fuzz_generic_gump into a folder: layouts of every element kind,
// pages, nested groups, HTML boxes and malformed commands, each followed by its texts.
//   fuzz_generic_gump_seeds FOLDER
#include "support/RunFolder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns each layout string into one seed file: the layout's bytes, a zero byte, then the shared
// texts as UTF-16, each closed by a 16-bit zero, and last a single byte 0x45. main joins all five
// layouts with the same three texts, so the text index 99 in the last layout lies past the end of
// the list. The first seed that can't be written ends the run with status 1.
bool writeSeed(const std::string& path, const std::string& layout, const std::vector<std::u16string>& texts) {
    std::string bytes = layout;
    bytes.push_back(0);
    for (const auto& t : texts) {
        for (char16_t c : t) {
            // High byte first, so u"N" is written as 00 4E.
            bytes.push_back(char(c >> 8));
            bytes.push_back(char(c & 0xFF));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    }
    bytes.push_back(char(0x45));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands left of the && so that the file is closed even after a short write. Its result
    // counts too, because buffered bytes may reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_generic_gump_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = kvtest::fromStartFolder(argv[1]) + "/";
    const std::vector<std::u16string> texts = {u"Name", u"<b>bold</b> and <a href=\"http://x.example/\">a link</a>",
                                               u"initial"};
    const std::vector<std::string> layouts = {
        "{resizepic 0 0 2600 300 200}{button 10 10 1150 1151 1 0 7}{text 20 40 33 0}",
        "{page 1}{button 0 0 1150 1151 0 2 0}{checkbox 50 0 2151 2152 1 1}{page 2}{radio 0 40 2151 2152 1 20}"
        "{radio 30 40 2151 2152 0 21}{group 5}{radio 0 80 2151 2152 1 30}{page 0}{textentry 100 150 100 18 1 77 2}",
        "{group 1}{group 2}{group 3}{checkbox 0 0 2151 2152 1 3}{croppedtext 0 0 30 18 40 0}{tilepic 5 5 3701}",
        "{nodispose}{nomove}{noclose}{htmlgump 10 10 200 100 1 1 1}{xmfhtmlgump 0 0 50 50 1042 0 0}",
        "{gumppic -5 99999999999 1150}{resizepic 0 0 2600 2147483647 -9}{text 0 0 1 99}{ button 1 2 }",
    };
    for (size_t i = 0; i < layouts.size(); ++i)
        if (!writeSeed(folder + "layout" + std::to_string(i), layouts[i], texts)) return 1;
    return 0;
}
