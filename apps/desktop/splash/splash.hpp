// The native splash shown in window "main" until the interface first paints: a
// flat background in the theme's colour, the logo and under it the word mark,
// centred and scaled for the screen, drawn in software into a frame buffer and
// copied to the window whole.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desktop/platform/window_system.hpp"

namespace tavoro::desktop {

inline constexpr std::uint64_t kMaxSplashPixels = 16'777'216;
inline constexpr double kMinSplashScale = 0.5;
inline constexpr double kMaxSplashScale = 4.0;

inline constexpr platform::Rgb kLightBackground{0xF6, 0xF5, 0xF0};
inline constexpr platform::Rgb kDarkBackground{0x16, 0x19, 0x1A};
inline constexpr platform::Rgb kLightWordMark{0x6B, 0x70, 0x6B};
inline constexpr platform::Rgb kDarkWordMark{0xB0, 0xB4, 0xB1};

platform::Rgb background_for(platform::Theme theme);

// Pixels 0x00RRGGBB, rows top to bottom.
struct FrameBuffer {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

// Raw pixels R, G, B, A, 8 bits each, rows top to bottom.
struct SplashImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// (src × a + dst × (255 − a)) / 255, integer division.
std::uint8_t blend_channel(std::uint8_t source, std::uint8_t destination, std::uint8_t alpha);

// Draws `image` scaled to w × h (nearest neighbour), centred horizontally with
// its top at y0, clipped at the right and bottom edges; in the tint colour when
// one is given (only the alpha is used then), else in its own colours.
void blend_image(FrameBuffer& frame, const SplashImage& image, std::uint32_t w, std::uint32_t h,
                 std::uint32_t y0, std::optional<platform::Rgb> tint);

struct SplashLayout {
  std::uint32_t logo_top = 0;
  std::uint32_t logo_side = 0;
  std::uint32_t word_mark_top = 0;
  std::uint32_t word_mark_width = 0;
  std::uint32_t word_mark_height = 0;
};

// Where the logo and the word mark go in a window `height` pixels high at
// `scale` physical pixels per logical one.
SplashLayout splash_layout(std::uint32_t height, double scale);

// The whole frame for a window of `size` at `scale` in `theme`; the reason when
// the size is zero or above kMaxSplashPixels (nothing is drawn then).
std::expected<void, std::string> draw_splash(FrameBuffer& frame, platform::PhysicalSize size,
                                             double scale, platform::Theme theme);

// The splash state the run-event handler keeps between events.
struct StartupSplash {
  FrameBuffer frame;
};

// Reads the window's size, scale and theme, draws the frame and presents it.
std::expected<void, std::string> paint_splash(StartupSplash& splash, platform::AppWindow& main);

inline constexpr std::string_view kSplashFailure =
    "Tavoro could not draw its startup window. Close the app and try again.";

}  // namespace tavoro::desktop
