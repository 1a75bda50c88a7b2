// The messenger's text handling without a connection: the mail header fields (dates and
// address parts), the two stores filled from "/s", "/r" and "/b", every received line kind,
// the command lines and the mail text exactly as they land in the messenger connection's
// output, and the request that waits for a body.
#include "core/Settings.h"
#include "messenger/MailHeaders.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "net/CGMSSock.h"
#include "ingame/ServerWindows.h"
#include "net/LoginState.h"
#include "support/FakeMachine.h"
#include "support/FakeMessengerServer.h"
#include "support/HookScope.h"
#include "support/ReportCapture.h"
#include "support/ui/TestGumps.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvtest::FakeMessengerServer;
using Listed = FakeMessengerServer::ListedMessage;

// Lets UTF-16 results be compared with plain literals. A unit of 128 or more becomes '?', so two
// different non-ASCII texts can come out equal.
std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? char(c) : '?');
    return out;
}
// Widens char by char without decoding, which is enough for the ASCII digits and names used here.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// ---- dates -------------------------------------------------------------------------------

class MailDate : public ::testing::Test {
protected:
    // The tz member is built before SetUp runs, so tzset makes the C library take up UTC here.
    // Without it the expected local times would depend on the machine.
    void SetUp() override { tzset(); }
    void TearDown() override { tzset(); }
    kvtest::ScopedEnv tz{"TZ", "UTC"};
};

