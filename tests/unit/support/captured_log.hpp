/*
 * Swaps the log's output for one that appends to a string under a mutex, and puts the old one back
 * at the end.
 */
#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "platform/log.hpp"

namespace kova {

/// Collects every event, at every level, for as long as it lives.
class CapturedLog {
public:
    CapturedLog() : previous_(log::redirect({log::Level::debug, [this](std::string_view line) { append(line); }})) {}
    ~CapturedLog() { log::redirect(std::move(previous_)); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    [[nodiscard]] std::string text() const {
        const std::lock_guard lock(mutex_);
        return text_;
    }

private:
    void append(std::string_view line) {
        const std::lock_guard lock(mutex_);
        text_.append(line).append("\n");
    }

    mutable std::mutex mutex_;
    std::string text_;
    // Declared last, so that the mutex and the text exist before the redirect lets a line in.
    log::Output previous_;
};

}  // namespace kova
