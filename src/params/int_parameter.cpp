#include "params/int_parameter.h"

#include "core/sort_keeping_last.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/controller.h"
#include "params/truncate.h"

#include <algorithm>

namespace lumivera {

namespace {
constexpr uint32_t kIntValueChunk = 0x2000;
constexpr uint32_t kLabelChunk = 0x2001;
constexpr size_t kLabelBuffer = 256;
}  // namespace

IntParameterC::IntParameterC(ParameterGroupC* parent, std::string_view name, int32_t value, int32_t id,
                             uint32_t style, bool animatable, int32_t min, int32_t max)
    : ParameterC(parent, name, id, style), value_(value)
{
    if (animatable) add_param_flags(ParamFlags::kAnimatable);
    set_range(min, max);
    if (is_clamped()) value_ = clamp(value_);
    create_controller();
}

int IntParameterC::controller_type() const
{
    return ControllerC::kInt;
}

void IntParameterC::copy_value(const ParameterC& other, bool)
{
    const auto& source = static_cast<const IntParameterC&>(other);
    value_ = source.value_;
    min_ = source.min_;
    max_ = source.max_;
    increment_ = source.increment_;
    labels_ = source.labels_;
}

void IntParameterC::set_increment(float increment)
{
    increment_ = truncate_float_to_int32(increment);
}

bool IntParameterC::get_range(float& min, float& max) const
{
    min = float(min_);
    max = float(max_);
    return is_clamped();
}

void IntParameterC::set_range(int32_t min, int32_t max)
{
    min_ = min;
    max_ = max;
    if (min != max)
        add_param_flags(ParamFlags::kClamped);
    else
        clear_param_flags(ParamFlags::kClamped);
}

int32_t IntParameterC::clamp(int32_t value) const
{
    if (value < min_) value = min_;
    if (value > max_) value = max_;
    return value;
}

void IntParameterC::set_label(int32_t key, std::string text)
{
    auto it = std::lower_bound(labels_.begin(), labels_.end(), key,
                               [](const Label& label, int32_t k) { return label.key < k; });
    if (it != labels_.end() && it->key == key)
        it->text = std::move(text);
    else
        labels_.insert(it, Label{key, std::move(text)});
}

std::string_view IntParameterC::get_label_text(int index) const
{
    if (index < 0 || index >= get_label_count()) return {};
    return labels_[size_t(index)].text;
}

int32_t IntParameterC::get_label_key(int index) const
{
    if (index < 0 || index >= get_label_count()) return 0;
    return labels_[size_t(index)].key;
}

void IntParameterC::remove_label(int32_t key)
{
    std::erase_if(labels_, [key](const Label& label) { return label.key == key; });
}

int IntParameterC::set_value(int32_t time, int32_t value)
{
    value_ = is_clamped() ? clamp(value) : value;
    if (is_animated()) {
        const float values[ControllerC::kMaxChannels] = {float(value_)};
        write_key(time, values);
    }
    return notify_changed(this);
}

void IntParameterC::get_value(int32_t time, int32_t& out) const
{
    if (uses_keys()) {
        get_controller()->get_int(out, time);
        if (is_clamped()) out = clamp(out);
        return;
    }
    out = value_;
}

int IntParameterC::save(ChunkWriterC& writer)
{
    save_common(writer, true);
    writer.begin_chunk(kIntValueChunk, kMaxChunkVersion);
    for (int32_t field : {value_, increment_, min_, max_}) writer.write_value(field);
    writer.end_chunk();
    for (const Label& label : labels_) {
        writer.begin_chunk(kLabelChunk, kMaxChunkVersion);
        writer.write_string_cut(label.text, kMaxNameLength);
        writer.write_value(label.key);
        writer.end_chunk();
    }
    return writer.get_error();
}

int IntParameterC::load(ChunkReaderC& reader)
{
    // Stored labels are appended and put in order once they are all read: inserting each in its
    // place would take time quadratic in their number for a file that stores them backwards.
    const int walked = for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (version > kMaxChunkVersion) return kOk;
        if (id == kCommonChunk) return read_common(reader, true);
        if (id == kIntValueChunk) {
            for (int32_t* field : {&value_, &increment_, &min_, &max_})
                if (int r = reader.read_value(*field); r != kOk) return r;
            return kOk;
        }
        if (id == kLabelChunk) {
            std::string text;
            int32_t key = 0;
            if (int r = reader.read_string(text, kLabelBuffer); r != kOk) return r;
            if (int r = reader.read_value(key); r != kOk) return r;
            labels_.push_back(Label{key, std::move(text)});
        }
        return kOk;
    });
    reader.settle(this, [this] { sort_keeping_last(labels_, [](const Label& label) { return label.key; }); });
    return end_as_ok(walked);
}

}  // namespace lumivera
