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

// Bases an editable object can derive from (answered by get_base_class_id).
namespace base_class {
inline constexpr ClassId kEditableObject{1, 0};
inline constexpr ClassId kController{1, 1};
inline constexpr ClassId kEffect{1, 2};
inline constexpr ClassId kFileHandle{1, 3};
inline constexpr ClassId kFileList{1, 4};
inline constexpr ClassId kParameterGroup{1, 5};
inline constexpr ClassId kImportable{1, 6};
inline constexpr ClassId kKey{1, 7};
inline constexpr ClassId kLayer{1, 8};
inline constexpr ClassId kParameter{1, 9};
inline constexpr ClassId kComposition{1, 10};
inline constexpr ClassId kTimeSegmentList{1, 11};
}  // namespace base_class

// Categories of plug-in classes and device interfaces.
namespace super_class {
inline constexpr ClassId kEffect{0, 0x01000000};
inline constexpr ClassId kGeometryImportable{0, 0x02000000};
inline constexpr ClassId kPictureImportable{0, 0x02000001};
inline constexpr ClassId kGraphicsDevice{0, 0x03000001};
inline constexpr ClassId kViewport{0, 0x03000002};
inline constexpr ClassId kRenderBuffer{0, 0x03000004};
inline constexpr ClassId kAudioSpectrum{0, 1};
}  // namespace super_class

}  // namespace lumivera
