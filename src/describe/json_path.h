#pragma once

#include "core/class_id.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivera {

// A refused description: the message starts with the JSON path of the offending value.
class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of a JSON description with its path ("composition.layers[0].name"), so that every
// refusal names where it happened. Readers throw BuildError.
class JsonPath {
public:
    JsonPath(const nlohmann::json& value, std::string path) : value_(value), path_(std::move(path)) {}

    const nlohmann::json& value() const { return value_; }
    const std::string& path() const { return path_; }
    bool has(std::string_view key) const { return value_.is_object() && value_.contains(key); }
    bool is_null() const { return value_.is_null(); }

    // A member that must be there, or an element of an array.
    JsonPath operator[](std::string_view key) const;
    JsonPath operator[](size_t index) const;
    size_t size() const;

    [[noreturn]] void fail(std::string_view message) const;
    // An object whose member names are all in `allowed`.
    void expect_object(std::initializer_list<std::string_view> allowed) const
    {
        expect_object(std::span<const std::string_view>(allowed.begin(), allowed.size()));
    }
    void expect_object(std::span<const std::string_view> allowed) const;
    void expect_array() const;

    int32_t as_int32() const;
    uint32_t as_uint32() const;
    // An integer in [min, max].
    int64_t as_integer(int64_t min, int64_t max) const;
    // A number that a float holds (null reads as NaN, the JSON form of a non-finite float).
    float as_float() const;
    bool as_bool() const;
    // 8-bit text: each character is one byte (Latin-1), at most `max_length` of them.
    std::string as_text(size_t max_length) const;
    // A file named relative to `base`: text of at most 4096 characters that holds no NUL, which
    // would cut the name short where the system reads it.
    std::filesystem::path as_path(const std::filesystem::path& base) const;
    // [first word, second word].
    ClassId as_class_id() const;

private:
    const nlohmann::json& value_;
    std::string path_;
};

}  // namespace lumivera
