// How a controller turns its keys into values: wrapping, segment search, ease, hold, linear and
// cubic Hermite segments, Kochanek-Bartels tangents and the file-key time mapping. Every step is
// a single-precision operation in a fixed order, so results are the same on every machine.
#include "params/controller.h"

#include "core/undo.h"
#include "math/color.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "params/file_key.h"
#include "params/float_key.h"
#include "params/truncate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumivera {

namespace {

// Every channel of `controller` at `time`; the channels it does not have are 0.
std::array<float, ControllerC::kMaxChannels> channels_at(const ControllerC& controller, int32_t time)
{
    // Zero-filled first, because evaluate writes only the controller's own channels: a two-channel
    // controller leaves v[2] and v[3] at 0, so get_vector3 answers z = 0 and get_color answers
    // alpha 0.
    std::array<float, ControllerC::kMaxChannels> v{};
    controller.evaluate(v.data(), time);
    return v;
}

// What a key that is not a value key contributes to a value curve.
constexpr float kZeroChannels[ControllerC::kMaxChannels] = {};

const float* values_of(const FloatKeyC* key)
{
    // Null for any key that is not a FloatKeyC, so a list holding file keys reads four zeros
    // instead of following a null pointer.
    return key ? key->values() : kZeroChannels;
}

bool has_flag(const TimeKeyC* key, int32_t flag)
{
    return (key->get_key_flags() & flag) != 0;
}

bool wraps(int32_t mode)
{
    // Only repeat and loop wrap time, and both wrap it the same way; they differ only in
    // update_tangents. Hold and any other mode value keep the end key's value.
    return mode == ControllerC::kRepeat || mode == ControllerC::kLoop;
}

}  // namespace

float ControllerC::ease(float u, float a, float b)
{
    // Endpoints come back exact, and zero ease leaves u linear. Eases adding up to more than 1 are
    // scaled to sum to 1 so the two curved parts cannot overlap: 1 and 1 become 0.5 and 0.5.
    if (u == 0.0f || u == 1.0f || a + b == 0.0f) return u;
    if (a + b > 1.0f) {
        const float f = 1.0f / (a + b);
        a = f * a;
        b = f * b;
    }
    // k joins a parabola up to a, a line of slope 2k and a mirrored parabola after 1 - b, and
    // makes the result reach 1 at u = 1. With a = b = 0.5, k = 1: u = 0.25 gives 2 × 0.0625 =
    // 0.125, and u = 0.5 gives 0.5.
    const float k = 1.0f / ((2.0f - a) - b);
    if (u < a) return ((k / a) * u) * u;
    if (u < 1.0f - b) return (u * 2.0f - a) * k;
    const float w = 1.0f - u;
    return 1.0f - ((k / b) * w) * w;
}

int ControllerC::wrap_time(int32_t& time) const
{
    const int last = get_key_count() - 1;
    const int64_t s = keys_.front().key->get_time();
    const int64_t e = keys_.back().key->get_time();
    // Keys that all share one time have no span to wrap into: they hold (this also keeps the
    // remainder below from dividing by zero).
    if (time < s) {
        if (!wraps(start_mode_) || e == s) return 0;
        // The C++ remainder keeps the sign of time - s, so an early time lands in (s, e]: with s =
        // 10 and e = 30, time 5 gives 30 + (-5 % 20) = 25, and time -10 lands exactly on e.
        time = static_cast<int32_t>(e + (int64_t(time) - s) % (e - s));
    } else if (time >= e) {
        if (!wraps(end_mode_) || e == s) return last;
        time = static_cast<int32_t>(s + (int64_t(time) - s) % (e - s));
    }
    return -1;
}

