/*
 * Draws the player's overlay box kMargin from the window's corner: status lines while toggled on,
 * and a wrapped message whenever one is set. The font opens on the first toggle or message, and
 * its metrics size a power-of-two texture once. Each draw_over counts a frame and recomposes the
 * text at most every kRefreshSeconds, or at once after a toggle, a new message or a width change.
 * It repaints coverage into premultiplied RGBA only when the text changed, then draws one textured
 * strip through FixedFunction. Keys other than o go on to the PlayerClock.
 */
#include "app/player_overlay.h"

#include "app/overlay_text.h"

#include "app/music_clock.h"
#include "app/player_clock.h"
#include "core/device_driver.h"
#include "platform/overlay_font.h"
#include "platform/platform_window.h"
#include "timeline/composition.h"

#include "render/fixed_function.h"
#include "render/saved_overlay_state.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <string_view>

namespace lumivera {

namespace {
// Time and rate, marker, paused, and the message.
constexpr int kLines = 3 + PlayerOverlay::kMessageLines;
constexpr int kPadding = 4;  // between the box's edge and the text
constexpr int kMargin = 6;   // between the window's corner and the box
// The box's darkness: black at about 63 % under the text.
constexpr int kBackingAlpha = 160;

// GL ES 1 textures have sides that are powers of two.
int power_of_two_at_least(int size)
{
    // Example: 300 gives 512.
    int side = 1;
    while (side < size) side *= 2;
    return side;
}
}  // namespace

PlayerOverlay::PlayerOverlay(const CompositionC& composition, PlayerClock& clock, Diagnostics diagnostics,
                             std::filesystem::path font)
    : composition_(composition), clock_(clock), diagnostics_(std::move(diagnostics)), font_path_(std::move(font))
{
    // Room for the longest text, so that composing it each refresh allocates nothing.
    text_.reserve(size_t(2 + kMessageLines) * (kMessageColumns + 1) + 32);
    next_.reserve(size_t(2 + kMessageLines) * (kMessageColumns + 1) + 32);
}

PlayerOverlay::~PlayerOverlay() = default;

void PlayerOverlay::key_pressed(PlatformWindow& window, uint32_t key)
{
    if (key == key::kO) {
        toggle();
        return;
    }
    clock_.key_pressed(window, key);
}

void PlayerOverlay::toggle()
{
    if (visible_) {
        visible_ = false;
        refresh_now_ = true;  // a message stays
        return;
    }
    // Without a font nothing can be shown, so the overlay stays hidden; open_font has already said
    // why.
    if (!font_ && !open_font()) return;
    visible_ = true;
    refresh_now_ = true;
}

void PlayerOverlay::set_message(std::string message)
{
    message_ = std::move(message);
    // If the font fails the message stays unshown, since draw_over returns without a font.
    if (!message_.empty() && !font_) open_font();
    refresh_now_ = true;
}

bool PlayerOverlay::open_font()
{
    // Said once: pressing `o` again changes nothing.
    if (font_failed_) return false;
    std::string problem;
    font_ = OverlayFont::open(font_path_, kFontPixels, problem);
    if (!font_) {
        font_failed_ = true;
        diagnostics_.say("no overlay: " + problem);
        return false;
    }
    // The advance counts as at least kFontPixels, so the texture is never narrower than that many
    // pixels per column.
    const int advance = std::max(font_->get_advance(), kFontPixels);
    // Example: 40 columns at 10 pixels plus 8 of padding is 408, so the texture is 512 wide.
    texture_width_ = power_of_two_at_least(std::max(kColumns, kMessageColumns) * advance + 2 * kPadding);
    texture_height_ = power_of_two_at_least(kLines * font_->get_line_height() + 2 * kPadding);
    // coverage_ holds one byte of text alpha per texel and pixels_ four bytes of RGBA. Both keep
    // this size from here on.
    coverage_.assign(size_t(texture_width_) * size_t(texture_height_), 0);
    pixels_.assign(coverage_.size() * 4, 0);
    return true;
}

bool PlayerOverlay::compose(int32_t time, int message_columns)
{
    if (visible_)
        compose_overlay_text(composition_, time, frame_rate_.per_second(), clock_.is_paused(), next_);
    else
        next_.clear();
    // The message follows the status lines, wrapped to the window's columns but never more than
    // kMessageColumns. An empty message adds nothing.
    wrap_message(message_, size_t(std::clamp(message_columns, 1, kMessageColumns)), kMessageLines, next_);
    // True only when the text changed, so unchanged text costs no repaint or upload.
    return next_ != text_;
}

void PlayerOverlay::paint()
{
    std::fill(coverage_.begin(), coverage_.end(), uint8_t(0));
    const int line_height = font_->get_line_height();
    int widest = 0;
    int lines = 0;
    const std::string_view text(text_);
    // Lines past kLines are dropped. The text's final '\n' adds no empty line, because start then
    // equals its size.
    for (size_t start = 0; lines < kLines && start < text.size(); ++lines) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const int top = kPadding + lines * line_height;
        widest =
            std::max(widest, font_->draw(text.substr(start, end - start), coverage_, texture_width_, kPadding, top));
        start = end + 1;
    }
    // The box fits the widest drawn line and the lines drawn, capped at the texture's size.
    box_width_ = std::min(texture_width_, widest + 2 * kPadding);
    box_height_ = std::min(texture_height_, lines * line_height + 2 * kPadding);
    // White text over the dark box, premultiplied: blending adds it to what the box lets through.
    for (int y = 0; y < box_height_; ++y) {
        for (int x = 0; x < box_width_; ++x) {
            const size_t i = size_t(y) * size_t(texture_width_) + size_t(x);
            const int text_alpha = coverage_[i];
            // The alpha is text + backing × (1 − text). A blank texel gets 160 and full coverage
            // gets 255. Half coverage gives 128 + 160·127/255 = 207.
            const auto alpha = uint8_t(text_alpha + kBackingAlpha * (255 - text_alpha) / 255);
            uint8_t* pixel = &pixels_[i * 4];
            pixel[0] = pixel[1] = pixel[2] = uint8_t(text_alpha);
            pixel[3] = alpha;
        }
    }
}

