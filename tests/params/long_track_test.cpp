// Long key tracks: the controller may find a segment any way it likes, but every answer must be
// the one a scan from the first key gives, bit for bit, whatever order the times come in.
#include "params/controller.h"
#include "params/file_key.h"
#include "params/float_key.h"
#include "math/vector2.h"
#include "params/truncate.h"
#include "timeline/file_handle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumivera {
namespace {

using ControllerPtr = std::unique_ptr<ControllerC, ReleaseObject>;

constexpr int kKeys = 300;

// Key times with runs of equal times (pairs and a triple) and uneven gaps.
int32_t key_time(int i)
{
    int32_t t = 0;
    for (int j = 1; j <= i; ++j)
        if (j % 17 != 0 && j % 101 != 0 && j % 101 != 1) t += 5 + (j * 13) % 29;
    return t;
}

// A 2-vector track: mostly smooth keys with TCB factors, some linear and hold keys, some ease.
ControllerPtr make_track(int start_mode, int end_mode)
{
    ControllerPtr controller(new ControllerC(nullptr, ControllerC::kVector2));
    controller->set_start_mode(start_mode);
    controller->set_end_mode(end_mode);
    for (int i = 0; i < kKeys; ++i) {
        auto* key = static_cast<FloatKeyC*>(controller->add_key(key_time(i)));
        const float values[2] = {float((i * 7) % 11) * 0.75f, float((i * 5) % 13) - 6.0f};
        key->set_values(values);
        key->set_key_flags(i % 23 == 5 ? key_flags::kHold : i % 9 < 3 ? key_flags::kLinear : key_flags::kSmooth);
        key->set_tension(float(i % 5) * 0.125f);
        key->set_continuity(float(i % 7) * 0.25f - 0.75f);
        key->set_bias(float(i % 3) * 0.5f - 0.5f);
        if (i % 4 == 0) key->set_ease_in(0.3f);
        if (i % 6 == 0) key->set_ease_out(0.6f);
    }
    controller->sort_keys();
    controller->update_tangents();
    return controller;
}

bool wraps(int mode)
{
    return mode == ControllerC::kRepeat || mode == ControllerC::kLoop;
}

// The time after out-of-range wrapping and the key held there, or -1 when `time` is inside.
int wrapped(const ControllerC& c, int32_t& time)
{
    const int64_t s = c.get_start_time();
    const int64_t e = c.get_end_time();
    if (time < s) {
        if (!wraps(c.get_start_mode())) return 0;
        time = int32_t(e + (int64_t(time) - s) % (e - s));
    } else if (time >= e) {
        if (!wraps(c.get_end_mode())) return c.get_key_count() - 1;
        time = int32_t(s + (int64_t(time) - s) % (e - s));
    }
    return -1;
}

// The key in effect by a scan from the first key.
int scanned_key(const ControllerC& c, int32_t time)
{
    const int m = c.get_key_count();
    if (time <= c.get_key(0)->get_time()) return 0;
    if (time >= c.get_key(m - 1)->get_time()) return m - 1;
    int i = 1;
    while (i < m && c.get_key(i)->get_time() <= time) ++i;
    return i - 1;
}

const FloatKeyC& value_key(const ControllerC& c, int i)
{
    return *static_cast<const FloatKeyC*>(c.get_key(i));
}

// The value at `time` with the segment found by the scan, in the evaluation's order of operations.
Vector2C scanned_value(const ControllerC& c, int32_t time)
{
    auto point = [](const FloatKeyC& key) { return Vector2C{key.values()[0], key.values()[1]}; };
    if (const int held = wrapped(c, time); held >= 0) return point(value_key(c, held));
    const int i = scanned_key(c, time);
    if (i == c.get_key_count() - 1 || time <= c.get_key(0)->get_time()) return point(value_key(c, i));
    const FloatKeyC& cur = value_key(c, i);
    const FloatKeyC& next = value_key(c, i + 1);
    if (cur.get_key_flags() & key_flags::kHold) return point(cur);
    float u = float(int64_t(time) - cur.get_time()) / float(int64_t(next.get_time()) - cur.get_time());
    u = ControllerC::ease(u, cur.get_ease_out(), next.get_ease_in());
    float out[2];
    if ((cur.get_key_flags() & key_flags::kLinear) &&
        (next.get_key_flags() & (key_flags::kLinear | key_flags::kHold))) {
        for (int j = 0; j < 2; ++j) out[j] = (next.values()[j] - cur.values()[j]) * u + cur.values()[j];
        return {out[0], out[1]};
    }
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float s3 = u3 * 2.0f - u2 * 3.0f;
    const float h00 = s3 + 1.0f;
    const float h01 = -s3;
    const float h10 = (u - u2 * 2.0f) + u3;
    const float h11 = u3 - u2;
    for (int j = 0; j < 2; ++j)
        out[j] =
            next.in_tangents()[j] * h11 + cur.out_tangents()[j] * h10 + next.values()[j] * h01 + cur.values()[j] * h00;
    return {out[0], out[1]};
}

// Every key time, its neighbours and the middle of each gap, out of range on both sides, in
// forward order, then backward, then jumping about.
std::vector<int32_t> probe_times(const ControllerC& c)
{
    std::vector<int32_t> forward = {INT32_MIN, -100000, -1};
    for (int i = 0; i < c.get_key_count(); ++i) {
        const int32_t t = c.get_key(i)->get_time();
        forward.insert(forward.end(), {t - 1, t, t + 1});
        if (i + 1 < c.get_key_count()) forward.push_back(t + (c.get_key(i + 1)->get_time() - t) / 2);
    }
    const int32_t end = c.get_end_time();
    forward.insert(forward.end(), {end + 7, end * 2 + 3, 100000, INT32_MAX});
    std::vector<int32_t> times = forward;
    times.insert(times.end(), forward.rbegin(), forward.rend());
    uint32_t state = 12345;
    for (size_t n = 0; n < forward.size(); ++n) {
        state = state * 1664525u + 1013904223u;
        times.push_back(forward[(state >> 8) % forward.size()]);
    }
    return times;
}

TEST(LongTrack, ValuesAreThoseOfAScanFromTheFirstKey)
{
    struct Modes {
        int start;
        int end;
    };
    const Modes table[] = {{ControllerC::kHold, ControllerC::kHold},
                           {ControllerC::kRepeat, ControllerC::kRepeat},
                           {ControllerC::kLoop, ControllerC::kLoop},
                           {ControllerC::kHold, ControllerC::kRepeat}};
    for (const Modes& modes : table) {
        const ControllerPtr track = make_track(modes.start, modes.end);
        ASSERT_EQ(track->get_key_count(), kKeys);
        ASSERT_EQ(track->get_key(17)->get_time(), track->get_key(16)->get_time());
        ASSERT_EQ(track->get_key(102)->get_time(), track->get_key(100)->get_time());
        for (int32_t time : probe_times(*track)) {
            Vector2C got;
            track->get_vector2(got, time);
            const Vector2C want = scanned_value(*track, time);
            // Bit for bit: the same float operations on the same segment.
            ASSERT_EQ(got.x, want.x) << "time " << time << " modes " << modes.start << "/" << modes.end;
            ASSERT_EQ(got.y, want.y) << "time " << time << " modes " << modes.start << "/" << modes.end;
        }
    }
}

TEST(LongTrack, FileKeysAreThoseOfAScanFromTheFirstKey)
{
    std::unique_ptr<FileHandleC[]> files(new FileHandleC[kKeys]);
    for (int end_mode : {ControllerC::kHold, ControllerC::kRepeat}) {
        ControllerPtr track(new ControllerC(nullptr, ControllerC::kFile));
        track->set_end_mode(end_mode);
        for (int i = 0; i < kKeys; ++i) {
            auto* key = static_cast<FileKeyC*>(track->add_key(key_time(i)));
            key->set_file(&files[i]);
            key->set_time_offset(i * 3);
            key->set_time_scale(0.5f + float(i % 4));
        }
        for (int32_t time : probe_times(*track)) {
            FileHandleC* file = nullptr;
            int32_t local = 0;
            track->get_file(file, local, time);
            int32_t wrapped_time = time;
            const int held = wrapped(*track, wrapped_time);
            const int k = held >= 0 ? held : scanned_key(*track, wrapped_time);
            const auto* key = static_cast<const FileKeyC*>(track->get_key(k));
            ASSERT_EQ(file, key->get_file()) << "time " << time;
            ASSERT_EQ(local,
                      truncate_float_to_int32(float(int64_t(wrapped_time) + key->get_time_offset() - key->get_time()) *
                                              key->get_time_scale()))
                << "time " << time;
        }
    }
}

}  // namespace
}  // namespace lumivera