int ControllerC::key_in_effect(int32_t time) const
{
    const int count = get_key_count();
    if (time <= keys_.front().key->get_time()) return 0;
    if (time >= keys_.back().key->get_time()) return count - 1;
    // The answer is the key before the first one later than `time`. Frames move forward, so the
    // segment found last time or the one after it usually holds; otherwise a binary search over
    // the sorted list finds it. Both give the linear scan's answer, equal times included.
    auto time_of = [this](int i) { return keys_[size_t(i)].key->get_time(); };
    const int hint = cursor_.load(std::memory_order_relaxed);
    for (int c = std::max(hint, 0); c <= hint + 1 && c + 1 < count; ++c)
        if (time_of(c) <= time && time < time_of(c + 1)) {
            if (c != hint) cursor_.store(c, std::memory_order_relaxed);
            return c;
        }
    // Keeps time_of(low - 1) <= time < time_of(high). Times 0, 10, 10, 20 at time 10 end with low
    // = 3, so key 2, the last of the equal pair, is in effect.
    int low = 1;
    int high = count - 1;  // later than `time`, checked above
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (time_of(middle) > time)
            high = middle;
        else
            low = middle + 1;
    }
    cursor_.store(low - 1, std::memory_order_relaxed);
    return low - 1;
}

void ControllerC::evaluate(float* out, int32_t time) const
{
    const int n = std::clamp(channel_count_, 0, kMaxChannels);
    const int count = get_key_count();
    if (count == 0) {
        std::fill_n(out, n, 0.0f);
        return;
    }
    if (count == 1) {
        std::copy_n(values_of(keys_[0].value_key), n, out);
        return;
    }
    if (const int held = wrap_time(time); held >= 0) {
        std::copy_n(values_of(keys_[size_t(held)].value_key), n, out);
        return;
    }
    const int c = key_in_effect(time);
    // At the first key's time key_in_effect answers key 0 even when later keys share that time;
    // copying here keeps every segment below of positive length, so t1 - t0 is never zero.
    if (c == count - 1 || time <= keys_[0].key->get_time()) {
        std::copy_n(values_of(keys_[size_t(c)].value_key), n, out);
        return;
    }
    const Slot& cur = keys_[size_t(c)];
    const Slot& next = keys_[size_t(c) + 1];
    const float* p0 = values_of(cur.value_key);
    const float* p1 = values_of(next.value_key);
    // A hold key, or a file key on either side, makes a step: the current values stay until the
    // next key.
    if (has_flag(cur.key, key_flags::kHold) || !cur.value_key || !next.value_key) {
        std::copy_n(p0, n, out);
        return;
    }

    const int64_t t0 = cur.key->get_time();
    const int64_t t1 = next.key->get_time();
    float u = float(int64_t(time) - t0) / float(t1 - t0);
    u = ease(u, cur.value_key->get_ease_out(), next.value_key->get_ease_in());

    // A linear key gets a straight segment only when the next key is linear or hold too; before a
    // smooth key the cubic below is used with the stored tangents.
    if (has_flag(cur.key, key_flags::kLinear) && has_flag(next.key, key_flags::kLinear | key_flags::kHold)) {
        for (int j = 0; j < n; ++j) out[j] = (p1[j] - p0[j]) * u + p0[j];
        return;
    }

    // Cubic Hermite basis: h00 = 2u³ - 3u² + 1, h01 = 3u² - 2u³, h10 = u³ - 2u² + u, h11 = u³ -
    // u²; at u = 0.5 they are 0.5, 0.5, 0.125 and -0.125. Tangents are multiplied unscaled by t1 -
    // t0.
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float s3 = u3 * 2.0f - u2 * 3.0f;
    const float h00 = s3 + 1.0f;
    const float h01 = -s3;
    const float h10 = (u - u2 * 2.0f) + u3;
    const float h11 = u3 - u2;
    const float* in1 = next.value_key->in_tangents();
    const float* out0 = cur.value_key->out_tangents();
    for (int j = 0; j < n; ++j) out[j] = in1[j] * h11 + out0[j] * h10 + p1[j] * h01 + p0[j] * h00;
}

