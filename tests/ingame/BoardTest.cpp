// Bulletin boards in the real gump tree, driven through the window procedure: the board's
// header lines and threads, scrolling, message requests and the pending request, the
// reader and the editor, and the client's 0x71 sub-commands read at the test shard. The
// server's 0x71 reaches its handler in a buffer of exactly its length.
#include "core/Settings.h"
#include "app/ServerMessages.h"
#include "ingame/CBBGump.h"
#include "ingame/WindowMessages.h"
#include "net/CClientSock.h"
#include "support/MessageDelivery.h"
#include "support/ReportLog.h"
#include "support/ShardClient.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/BookWindowData.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CResizeGump.h"
#include "ui/CThumbGump.h"
#include "world/ObjectWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;

constexpr uint32_t BOARD = 0x40000090;
constexpr uint32_t MSG = 0x40000100; // MSG + i: the messages on the board

class Boards : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addBoardArts};
    // The program's own entry, taken before the world's recorder replaces the table.
    decltype(worldHooks.objectLeftParent) programLeftParent = worldHooks.objectLeftParent;
    kvtest::ObjectWorld world;
    kvtest::ReportLog log;
    kvtest::TestShard shard;
    void SetUp() override {
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
        ServerMessages::Install();
        ClearBBMessagePending();
        std::snprintf(PlayerName, sizeof PlayerName, "%s", "Mira");
        world.container(BOARD, kvtest::G::BOARD);
        for (uint32_t i = 0; i < 12; ++i)
            CObjectManager::AddItemToContainer(MSG + i, 0x0EB0, 0, 1, 10, 10, BOARD, 0);
    }
    void TearDown() override {
        kvtest::resetGumps();
        kvtest::disconnectClient(shard);
        ClearBBMessagePending();
        PlayerName[0] = 0;
    }
    CBBGump* openBoard() {
        kvtest::deliverToHandler(sm::boardOpen(BOARD, "Town board"));
        return FindBBGump(BOARD);
    }
    std::vector<sm::ClientBoardMessage> sent() {
        std::vector<sm::ClientBoardMessage> out;
        Bytes m;
        while (shard.receiveMessage(m, 200)) {
            out.push_back(sm::readBoardMessage(m));
            EXPECT_TRUE(out.back().ok);
        }
        return out;
    }
    // A point of a line on the screen.
    static void at(CGump* line, int32_t dx, int32_t dy, int32_t* sx, int32_t* sy) {
        *sx = dx;
        *sy = dy;
        CGump::GumpToScreenCoords(line, sx, sy);
    }
    void doubleClickLine(CGump* line) {
        int32_t sx = 0, sy = 0;
        at(line, 100, 9, &sx, &sy);
        input.click(sx, sy);
        input.click(sx, sy);
        input.run(600);
    }
    CBBMsgGump* topReader() {
        CGump* g = CGumpManager::topGump;
        return g && g->IsBBMsgGump() ? static_cast<CBBMsgGump*>(g) : nullptr;
    }
};

TEST_F(Boards, ABoardOpensOnceAndRepliesWaitInClosedThreads) {
    CBBGump* board = openBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(openBoard(), board);
    EXPECT_EQ(CGumpManager::topGump, board);
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG, 0, "Ann", "Hello", "today"));
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG + 1, MSG, "Bob", "RE: Hello", "now"));
    ASSERT_EQ(board->lines.size(), 2u);
    CBBLineGump* thread = board->lines[0];
    CBBLineGump* reply = board->lines[1];
    EXPECT_EQ(thread->x, 109);
    EXPECT_EQ(thread->y, 159);
    EXPECT_EQ(thread->threadState, 0);
    EXPECT_EQ(reply->visible, 0);
    // A single click on the marker opens the thread: the reply 20 pixels further right.
    int32_t sx = 0, sy = 0;
    at(thread, 5, 5, &sx, &sy);
    input.click(sx, sy);
    input.run(1000);
    EXPECT_EQ(thread->threadState, 1);
    EXPECT_EQ(reply->visible, 1);
    EXPECT_EQ(reply->x, 129);
    EXPECT_EQ(reply->y, 159 + 18);
    // A reply to a message without a line is a thread start; a second summary updates.
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG + 2, 0x40009999, "Cy", "Lost", "then"));
    ASSERT_EQ(board->lines.size(), 3u);
    EXPECT_EQ(board->lines[2]->x, 109);
    EXPECT_TRUE(log.sawPrefix("CBBGump::AddLine: message"));
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG + 2, 0, "Cy", "Found", "then"));
    ASSERT_EQ(board->lines.size(), 3u);
    EXPECT_EQ(board->lines[2]->subject, "Found");
    // Summaries of unknown messages, other boards and cut short: nothing.
    kvtest::deliverToHandler(sm::boardSummary(BOARD, 0x40007777, 0, "X", "Y", "Z"));
    kvtest::deliverToHandler(sm::boardSummary(0x40005555, MSG + 3, 0, "X", "Y", "Z"));
    Bytes cut = sm::boardSummary(BOARD, MSG + 3, 0, "X", "Y", "Z");
    cut.resize(cut.size() - 2);
    cut[2] = uint8_t(cut.size());
    kvtest::deliverToHandler(cut);
    EXPECT_EQ(board->lines.size(), 3u);
    EXPECT_TRUE(log.sawPrefix("PacketManager::HandleBulletinBoard: the summary runs past"));
}