void PlayerOverlay::draw_over(DeviceDriverC& device, int32_t time)
{
    // Frames are counted even while nothing shows, so the rate is already current when the overlay
    // opens.
    const Clock::time_point now = Clock::now();
    frame_rate_.count(now);
    if ((!visible_ && message_.empty()) || !font_) return;
    PlatformWindow* window = device.get_window();
    int width = 0;
    int height = 0;
    if (window) window->get_client_size(width, height);
    if (width <= 0 || height <= 0) return;
    // A resized window wraps the message anew.
    const int columns = (width - 2 * kMargin - 2 * kPadding) / std::max(font_->get_advance(), 1);
    if (columns != message_columns_) refresh_now_ = true;
    message_columns_ = columns;
    // Recomposing at most every kRefreshSeconds keeps the time and rate readable, unless something
    // asked for a refresh now.
    if (refresh_now_ || std::chrono::duration<double>(now - refreshed_).count() >= kRefreshSeconds) {
        refresh_now_ = false;
        refreshed_ = now;
        if (compose(time, columns)) {
            // Swapping keeps both buffers' reserved room, so the next compose allocates nothing.
            text_.swap(next_);
            texture_stale_ = true;
        }
    }

    const SavedOverlayState state(width, height);
    FixedFunction& gl = FixedFunction::current();
    // The texture is made on the first draw, or again after release_gl, with no data, so it must
    // be painted before use.
    if (texture_ == 0) {
        const uint32_t name = gl.gen_texture();
        texture_ = name;
        gl.bind_texture(name);
        // Texels land on pixels one to one: no filtering blurs the text.
        gl.texture_sampling(gl::kNearest, gl::kClampToEdge);
        gl.tex_image_2d(gl::kRgba, texture_width_, texture_height_, nullptr);
        texture_stale_ = true;
    } else {
        gl.bind_texture(uint32_t(texture_));
    }
    if (texture_stale_) {
        paint();
        gl.tex_sub_image_2d(0, 0, texture_width_, texture_height_, gl::kRgba, pixels_.data());
        texture_stale_ = false;
    }

    gl.color(1.0f, 1.0f, 1.0f, 1.0f);
    // With premultiplied colour, each texel is added to the frame, which is scaled by one minus
    // the texel's alpha.
    gl.blend_func(gl::kOne, gl::kOneMinusSrcAlpha);
    const auto left = float(kMargin);
    const auto top = float(height - kMargin);
    const auto right = left + float(box_width_);
    const auto bottom = top - float(box_height_);
    // Only the box's part of the texture is mapped, so texels outside the box never show.
    const float u = float(box_width_) / float(texture_width_);
    const float v = float(box_height_) / float(texture_height_);
    // The texture's first row is the text's top.
    const std::array<float, 8> corners{left, bottom, right, bottom, left, top, right, top};
    const std::array<float, 8> texels{0.0f, v, u, v, 0.0f, 0.0f, u, 0.0f};
    gl.vertex_pointer(2, gl::kFloat, 0, corners.data());
    gl.tex_coord_pointer(2, gl::kFloat, 0, texels.data());
    gl.draw_arrays(gl::kTriangleStrip, 0, 4);
}

void PlayerOverlay::release_gl()
{
    // Nothing to free when no frame ever drew the overlay.
    if (texture_ == 0) return;
    FixedFunction::current().delete_texture(uint32_t(texture_));
    texture_ = 0;
    // Marked stale so that a texture made later is given the pixels again.
    texture_stale_ = true;
}

}  // namespace lumivera
