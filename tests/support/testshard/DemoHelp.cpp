/*
 * Keeps help requests in arrival order and turns the front one into a help-queue entry on demand.
 * ask appends, current only reads, and answerGameMaster removes the front before it calls current,
 * so its reply already describes the next request. Nothing is sent from here: the caller gets the
 * messages back and delivers them.
 */
#include "support/testshard/DemoHelp.h"

#include "support/testshard/ChatMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <algorithm>
#include <ctime>

namespace kvtest::demo {

namespace sm = shardmsg;

Bytes systemLine(const std::string& text) {
    sm::SpeechFields s;
    s.type = 1;
    s.hue = 0x35;
    s.font = 3;
    return sm::asciiSpeech(s, text);
}

HelpQueue::HelpQueue() {
    Request stuck;
    stuck.serial = sm::script::NEIGHBOUR;
    stuck.name = "Brenna";
    stuck.x = 63, stuck.y = 62;
    stuck.text = u"I fell between the rocks north of the well and cannot walk out.";
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, so this request has already waited a while
    // at the start.
    stuck.madeAt = int64_t(std::time(nullptr)) - 3725;
    ask(stuck);
}

std::vector<Bytes> HelpQueue::ask(const Request& request) {
    Request queued = request;
    // Overwrites any id the caller set; ids start at 100 and are not reused after a request
    // closes.
    queued.id = m_nextId++;
    if (!queued.madeAt) queued.madeAt = int64_t(std::time(nullptr));
    if (queued.text.empty()) queued.text = u"I need a game master's help.";
    m_waiting.push_back(queued);
    return {systemLine("Your call for help is in the queue. A game master will chat with you shortly.")};
}

Bytes HelpQueue::current() const {
    sm::HelpEntry e;
    if (m_waiting.empty()) {
        // The other fields keep HelpEntry's defaults.
        e.entryId = 0xFFFFFFFF;
        return sm::helpQueueEntry(e);
    }
    const Request& r = m_waiting.front();
    e.entryId = r.id;
    e.number1 = uint32_t(m_waiting.size());
    e.number2 = 1;
    e.serial = r.serial;
    e.name = r.name;
    e.shard = "Kelvarn Demo";
    // The clamp keeps a clock set back from turning a negative wait into a huge unsigned one.
    e.callTime = uint32_t(std::max<int64_t>(0, int64_t(std::time(nullptr)) - r.madeAt));
    e.facet = 0;
    e.x = r.x, e.y = r.y, e.z = r.z;
    e.volume = 1, e.rank = 1, e.type = r.type;
    e.sameShard = 1;
    e.text = r.text;
    return sm::helpQueueEntry(e);
}

std::vector<Bytes> HelpQueue::answerGameMaster(const Bytes& m) {
    const sm::TextCommand command = sm::readTextCommand(m);
    if (!command.ok || command.type != 219 || m_waiting.empty()) return {};
    // Copied before the erase, which would leave a reference to the front's name invalid.
    const std::string name = m_waiting.front().name;
    m_waiting.erase(m_waiting.begin());
    return {systemLine("The call of " + name + " is closed (" + command.text + ")."), current()};
}

} // namespace kvtest::demo