TEST_F(Boards, NineLinesShowAndTheArrowsScroll) {
    CBBGump* board = openBoard();
    for (uint32_t i = 0; i < 10; ++i)
        kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG + i, 0, "P", std::string("S").append(std::to_string(i)), "T"));
    int32_t shown = 0;
    for (CBBLineGump* l : board->lines) shown += l->visible;
    EXPECT_EQ(shown, 9);
    EXPECT_EQ(board->lines[9]->visible, 0);
    input.click(board->x + 360, board->y + 325); // the down arrow
    EXPECT_EQ(board->firstShown, board->lines[1]);
    EXPECT_EQ(board->lines[0]->visible, 0);
    EXPECT_EQ(board->lines[9]->visible, 1);
    EXPECT_EQ(board->lines[1]->y, 159);
    input.click(board->x + 360, board->y + 150); // the up arrow
    EXPECT_EQ(board->firstShown, board->lines[0]);
    // The server deletes the first shown message: its line goes and gives way to the next.
    worldHooks.objectLeftParent = programLeftParent;
    kvtest::deliverToHandler(kvtest::shardmsg::deleteObject(MSG));
    ASSERT_EQ(board->lines.size(), 9u);
    EXPECT_EQ(board->firstShown, board->lines[0]);
    EXPECT_EQ(board->lines[0]->messageSerial, MSG + 1);
    EXPECT_EQ(board->lines[0]->y, 159);
}

TEST_F(Boards, OneRequestIsPendingUntilItsBodyTheBoardsCloseOrTheTimeOut) {
    CBBGump* board = openBoard();
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG, 0, "Ann", "One", "t"));
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG + 1, 0, "Bob", "Two", "t"));
    doubleClickLine(board->lines[0]);
    doubleClickLine(board->lines[1]);
    std::vector<sm::ClientBoardMessage> out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sub, 3);
    EXPECT_EQ(out[0].board, BOARD);
    EXPECT_EQ(out[0].message, MSG);
    EXPECT_TRUE(BBMessagePending);
    // The body arrives: the next request goes out.
    kvtest::deliverToHandler(sm::boardBody(BOARD, MSG, "Ann", "One", "t", {"body"}));
    EXPECT_FALSE(BBMessagePending);
    ASSERT_NE(topReader(), nullptr);
    topReader()->Destroy(1);
    doubleClickLine(board->lines[1]);
    EXPECT_EQ(sent().size(), 1u);
    // A lost body: after ten seconds a request goes out again.
    doubleClickLine(board->lines[0]);
    EXPECT_TRUE(sent().empty());
    input.run(10000);
    doubleClickLine(board->lines[0]);
    EXPECT_EQ(sent().size(), 1u);
    // Closing the board forgets the request.
    EXPECT_TRUE(BBMessagePending);
    board->Destroy(1);
    EXPECT_FALSE(BBMessagePending);
}

TEST_F(Boards, ReadersCutTheirTextsAndOfferRemoveOnlyForOwnUnansweredMessages) {
    CBBGump* board = openBoard();
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG, 0, "Mira", "Mine", "t"));
    const std::string long255(254, 'w');
    std::vector<std::string> lines(85, "line");
    kvtest::deliverToHandler(sm::boardBody(BOARD, MSG, "Mira", long255, long255, lines));
    CBBMsgGump* reader = topReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->poster, "Mira");
    EXPECT_EQ(reader->subject.size(), 79u);
    EXPECT_EQ(reader->time.size(), 29u);
    EXPECT_EQ(reader->body.size(), 80u);
    ASSERT_NE(reader->removeButton, nullptr);
    // A reply arrives: the message can no longer be removed.
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG + 1, MSG, "Bob", "RE: Mine", "t"));
    EXPECT_EQ(reader->removeButton, nullptr);
    // Someone else's message has no Remove; a body whose lines run past the end opens nothing.
    kvtest::deliverToHandler(sm::boardBody(BOARD, MSG + 1, "Bob", "RE: Mine", "t", {"x"}));
    EXPECT_EQ(topReader()->removeButton, nullptr);
    Bytes cut = sm::boardBody(BOARD, MSG, "A", "B", "C", {"one", "two"});
    cut.resize(cut.size() - 3);
    cut[2] = uint8_t(cut.size());
    CGump* before = CGumpManager::topGump;
    kvtest::deliverToHandler(cut);
    EXPECT_EQ(CGumpManager::topGump, before);
    EXPECT_TRUE(log.sawPrefix("PacketManager::HandleBulletinBoard: the body text runs past"));
    (void)board;
}

