/*
 * Implements JsonPath's readers. Each checks its value's JSON type and range. On refusal it throws
 * BuildError, whose message starts with the dotted path, or "(top)" for the root. Child paths
 * append ".name" or "[index]", so every nested read carries its full location into any error.
 */
#include "describe/json_path.h"

#include "describe/json_text.h"

#include <cmath>
#include <limits>

namespace lumivera {

namespace {

constexpr size_t kMaxPathLength = 4096;

}  // namespace

JsonPath JsonPath::operator[](std::string_view key) const
{
    if (!has(key)) fail("missing field \"" + std::string(key) + "\"");
    // A top-level member's path is just its name, with no leading dot.
    return JsonPath(value_.at(std::string(key)), path_.empty() ? std::string(key) : path_ + "." + std::string(key));
}

JsonPath JsonPath::operator[](size_t index) const
{
    // Unlike the member form, this checks nothing: nlohmann's at throws its own exception for a
    // non-array or an index past the end.
    return JsonPath(value_.at(index), path_ + "[" + std::to_string(index) + "]");
}

size_t JsonPath::size() const
{
    return value_.size();
}

void JsonPath::fail(std::string_view message) const
{
    throw BuildError((path_.empty() ? std::string("(top)") : path_) + ": " + std::string(message));
}

void JsonPath::expect_object(std::span<const std::string_view> allowed) const
{
    if (!value_.is_object()) fail("expected an object");
    for (const auto& [key, member] : value_.items()) {
        bool known = false;
        for (std::string_view name : allowed) known = known || name == key;
        // The message names the unknown member's own path, e.g. "layers[0].colour: unknown field".
        if (!known) JsonPath(member, path_.empty() ? key : path_ + "." + key).fail("unknown field");
    }
}

void JsonPath::expect_array() const
{
    if (!value_.is_array()) fail("expected an array");
}

int64_t JsonPath::as_integer(int64_t min, int64_t max) const
{
    if (!value_.is_number_integer()) fail("expected an integer");
    // nlohmann holds non-negative parsed integers as unsigned; comparing them as uint64_t keeps
    // values above INT64_MAX from wrapping into range.
    if (value_.is_number_unsigned()) {
        const uint64_t v = value_.get<uint64_t>();
        if (v > uint64_t(max)) fail("out of range [" + std::to_string(min) + ", " + std::to_string(max) + "]");
        return int64_t(v);
    }
    const int64_t v = value_.get<int64_t>();
    if (v < min || v > max) fail("out of range [" + std::to_string(min) + ", " + std::to_string(max) + "]");
    return v;
}

int32_t JsonPath::as_int32() const
{
    // E.g. 3000000000 is refused as out of range [-2147483648, 2147483647].
    return static_cast<int32_t>(as_integer(INT32_MIN, INT32_MAX));
}

uint32_t JsonPath::as_uint32() const
{
    return static_cast<uint32_t>(as_integer(0, UINT32_MAX));
}

float JsonPath::as_float() const
{
    // Null reads back as NaN, matching float_json, which writes any non-finite float as null.
    if (value_.is_null()) return std::numeric_limits<float>::quiet_NaN();
    if (!value_.is_number()) fail("expected a number");
    const double v = value_.get<double>();
    // Doubles beyond the largest float are refused rather than becoming infinity; smaller ones are
    // rounded to a float.
    if (std::fabs(v) > double(std::numeric_limits<float>::max())) fail("out of the float range");
    return static_cast<float>(v);
}

bool JsonPath::as_bool() const
{
    if (!value_.is_boolean()) fail("expected true or false");
    return value_.get<bool>();
}

std::string JsonPath::as_text(size_t max_length) const
{
    if (!value_.is_string()) fail("expected a string");
    std::string text;
    // text_from_json decodes only two-byte sequences up to U+00FF, so the length limit counts
    // Latin-1 characters, not UTF-8 bytes: "é" counts as one.
    if (!text_from_json(value_.get<std::string>(), text)) fail("characters beyond U+00FF cannot be stored");
    if (text.size() > max_length) fail("longer than " + std::to_string(max_length) + " characters");
    return text;
}

std::filesystem::path JsonPath::as_path(const std::filesystem::path& base) const
{
    const std::string text = as_text(kMaxPathLength);
    if (text.find('\0') != std::string::npos) fail("a path that holds a NUL character");
    // A relative text is joined to base; an absolute one replaces it, as std::filesystem's
    // operator/ does.
    return base / std::filesystem::path(text);
}

ClassId JsonPath::as_class_id() const
{
    if (!value_.is_array() || value_.size() != 2) fail("expected a class id [first word, second word]");
    // Each word is read through as_uint32 on its element, so an error names that element's path,
    // ending in [0] or [1].
    return ClassId((*this)[0].as_uint32(), (*this)[1].as_uint32());
}

}  // namespace lumivera