// The zone is taken off the written time to reach UT: 14:05 -0700 gives 21:05, 14:05 +0130 gives
// 12:35, and EST, five hours behind, gives 19:05. A carry has to reach the date as well: 23:30 EST
// on the 10th is 04:30 on the 11th, with weekday 3 and day of year 284.
TEST_F(MailDate, TextsGiveTheirLocalTimeOrTheirError) {
    // The fields after result have defaults, so an error case names just its text and its code.
    struct Case {
        const char* text;
        int32_t result;
        int mon = 0, mday = 0, hour = 0, min = 0, sec = 0, year = 0, wday = 0, yday = 0;
    };
    // Year is years since 1900; weekday Sunday-first; day of year 0-based.
    const Case cases[] = {
        {"Tue, Oct 10 14:05:00 2000 -0700", 0, 9, 10, 21, 5, 0, 100, 2, 283},
        {"   Tue, Oct 10 14:05:00 2000 +0130", 0, 9, 10, 12, 35, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 X0700", 0, 9, 10, 7, 5, 0, 100, 2, 283}, // any first character is a plus
        {"Tue, Oct 10 14:05:00 2000", 0, 9, 10, 14, 5, 0, 100, 2, 283},       // no zone: UT
        {"Tue, Oct 10 14:05:00 2000 UT", 0, 9, 10, 14, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 A", 0, 9, 10, 14, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 z", 0, 9, 10, 14, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 GMT", 0, 9, 10, 14, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 EST", 0, 9, 10, 19, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 EDT", 0, 9, 10, 18, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 CST", 0, 9, 10, 20, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 CDT", 0, 9, 10, 19, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 MST", 0, 9, 10, 21, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 mdt", 0, 9, 10, 20, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 PST", 0, 9, 10, 22, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 14:05:00 2000 PDT", 0, 9, 10, 21, 5, 0, 100, 2, 283},
        {"Tue, Oct 10 23:30:00 2000 EST", 0, 9, 11, 4, 30, 0, 100, 3, 284}, // into the next day
        // Each month rule.
        {"Sat, Jan  1 00:00:00 2000", 0, 0, 1, 0, 0, 0, 100, 6, 0},
        {"Tue, Feb  1 00:00:00 2000", 0, 1, 1, 0, 0, 0, 100, 2, 31},
        {"Wed, mar  1 00:00:00 2000", 0, 2, 1, 0, 0, 0, 100, 3, 60},
        {"Sat, Apr  1 00:00:00 2000", 0, 3, 1, 0, 0, 0, 100, 6, 91},
        {"Mon, May  1 00:00:00 2000", 0, 4, 1, 0, 0, 0, 100, 1, 121},
        {"Thu, Jun  1 00:00:00 2000", 0, 5, 1, 0, 0, 0, 100, 4, 152},
        {"Sat, Jul  1 00:00:00 2000", 0, 6, 1, 0, 0, 0, 100, 6, 182},
        {"Tue, Aug  1 00:00:00 2000", 0, 7, 1, 0, 0, 0, 100, 2, 213},
        {"Tue, Axe  1 00:00:00 2000", 0, 7, 1, 0, 0, 0, 100, 2, 213}, // other A: August
        {"Fri, Sep  1 00:00:00 2000", 0, 8, 1, 0, 0, 0, 100, 5, 244},
        {"Wed, Nov  1 00:00:00 2000", 0, 10, 1, 0, 0, 0, 100, 3, 305},
        {"Fri, Dec  1 00:00:00 2000", 0, 11, 1, 0, 0, 0, 100, 5, 335},
        {"Mon, Jan  5 10:00:00 2009", 0, 0, 5, 10, 0, 0, 109, 1, 4},
        // Errors.
        {"Tue, Xyz 10 14:05:00 2000", -2},
        {"Tue, Oct 10 14:05:00 2000 J", -2},
        {"Tue, Oct 10 14:05:00 2000 QST", -2},
        {"Tue, Oct 10 14:05:00 2000 +01000", -2}, // six characters
        {"Tue, Oct 10 14:05:00 2000 -07x0", -2},
        {"Tue, Oct 10 14:05", -2},
        {"Tue, Oct 10 14-05-00 2000", -2},
        {"Tue, Oct 99999999999 14:05:00 2000", -2}, // past int
        {"Tue, Oct 10 14:05:00 -99999999999", -2},
        {"Tu", -2},
        {"", -1},
        {" \t\r\n ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::tm t{};
        // No date has day 77, so finding it again after an error shows that the caller's day was
        // not touched.
        t.tm_mday = 77; // kept on failure
        ASSERT_EQ(ParseMailDate(&t, c.text), c.result);
        if (c.result != 0) {
            EXPECT_EQ(t.tm_mday, 77);
            continue;
        }
        EXPECT_EQ(t.tm_mon, c.mon);
        EXPECT_EQ(t.tm_mday, c.mday);
        EXPECT_EQ(t.tm_hour, c.hour);
        EXPECT_EQ(t.tm_min, c.min);
        EXPECT_EQ(t.tm_sec, c.sec);
        EXPECT_EQ(t.tm_year, c.year);
        EXPECT_EQ(t.tm_wday, c.wday);
        EXPECT_EQ(t.tm_yday, c.yday);
    }
    std::tm t{};
    // A null target or text gives the same -1 as a blank text, while -2 stands for text that is
    // there but does not parse.
    EXPECT_EQ(ParseMailDate(nullptr, "Tue, Oct 10 14:05:00 2000"), -1);
    EXPECT_EQ(ParseMailDate(&t, nullptr), -1);
    // A zone word of 300 characters is read and refused, never copied into a small buffer.
    const std::string longZone = "Tue, Oct 10 14:05:00 2000 " + std::string(300, 'Z');
    EXPECT_EQ(ParseMailDate(&t, longZone.c_str()), -2);
}

// The opening character decides the closing one: '<' ends at '>', '(' at ')', '[' at ']', '{' at
// '}', and a quote at the next quote. A missing opener gives an empty result, and a missing closer
// gives the rest of the line. The capacity counts the terminator, so 3 leaves room for "12" and
// 256 for 255 units.
TEST(AddressField, TakesThePartBetweenItsDelimitersInTheFirstLine) {
    struct Case {
        std::u16string text;
        char16_t open;
        int32_t capacity;
        std::u16string out;
    };
    const std::u16string line = u"<12@x> \"Ann\" (pal)";
    const Case cases[] = {
        {line, u'<', 256, u"12@x"},
        {line, u'"', 256, u"Ann"},
        {line, u'(', 256, u"pal"},
        {line, u'{', 256, u""},
        {u"\"Ann\" no address", u'<', 256, u""},
        {u"\r\n<12@x>", u'<', 256, u""},     // the search ends at the line's end
        {u"<12@x\r\n> tail", u'<', 256, u"12@x"}, // and so does the copy
        {u"<unclosed", u'<', 256, u"unclosed"},
        {u"{a}[b]", u'[', 256, u"b"},
        {u"{a}[b]", u'{', 256, u"a"},
        {line, u'<', 3, u"12"},
        {u"<" + std::u16string(300, u'a') + u">", u'<', 256, std::u16string(255, u'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        // The four spare units catch an overrun. With capacity 3, a third copied character would
        // land in the spare part and show up as a longer string instead of writing past the
        // vector.
        std::vector<char16_t> dest(size_t(c.capacity) + 4, u'#');
        ExtractAddressField(dest.data(), c.text.c_str(), c.open, c.capacity);
        EXPECT_EQ(std::u16string(dest.data()), c.out);
    }
    // With capacity 1 there is room for the terminator alone.
    char16_t one[1] = {u'#'};
    ExtractAddressField(one, line.c_str(), u'<', 1);
    EXPECT_EQ(one[0], 0);
    char16_t dest[8] = {u'#'};
    // A null text still has to leave a terminated, empty destination.
    ExtractAddressField(dest, nullptr, u'<', 8);
    EXPECT_EQ(dest[0], 0);
}

// ---- the messenger without a connection ----------------------------------------------------

// The command lines written to the messenger connection's output since the last call.
class Messenger : public ::testing::Test {
protected:
    void SetUp() override {
        tzset();
        ClearMessages();
        ClearAddressBook();
        MessengerState = 0;
        MessengerUserNumber = 5;
        std::strcpy(MessengerMailDomain, "mail.kv");
        MessengerPending = MessengerPendingRequest{};
        g_messengerSocket = &socket;
        // Hue and font are put in front of the text, so one string comparison checks all three:
        // "43/3 b" is hue 43, font 3, text b.
        messengerHooks.showSystemMessage = [](int32_t hue, int32_t font, const char* text) {
            shown().push_back(std::to_string(hue) + "/" + std::to_string(font) + " " + text);
        };
        messengerHooks.showUnicodeSystemMessage = [](int32_t hue, int32_t font, const char16_t* text) {
            shown().push_back(std::to_string(hue) + "/" + std::to_string(font) + " " + narrow(text));
        };
    }
    // The socket dies with the fixture and a test's list gump has already gone with its local
    // scope, so both global pointers must be cleared before other code can follow them.
    void TearDown() override {
        g_messengerSocket = nullptr;
        ClearMessages();
        ClearAddressBook();
        MessengerUserNumber = -1;
        std::strcpy(MessengerMailDomain, "localhost");
        CGumpManager::messengerListGump = nullptr;
        shown().clear();
    }
    static std::vector<std::string>& shown() {
        static std::vector<std::string> s;
        return s;
    }
    // The position kept in read moves on with the call, so an expectation covers just the commands
    // of the steps since the previous one.
    std::vector<std::u16string> sent() { return kvtest::outputLines(socket, &read); }
    // Hands the bytes straight to the line handler, passing by the socket's own cutting of lines;
    // the length given includes the terminator.
    static void line(const std::u16string& text) {
        const std::vector<uint8_t> b = FakeMessengerServer::lineBytes(text);
        HandleMessengerLine(b.data(), int32_t(b.size()));
    }
    // Lists the messages in store order as "recipient:id", so one comparison checks both which
    // messages are held and how they are sorted.
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < MessageCount(); ++i)
            out.push_back(narrow(MessageAt(i)->toName) + ":" + std::to_string(MessageAt(i)->messageId));
        return out;
    }

    kvtest::ScopedEnv tz{"TZ", "UTC"};
    CGMSSock socket;
    int read = 0;
    kvtest::HookScope<MessengerHooks> hooks{messengerHooks};
    kvtest::HookScope<MessengerWindowHooks> windows{messengerWindows};
};

TEST_F(Messenger, AListIsOrderedByRecipientThenDateAndKeepsItsFields) {
    Listed a{1, u"1@kv", u"Kim", u"7@kv", u"Bob", u"Tue, Oct 10 14:05:01 2000 GMT", u"later", 1};
    Listed b{2, u"1@kv", u"Kim", u"8@kv", u"Cy", u"Tue, Oct 10 14:05:00 2000 GMT", u"earlier", 0};
    Listed c{3, u"2@kv", u"Al", u"9@kv", u"Di", u"Mon, Jan  5 10:00:00 2009 GMT", u"first name", 1};
    Listed d{4, u"1@kv", u"Kim", u"7@kv", u"Bob", u"Tue, Oct 10 14:05:00 2000 GMT", u"tie", 1};
    Listed e{5, u"1@kv", u"Kim", u"7@kv", u"Bob", u"Fri, Dec 31 23:59:59 1999 GMT", u"1999", 1};
    Listed f{6, u"1@kv", u"Kim", u"7@kv", u"Bob", u"not a date", u"zeroed", 1};
    // Al comes before Kim although his message is the newest, because the recipient decides first.
    // Within Kim, 6 has key 0, 5 is from 1999, 2 and 4 share a second and keep their list order,
    // and 1 is one second later.
    line(FakeMessengerServer::listLine({a, b, c, d, e, f}));
    EXPECT_EQ(names(), (std::vector<std::string>{"Al:3", "Kim:6", "Kim:5", "Kim:2", "Kim:4", "Kim:1"}));
    const MessengerMessage* m = MessageById(3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->toAddress, u"2@kv");
    EXPECT_EQ(m->fromName, u"Di");
    EXPECT_EQ(m->fromAddress, u"9@kv");
    EXPECT_EQ(m->subject, u"first name");
    EXPECT_EQ(m->dateText, u"1/5/09");
    EXPECT_EQ(m->read, 1);
    EXPECT_EQ(m->bodyLoaded, 0);
    EXPECT_EQ(MessageById(1)->dateText, u"10/10/00");
    EXPECT_EQ(MessageById(5)->dateText, u"12/31/99");
    // 1999 sorts before 2000 (the year's seconds do not overflow); a failed date is zero.
    EXPECT_LT(MessageById(5)->sortKey, MessageById(2)->sortKey);
    // The message with the unreadable date is kept and sorts first. Its text comes from all-zero
    // date fields: month 0 + 1, day 0, year 00.
    EXPECT_EQ(MessageById(6)->sortKey, 0);
    EXPECT_EQ(MessageById(6)->dateText, u"1/0/00");
    EXPECT_EQ(MessengerState, MESSENGER_LIST_RECEIVED);
    // Message 2 is the one listed with read 0, and that single unread message is what brings the
    // notice.
    EXPECT_EQ(CountUnreadMessages(), 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"0/3 You have a new message."}));
    // A second list replaces the first; nothing unread, nothing shown.
    shown().clear();
    line(FakeMessengerServer::listLine({c}));
    EXPECT_EQ(names(), (std::vector<std::string>{"Al:3"}));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(MessageById(1), nullptr);
    // The message that was third in arrival now stands alone at index 0; an index is good only
    // until the next list.
    EXPECT_EQ(MessageIndexById(3), 0);
}

TEST_F(Messenger, TheTableHoldsAtMost1999MessagesAndSkipsOtherLines) {
    std::vector<Listed> many;
    for (int32_t id = 1; id <= 2001; ++id) {
        Listed m;
        m.id = id;
        // Adding 10,000 gives the names equal length, so they sort as text in the order of their
        // ids: N10001 up to N12001.
        m.toName = std::u16string(u"N").append(u16(std::to_string(10000 + id)));
        many.push_back(m);
    }
    // (A list that long exceeds one line: the store is handed the list text directly.)
    const std::u16string text = FakeMessengerServer::listLine(many);
    // The first four units are the line's head, /s and its line end, which the handler would
    // otherwise have taken off.
    ParseMessageList(text.substr(4).c_str());
    // The limit works in order of arrival: ids 1 to 1999 fill the table, and 2000 and 2001 find no
    // room.
    EXPECT_EQ(MessageCount(), MESSENGER_MAX_RECORDS);
    EXPECT_NE(MessageById(1999), nullptr);
    EXPECT_EQ(MessageById(2000), nullptr);
    EXPECT_EQ(MessageById(2001), nullptr);
    // Lines before the first message, odd header lines and an id of 0 are skipped.
    line(u"/s\r\nwelcome\n0\nTo: <a> \"zero\"\n12\nto: <b> \"twelve\"\nX-Other: y\nsubject: lower case\nREAD: 0\n");
    // The "zero" recipient follows id 0 and has no message to go to, so 12 is the first one
    // stored. Header names match in either case, as to:, subject: and READ: show.
    ASSERT_EQ(MessageCount(), 1);
    EXPECT_EQ(MessageAt(0)->messageId, 12);
    EXPECT_EQ(MessageAt(0)->toName, u"twelve");
    EXPECT_EQ(MessageAt(0)->subject, u"lower case");
    EXPECT_EQ(MessageAt(0)->read, 0);
}

TEST_F(Messenger, ANewAddressNoticeIsConsumedAndAsksForTheBookOnce) {
    // Builds a notice as the list carries it: the null sender 0@0 together with a subject that
    // begins with new_address. Both are needed, as the entry with id 42 below shows.
    auto notice = [](int32_t id) {
        return u16(std::to_string(id)) + u"\nFrom: \"0\"<0@0>(0)\nSubject: new_address 1\n";
    };
    line(u"/s\r\n" + notice(40) + notice(41) + u"42\nFrom: \"0\"<0@0>(0)\nSubject: plain\n");
    // Both notices are answered with their own /o, but the book is asked for once, after them,
    // however many there were.
    EXPECT_EQ(sent(), (std::vector<std::u16string>{u"/o 40\r\n", u"/o 41\r\n", u"/b \r\n"}));
    ASSERT_EQ(MessageCount(), 1); // a null sender with another subject is kept
    EXPECT_EQ(MessageAt(0)->messageId, 42);
    // An ordinary list must not repeat the request, so the wish for a new book does not outlast
    // the list that raised it.
    line(FakeMessengerServer::listLine({Listed{}}));
    EXPECT_TRUE(sent().empty());
}

TEST_F(Messenger, BodiesAreFiledByIdAndTheirMarkersCut) {
    int32_t opened = -1, openedAction = -1;
    // The hooks take lambdas without captures, so they reach this test's local variables through
    // static pointers, which must be set before a hook can run.
    static int32_t* s_opened;
    static int32_t* s_action;
    s_opened = &opened, s_action = &openedAction;
    messengerWindows.openReader = [](CGump*, int32_t index) { *s_opened = index, *s_action = PENDING_READ; };
    messengerWindows.openEditor = [](CGump*, int32_t action, int32_t index) { *s_opened = index, *s_action = action; };
    Listed a, b;
    a.id = 7, a.toName = u"A";
    b.id = 8, b.toName = u"B";
    line(FakeMessengerServer::listLine({a, b}));

    // Without the message list window a body is not even read.
    line(FakeMessengerServer::bodyLine(8, u"<b>hi</b>"));
    EXPECT_EQ(MessageById(8)->bodyLoaded, 0);

    kvtest::TestGump list(0, 0, 1, 1, 0);
    // From here on the message list window exists, and the same body line that was ignored above
    // is stored.
    CGumpManager::messengerListGump = &list;
    line(FakeMessengerServer::bodyLine(8, u"<b>hi</b>"));
    EXPECT_EQ(MessageById(8)->body, u"<b>hi</b>");
    EXPECT_EQ(MessageById(8)->bodyLoaded, 1);
    EXPECT_EQ(opened, -1); // nothing was pending
    // With false the end marker is left off; the body then runs to the end of the line instead of
    // being refused.
    line(FakeMessengerServer::bodyLine(7, u"no end marker", false));
    EXPECT_EQ(MessageById(7)->body, u"no end marker");
    // The body begins after an empty line. There is none here, so it comes out empty, yet the
    // message counts as loaded and the earlier text is gone.
    line(u"/r\r\n7\r\nno empty line\r\n.\r\n");
    EXPECT_EQ(MessageById(7)->body, u"");
    EXPECT_EQ(MessageById(7)->bodyLoaded, 1);
    line(u"/r\r\n7");
    EXPECT_EQ(MessageById(7)->body, u"");
    line(FakeMessengerServer::bodyLine(99, u"unknown id"));
    EXPECT_TRUE(sent().empty());

    // A read is now waiting, asked for by the list window. The dead line for message 7 leads to a
    // new list request but leaves the wait in place, so the body that comes later still opens the
    // reader, at index 0.
    MessengerPending = {PENDING_READ, 1, 0};
    line(FakeMessengerServer::deadLine(7));
    EXPECT_EQ(sent(), (std::vector<std::u16string>{u"/s \r\n"}));
    EXPECT_EQ(MessengerState, MESSENGER_WAITING);
    EXPECT_EQ(opened, -1);
    line(FakeMessengerServer::bodyLine(7, u"now"));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(openedAction, PENDING_READ);
}

TEST_F(Messenger, APendingRequestOpensItsWindowOverWhoAsked) {
    static CGump* s_owner;
    static int32_t s_action, s_index;
    // The reader hook is not given an action, so 49 is recorded for it; this has to equal
    // PENDING_READ, which the table expects for that case.
    messengerWindows.openReader = [](CGump* owner, int32_t index) { s_owner = owner, s_action = 49, s_index = index; };
    messengerWindows.openEditor = [](CGump* owner, int32_t action, int32_t index) {
        s_owner = owner, s_action = action, s_index = index;
    };
    static CGump* s_reader;
    // The reader window is looked up when the body arrives, not when the request was made, so it
    // may have closed in between.
    messengerWindows.readerGump = [] { return s_reader; };
    kvtest::TestGump list(0, 0, 1, 1, 0), reader(0, 0, 1, 1, 0);
    CGumpManager::messengerListGump = &list;
    Listed a, b;
    a.id = 3, a.toName = u"A";
    b.id = 4, b.toName = u"B";
    line(FakeMessengerServer::listLine({a, b}));
    struct Case {
        MessengerPendingRequest pending;
        CGump* reader;
        CGump* owner;
        int32_t action;
    };
    // The two numbers behind the action say whether the list or the reader asked. A reply or
    // forward opens over the window that asked, and a forward marked with both goes over the list.
    // A read opens for the list alone, and the unknown actions -1 and 12 open nothing.
    const Case cases[] = {
        {{PENDING_REPLY, 1, 0}, nullptr, &list, PENDING_REPLY},
        {{PENDING_REPLY, 0, 1}, &reader, &reader, PENDING_REPLY},
        {{PENDING_REPLY, 0, 1}, nullptr, nullptr, -1}, // the reader has gone
        {{PENDING_FORWARD, 1, 1}, &reader, &list, PENDING_FORWARD},
        {{PENDING_FORWARD, 0, 1}, &reader, &reader, PENDING_FORWARD},
        {{PENDING_READ, 1, 0}, nullptr, &list, PENDING_READ},
        {{PENDING_READ, 0, 1}, &reader, nullptr, -1},
        {{-1, 1, 1}, &reader, nullptr, -1},
        {{12, 1, 0}, nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending.action);
        // These statics keep the previous case's values, so without the reset a case that opens
        // nothing would seem to have opened something.
        s_owner = nullptr, s_action = -1, s_index = -1;
        s_reader = c.reader;
        MessengerPending = c.pending;
        line(FakeMessengerServer::bodyLine(4, u"text"));
        EXPECT_EQ(s_owner, c.owner);
        EXPECT_EQ(s_action, c.action);
        // Message 4 has recipient B and so stands at index 1; where no window opened the index
        // stays -1.
        if (c.owner) {
            EXPECT_EQ(s_index, 1);
        }
    }
}

TEST_F(Messenger, TheAddressBookPutsSpecialEntriesFirstThenOrdersByNameAndDescription) {
    using E = FakeMessengerServer::BookEntry;
    // A description that begins with character 3 makes the entry special. Bo's begins with
    // character 6 and is sorted as an ordinary one.
    const std::u16string card = std::u16string(1, char16_t(3)) + u"card";
    line(FakeMessengerServer::bookLine({E{u"1@kv", u"Zed", u"friend"}, E{u"2@kv", u"Amy", u"work"},
                                        E{u"3@kv", u"Zed", card}, E{u"4@kv", u"Amy", u"club"},
                                        E{u"5@kv", u"Bo", std::u16string(1, char16_t(6)) + u"x"}}) +
         u"<6@kv> \"after the end\" (x)\n");
    std::vector<std::string> order;
    for (int32_t i = 0; i < AddressBookCount(); ++i)
        order.push_back(narrow(AddressBookAt(i)->address) + (AddressBookAt(i)->special ? "*" : ""));
    // The special entry leads although its name is Zed. Then come Amy with club, Amy with work,
    // Bo, and the other Zed; the entry after the book's end is not taken in.
    EXPECT_EQ(order, (std::vector<std::string>{"3@kv*", "4@kv", "2@kv", "5@kv", "1@kv"}));
    EXPECT_EQ(AddressBookIndexByAddress(u"2@kv"), 2);
    EXPECT_EQ(AddressBookByAddress(u"4@kv")->description, u"club");
    EXPECT_EQ(AddressBookByAddress(u"6@kv"), nullptr);
    // Index 0 removes the special entry, while 99 and -1 are out of range and do nothing. The
    // count goes from 5 to 4 and 2@kv moves up from index 2 to 1.
    RemoveAddressBookEntry(0);
    RemoveAddressBookEntry(99);
    RemoveAddressBookEntry(-1);
    EXPECT_EQ(AddressBookCount(), 4);
    EXPECT_EQ(AddressBookIndexByAddress(u"2@kv"), 1);
    // A new book replaces the old one; the book is full at 1999.
    std::u16string big = u"/b\r\n";
    // The addresses run from 0 to 2000, so with 1999 places the last one kept is "1998".
    for (int i = 0; i < 2001; ++i) big.append(u"<").append(u16(std::to_string(i))).append(u"> \"n\" (d)\n");
    line(big);
    EXPECT_EQ(AddressBookCount(), MESSENGER_MAX_RECORDS);
    EXPECT_EQ(AddressBookByAddress(u"1998") != nullptr, true);
    EXPECT_EQ(AddressBookByAddress(u"1999"), nullptr);
}

// The stores' lock: a window walking a store under it on another thread sees every record
// whole while the main thread refills both stores from the server's lines.
class MessengerStoresThreads : public Messenger {};

TEST_F(MessengerStoresThreads, AWalkUnderTheLockSeesWholeRecordsWhileLinesRefillTheStores) {
    std::atomic<bool> done{false}, torn{false};
    std::atomic<int32_t> walks{0};
    std::thread walker([&] {
        while (!done) {
            {
                // Held over the whole walk, because the count, the index and the pointer handed
                // back belong together: a refill between them could leave the pointer on a record
                // that is gone.
                std::lock_guard<std::recursive_mutex> lock(MessengerLock);
                for (int32_t i = 0; i < MessageCount(); ++i) {
                    const MessengerMessage* m = MessageAt(i);
                    // A message's subject repeats its id, so id 305 must carry "s305"; a record
                    // seen halfway through a refill would break the pair. The book's descriptions
                    // repeat their addresses in the same way.
                    if (!m || m->subject != std::u16string(u"s").append(u16(std::to_string(m->messageId)))) torn = true;
                }
                for (int32_t i = 0; i < AddressBookCount(); ++i) {
                    const AddressBookEntry* e = AddressBookAt(i);
                    if (!e || e->description != u"d" + e->address) torn = true;
                }
            }
            // Counted after the lock is released, and the yield gives the main thread a chance to
            // take it.
            ++walks;
            std::this_thread::yield();
        }
    });
    using E = FakeMessengerServer::BookEntry;
    // Thirty rounds are the least. The loop goes on until five walks are done, since a thread that
    // starts late might otherwise check nothing.
    for (int32_t round = 1; round <= 30 || walks < 5; ++round) {
        std::vector<Listed> list;
        std::vector<E> book;
        for (int32_t k = 0; k < 12; ++k) {
            Listed m;
            // Ids differ from round to round, 300 to 311 in round 3, so fields from two rounds
            // cannot match by chance.
            m.id = round * 100 + k;
            m.subject = std::u16string(u"s").append(u16(std::to_string(m.id)));
            list.push_back(m);
            const std::u16string address = u16(std::to_string(round * 100 + k)) + u"@kv";
            book.push_back(E{address, u"N", u"d" + address});
        }
        line(FakeMessengerServer::listLine(list));
        line(FakeMessengerServer::bookLine(book));
        // The remainder lies between 0 and 11 and fits the twelve records just stored, so a record
        // really is removed from each store.
        DeleteMessage(round % 12);
        RemoveAddressBookEntry(round % 12);
    }
    // Must come before the join, as the walker loops until it sees the flag.
    done = true;
    walker.join();
    EXPECT_FALSE(torn.load());
    EXPECT_GT(MessageCount(), 0);
}

TEST_F(Messenger, LinesActByTheirFirstTwoCharactersOnly) {
    static std::vector<std::string> pages;
    pages.clear();
    messengerWindows.showWebPage = [](const char16_t* html) { pages.push_back(narrow(html)); };
    line(u"/H\r\n<p>page</p>");
    line(u"/fxx");
    line(u"/h");
    // The shown text starts behind the third character and ends at the first line end, so "second
    // line" is left out. In "/kab" the a falls in the skipped place and just b is shown.
    line(u"/K system text\r\nsecond line");
    line(u"/k");
    line(u"/kab\ncut");
    // Here four characters are skipped whatever they are, so the xx stands in for the usual line
    // end and the list begins at id 1.
    line(u"/Sxx1\nTo: <a> \"A\"\nRead: 0\n");
    // An unknown letter, a swapped prefix, a lone slash and an empty line must all pass without
    // effect.
    line(u"/q unknown");
    line(u"s/ not a prefix");
    line(u"/");
    line(u"");
    EXPECT_EQ(pages, (std::vector<std::string>{"<p>page</p>", "Cannot load the requested page.", ""}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"43/3 system text", "43/3 ", "43/3 b", "0/3 You have a new message."}));
    EXPECT_EQ(MessageCount(), 1);

    line(u"/P");
    EXPECT_EQ(sent(), (std::vector<std::u16string>{u"/s \r\n"}));
    EXPECT_EQ(MessengerState, MESSENGER_WAITING);

    // A line over 30,000 units is dropped whole; 30,000 is handled.
    line(u"/k " + std::u16string(30000 - 3, u'k'));
    // The command and its skipped character take 3 of the 30,000 units, leaving 29,997 shown
    // behind the five characters of "43/3 ".
    EXPECT_EQ(shown().back().size(), std::string("43/3 ").size() + 30000 - 3);
    shown().clear();
    kvtest::ReportCapture capture;
    line(u"/k " + std::u16string(30001 - 3, u'k'));
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(capture.sawPart("was dropped"));
    // A line without its terminator ends with its buffer.
    const std::vector<uint8_t> open = FakeMessengerServer::lineBytes(u"/kabc", false);
    // Five units make ten bytes, and nine are passed on. The half unit left of c is ignored, so
    // the handler sees "/kab" and shows b.
    HandleMessengerLine(open.data(), int32_t(open.size()) - 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"43/3 b"}));
    // Null data must be turned away even when a length comes with it.
    HandleMessengerLine(nullptr, 10);
}