TEST_F(Boards, AReplyToAReplyIsPostedUnderTheThreadStart) {
    CBBGump* board = openBoard();
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG, 0, "Ann", "Topic", "t"));
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG + 1, MSG, "Bob", "RE: Topic", "t"));
    board->lines[0]->ToggleThread();
    doubleClickLine(board->lines[1]);
    EXPECT_EQ(BBReplyParent, MSG);
    sent();
    kvtest::deliverToHandler(sm::boardBody(BOARD, MSG + 1, "Bob", "RE: Topic", "t", {"agreed"}));
    CBBMsgGump* reader = topReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->replyTo, MSG);
    BBReplyCallback(reader);
    CBBMsgGump* editor = topReader();
    ASSERT_NE(editor, reader);
    EXPECT_EQ(editor->editable, 1);
    EXPECT_EQ(editor->replyTo, MSG);
    EXPECT_EQ(editor->poster, "Mira");
    // Type a body: click into it, two lines.
    input.click(editor->x + 40, editor->y + CBBMsgGump::BODY_TOP + 2);
    ASSERT_EQ(CGumpManager::focusGump, editor);
    input.text("me too\rbye");
    EXPECT_EQ(editor->body, (std::vector<std::string>{"me too", "bye"}));
    BBPostCallback(editor);
    const std::vector<sm::ClientBoardMessage> out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sub, 5);
    EXPECT_EQ(out[0].board, BOARD);
    EXPECT_EQ(out[0].message, MSG); // the reply-to serial
    EXPECT_EQ(out[0].subject, "RE: RE: Topic");
    EXPECT_EQ(out[0].lines, (std::vector<std::string>{"me too", "bye"}));
    EXPECT_FALSE(kvtest::isTopLevel(editor));
}

TEST_F(Boards, TheEditorWrapsBetweenWordsDeletesAndKeepsToEightyLines) {
    BBNewPostCallback(openBoard());
    CBBMsgGump* editor = topReader();
    ASSERT_NE(editor, nullptr);
    input.click(editor->x + 40, editor->y + CBBMsgGump::BODY_TOP + 2);
    ASSERT_EQ(CGumpManager::focusGump, editor);
    // 35 characters fit the body's width: a line breaks after its last blank that fits.
    input.text("one two three four five six seven eight nine");
    EXPECT_EQ(editor->body, (std::vector<std::string>{"one two three four five six seven ", "eight nine"}));
    // A rest carried in front of the next line keeps a blank between the words.
    editor->body = {"one two three four five six seven", "eight"};
    editor->cursorLine = editor->cursorColumn = 0;
    input.text("zzz");
    EXPECT_EQ(editor->body, (std::vector<std::string>{"zzzone two three four five six ", "seven eight"}));
    // Delete takes the character after the cursor; at the body's end it takes nothing.
    input.key(0x28); // Down
    input.key(0x24); // Home
    input.key(0x2E); // Delete
    EXPECT_EQ(editor->body[1], "even eight");
    input.key(0x23); // End
    input.key(0x2E);
    EXPECT_EQ(editor->body.size(), 2u);
    // Eighty lines at the most: Enter adds none past them, typing past the last is dropped.
    for (int i = 0; i < 90; ++i) input.text("\r");
    EXPECT_EQ(editor->body.size(), CBBMsgGump::MAX_LINES);
    EXPECT_EQ(editor->cursorLine, int32_t(CBBMsgGump::MAX_LINES) - 1);
    input.text(std::string(40, 'w').c_str());
    EXPECT_EQ(editor->body.back(), std::string(35, 'w'));
    EXPECT_EQ(editor->body.size(), CBBMsgGump::MAX_LINES);
}

