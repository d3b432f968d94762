// The recording host's callbacks.
#include "recording_host.h"

#include <cstdio>

namespace vorudizo::test {

// Turns the callbacks of a region call into a list of events that tests read whole, by kind or as
// a compact string. Callbacks gives out static functions with the host as userData; each casts
// that pointer back and appends one event, so the list keeps the order of calls. The host must
// therefore stay at the same address while the callbacks are in use.
std::string HostEvent::Describe() const {
    // The longest form, a Char with extreme 32-bit values, stays under 100 characters.
    char buf[160];
    switch (kind) {
    case Progress: std::snprintf(buf, sizeof buf, "progress(%d,%d)", a, b); break;
    case Mark: std::snprintf(buf, sizeof buf, "mark(%d,%d,%d,%d)", a, b, c, d); break;
    case Notice: std::snprintf(buf, sizeof buf, "notice(%d)", code); break;
    case Char:
        std::snprintf(buf, sizeof buf, "char(0x%04X [%d,%d,%d,%d] flag %d tag %u)", code, a, b, c, d, charFlag, tag);
        break;
    }
    return buf;
}

ProgressCallbacks RecordingHost::Callbacks() {
    ProgressCallbacks cb{};
    cb.userData = this;
    cb.onProgress = &OnProgress;
    cb.onMark = &OnMark;
    cb.onNotice = &OnNotice;
    cb.onChar = &OnChar;
    return cb;
}

std::vector<HostEvent> RecordingHost::Of(HostEvent::Kind kind) const {
    std::vector<HostEvent> out;
    for (const auto& e : events_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

std::string RecordingHost::Sequence() const {
    std::string out;
    for (const auto& e : events_) {
        // Progress at stage 1 with value 50, then a mark and a character, reads "P1:50 M C".
        if (!out.empty()) out += ' ';
        switch (e.kind) {
        case HostEvent::Progress: out += "P" + std::to_string(e.a) + ":" + std::to_string(e.b); break;
        case HostEvent::Mark: out += "M"; break;
        case HostEvent::Notice: out += "N"; break;
        case HostEvent::Char: out += "C"; break;
        }
    }
    return out;
}

int RecordingHost::OnProgress(int stage, int value, void* user) {
    auto* self = static_cast<RecordingHost*>(user);
    HostEvent e{HostEvent::Progress};
    e.a = stage;
    e.b = value;
    self->events_.push_back(e);
    // The count is compared before it is raised, so 0 cancels the first call and the default -1
    // matches none. Only the matching call answers 0, and its event is recorded all the same.
    // Clear restarts the count but keeps cancelAt_.
    return self->progressCalls_++ == self->cancelAt_ ? 0 : 1;
}

void RecordingHost::OnMark(int a, int b, int c, int d, void* user) {
    HostEvent e{HostEvent::Mark};
    e.a = a;
    e.b = b;
    e.c = c;
    e.d = d;
    static_cast<RecordingHost*>(user)->events_.push_back(e);
}

void RecordingHost::OnNotice(int notice, void* user) {
    HostEvent e{HostEvent::Notice};
    e.code = notice;
    static_cast<RecordingHost*>(user)->events_.push_back(e);
}

void RecordingHost::OnChar(int code, int left, int top, int right, int bottom, const CandidateList* list,
                           const std::uint8_t* extra, int charFlag, int zero, void* user, std::uint32_t tag) {
    HostEvent e{HostEvent::Char};
    e.code = code;
    e.a = left;
    e.b = top;
    e.c = right;
    e.d = bottom;
    // list must not be null. Unlike the list, extra is kept as a bare pointer, so its data may
    // have changed once the call is over.
    e.candidates = *list;
    e.charFlag = charFlag;
    e.tag = tag;
    e.extra = extra;
    e.zero = zero;
    static_cast<RecordingHost*>(user)->events_.push_back(e);
}

}  // namespace vorudizo::test