TEST_F(Messenger, CommandsGoOutAsExactLinesWithTheirArgumentsOnOneLine) {
    struct Case {
        int32_t number;
        const char16_t* argument;
        std::u16string line;
    };
    // A null argument leaves the letter, a space and the line end. Line ends inside an argument
    // are taken out, so "/o 12" stays part of the page name instead of becoming a line of its own.
    // Command 7 keeps them because a mail has many lines, and the numbers 16 and 0, outside the
    // known commands, go out as ECHO.
    const Case cases[] = {
        {1, u"page.html", u"/g page.html\r\n"},
        {1, u"evil\r\n/o 12", u"/g evil/o 12\r\n"},
        {2, nullptr, u"/b \r\n"},
        {3, u"<5@mail.kv> <1@kv> \"A\" (d\ne)", u"/a <5@mail.kv> <1@kv> \"A\" (de)\r\n"},
        {4, u"<1@kv>", u"/d <1@kv>\r\n"},
        {5, u"<1@kv>", u"/v <1@kv>\r\n"},
        {6, u"12", u"/r 12\r\n"},
        {7, u"To: <a>\r\nbody", u"/x\r\nTo: <a>\r\nbody\r\n"},
        {8, u"12", u"/o 12\r\n"},
        {9, nullptr, u"/s \r\n"},
        {10, u"7 Ann", u"/i 7 Ann\r\n"},
        {11, u"7 Ann", u"/e 7 Ann\r\n"},
        {12, u"7 Ann hi", u"/m 7 Ann hi\r\n"},
        {13, nullptr, u"/y \r\n"},
        {14, u"12 1", u"/j 12 1\r\n"},
        {15, u"x", u"/q x\r\n"},
        {16, u"leaving", u"ECHO: leaving\r\n"},
        {0, u"leaving", u"ECHO: leaving\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_TRUE(SendMessengerCommand(c.number, c.argument));
        EXPECT_EQ(sent(), std::vector<std::u16string>{c.line});
    }
    // The narrow form widens byte for byte: E9 becomes unit 00E9, without any UTF-8 decoding.
    EXPECT_TRUE(SendMessengerCommandA(1, "caf\xE9"));
    EXPECT_EQ(sent(), std::vector<std::u16string>{u"/g caf\u00E9\r\n"});
    std::u16string formatted = u"keep:";
    // The command is appended to what the string already holds, and a null string is simply passed
    // over.
    FormatMessengerCommand(&formatted, 6, u"3");
    EXPECT_EQ(formatted, u"keep:/r 3\r\n");
    FormatMessengerCommand(nullptr, 6, u"3");

    // A line the output cannot hold is refused, and so is everything without a socket.
    kvtest::ReportCapture capture;
    // 40,000 units need 80,000 bytes. The command is refused whole, so no first part of it stays
    // in the output.
    EXPECT_FALSE(SendMessengerCommand(7, std::u16string(40000, u'm').c_str()));
    EXPECT_TRUE(capture.sawPart("was not sent"));
    EXPECT_TRUE(sent().empty());
    g_messengerSocket = nullptr;
    MessengerState = 0;
    EXPECT_FALSE(SendMessengerCommand(9, nullptr));
    EXPECT_EQ(MessengerState, 0);
    // Without a socket the request cannot leave, yet the state still changes: the handler of /p
    // sets it, not the sending of command 9.
    line(u"/p");
    EXPECT_EQ(MessengerState, MESSENGER_WAITING);
}

TEST_F(Messenger, MailIsComposedWithItsHeadersOnTheirOwnLines) {
    MessengerMail mail;
    // Line ends are taken out of the header fields, so the Bcc text stays inside the To line and
    // cannot form a header. The body keeps its own.
    mail.toAddress = u"1@kv\r\nBcc: <x>";
    mail.toName = u"Ann";
    mail.toDescription = u"pal";
    mail.senderName = u"Me\n of there";
    mail.subject = u"Hi\r\nthere";
    mail.body = u"line 1\r\nline 2";
    EXPECT_EQ(FormatMailText(mail), u"To: <1@kvBcc: <x>> \"Ann\" (pal)\r\nFrom: <5@mail.kv> \"Me of there\"\r\n"
                                    u"Subject: Hithere\r\n\r\nline 1\r\nline 2");
    // A sender number given in the mail takes the place of MessengerUserNumber, so the From
    // address changes from 5 to 9.
    mail.senderNumber = 9;
    mail.hasQuote = true;
    mail.quoted = u"old";
    EXPECT_TRUE(SendMessengerMail(mail));
    const std::vector<std::u16string> lines = sent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 10), u"/x\r\nTo: <1");
    EXPECT_NE(lines[0].find(u"From: <9@mail.kv>"), std::u16string::npos);
    // The closing 15 units are <BQ> with 4, old with 3, a line feed, </BQ> with 5 and the line end
    // with 2.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 15), u"<BQ>old\n</BQ>\r\n");
    // A whole body and a quoted one of 30,000 units each do not fit the output: refused.
    mail.body = std::u16string(30000, u'b');
    // Both texts together need 120,000 bytes. With the quote emptied, the body's 60,000 bytes and
    // the headers fit again.
    mail.quoted = std::u16string(30000, u'q');
    EXPECT_FALSE(SendMessengerMail(mail));
    mail.quoted.clear();
    EXPECT_TRUE(SendMessengerMail(mail));
}

