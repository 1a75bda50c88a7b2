// Writes the seeds of fuzz_net_receive into a folder: for every server message of speech,
// status, skills, login errors, the extended command, the party, the effects, targets, the
// world state and the windows of objects, one stream in the login phase (plain), one in the
// game phase (compressed) and one that the target compresses itself behind a pause and
// before the resume that releases it, well formed or cut short; and the messages of names, prompts, web
// pages, tips, text entry and server gumps; the chat's events and lines, behind an event
// that opens the chat window; and help-queue entries, whole and lying.
//   fuzz_net_receive_seeds FOLDER
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/testshard/ChatMessages.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/TestShard.h"

#include <cstdio>
#include <string>
#include <vector>

namespace sm = kvtest::shardmsg;
using kvtest::Bytes;

// Builds one list of server messages and writes every entry in three forms, talkN-login,
// talkN-game and talkN-held, where N is its place in the list. A seed is a mode byte followed by
// the stream; only the game form is compressed here. Four more seeds then carry pauses inside the
// stream, made from messages picked out of the same list by index. Each write is checked, and the
// first failure ends main with status 1.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_net_receive_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = kvtest::fromStartFolder(argv[1]) + "/";
    sm::SpeechFields system;
    system.type = 1;
    // Starts as a copy of system, so the type has to be set back to 0 below; system itself keeps
    // its default serial and name for the messages that use it.
    sm::SpeechFields said = system;
    said.serial = 0x1234;
    said.type = 0;
    said.name = "Aldric";
    sm::StatusFields status;
    status.serial = 0x1234;
    status.name = "Aldric";
    status.extended = true;
    status.strength = 50;
    const uint32_t keys[5] = {1, 2, 3, 4, 5};
    sm::Effect flight;
    flight.graphic = 1060;
    flight.fromX = flight.fromY = 100;
    flight.toX = flight.toY = 104;
    flight.speed = 5;
    // Keeps the graphic, both positions and the speed of flight; only the fields set below differ.
    sm::Effect fixed = flight;
    fixed.type = 3;
    fixed.source = 0x1234;
    fixed.duration = 10;
    fixed.hue = 38;
    fixed.renderMode = 2;
    sm::HelpEntry helpEntry;
    sm::HelpEntry otherShard;
    otherShard.serial = 0xFFFFFFFF;
    otherShard.sameShard = 0;
    otherShard.shard = "Far";
    otherShard.type = 7;
    sm::HelpEntry lyingEntry;
    // Only the length is changed and the text stays at its default, which makes this the lying
    // entry.
    lyingEntry.textLength = 900;
    const std::vector<Bytes> messages = {
        sm::asciiSpeech(system, "Welcome."),
        sm::asciiSpeech(said, "open end", false),
        sm::localizedMessage(said, 1000000, u"Aldric"),
        sm::unicodeSpeech(said, "ENU", u"hello   there"),
        sm::unicodeSpeech(system, "DEU", u"open \u00e9nd", false),
        sm::unicodeSpeech(said, "ENUX", u"a label", true, std::string(30, 'N')),
        sm::mobileStatus(status),
        sm::follow(0x1234, 0x5678),
        sm::attackGranted(0x5678),
        sm::attackEnded(),
        sm::pathfind(100, 200, 0),
        sm::skillList(0, {{1, 100, 90, 0}, {51, 1, 1, 1}}),
        sm::oneSkill({49, 10, 10, 1}),
        sm::skillNames({{0, "Alchemy"}, {1, "Anatomy", 200}}, 300),
        sm::buyResult(0x5678, 0),
        sm::personalLight(0x1234, 5),
        sm::errorCode(4),
        kvtest::fixedMessage(0x57),
        sm::timeOfDay(12, 30, 0),
        kvtest::fixedMessage(0x3E),
        kvtest::variableMessage(0x3F, Bytes(20, 1)),
        kvtest::fixedMessage(0x40),
        kvtest::variableMessage(0x41, Bytes(12, 3)),
        kvtest::variableMessage(0x42, Bytes(12, 4)),
        kvtest::fixedMessage(0x43),
        kvtest::fixedMessage(0x44),
        kvtest::fixedMessage(0x45),
        kvtest::variableMessage(0x92, Bytes(8, 2)),
        kvtest::variableMessage(0x94, Bytes(8, 5)),
        sm::walkKeys(keys),
        sm::addWalkKey(9),
        sm::helpMail("a@b", "Staff", "Subject", "Body"),
        sm::closeGump(1, 2),
        sm::facet(1),
        sm::extended(99, {1, 2, 3}),
        sm::partyRoster({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 255),
        sm::partyRemoval(2, {1, 3}, 200),
        sm::partyText(4, 1, u"hello", false),
        sm::partyInvitation(1),
        sm::nameReply(1, "Aldric"),
        sm::asciiPrompt(1, 2, "say"),
        sm::unicodePrompt(1, 2, u"say"),
        sm::webPage("https://example.org/"),
        sm::webPage("javascript:alert(1)"),
        sm::tip(0, 3, "A tip\rof two lines"),
        sm::tip(1, 9, "short", 400),
        sm::attackTarget(0x1234),
        sm::textEntry(1, 2, "Title", 1, 2, 30, "Describe"),
        sm::deathAnimation(0x1234, 0x40001000, 0),
        sm::genericGump(1, 2, 50, 60,
                        "{resizepic 0 0 2600 200 100}{button 10 10 1150 1151 1 0 7}{text 5 5 1 0}"
                        "{page 1}{group 3}{radio 0 0 2151 2152 1 4}{textentry 0 30 80 18 1 5 1}"
                        "{htmlgump 0 50 100 40 1 1 1}",
                        {u"zero", u"one"}),
        sm::genericGump(1, 2, 0, 0, "{gumppic 0 0 1150}", {}, 500),
        sm::objectHelp(0x1234, u"help"),
        sm::featureFlags(1),
        sm::pointer(1, 100, 200),
        sm::messageBB(1, 2),
        sm::graphicEffect(flight),
        sm::huedEffect(fixed),
        sm::mobileAnimation(0x1234, 12, 5, 1, 0, 1, 2),
        sm::effectSequence(0),
        sm::effectSequence(2),
        sm::playSound(1, 77, 100, 100, 0),
        sm::targetRequest(1, 0x1234, 1),
        sm::playMusic(3),
        sm::forcedStep(2),
        sm::season(4, 1),
        sm::season(7, 0),
        sm::mapBlockCheck(),
        sm::mapPin(0x40000001, 1, 0, 10, 20),
        sm::secureTrade(0, 0x1234, 0x40000002, 0x40000003, "Aldric", true),
        sm::secureTrade(2, 0x40000002, 1, 0),
        sm::buyList(0x40000004, {{10, "axe"}, {20, "", 0}, {30, "bow", 200}}),
        sm::buyList(0x40000004, {{10, "axe"}}, 5),
        sm::sign(0x40000005, 100, "Title", "Text"),
        sm::sign(0, 100, "Title", "Text", 300),
        sm::dyeRequest(0x40000006, 7, 0x0FAB),
        sm::sellList(0x1234, {{0x40000007, 0x0EED, 0, 5, 10, "coins"}}),
        sm::sellList(0x1234, {{0x40000007, 0x0EED, 0, 5, 10, "coins"}}, 300),
        sm::bookHeader(0x40000008, true, true, 3, "Title", "Author"),
        sm::bookPages(0x40000008, {{1, {"one", "two"}}, {2, {std::string(100, 'x')}, 25}}),
        sm::bookPages(0x40000008, {{1, {"open"}}}, 500, false),
        sm::boardOpen(0x40000009, "Board"),
        sm::boardSummary(0x40000009, 0x4000000A, 0, "Poster", "Subject", "Time"),
        sm::boardBody(0x40000009, 0x4000000A, "Poster", "Subject", "Time", {"line one", "line two"}),
        kvtest::variableMessage(0x7C, {0x40, 0, 0, 0x0B, 0, 1, 2, 'Q', '?', 2, 0x0F, 0x43, 0, 0, 1, 'a', 0, 0, 0, 0,
                                       1, 'b'}),
        kvtest::variableMessage(0x7C, {0x40, 0, 0, 0x0B, 0, 1, 0, 10, 0, 0, 0, 0, 1, 'a'}),
        sm::helpQueueEntry(helpEntry),
        sm::helpQueueEntry(otherShard),
        sm::helpQueueEntry(lyingEntry),
        kvtest::join({sm::chatEvent(1005, "enu", u"Me", u""), sm::chatEvent(1000, "enu", u"Tavern", u"1"),
                      sm::chatEvent(1006, "enu", u"1Ann", u""), sm::chatEvent(37, "deu", u"0Ann", u"hallo"),
                      sm::chatEvent(39, "enu", u"", u"open end", false)}),
        kvtest::join({sm::chatEvent(1005, "enu", u"Me", u""), sm::chatLine("enu", 4, u"a line"),
                      sm::chatEvent(1003, "enu", u"", u""), sm::chatEvent(1004, "enu", u"", u"")}),
        sm::chatLine("enu", 9, u"no window", false),
        sm::openChatAnswer(),
    };
    int written = 0;
    // Copies the bytes into a string by iterator range, so zero bytes inside a message don't cut
    // it short. The count rises only after a successful write.
    auto write = [&](const std::string& name, const Bytes& bytes) {
        if (!kvtest::writeFile(folder + name, std::string(bytes.begin(), bytes.end()))) return false;
        ++written;
        return true;
    };
    // The first byte: 0 login phase, 1 game phase, 15 game phase compressed by the target
    // between a pause and a resume.
    for (size_t i = 0; i < messages.size(); ++i) {
        // The braces make vectors of one element, the mode byte; held{15} in parentheses would be
        // fifteen zero bytes instead.
        Bytes plain{0}, game{1}, held{15};
        plain.insert(plain.end(), messages[i].begin(), messages[i].end());
        // Only the message is compressed. The mode byte is already in game and stays readable in
        // front of the packed bytes.
        const Bytes packed = kvtest::huffmanCompress(messages[i]);
        game.insert(game.end(), packed.begin(), packed.end());
        // Appended uncompressed, because in mode 15 the target does the compressing; using packed
        // here would compress it twice.
        held.insert(held.end(), messages[i].begin(), messages[i].end());
        const std::string name = "talk" + std::to_string(i);
        // The || stops at the first failure, so the remaining forms of that message aren't written
        // either.
        if (!write(name + "-login", plain) || !write(name + "-game", game) || !write(name + "-held", held))
            return 1;
    }
    // Pauses in the stream itself: messages held, a second pause taken out, the resume
    // releasing them in order; and a pause that no resume ends.
    const Bytes pause{0x33, 1}, resume{0x33, 0};
    // Traced through: the welcome line and the status follow the first pause, the "hello   there"
    // line follows the second, and then comes the resume. Three messages are thus waiting when it
    // arrives, while the "open end" line comes after it and tests that normal reading goes on.
    const Bytes inStream = kvtest::join({pause, messages[0], messages[6], pause, messages[3], resume, messages[1]});
    // Both modes get the same uncompressed stream, and only the first byte differs. The loop
    // yields paused-0, unresumed-0, paused-3 and unresumed-3.
    for (uint8_t mode : {0, 3}) {
        Bytes seed{mode};
        seed.insert(seed.end(), inStream.begin(), inStream.end());
        // std::to_string takes the mode as an int, so the name ends in the digit 0 or 3, not in a
        // raw byte of that value.
        if (!write("paused-" + std::to_string(mode), seed)) return 1;
        Bytes open{mode};
        // The stream ends with the localized message and the "a label" line still behind the
        // pause, so the target has to finish while messages are held.
        for (const Bytes& part : {pause, messages[2], messages[5]}) open.insert(open.end(), part.begin(), part.end());
        if (!write("unresumed-" + std::to_string(mode), open)) return 1;
    }
    // Reached only when no write has failed, since each failure returns above.
    return written > 0 ? 0 : 1;
}
