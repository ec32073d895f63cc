// A message-box fake for tests: records every box and every end of program and
// returns at once. Installs itself for its lifetime.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "skinning/message_boxes.h"

namespace nw {

// Takes the place of the current message boxes from construction to destruction and keeps what it
// is given in two lists, in order of arrival. One mutex guards both, so threads may report while a
// test reads. EndProgram returns, so the code after a fatal fault runs on in a test.
class RecordingMessageBoxes : public MessageBoxes {
public:
    struct Box {
        std::string text;
        std::string caption;
        bool operator==(const Box &) const = default;
    };

    RecordingMessageBoxes() { SetMessageBoxes(this); }
    // Goes back to the Qt boxes, not to a fake installed earlier.
    ~RecordingMessageBoxes() override { SetMessageBoxes(nullptr); }
    RecordingMessageBoxes(const RecordingMessageBoxes &) = delete;
    RecordingMessageBoxes &operator=(const RecordingMessageBoxes &) = delete;

    void ShowMessage(const std::string &text, const std::string &caption) override {
        std::lock_guard<std::mutex> lock(mutex_);
        boxes_.push_back(Box{text, caption});
    }
    void EndProgram(int status) override {
        std::lock_guard<std::mutex> lock(mutex_);
        endStatuses_.push_back(status);
    }

    // A copy, so it stays unchanged while other threads add boxes.
    std::vector<Box> boxes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return boxes_;
    }
    std::vector<int> endStatuses() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return endStatuses_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        boxes_.clear();
        endStatuses_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Box> boxes_;
    std::vector<int> endStatuses_;
};

}  // namespace nw
