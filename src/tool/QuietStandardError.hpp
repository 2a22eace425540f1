#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace Glowdash::Tool {

// libsndfile's mp3 reader lets its decoder print notes on standard error while it probes a file
// that is not mp3; the tool's failures are one line, so standard error is closed meanwhile.
class QuietStandardError {
public:
    QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStandardError() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

}  // namespace Glowdash::Tool
