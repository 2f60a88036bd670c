#pragma once

#include "core/class_id.h"

// Every class id and category id this system knows, in one place: documents store them, the
// registry creates by them, and plug-ins find each other's classes through them.
namespace lumivera {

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
// A device's second interface, which no device of this system offers.
inline constexpr ClassId kSecondDeviceInterface{0, 0x03000003};
}  // namespace super_class

// Classes of this system.
namespace class_ids {
// The graphics device and its interfaces.
inline constexpr ClassId kGlDeviceDriver{0, 0x2710};
inline constexpr ClassId kGlViewport{0, 0x2711};
inline constexpr ClassId kGlRenderBuffer{0, 0x2713};

// Pictures and the image effect.
inline constexpr ClassId kPngImage{0xD73ABC0C, 0x9DF34452};
inline constexpr ClassId kImageEffect{0, 0x64};
// An effect category no class of this system belongs to (the image effect's mask filter).
inline constexpr ClassId kMaskEffectCategory{0x3B1A58FD, 0x21334E1B};

// Splines.
inline constexpr ClassId kSplineImporter{0xE23CACCA, 0xB77E4E4B};
inline constexpr ClassId kSplineEffect{0x65AA00C9, 0xE9C2463A};

// 3D scenes.
inline constexpr ClassId kAseImporter{0x29391CBF, 0x0F4C4AD3};
inline constexpr ClassId kSimpleEngineEffect{0x5524422C, 0x17E0432A};

// Nested compositions and pictures rendered from them.
inline constexpr ClassId kSceneEffect{0, 0x0A};
inline constexpr ClassId kScene{0, 0x0B};
inline constexpr ClassId kSceneToImage{0, 0x0C};
inline constexpr ClassId kSharedBuffer{0, 0x0D};

// The audio spectrum component of the device context.
inline constexpr ClassId kAudioSpectrum{0xE1470378, 0xD51344FF};
}  // namespace class_ids

}  // namespace lumivera