TEST_F(Boards, TheReaderTakesANewHeightAndTheLowerPartsFollowTheBottom) {
    openBoard();
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG, 0, "Mira", "Mine", "t"));
    kvtest::deliverToHandler(sm::boardBody(BOARD, MSG, "Mira", "Mine", "t", std::vector<std::string>(30, "line")));
    CBBMsgGump* reader = topReader();
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(reader->resizeHandle, nullptr);
    ASSERT_NE(reader->removeButton, nullptr);
    reader->y = 50;
    const int32_t downY = reader->downArrow->y, replyY = reader->replyButton->y;
    const int32_t removeY = reader->removeButton->y, handleY = reader->resizeHandle->y;
    const int32_t thumbEnd = reader->thumb->maxY, thumbTop = reader->thumb->minY;
    const int32_t bottom = reader->bodyBottom;
    // The handle opens an outline of fixed width from 260 to 20 pixels above the screen's bottom.
    int32_t sx = 0, sy = 0;
    at(reader->resizeHandle, 2, 2, &sx, &sy);
    input.click(sx, sy);
    auto* outline = static_cast<CResizeGump*>(CGumpManager::topGump);
    ASSERT_STREQ(outline->label, "resize gump");
    EXPECT_EQ(outline->target, reader);
    EXPECT_EQ(outline->minWidth, reader->width + (reader->width & 1));
    EXPECT_EQ(outline->maxWidth, outline->minWidth);
    EXPECT_EQ(outline->minHeight, 260);
    EXPECT_EQ(outline->maxHeight, 480 - 50 - 20);
    outline->SetCorner(reader->width, 400);
    outline->OnLButtonUp(0, 0);
    ASSERT_EQ(reader->height, 400);
    EXPECT_EQ(reader->frames[0]->height, 400);
    EXPECT_EQ(reader->frames[1]->height, 400);
    EXPECT_EQ(reader->bodyBottom, bottom + 100);
    EXPECT_EQ(reader->downArrow->y, downY + 100);
    EXPECT_EQ(reader->replyButton->y, replyY + 100);
    EXPECT_EQ(reader->removeButton->y, removeY + 100);
    EXPECT_EQ(reader->resizeHandle->y, handleY + 100);
    EXPECT_EQ(reader->thumb->minY, thumbTop);
    EXPECT_EQ(reader->thumb->maxY, thumbEnd + 100);
    // Smaller than the minimum from any caller: the minimum; the thumb keeps inside its track.
    reader->firstLine = 29;
    reader->Resize(reader->width, 10, 0);
    EXPECT_EQ(reader->height, CBBMsgGump::MIN_HEIGHT);
    EXPECT_EQ(reader->bodyBottom, bottom - 40);
    EXPECT_GE(reader->thumb->y, reader->thumb->minY);
    EXPECT_LE(reader->thumb->y, reader->thumb->maxY);
    EXPECT_EQ(reader->firstLine, 29);
    reader->Resize(reader->width, 1 << 30, 0);
    EXPECT_EQ(reader->height, CBBMsgGump::MAX_HEIGHT);
}

TEST_F(Boards, ReadersOutliveTheirBoard) {
    CBBGump* board = openBoard();
    kvtest::deliverToHandler(sm::boardSummary(BOARD, MSG, 0, "Mira", "Mine", "t"));
    kvtest::deliverToHandler(sm::boardBody(BOARD, MSG, "Mira", "Mine", "t", {"x"}));
    CBBMsgGump* reader = topReader();
    ASSERT_NE(reader, nullptr);
    board->Destroy(1);
    CGumpManager::FreeClosedGumps();
    // Reply needs the open board; Remove goes out with the serials the reader kept.
    BBReplyCallback(reader);
    EXPECT_EQ(topReader(), reader);
    BBRemoveCallback(reader);
    const std::vector<sm::ClientBoardMessage> out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sub, 6);
    EXPECT_EQ(out[0].board, BOARD);
    EXPECT_EQ(out[0].message, MSG);
    // A new post from the board's post area: an editor without a reply-to or a subject.
    board = openBoard();
    input.click(board->x + 50, board->y + 200);
    CBBMsgGump* editor = topReader();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->replyTo, 0u);
    BBPostCallback(editor);
    const std::vector<sm::ClientBoardMessage> post = sent();
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(post[0].subject, "");
    EXPECT_TRUE(post[0].lines.empty());
}

// A board is its container's window and closes with it; an object that holds nothing gets no
// board (nothing would close it at the world's end, and a post from it would name that
// object to the next world).
TEST_F(Boards, ABoardOpensOnlyOnAContainer) {
    constexpr uint32_t SHIRT = 0x40000300;
    world.item(SHIRT, kvtest::G::SHIRT);
    kvtest::deliverToHandler(sm::boardOpen(SHIRT, "Not a board"));
    EXPECT_EQ(FindBBGump(SHIRT), nullptr);
    EXPECT_TRUE(log.sawPart("is no container, no board opened"));
    CBBGump* board = openBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(static_cast<CContainerObj*>(CObjectManager::FindObject(BOARD))->containerGump.get(), board);
}

} // namespace
