/*
 * Checks the splash from the arithmetic up to the presented frame. Blending and layout are tested
 * on plain numbers, and blend_image on small grey frames with a 2 × 2 image whose pixels differ in
 * alpha. draw_splash and the artwork are then tested at real sizes, and paint_splash runs against
 * a fake window. The expected values depend on integer truncation, so a change of rounding breaks
 * them.
 */
#include "desktop/splash/splash.hpp"

#include <gtest/gtest.h>

#include <array>

#include "desktop/platform/testing/fake_window_system.hpp"
#include "desktop/splash/splash_art.hpp"

namespace tavoro::desktop {
namespace {

TEST(Splash, BlendChannelIsIntegerMixing) {
  EXPECT_EQ(blend_channel(200, 100, 0), 100);
  EXPECT_EQ(blend_channel(200, 100, 255), 200);
  EXPECT_EQ(blend_channel(255, 0, 128), 128);
  // 255 × 127 / 255 is 127, one below the case above, because alpha 128 leaves a weight of 127 for
  // the destination.
  EXPECT_EQ(blend_channel(0, 255, 128), 127);
}

TEST(Splash, LayoutAtScaleOneInTheDefaultWindow) {
  const SplashLayout layout = splash_layout(680, 1.0);
  EXPECT_EQ(layout.logo_top, 298U);
  EXPECT_EQ(layout.logo_side, 48U);
  EXPECT_EQ(layout.word_mark_top, 362U);
  EXPECT_EQ(layout.word_mark_width, 160U);
  EXPECT_EQ(layout.word_mark_height, 20U);
}

TEST(Splash, ScaleIsKeptBetweenHalfAndFour) {
  // 0.25 is raised to 0.5, giving 48 × 0.5 = 24, and 6 is lowered to 4, giving 192.
  EXPECT_EQ(splash_layout(680, 0.25).logo_side, 24U);
  EXPECT_EQ(splash_layout(680, 6.0).logo_side, 192U);
  const SplashLayout low = splash_layout(50, 1.0);
  EXPECT_EQ(low.logo_top, 0U) << "a window lower than the block draws from the top";
  EXPECT_EQ(low.word_mark_top, 64U);
}

// A 2 × 2 image: opaque red, transparent, half-transparent blue, opaque white.
constexpr std::array<std::uint8_t, 16> kPixels{255, 0, 0,   255, 9,   9,   9,   0,
                                               0,   0, 255, 128, 255, 255, 255, 255};

FrameBuffer grey(std::uint32_t width, std::uint32_t height) {
  return FrameBuffer{width, height,
                     std::vector<std::uint32_t>(std::size_t{width} * height, 0x808080)};
}

TEST(Splash, BlendImageCentresScalesAndBlends) {
  FrameBuffer frame = grey(6, 4);
  blend_image(frame, SplashImage{kPixels, 2, 2}, 4, 4, 0, std::nullopt);
  // Columns 1 to 4 hold the image, each source pixel drawn 2 × 2.
  EXPECT_EQ(frame.pixels[0], 0x808080U) << "left margin untouched";
  EXPECT_EQ(frame.pixels[1], 0xFF0000U) << "opaque replaces";
  EXPECT_EQ(frame.pixels[3], 0x808080U) << "transparent leaves the background";
  // Half blue over grey: red and green are 128 × 127 / 255 = 63 (3F), and blue is (255 × 128 + 128
  // × 127) / 255 = 191 (BF).
  EXPECT_EQ(frame.pixels[2 * 6 + 1], 0x3F3FBFU) << "half blends";
  EXPECT_EQ(frame.pixels[3 * 6 + 4], 0xFFFFFFU);
  EXPECT_EQ(frame.pixels[5], 0x808080U) << "right margin untouched";
}

TEST(Splash, BlendImageClipsAtTheBottomAndRightAndTints) {
  FrameBuffer frame = grey(3, 3);
  // The image is 4 wide in a frame of 3 and starts on the last row, so one row of three pixels is
  // drawn. Columns 0 and 1 read the opaque source pixel, column 2 the transparent one.
  blend_image(frame, SplashImage{kPixels, 2, 2}, 4, 4, 2, platform::Rgb{0, 255, 0});
  EXPECT_EQ(frame.pixels[0], 0x808080U);
  EXPECT_EQ(frame.pixels[2 * 3 + 0], 0x00FF00U) << "tinted, drawn from x0 = 0";
  EXPECT_EQ(frame.pixels[2 * 3 + 2], 0x808080U) << "the transparent pixel stays";
  FrameBuffer untouched = grey(3, 3);
  // A top equal to the frame's height is already outside, so nothing is drawn.
  blend_image(untouched, SplashImage{kPixels, 2, 2}, 2, 2, 3, std::nullopt);
  EXPECT_EQ(untouched.pixels, grey(3, 3).pixels);
}

TEST(Splash, ThemeColoursAndTheSizeLimit) {
  FrameBuffer frame;
  ASSERT_TRUE(draw_splash(frame, {1120, 680}, 1.0, platform::Theme::Dark));
  EXPECT_EQ(frame.pixels.front(), 0x16191AU);
  // The word mark's strokes show in its colour somewhere in its row band.
  bool mark_coloured = false;
  // The word mark is 160 wide, so it covers columns (1120 - 160) / 2 = 480 to 639. Row 372 is 10
  // below its top at 362, halfway down its 20 rows.
  for (std::uint32_t x = 480; x < 640; ++x) {
    mark_coloured = mark_coloured || frame.pixels[std::size_t{372} * 1120 + x] == 0xB0B4B1U;
  }
  EXPECT_TRUE(mark_coloured);
  ASSERT_TRUE(draw_splash(frame, {1120, 680}, 1.0, platform::Theme::Light));
  EXPECT_EQ(frame.pixels.back(), 0xF6F5F0U);

  // 4096 × 4096 is exactly kMaxSplashPixels and still accepted; one more row is refused.
  EXPECT_TRUE(draw_splash(frame, {4096, 4096}, 1.0, platform::Theme::Light));
  EXPECT_FALSE(draw_splash(frame, {4096, 4097}, 1.0, platform::Theme::Light));
  EXPECT_FALSE(draw_splash(frame, {0, 680}, 1.0, platform::Theme::Light));
}

TEST(Splash, ArtworkHasTheFixedSizes) {
  EXPECT_EQ(logo_image().rgba.size(), 65'536U);
  EXPECT_EQ(word_mark_image().rgba.size(), 51'200U);
  // Each step of 4 lands on a pixel's red byte, so red stands for the colour here.
  for (std::size_t i = 0; i < word_mark_image().rgba.size(); i += 4) {
    ASSERT_EQ(word_mark_image().rgba[i], 255) << "the word mark's colour channels are white";
  }
}

TEST(Splash, PaintPresentsTheWholeFrame) {
  platform::testing::FakeWindow window(platform::WindowOptions{"main"});
  StartupSplash splash;
  ASSERT_TRUE(paint_splash(splash, window));
  EXPECT_EQ(window.presented.back(), (platform::PhysicalSize{1120, 680}));
  // An unreadable theme must be reported as an error, even though an earlier paint succeeded.
  window.theme_value = std::nullopt;
  EXPECT_FALSE(paint_splash(splash, window));
}

}  // namespace
}  // namespace tavoro::desktop
