/*
 * GL's enum values for the names drawing code hands to the FixedFunction seam, so callers can
 * spell them without a GL header. GlesBackend passes capabilities, blend factors, depth functions
 * and clear masks to the GL ES calls unchanged, so each value has to equal GL's own. Several names
 * share a value: kZero, kNoError and kPoints are all 0, and kOne and kLines are both 1. This does
 * no harm, because each name only has a meaning as the argument it is passed for.
 */
#pragma once

#include <cstdint>

// The GL enums that drawing code passes through the fixed-function seam, with GL's own values,
// so that code outside the renderers never needs a GL header.
namespace lumivera::gl {

inline constexpr uint32_t kAlpha = 0x1906;
inline constexpr uint32_t kAlphaTest = 0x0BC0;
inline constexpr uint32_t kBack = 0x0405;
inline constexpr uint32_t kBlend = 0x0BE2;
inline constexpr uint32_t kClampToEdge = 0x812F;
// Clip planes are numbered from here: SavedOverlayState switches off kClipPlane0 through
// kClipPlane0 + 5, one for each of kMaxClipPlanes.
inline constexpr uint32_t kClipPlane0 = 0x3000;
inline constexpr uint32_t kColorArray = 0x8076;
// The three buffer bits are flags that are ORed into one mask for clear; for example,
// kColorBufferBit | kDepthBufferBit is 0x4100.
inline constexpr uint32_t kColorBufferBit = 0x4000;
inline constexpr uint32_t kColorLogicOp = 0x0BF2;
inline constexpr uint32_t kCullFace = 0x0B44;
inline constexpr uint32_t kDepthBufferBit = 0x0100;
inline constexpr uint32_t kDepthTest = 0x0B71;
inline constexpr uint32_t kFloat = 0x1406;
inline constexpr uint32_t kFog = 0x0B60;
inline constexpr uint32_t kFront = 0x0404;
inline constexpr uint32_t kLequal = 0x0203;
inline constexpr uint32_t kLess = 0x0201;
// Lights follow GL's numbering, where light i is kLight0 + i for i below kMaxLights. The value
// equals kColorBufferBit's, but the two are taken by different calls.
inline constexpr uint32_t kLight0 = 0x4000;
inline constexpr uint32_t kLighting = 0x0B50;
inline constexpr uint32_t kLinear = 0x2601;
inline constexpr uint32_t kLineLoop = 0x0002;
inline constexpr uint32_t kLuminance = 0x1909;
inline constexpr uint32_t kLuminanceAlpha = 0x190A;
inline constexpr uint32_t kModelview = 0x1700;
inline constexpr uint32_t kModulate = 0x2100;
inline constexpr uint32_t kNearest = 0x2600;
inline constexpr uint32_t kNormalArray = 0x8075;
inline constexpr uint32_t kOne = 0x0001;
inline constexpr uint32_t kOneMinusSrcAlpha = 0x0303;
inline constexpr uint32_t kProjection = 0x1701;
inline constexpr uint32_t kRepeat = 0x2901;
inline constexpr uint32_t kRgb = 0x1907;
inline constexpr uint32_t kRgba = 0x1908;
inline constexpr uint32_t kScissorTest = 0x0C11;
inline constexpr uint32_t kSrcAlpha = 0x0302;
inline constexpr uint32_t kStencilBufferBit = 0x0400;
inline constexpr uint32_t kStencilTest = 0x0B90;
inline constexpr uint32_t kTexture = 0x1702;
inline constexpr uint32_t kTexture2D = 0x0DE1;
inline constexpr uint32_t kTextureCoordArray = 0x8078;
inline constexpr uint32_t kTextureMagFilter = 0x2800;
inline constexpr uint32_t kTextureMinFilter = 0x2801;
inline constexpr uint32_t kTextureWrapS = 0x2802;
inline constexpr uint32_t kTextureWrapT = 0x2803;
inline constexpr uint32_t kTriangles = 0x0004;
inline constexpr uint32_t kTriangleFan = 0x0006;
inline constexpr uint32_t kTriangleStrip = 0x0005;
inline constexpr uint32_t kUnsignedByte = 0x1401;
inline constexpr uint32_t kUnsignedShort = 0x1403;
inline constexpr uint32_t kVertexArray = 0x8074;
inline constexpr uint32_t kZero = 0x0000;
inline constexpr uint32_t kNoError = 0x0000;
inline constexpr uint32_t kAlways = 0x0207;
inline constexpr uint32_t kGreater = 0x0204;
inline constexpr uint32_t kEqual = 0x0202;
inline constexpr uint32_t kNotequal = 0x0205;
inline constexpr uint32_t kGequal = 0x0206;
inline constexpr uint32_t kNever = 0x0200;
inline constexpr uint32_t kFrontAndBack = 0x0408;
inline constexpr uint32_t kLines = 0x0001;
inline constexpr uint32_t kLineStrip = 0x0003;
inline constexpr uint32_t kPoints = 0x0000;
inline constexpr uint32_t kDstAlpha = 0x0304;
inline constexpr uint32_t kOneMinusDstAlpha = 0x0305;
inline constexpr uint32_t kDstColor = 0x0306;
inline constexpr uint32_t kOneMinusDstColor = 0x0307;
inline constexpr uint32_t kSrcColor = 0x0300;
inline constexpr uint32_t kOneMinusSrcColor = 0x0301;
// Error codes as take_error returns them. Because kNoError is 0, a result can be tested as a bool,
// which is how take_error picks a recorded error over GL's.
inline constexpr uint32_t kInvalidEnum = 0x0500;
inline constexpr uint32_t kInvalidValue = 0x0501;
inline constexpr uint32_t kStackOverflow = 0x0503;
inline constexpr uint32_t kStackUnderflow = 0x0504;
inline constexpr int kMaxLights = 8;
inline constexpr int kMaxClipPlanes = 6;

}  // namespace lumivera::gl
