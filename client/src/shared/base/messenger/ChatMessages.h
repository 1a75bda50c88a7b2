// The chat and help-queue messages of the game connection, each given the whole message
// and its length; and the player chat's texts, command letters and client messages.
//
// Chat: the server's 0xB2 (chat event) and 0xB3 (chat line) feed the chat window
// (messenger/ChatGump.h); the client sends 0xB3 (a command letter and its argument) and
// 0xB5 (the open-chat request). Every text the chat shows is a numbered text of the
// language section "chat", with "%1" and "%2" filled in from the message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/PacketCodec.h"

void HandleChatMessage(const uint8_t* message, int32_t length);  // 0xB2
void HandleChatText(const uint8_t* message, int32_t length);     // 0xB3
void HandleOpenChat(const uint8_t* message, int32_t length);     // 0xB5
void HandleGMQueueEntry(const uint8_t* message, int32_t length); // 0xC3

// A text of the chat, an argument and a formatted line hold at most this many code units.
constexpr size_t CHAT_TEXT_UNITS = 1023;

// Chat text `number` of the user's language; false (and an empty text) when the section
// or the number is missing.
bool GetChatText(int32_t number, std::u16string* out);
// The same, empty when missing.
std::u16string ChatText(int32_t number);

// Chat text `number` with "%1" replaced by `first` (its first and last index in the result
// go to the two out values, -1 when there is none or the name is empty) and "%" followed by
// any other character replaced by `second`; a "%" at the very end also stands for `second`.
// The result holds at most CHAT_TEXT_UNITS units; the range is cut to what it holds.
std::u16string FormatChatText(int32_t number, const char16_t* first, const char16_t* second, int32_t* highlightFirst,
                              int32_t* highlightLast);

// The colours of a line type: text and name (highlight); types outside 0..5 are plain.
void ChatTypeColours(int32_t type, int32_t* text, int32_t* name);
// The colour of a user in the user list by its status digit.
int32_t ChatUserColour(char16_t digit);

// The letter and argument of a line typed into the chat's input line: the first command
// word (chat texts 65 to 89, 92, 93, 90) whose characters but the last begin the line,
// ignoring ASCII case, gives its letter, and the argument is the rest of the line (one
// blank after the word skipped); else "a" and the whole line.
void ChatCommandOf(const std::u16string& line, char16_t* letter, std::u16string* argument);

// 0xB3 chat command: the user's language code, the letter, the argument (cut to what the
// message holds) and a 16-bit 0.
constexpr size_t MAX_CHAT_COMMAND_UNITS = 4096;
constexpr size_t MAX_CHAT_COMMAND_MESSAGE = 3 + 4 + 2 * (1 + MAX_CHAT_COMMAND_UNITS) + 2;
void BuildChatCommandPacket(MessageWriter& message, const char* language, char16_t letter, const char16_t* argument);
// 0xB5 open-chat request (64 bytes): a 0, the name cut at 30 units and padded with zeros,
// a 16-bit 0.
constexpr size_t OPEN_CHAT_NAME_UNITS = 30;
void BuildOpenChatPacket(MessageWriter& message, const char16_t* name);

// Sends 0xB3 on the current connection while one exists.
void SendChatCommand(char16_t letter, const char16_t* argument);
// Sends 0xB5 on the current connection; with `needOpenSocket` only while its socket is open.
void SendOpenChat(const char16_t* name, bool needOpenSocket = true);
