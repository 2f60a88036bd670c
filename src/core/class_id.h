#pragma once

#include <cstdint>
#include <string>

namespace lumivera {

// Names a class in documents and in the class registry: two 32-bit words, stored first word first.
class ClassId {
public:
    constexpr ClassId() = default;
    constexpr ClassId(uint32_t first, uint32_t second) : first_(first), second_(second) {}

    constexpr uint32_t first() const { return first_; }
    constexpr uint32_t second() const { return second_; }
    constexpr bool is_null() const { return first_ == 0 && second_ == 0; }

    friend constexpr bool operator==(const ClassId&, const ClassId&) = default;

    // " (0x%08x, 0x%08x)", the form used in load messages.
    std::string to_string() const;

private:
    uint32_t first_ = 0;
    uint32_t second_ = 0;
};

}  // namespace lumivera
