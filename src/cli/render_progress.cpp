/*
 * Counts the frames a render hands on to the file sink and writes its progress to err. On a
 * terminal the line is rewritten in place every tenth frame; elsewhere a new line is written each
 * time another tenth of the total is done. Renders of fewer than 20 frames report nothing.
 */
#include "cli/render_progress.h"

#include <cmath>
#include <iomanip>
#include <ostream>

#include <unistd.h>

namespace lumivera {

ProgressSink::ProgressSink(FileFrameSink& files, size_t total, std::ostream& err)
    : files_(files), total_(total), err_(err), terminal_(isatty(STDERR_FILENO) != 0)
{
}

bool ProgressSink::take_frame(DeviceDriverC& device, size_t index, int32_t time)
{
    // The clock starts at the first frame, so the load and set-up time do not lower the rate.
    if (taken_ == 0) started_ = Clock::now();
    if (!files_.take_frame(device, index, time)) return false;
    report(++taken_);
    return true;
}

void ProgressSink::end_line()
{
    if (line_open_) err_ << '\n';
    line_open_ = false;
}

void ProgressSink::report(size_t done)
{
    if (total_ < 20) return;
    const bool last = done == total_;
    // Off a terminal with 200 frames: at done 20 the two sides are 20*10/200 = 1 and 19*10/200 =
    // 0, so it reports; at done 21 both are 1, so it stays quiet.
    if (terminal_ ? done % 10 != 0 && !last : done * 10 / total_ == (done - 1) * 10 / total_) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    const double rate = seconds > 0.0 ? double(done) / seconds : 0.0;
    err_ << (terminal_ ? "\r" : "") << "lumivera render: rendered " << done << " of " << total_ << " frames, "
         << std::fixed << std::setprecision(1) << rate << " fps";
    if (rate > 0.0 && !last) err_ << ", " << long(std::ceil(double(total_ - done) / rate)) << " s left";
    err_ << std::defaultfloat << (terminal_ ? "\x1b[K" : "") << (terminal_ && !last ? "" : "\n") << std::flush;
    // Only a terminal line that is not the last is left without its newline, and end_line closes
    // exactly that.
    line_open_ = terminal_ && !last;
}

}  // namespace lumivera
