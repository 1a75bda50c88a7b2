/*
 * Converts the shard's protocol constants between a Protocol struct and text lines of the form
 * key=value. readProtocol splits the text into lines and applyLine sends each value to number or
 * hexBytes, depending on the key; protocolText writes the same keys back out. Reading works on a
 * copy, so a text that fails leaves the caller's struct as it was. defaultProtocol reads the
 * built-in text once through the same path and shares the result.
 */
#include "support/testshard/ShardProtocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kvtest::shard {

namespace {

// The protocol constants this shard speaks, in the form of the protocol settings file.
const char* const kProtocolText =
    "LoginSeedMask1=0xbc2a8e17\n"
    "LoginSeedMask2=0xfd36d45b\n"
    "LoginStep1=0x95024773\n"
    "LoginStep2=0x5388c3d0\n"
    "LoginStep3=0x438f2649\n"
    "BlowfishKey00=cf98de950971\n"
    "BlowfishKey01=b4c2050e703e\n"
    "BlowfishKey02=0596d424861c\n"
    "BlowfishKey03=a47540d04f32\n"
    "BlowfishKey04=1f5261ca3908\n"
    "BlowfishKey05=ef2e094c3ef2\n"
    "BlowfishKey06=c7b583d54f33\n"
    "BlowfishKey07=d08b6dc165fd\n"
    "BlowfishKey08=ea36a800b83d\n"
    "BlowfishKey09=26a5059b11d1\n"
    "BlowfishKey10=5b94b7e2d3f1\n"
    "BlowfishKey11=6ca7c46dbdd8\n"
    "BlowfishKey12=9dedbf1199ed\n"
    "BlowfishKey13=69df9ba3c827\n"
    "BlowfishKey14=e1ca3fca7e43\n"
    "BlowfishKey15=7a3bd8cd20ea\n"
    "BlowfishKey16=391fcbb40f85\n"
    "BlowfishKey17=636c511ce59a\n"
    "BlowfishKey18=c13e46c50e15\n"
    "BlowfishKey19=b3c6e5682b61\n"
    "BlowfishKey20=d604c7ab7dc6\n"
    "BlowfishKey21=ccc647aa063b\n"
    "BlowfishKey22=995111e510b6\n"
    "BlowfishKey23=52e9c3fd6ae2\n"
    "BlowfishKey24=0f329cac38fa\n"
    "CipherVector1_00=50dba9cce79b32c38b459a4e6d3d4a62\n"
    "CipherVector1_01=bef7462c58d9d527913654c9cd63f72c\n"
    "CipherVector1_02=4fbd9754648aae4371dc839a8250ec3f\n"
    "CipherVector1_03=e8deeddd0f389c7c9325e0d08bfc4e9d\n"
    "CipherVector1_04=524bb62d4b2142492434227274e61a35\n"
    "CipherVector1_05=da81261dc547fb416429df22d785e330\n"
    "CipherVector1_06=ec5364e51c921247e1222ceaeaa3ae24\n"
    "CipherVector1_07=998b2d1f02154e1723d3be03bab14d79\n"
    "CipherVector1_08=a0c0e90c84695dc087afca9334f61912\n"
    "CipherVector1_09=3e4f58699e38d649d900eec6cd767bb3\n"
    "CipherVector1_10=84785fa914afbc1d6e3ba3e7184fe6a0\n"
    "CipherVector1_11=90ba584435e4a24e46443e0010f11e53\n"
    "CipherVector1_12=48adf977f7719701e626eaa9937dd525\n"
    "CipherVector1_13=76068ae354ad92106a28fc7e1eba86a0\n"
    "CipherVector1_14=0a416c2da9aaa874a52acfe7a8d4990e\n"
    "CipherVector1_15=c8ddf10d16e97581dbf3535a7164ff7c\n"
    "CipherVector1_16=a58278102d9bf672f389ef418fc40628\n"
    "CipherVector1_17=78a118de02a20b178d3294d2b90299c2\n"
    "CipherVector1_18=18cff6172e8fca74d251450c980ec8d7\n"
    "CipherVector1_19=32c83749a53d618160a163b985405132\n"
    "CipherVector1_20=5b10a575080508fcc8ad16d53433ef70\n"
    "CipherVector1_21=7d52e902384ff73bf9854b19b45a28c2\n"
    "CipherVector1_22=59a89e66913dde0fdeb3d64b5e4eda69\n"
    "CipherVector1_23=5a5ed54090965aa0a226e6d67f6c96d0\n"
    "CipherVector1_24=ac52da596c002739ff4df7a302fe1bed\n"
    "CipherVector0_00=5ca8219187f14bab62088269d690ca5e\n"
    "CipherVector0_01=b48b4a0c76b95ead918a98ba87526aba\n"
    "CipherVector0_02=314e01993d9849bde420f0ff628b4751\n"
    "CipherVector0_03=ae238957a45e6a902d71ca5508af6f2f\n"
    "CipherVector0_04=355b69bb54d9eb33800940d6309f2f31\n"
    "CipherVector0_05=5fedf2f43b2af117520ae5d2a590f47b\n"
    "CipherVector0_06=bfe7d08269ea74a75058e7329586219a\n"
    "CipherVector0_07=861e4804c4301acbce17aad672d39ae5\n"
    "CipherVector0_08=ac115a6ad9a9639629984e266bbcef6b\n"
    "CipherVector0_09=42dba4e47039397f7edc1d6fb70d35e7\n"
    "CipherVector0_10=4cc362dc3b3a330ce45c25e89f58262f\n"
    "CipherVector0_11=2f2d27aaad6556749729c407238d1c4e\n"
    "CipherVector0_12=b4be02253a2b2ddb7aa077d3df392830\n"
    "CipherVector0_13=302a4322c5368567a4c53ddfbd8d2a9b\n"
    "CipherVector0_14=e6ec8863bb3671978f5dd3cc9de7d122\n"
    "CipherVector0_15=f5f96a09074bbbaa4927c980a2e0759f\n"
    "CipherVector0_16=83d3116c86dc534f3de4a0e99b3e603b\n"
    "CipherVector0_17=7e160cdd93d20b1c8d4da9df4318e1fe\n"
    "CipherVector0_18=98e6b977cf79babec21cc663ffe78a1d\n"
    "CipherVector0_19=f89f31dc38b0dc5d77d520278fbc22a3\n"
    "CipherVector0_20=e19976d0737e0da53a723acd3f8a2983\n"
    "CipherVector0_21=19c56dc03767b028d58131be6019764a\n"
    "CipherVector0_22=655d531826adb8d0b1968ea21ffe278d\n"
    "CipherVector0_23=bb1134e9c37e35394304da34d6738fe0\n"
    "CipherVector0_24=693bc27467222978d68adca317106750\n"
    "InitialKeyIndex=7\n"
    "RekeyInterval=4096\n"
    "KeyIndexStep=3\n"
    "KeyIndexModulus=25\n"
    "StreamKeyMask=1f0fd5f5170f38cade75328c2942d9f8\n"
    "StreamStartTable="
    "9af3fc848b93c6a3cc457dd2f2199f00c64b6261bdfb9f4a388aea34f47f6797"
    "eaf5e6caa07558474892ba0e4163bcfe129fdceccb6eeb9439f3380e2f7915c0"
    "f1b6858aa4fafede4fd166fbf6423db110fd036cd887d0489765fcc8e5d6c229"
    "31a2bc00d9c0968d5615860d30125ccc5b30fbcef89223c043d84fe3ae1dffa9"
    "a9a66524ee90791fc1cffdf92a61aab8b17f17881bc6a6b24fb43b75b10b2149"
    "7e0bdc312c44d0aba0cb67bef1477768fa322239a80f16ce978d0dbb3a42c6b7"
    "2b712a8afe7854cc56a64dc13d4ea1dc3926d8ab1eda41985c130187786a5a9e"
    "41108f091697378c10725ef30fd55e4630fc92223a7809da68f88dba1d7bedca"
    "\n";

// A string of hexadecimal digit pairs, blanks, ':' and '-' between them allowed.
bool hexBytes(const std::string& text, uint8_t* out, size_t count) {
    // n counts finished bytes and high keeps the first digit of a pair until the second arrives,
    // with -1 for none. "0a-f3" with count 2 gives 0x0a and 0xf3.
    size_t n = 0;
    int high = -1;
    for (char c : text) {
        // Separators are skipped inside a pair too, so "a b" reads as the one byte 0xab.
        if (c == ' ' || c == '\t' || c == ':' || c == '-') continue;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        if (high < 0) {
            high = d;
            continue;
        }
        // Refuses a surplus byte before the write, which keeps out from being overrun.
        if (n == count) return false;
        out[n++] = static_cast<uint8_t>(high << 4 | d);
        high = -1;
    }
    // Too few bytes or a leftover digit fail: "abc" for one byte ends with n = 1 but c still
    // waiting. out may be partly filled by then, which readProtocol absorbs by passing its copy.
    return n == count && high < 0;
}

bool number(const std::string& text, uint32_t& out) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    // strtoull accepts a minus sign and wraps the value, so "-18446744073709551615" would come
    // back as 1 and pass the range test.
    if (!*p || *p == '-') return false;
    char* end = nullptr;
    // Base 0 lets the prefix decide: "0x10" is 16, "16" is 16 and "010" is octal 8.
    unsigned long long v = std::strtoull(p, &end, 0);
    while (*end == ' ' || *end == '\t') ++end;
    // Anything left but blanks fails, including a text with no digits, where end stays at the
    // start. A value too large for strtoull comes back as its maximum and fails the 32-bit limit.
    if (*end || v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

std::string lower(std::string s) {
    // Changes ASCII letters only and does not depend on the locale; the key names in applyLine
    // must therefore be written in lower case.
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

std::string trim(const std::string& s) {
    // Including the carriage return lets texts with CRLF line ends read the same, since getline
    // leaves it on the line.
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") + 1 - a);
}

// The table index of keys such as "blowfishkey07", or -1.
int indexOf(const std::string& key, const std::string& prefix) {
    // The index takes exactly two digits, so "blowfishkey7" is not a key. The size test also makes
    // the two reads below valid.
    if (key.size() != prefix.size() + 2 || key.compare(0, prefix.size(), prefix) != 0) return -1;
    char a = key[prefix.size()], b = key[prefix.size() + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    int i = (a - '0') * 10 + (b - '0');
    // An index of KEYS or more gives -1, so applyLine finds no match and refuses the line as it
    // does an unknown key.
    return i < KEYS ? i : -1;
}

// Stores one value and returns false for an unknown key or a value that does not read. The key
// must already be trimmed and in lower case. The table pairs names with member pointers, so a new
// 32-bit setting needs a row here and one in protocolText.
bool applyLine(const std::string& key, const std::string& value, Protocol& p) {
    const struct {
        const char* name;
        uint32_t Protocol::*field;
    } numbers[] = {
        {"loginseedmask1", &Protocol::loginSeedMask1}, {"loginseedmask2", &Protocol::loginSeedMask2},
        {"loginstep1", &Protocol::loginStep1},         {"loginstep2", &Protocol::loginStep2},
        {"loginstep3", &Protocol::loginStep3},         {"initialkeyindex", &Protocol::initialKeyIndex},
        {"rekeyinterval", &Protocol::rekeyInterval},   {"keyindexstep", &Protocol::keyIndexStep},
        {"keyindexmodulus", &Protocol::keyIndexModulus},
    };
    for (const auto& n : numbers)
        if (key == n.name) return number(value, p.*n.field);
    int i;
    // sizeof gives the length of the destination array, so the hex text must fill it exactly. This
    // relies on the fields being arrays, not pointers.
    if ((i = indexOf(key, "blowfishkey")) >= 0) return hexBytes(value, p.blowfishKeys[i], sizeof p.blowfishKeys[i]);
    if ((i = indexOf(key, "ciphervector1_")) >= 0) return hexBytes(value, p.vectors1[i], sizeof p.vectors1[i]);
    if ((i = indexOf(key, "ciphervector0_")) >= 0) return hexBytes(value, p.vectors0[i], sizeof p.vectors0[i]);
    if (key == "streamkeymask") return hexBytes(value, p.streamKeyMask, sizeof p.streamKeyMask);
    if (key == "streamstarttable") return hexBytes(value, p.streamStartTable, sizeof p.streamStartTable);
    return false;
}

std::string hex(const uint8_t* b, size_t n) {
    std::string s;
    // Two digits and the closing zero that snprintf writes.
    char d[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(d, sizeof d, "%02x", b[i]);
        s += d;
    }
    return s;
}

} // namespace

bool readProtocol(const std::string& text, Protocol& p, std::string* error) {
    // Starting from p means that keys absent from the text keep their present values, so a text
    // can replace just a few settings. When a key is repeated, the last line counts.
    Protocol next = p;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        size_t eq = line.find('=');
        // The test for '=' must come first: with npos, eq + 1 would wrap to 0 and the whole line
        // would be taken as the value. Blanks after the '=' may stay, as number and hexBytes skip
        // them.
        bool ok = eq != std::string::npos && applyLine(lower(trim(line.substr(0, eq))), line.substr(eq + 1), next);
        if (!ok) {
            // The error is the trimmed line itself, for a missing '=', an unknown key and a bad
            // value alike.
            if (error) *error = line;
            return false;
        }
    }
    // Checked on the merged result after the last line, so a zero that was already in p is refused
    // too.
    if (next.rekeyInterval == 0 || next.keyIndexModulus == 0) {
        if (error) *error = "RekeyInterval and KeyIndexModulus must not be 0";
        return false;
    }
    p = next;
    return true;
}

bool readProtocolFile(const std::string& path, Protocol& p, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file yields an empty text, which is no error in itself: readProtocol then keeps the
    // values of p, subject to the zero check.
    text << f.rdbuf();
    return readProtocol(text.str(), p, error);
}

// Writes text that readProtocol accepts, given nonzero RekeyInterval and KeyIndexModulus. The
// names must match those in applyLine apart from case.
std::string protocolText(const Protocol& p) {
    std::ostringstream out;
    const struct {
        const char* name;
        uint32_t value;
    } numbers[] = {
        {"LoginSeedMask1", p.loginSeedMask1}, {"LoginSeedMask2", p.loginSeedMask2}, {"LoginStep1", p.loginStep1},
        {"LoginStep2", p.loginStep2},         {"LoginStep3", p.loginStep3},         {"InitialKeyIndex", p.initialKeyIndex},
        {"RekeyInterval", p.rekeyInterval},   {"KeyIndexStep", p.keyIndexStep},     {"KeyIndexModulus", p.keyIndexModulus},
    };
    // The 0x prefix is needed because number picks the base from it: 4096 is written as 0x1000.
    // std::dec then sets the stream back to decimal.
    for (const auto& n : numbers) out << n.name << "=0x" << std::hex << n.value << std::dec << "\n";
    char name[32];
    for (int i = 0; i < KEYS; ++i) {
        // Pads to the two digits that indexOf requires, so 7 becomes "07".
        std::snprintf(name, sizeof name, "%02d", i);
        out << "BlowfishKey" << name << "=" << hex(p.blowfishKeys[i], sizeof p.blowfishKeys[i]) << "\n";
        out << "CipherVector1_" << name << "=" << hex(p.vectors1[i], sizeof p.vectors1[i]) << "\n";
        out << "CipherVector0_" << name << "=" << hex(p.vectors0[i], sizeof p.vectors0[i]) << "\n";
    }
    out << "StreamKeyMask=" << hex(p.streamKeyMask, sizeof p.streamKeyMask) << "\n";
    out << "StreamStartTable=" << hex(p.streamStartTable, sizeof p.streamStartTable) << "\n";
    return out.str();
}

const Protocol& defaultProtocol() {
    // The static is set up on the first call, and C++ guarantees that this happens once even with
    // several threads. Later calls return the same object.
    static const Protocol p = [] {
        Protocol q;
        std::string error;
        if (!readProtocol(kProtocolText, q, &error)) {
            std::fprintf(stderr, "test shard: its own protocol text does not read: %s\n", error.c_str());
            // Stops the whole process, so no caller receives a Protocol that was not filled from
            // the built-in text.
            std::abort();
        }
        return q;
    }();
    return p;
}

} // namespace kvtest::shard
