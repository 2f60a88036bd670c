/*
 * Keeps an integer parameter's value and a list of labelled keys, and saves and loads both as
 * chunks. set_label keeps the list in ascending key order with each key once by using a binary
 * search. load appends the stored labels and sorts them once, through the reader's settle step.
 * The increment is truncated to an integer.
 */
#include "params/int_parameter.h"

#include "core/sort_keeping_last.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/truncate.h"

#include <algorithm>

namespace lumivera {

namespace {
constexpr uint32_t kIntValueChunk = 0x2000;
constexpr uint32_t kLabelChunk = 0x2001;
// This is the size limit read_string is given for label text.
constexpr size_t kLabelBuffer = 256;
}  // namespace

IntParameterC::IntParameterC(ParameterGroupC* parent, std::string_view name, int32_t value, int32_t id, uint32_t style,
                             bool animatable, int32_t min, int32_t max)
    : NumberParameterC<int32_t>(parent, name, value, id, style, animatable, min, max, 1)
{
}

void IntParameterC::copy_value(const ParameterC& other, bool)
{
    // The static_cast assumes `other` is an IntParameterC; its labels are copied along with the
    // number.
    const auto& source = static_cast<const IntParameterC&>(other);
    copy_number(source);
    labels_ = source.labels_;
}

void IntParameterC::set_increment(float increment)
{
    // Truncation goes toward zero: 2.9 gives 2, -2.9 gives -2 and NaN gives 0.
    increment_ = truncate_float_to_int32(increment);
}

void IntParameterC::set_label(int32_t key, std::string text)
{
    // Finds the first label whose key is not less than `key`. With keys {1, 5}, key 3 is inserted
    // between them and key 5 has its text replaced.
    auto it = std::lower_bound(labels_.begin(), labels_.end(), key,
                               [](const Label& label, int32_t k) { return label.key < k; });
    if (it != labels_.end() && it->key == key)
        it->text = std::move(text);
    else
        labels_.insert(it, Label{key, std::move(text)});
}

std::string_view IntParameterC::get_label_text(int index) const
{
    // Out-of-range indices return an empty view instead of reading past the vector.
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
    // Removes every label with `key`; a key that is not present changes nothing.
    std::erase_if(labels_, [key](const Label& label) { return label.key == key; });
}

int IntParameterC::save(ChunkWriterC& writer)
{
    save_common(writer, true);
    save_number(writer, kIntValueChunk);
    for (const Label& label : labels_) {
        writer.begin_chunk(kLabelChunk, kMaxChunkVersion);
        // Label text is cut to kMaxNameLength when it is written.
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
        if (id == kIntValueChunk) return read_number(reader);
        if (id == kLabelChunk) {
            std::string text;
            int32_t key = 0;
            if (int r = reader.read_string(text, kLabelBuffer); r != kOk) return r;
            if (int r = reader.read_value(key); r != kOk) return r;
            labels_.push_back(Label{key, std::move(text)});
        }
        return kOk;
    });
    // The sort is handed to reader.settle whether or not the walk succeeded, and the walk's result
    // is converted afterwards.
    reader.settle(this, [this] { sort_keeping_last(labels_, [](const Label& label) { return label.key; }); });
    return end_as_ok(walked);
}

}  // namespace lumivera
