#pragma once

#include "platform/diagnostics.h"
#include "app/frame_overlay.h"
#include "app/frame_rate.h"
#include "platform/message.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace lumivera {

class CompositionC;
class OverlayFont;
class PlayerClock;

// What the player shows over the picture when `o` is pressed (hidden at first): the demo time in
// seconds, the frames drawn per second over about the last half second, the name of the current
// marker (the last one at or before the demo time) and "paused" while paused, white on a dark
// translucent box in the top left corner. The text changes at most kRefreshSeconds apart, and its
// texture is only written again when the text differs. A message (set_message) shows below, also
// while the overlay is hidden. Every other key goes on to the clock.
class PlayerOverlay final : public FrameOverlay, public KeyListener {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    static constexpr int kFontPixels = 14;
    static constexpr double kRefreshSeconds = 0.25;
    // The longest status line kept in full, in characters.
    static constexpr int kColumns = 40;
    // A message is wrapped at spaces across the window's width, in at most this many characters
    // a line (a full-screen window would otherwise make a line too long to read).
    static constexpr int kMessageColumns = 120;
    // Lines a message is wrapped into; a longer one is cut.
    static constexpr int kMessageLines = 3;

    // `diagnostics` hears the one line said when the font cannot be used; the overlay then stays
    // hidden. The composition and the clock must outlive the overlay's use in a run.
    PlayerOverlay(const CompositionC& composition, PlayerClock& clock, Diagnostics diagnostics,
                  std::filesystem::path font = kDefaultFont);
    ~PlayerOverlay() override;
    PlayerOverlay(const PlayerOverlay&) = delete;
    PlayerOverlay& operator=(const PlayerOverlay&) = delete;

    void key_pressed(PlatformWindow& window, uint32_t key) override;
    // Shows or hides the overlay; the first showing opens the font.
    void toggle();
    bool is_visible() const { return visible_; }
    // A line to show until it is replaced (empty: none), such as why a rebuild failed.
    void set_message(std::string message);
    // The lines shown, each ended by '\n' (empty before the first showing).
    const std::string& get_text() const { return text_; }

    void draw_over(DeviceDriverC& device, int32_t time) override;
    void release_gl() override;

private:
    using Clock = std::chrono::steady_clock;

    bool open_font();
    // The text for `time` into `next_`, the message in lines of `message_columns`; true when it
    // differs from what is shown.
    bool compose(int32_t time, int message_columns);
    // Writes the text and its box into the texture's pixels and sends them to GL.
    void paint();

    const CompositionC& composition_;
    PlayerClock& clock_;
    Diagnostics diagnostics_;
    std::filesystem::path font_path_;
    std::unique_ptr<OverlayFont> font_;
    bool font_failed_ = false;
    bool visible_ = false;
    std::string message_;

    FrameRate frame_rate_{kRefreshSeconds};
    Clock::time_point refreshed_{};
    bool refresh_now_ = true;

    std::string text_;
    std::string next_;
    // Characters a line of the window's width holds, as the message was last wrapped.
    int message_columns_ = 0;
    // Texture pixels (premultiplied RGBA, top row first) and the text's coverage, kept between
    // refreshes; the box is the corner of the texture the text covers.
    std::vector<uint8_t> coverage_;
    std::vector<uint8_t> pixels_;
    int texture_width_ = 0;
    int texture_height_ = 0;
    int box_width_ = 0;
    int box_height_ = 0;
    unsigned texture_ = 0;
    bool texture_stale_ = true;
};

}  // namespace lumivera