void ControllerC::get_file(FileHandleC*& file, int32_t& local_time, int32_t time) const
{
    const int count = get_key_count();
    if (count == 0) {
        file = nullptr;
        local_time = 0;
        return;
    }
    int k = 0;
    if (count > 1) {
        const int held = wrap_time(time);
        // time is wrapped in place, so a looping curve restarts the file's local time; a held time
        // is not, so before a held first key the local time is negative: key at 100, time 40,
        // scale 1 gives -60.
        k = held >= 0 ? held : key_in_effect(time);
    }
    const Slot& slot = keys_[size_t(k)];
    const int64_t offset = slot.file_key ? slot.file_key->get_time_offset() : 0;
    const float scale = slot.file_key ? slot.file_key->get_time_scale() : 1.0f;
    file = slot.file_key ? slot.file_key->get_file() : nullptr;
    // Local time counts from the key's own time: key at 100, offset 0, scale 2, time 150 gives
    // (150 - 100) × 2 = 100. A key that is not a file key counts as offset 0, scale 1 and no file.
    local_time = truncate_float_to_int32(float(int64_t(time) + offset - slot.key->get_time()) * scale);
}

void ControllerC::get_color(ColorC& out, int32_t time) const
{
    const auto v = channels_at(*this, time);
    out = ColorC(v[0], v[1], v[2]);
    out.a = v[3];
}

void ControllerC::get_vector3(Vector3C& out, int32_t time) const
{
    const auto v = channels_at(*this, time);
    out = Vector3C{v[0], v[1], v[2]};
}

void ControllerC::get_vector2(Vector2C& out, int32_t time) const
{
    const auto v = channels_at(*this, time);
    out = Vector2C{v[0], v[1]};
}

void ControllerC::get_float(float& out, int32_t time) const
{
    out = channels_at(*this, time)[0];
}

void ControllerC::get_int(int32_t& out, int32_t time) const
{
    out = truncate_float_to_int32(channels_at(*this, time)[0]);
}

void ControllerC::tcb_tangents(FloatKeyC& key, const FloatKeyC& previous, const FloatKeyC& next) const
{
    // Wide integers: neighbours moved one span away must not overflow.
    const int64_t span = int64_t(get_end_time()) - get_start_time();
    int64_t tp = previous.get_time();
    const int64_t tc = key.get_time();
    int64_t tn = next.get_time();
    // A neighbour out of time order is moved by one span: next later when it is not after
    // previous, previous earlier when it is not before the key.
    if (tn <= tp) tn = tn + span;
    if (tp >= tc) tp = tp + get_start_time() - get_end_time();

    // fp and fn are the key's two gaps as parts of half the neighbour span and sum to 2: tp = 0,
    // tc = 10, tn = 30 give fp = 0.5 and fn = 1. A nonzero continuity pulls both toward 1 in m1
    // and m2.
    const float d = 1.0f / (float(tn - tp) * 0.5f);
    const float fp = float(tc - tp) * d;
    const float fn = float(tn - tc) * d;
    const float c = key.get_continuity();
    const float a = std::fabs(c);
    const float m1 = (a + fp) - a * fp;
    const float m2 = (a + fn) - a * fn;
    const float cm = 1.0f - c;
    // With tension, continuity and bias all 0, tm = 0.5 and in = fp × (dp + dn) / 2, out = fn ×
    // (dp + dn) / 2; evenly spaced keys get the average of the two differences.
    const float tm = (1.0f - key.get_tension()) * 0.5f;
    const float bm = 1.0f - key.get_bias();
    const float bp = 2.0f - bm;
    const float tmcm = tm * cm;
    const float tmcp = (2.0f - cm) * tm;
    const float ksm = (tmcm * bp) * m1;
    const float ksp = (tmcp * bm) * m1;
    const float kdm = (tmcp * bp) * m2;
    const float kdp = (tmcm * bm) * m2;

    const float* pp = previous.values();
    const float* pc = key.values();
    const float* pn = next.values();
    float* in = key.in_tangents();
    float* out = key.out_tangents();
    const int n = std::clamp(channel_count_, 0, kMaxChannels);
    for (int j = 0; j < n; ++j) {
        const float dp = pc[j] - pp[j];
        const float dn = pn[j] - pc[j];
        in[j] = dn * ksp + dp * ksm;
        out[j] = dn * kdp + dp * kdm;
    }
}