TEST_F(Messenger, TheServersMailRequestIsSentAtOnceOrOpensTheEditor) {
    LoginState::Reset();
    std::strcpy(PlayerName, "Pat");
    LoginState::CopyText(LoginState::shardName, sizeof LoginState::shardName, "Dale\r\nX: 1");
    LoginState::CopyText(LoginState::accountName, sizeof LoginState::accountName, "acct");
    // None of the three choices is left to the player, so the mail goes out without a window. The
    // final -1 stands for the user's own number, 5, where the next call gives 77.
    ComposeMessengerMail(false, u"help@kv", u"Help", false, false, u"Stuck", false, u"I am stuck", u"Help Email", -1);
    // The flag after the recipient's name switches the sender from "Pat of" the shard to the
    // account name.
    ComposeMessengerMail(false, u"help@kv", u"Help", true, false, u"S", false, u"B", u"T", 77);
    EXPECT_EQ(sent(),
              (std::vector<std::u16string>{
                  u"/x\r\nTo: <help@kv> \"Help\" (dummy)\r\nFrom: <5@mail.kv> \"Pat of DaleX: 1\"\r\n"
                  u"Subject: Stuck\r\n\r\nI am stuck\r\n",
                  u"/x\r\nTo: <help@kv> \"Help\" (dummy)\r\nFrom: <77@mail.kv> \"acct\"\r\nSubject: S\r\n\r\nB\r\n"}));
    static int opened;
    static CGump* owner;
    opened = 0;
    messengerWindows.openNewMessage = [](CGump* o, bool pick, const char16_t*, const char16_t*, bool, bool subject,
                                         const char16_t*, bool body, const char16_t*, const char16_t*) {
        owner = o;
        // Packs the three flags into one number, 1, 2 and 4, so that a swapped argument shows up
        // as a wrong value.
        opened = (pick ? 1 : 0) + (subject ? 2 : 0) + (body ? 4 : 0);
    };
    // Any one of the three flags is enough to open the editor, and it opens without an owner
    // window.
    for (int flags : {1, 2, 4}) {
        ComposeMessengerMail(flags & 1, u"a", u"b", false, flags & 2, u"s", flags & 4, u"b", u"t", -1);
        EXPECT_EQ(opened, flags);
        EXPECT_EQ(owner, nullptr);
    }
    // The server's help mail (0xBF 3) opens the editor for the player to write: the
    // recipient fixed, subject and body editable.
    opened = 0;
    serverWindows.composeMail(u"help@kv", u"Help", u"Stuck", u"", u"Help Email", u"help@kv");
    // 2 + 4 means subject and body may be edited, while the missing 1 means the recipient may not
    // be picked.
    EXPECT_EQ(opened, 2 + 4);
    EXPECT_TRUE(sent().empty());
    LoginState::Reset();
    std::strcpy(PlayerName, "KV Player");
    // The reset has cleared the shard's name, and the sender's name then falls back to Nowhere.
    EXPECT_EQ(MessengerSenderName(false), u"KV Player of Nowhere");
}

} // namespace
