// The demo's messenger server (its post office) as the client reads it: a letter between two
// demo accounts reaches the other mailbox through the client's own parsers, keeps its read
// mark across a restart, and the server's other answers take the forms the client expects.
#include "messenger/MessengerStores.h"
#include "support/DemoMessenger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::DemoPostOffice;

// A mail text as the client composes it for command 7.
std::u16string mailTo(const std::u16string& address, const std::u16string& name, const std::u16string& subject) {
    return u"/x\r\nTo: <" + address + u"> \"" + name + u"\" (a friend)\r\nFrom: <1@kelvarn.demo> \"Aldric of Kelvarn "
           u"Demo\"\r\nSubject: " + subject + u"\r\n\r\nSee you at the well.\r\n";
}

// The index of the stored message with `subject`, -1 when none.
int32_t storedIndex(const std::u16string& subject) {
    for (int32_t i = 0; i < MessageCount(); ++i)
        if (MessageAt(i)->subject == subject) return i;
    return -1;
}

class DemoPostOfficeTest : public ::testing::Test {
protected:
    void TearDown() override { ClearMessages(); }
    // The answer's first line, fed to the client's list parser.
    static void readList(DemoPostOffice& office) {
        const std::vector<std::u16string> list = office.answer(u"/s \r\n");
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0].compare(0, 2, u"/s"), 0);
        ClearMessages();
        ParseMessageList(list[0].substr(4).c_str());
    }
    kvtest::TempDir dir;
    std::string file = dir.file("mail.txt");
};

TEST_F(DemoPostOfficeTest, ALetterReachesTheOtherAccountAndItsReadMarkOutlivesARestart) {
    {
        DemoPostOffice office(file);
        office.setUser("demo");
        const std::vector<std::u16string> sent = office.answer(mailTo(u"2@kelvarn.demo", u"Guest", u"Lanterns"));
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], u"/k Your message to Guest was sent.");
        EXPECT_EQ(sent[1], u"/p"); // the client fetches its list anew: the sent copy shows
        readList(office);
        const int32_t copy = storedIndex(u"Lanterns");
        ASSERT_GE(copy, 0) << "the sender keeps no copy";
        EXPECT_EQ(MessageAt(copy)->read, 1);
        EXPECT_EQ(MessageAt(copy)->toName, u"Guest");
    }
    DemoPostOffice restarted(file);
    restarted.setUser("guest");
    readList(restarted);
    const int32_t index = storedIndex(u"Lanterns");
    ASSERT_GE(index, 0) << "the letter did not reach the guest's mailbox";
    MessengerMessage& letter = *MessageAt(index);
    EXPECT_EQ(letter.read, 0);
    EXPECT_EQ(letter.fromName, u"Demo");
    EXPECT_EQ(letter.fromAddress, u"1@kelvarn.demo");
    const int32_t id = letter.messageId;
    // The seeded welcome letter, card and note are there too, and the new one is unread.
    EXPECT_EQ(CountUnreadMessages(), 3);

    const std::string idText = std::to_string(id);
    const std::u16string idUnits(idText.begin(), idText.end());
    const std::vector<std::u16string> reply = restarted.answer(u"/r " + idUnits + u"\r\n");
    ASSERT_EQ(reply.size(), 1u);
    ASSERT_EQ(ParseMessageBody(reply[0].substr(4).c_str()), index);
    EXPECT_EQ(std::u16string(MessageAt(index)->body), u"See you at the well.");

    restarted.answer(u"/j " + idUnits + u" 1\r\n");
    DemoPostOffice again(file);
    again.setUser("guest");
    readList(again);
    ASSERT_GE(storedIndex(u"Lanterns"), 0);
    EXPECT_EQ(MessageAt(storedIndex(u"Lanterns"))->read, 1);
}

TEST_F(DemoPostOfficeTest, ALetterFromAnAddressNotInTheBookBringsTheNewAddressNotice) {
    DemoPostOffice office(file);
    office.setUser("guest");
    // The guest deletes the card Demo gave (its address goes), then Demo writes again.
    office.answer(u"/v <1@kelvarn.demo> \"Demo\" (a friend)\r\n");
    const std::vector<std::u16string> book = office.answer(u"/b \r\n");
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].find(u"<1@kelvarn.demo>"), std::u16string::npos);
    // The card went from the mailbox with it; Demo's other letter stays.
    readList(office);
    EXPECT_LT(storedIndex(u"A greeting card"), 0);
    EXPECT_GE(storedIndex(u"Market day"), 0);
    office.setUser("demo");
    office.answer(mailTo(u"2@kelvarn.demo", u"Guest", u"Again"));
    office.setUser("guest");
    const std::vector<std::u16string> list = office.answer(u"/s \r\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find(u"From: \"0\"<0@0>(0)\r\nDate: "), std::u16string::npos);
    readList(office);
    // The client stores the letter, never the notice.
    EXPECT_GE(storedIndex(u"Again"), 0);
    EXPECT_LT(storedIndex(u"NEW_ADDRESS"), 0);
    EXPECT_NE(office.answer(u"/b \r\n")[0].find(u"<1@kelvarn.demo> \"Demo\""), std::u16string::npos);
}

TEST_F(DemoPostOfficeTest, EachCommandGetsTheAnswerTheClientExpects) {
    DemoPostOffice office(file);
    office.setUser("demo");
    const struct {
        std::u16string command, answerStart;
    } cases[] = {
        {u"/g http://127.0.0.1/default.htm\r\n", u"/h\r\n<TITLE>Kelvarn Messenger</TITLE>"},
        {u"/g news.htm\r\n", u"/h\r\n<TITLE>Town news</TITLE>"},
        {u"/g http://127.0.0.1/missing.htm\r\n", u"/f"},
        {u"/r 99999\r\n", u"/r\r\n99999\r\nDEAD\r\n"},
        {mailTo(u"77@kelvarn.demo", u"Nobody", u"Hello"), u"/k Nobody reads the mailbox <77@kelvarn.demo>."},
        {u"/i 3 Seraphine\r\n", u"/m\r\nSeraphine: Hello!"},
        {u"/m 3 Seraphine where is the inn?\r\n", u"/m\r\nSeraphine: I see: \"where is the inn?\""},
        {u"/y \r\n", u""},
    };
    for (const auto& c : cases) {
        const std::vector<std::u16string> answer = office.answer(c.command);
        const std::u16string first = answer.empty() ? u"" : answer[0];
        EXPECT_EQ(first.substr(0, c.answerStart.size()), c.answerStart)
            << std::string(c.command.begin(), c.command.end());
    }
    // "bye" ends the game master's chat.
    const std::vector<std::u16string> bye = office.answer(u"/m 3 Seraphine bye\r\n");
    ASSERT_EQ(bye.size(), 2u);
    EXPECT_EQ(bye[1].substr(0, 2), u"/e");
    // A letter to the support desk is answered in the writer's own mailbox.
    office.answer(mailTo(u"90@kelvarn.demo", u"Kelvarn Support", u"Help"));
    readList(office);
    EXPECT_GE(storedIndex(u"Re: Help"), 0);
}

} // namespace