void ControllerC::start_tangent(FloatKeyC& key, const FloatKeyC& following) const
{
    // Sets only the key's out tangent, from its own values and the following key's in tangent,
    // which must already be set. Tension 0, values 0 and 6, following in tangent 6: (18 - 6) × 0.5
    // = 6.
    const float factor = (1.0f - key.get_tension()) * 0.5f;
    const float* a = key.values();
    const float* b = following.values();
    const float* in_b = following.in_tangents();
    float* out = key.out_tangents();
    const int n = std::clamp(channel_count_, 0, kMaxChannels);
    for (int j = 0; j < n; ++j) out[j] = ((b[j] - a[j]) * 3.0f - in_b[j]) * factor;
}

void ControllerC::end_tangent(FloatKeyC& key, const FloatKeyC& preceding) const
{
    const float factor = (1.0f - key.get_tension()) * 0.5f;
    const float* a = preceding.values();
    const float* b = key.values();
    const float* out_a = preceding.out_tangents();
    float* in = key.in_tangents();
    const int n = std::clamp(channel_count_, 0, kMaxChannels);
    for (int j = 0; j < n; ++j) in[j] = -(((a[j] - b[j]) * 3.0f + out_a[j]) * factor);
}

void ControllerC::update_tangents()
{
    const int m = get_key_count();
    if (m < 2 || type_ == kFile) return;
    // Tangents belong to value keys only; a list holding anything else is left alone.
    for (const Slot& slot : keys_)
        if (!slot.value_key) return;

    // With an undo collector every key, changed or not, is opened for editing before any tangent
    // is written, so the old tangents can be restored.
    if (UndoC* undo = get_undo())
        for (const Slot& slot : keys_) slot.key->set_undo(slot.key->begin_editing(undo));

    auto key = [this](int i) -> FloatKeyC& { return *keys_[size_t(i)].value_key; };
    auto smooth = [&key](int i) { return has_flag(&key(i), key_flags::kSmooth); };
    const int n = std::clamp(channel_count_, 0, kMaxChannels);

    if (m == 2 && smooth(0) && smooth(1)) {
        for (int j = 0; j < n; ++j) {
            const float d = key(1).values()[j] - key(0).values()[j];
            key(0).out_tangents()[j] = d * (1.0f - key(0).get_tension());
            key(1).in_tangents()[j] = d * (1.0f - key(1).get_tension());
        }
        return;
    }
    // Order matters: interior smooth keys get tangents first, then start tangents read the in
    // tangents just set, then end tangents read the out tangents either earlier step set.
    for (int i = 1; i <= m - 2; ++i)
        if (smooth(i)) tcb_tangents(key(i), key(i - 1), key(i + 1));
    for (int j = 0; j <= m - 2; ++j)
        if (!smooth(j) && smooth(j + 1)) start_tangent(key(j), key(j + 1));
    if (start_mode_ == kLoop && smooth(0))
        tcb_tangents(key(0), key(m - 2), key(1));
    else if (smooth(0))
        start_tangent(key(0), key(1));
    for (int j = 0; j <= m - 2; ++j)
        if (!smooth(j + 1) && smooth(j)) end_tangent(key(j + 1), key(j));
    if (end_mode_ == kLoop && smooth(m - 1))
        tcb_tangents(key(m - 1), key(m - 2), key(1));
    else if (smooth(m - 1))
        end_tangent(key(m - 1), key(m - 2));
}

}  // namespace lumivera
