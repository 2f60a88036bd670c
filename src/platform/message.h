#pragma once

#include <cstdint>

namespace lumivera {

class PlatformWindow;

// Window message codes, with the values the device window procedure dispatches on.
namespace message {
inline constexpr uint32_t kCreate = 1;
inline constexpr uint32_t kDestroy = 2;
inline constexpr uint32_t kSize = 5;      // lparam: width | height << 16
inline constexpr uint32_t kActivate = 6;  // wparam: 1 active, 0 inactive
inline constexpr uint32_t kPaint = 15;
inline constexpr uint32_t kClose = 16;
inline constexpr uint32_t kEraseBackground = 20;
inline constexpr uint32_t kSettingChange = 26;
inline constexpr uint32_t kKeyDown = 0x100;         // wparam: a key:: code
inline constexpr uint32_t kLeftButtonDown = 0x201;  // lparam: x | y << 16
// Posted by the device window when the user taps it or asks it to close; ends the frame loop.
inline constexpr uint32_t kQuit = 0x806E;
}  // namespace message

// Keys the player answers, with the window system's virtual-key values.
namespace key {
inline constexpr uint32_t kSpace = 0x20;
inline constexpr uint32_t kPageUp = 0x21;
inline constexpr uint32_t kPageDown = 0x22;
inline constexpr uint32_t kHome = 0x24;
inline constexpr uint32_t kLeft = 0x25;
inline constexpr uint32_t kRight = 0x27;
inline constexpr uint32_t kF = 'F';
inline constexpr uint32_t kO = 'O';
inline constexpr uint32_t kPeriod = 0xBE;
}  // namespace key

struct Message {
    PlatformWindow* window = nullptr;
    uint32_t code = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;
};

// Packs two 16-bit values the way size and mouse messages carry them.
constexpr int64_t make_lparam(int low, int high)
{
    return static_cast<int64_t>((static_cast<uint32_t>(high) & 0xFFFFu) << 16 | (static_cast<uint32_t>(low) & 0xFFFFu));
}
constexpr int lparam_low(int64_t lparam)
{
    return static_cast<int>(lparam & 0xFFFF);
}
constexpr int lparam_high(int64_t lparam)
{
    return static_cast<int>((lparam >> 16) & 0xFFFF);
}

// Told of every key message a window dispatches, before its window procedure sees it.
class KeyListener {
public:
    virtual ~KeyListener() = default;
    virtual void key_pressed(PlatformWindow& window, uint32_t key) = 0;
};

// Handles the messages of a window; the device driver is one.
class WindowProcedureC {
public:
    virtual ~WindowProcedureC() = default;
    virtual int64_t window_procedure(PlatformWindow& window, const Message& message) = 0;
};

}  // namespace lumivera
