#include "engine/block_engine.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "run/settings.h"

#include <chrono>
#include <string>

namespace engine {

void keep_freed_memory() {
#if defined(__GLIBC__)
    // Block after block, results are filled and emptied again: keep the
    // freed memory rather than return it to the system and fault it back in.
    static const bool kept = (mallopt(M_TRIM_THRESHOLD, 64 << 20), mallopt(M_TOP_PAD, 16 << 20), true);
    (void)kept;
#endif
}

void ProgressLines::advance(long long variants) {
    if (mode_ == Mode::Undecided) {
        const bool watched = console_.is_terminal() && !console_.quiet() && reader_ && reader_->share_read() >= 0;
        mode_ = watched ? Mode::Live : Mode::Lines;
    }
    if (mode_ == Mode::Live) {
        const auto now = clock_();
        if (drawn_ != std::chrono::steady_clock::time_point{} && now - drawn_ < std::chrono::milliseconds(200)) return;
        drawn_ = now;
        redraw(variants, reader_->share_read(), now);
        return;
    }
    auto show = [this](long long number) {
        console_.say(2, "Loading and processing ... " + std::to_string(number) + " variants done ...", Line::Open);
        shown_ = number;
    };
    long long last = 0;  // the largest number that may be shown now
    switch (progress_) {
        case Progress::None:
            return;
        case Progress::BeforeCounting:
            if (buffer_ < 0) return;
            if (buffer_ == 0) {
                if (variants >= 1 && shown_ < 0) show(0);
                return;
            }
            last = variants - 1;
            break;
        case Progress::AfterCounting:
            if (buffer_ <= 0) return;
            last = variants;
            break;
    }
    for (long long next = shown_ < 0 ? buffer_ : shown_ + buffer_; next <= last; next += buffer_) show(next);
}

namespace {

// "35 s", "4 min 10 s", "2 h 05 min".
std::string duration_text(double seconds) {
    const long long whole = static_cast<long long>(seconds + 0.5);
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600) return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    const long long minutes = whole / 60 % 60;
    return std::to_string(whole / 3600) + " h " + (minutes < 10 ? "0" : "") + std::to_string(minutes) + " min";
}

}  // namespace

void ProgressLines::redraw(long long variants, double share, std::chrono::steady_clock::time_point now) {
    std::string text = std::string(label_) + " ";
    if (progress_ != Progress::None) text += std::to_string(variants) + " variants, ";
    if (share < 0) share = 0;
    text += std::to_string(static_cast<int>(share * 100)) + "%";
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // The time left at the pace so far, once there is a pace to speak of.
    if (share > 0.01 && elapsed >= 1.0) text += ", about " + duration_text(elapsed * (1 - share) / share) + " left";
    console_.say(2, text, Line::Open);
}

}  // namespace engine
