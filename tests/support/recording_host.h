// A host that records every callback of a region call in order, and can
// cancel at a chosen progress call.
#ifndef VORUDIZO_TESTS_SUPPORT_RECORDING_HOST_H
#define VORUDIZO_TESTS_SUPPORT_RECORDING_HOST_H

#include <cstdint>
#include <string>
#include <vector>

#include "vorudizo.h"

namespace vorudizo::test {

struct HostEvent {
    enum Kind { Progress, Mark, Notice, Char } kind;
    int a = 0, b = 0, c = 0, d = 0;  // progress: stage, value; mark: values; char: box
    int code = 0;                    // char: code; notice: notice
    CandidateList candidates{};      // char
    int charFlag = 0;
    int zero = -1;                   // char: the ninth argument, always 0
    std::uint32_t tag = 0;
    const std::uint8_t* extra = nullptr;

    std::string Describe() const;
};

class RecordingHost {
public:
    // Callbacks that record into this host (all four set).
    ProgressCallbacks Callbacks();

    // Cancel (answer 0) at the progress call numbered `n` (0-based).
    void CancelAtProgressCall(int n) { cancelAt_ = n; }

    const std::vector<HostEvent>& events() const { return events_; }
    std::vector<HostEvent> Of(HostEvent::Kind kind) const;
    // Progress as "stage:value" items, marks as "M", chars as "C", notices
    // as "N": a compact picture of the order of calls.
    std::string Sequence() const;
    void Clear() { events_.clear(); progressCalls_ = 0; }

private:
    static int OnProgress(int stage, int value, void* user);
    static void OnMark(int a, int b, int c, int d, void* user);
    static void OnNotice(int notice, void* user);
    static void OnChar(int code, int left, int top, int right, int bottom, const CandidateList* list,
                       const std::uint8_t* extra, int charFlag, int zero, void* user, std::uint32_t tag);

    std::vector<HostEvent> events_;
    int progressCalls_ = 0;
    int cancelAt_ = -1;
};

}  // namespace vorudizo::test

#endif
