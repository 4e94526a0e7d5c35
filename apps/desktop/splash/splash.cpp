// Drawing the splash: integer blending, nearest-neighbour scaling, one copy.
#include "desktop/splash/splash.hpp"

#include <algorithm>

#include "desktop/splash/splash_art.hpp"

namespace tavoro::desktop {
namespace {

// A size computed as a 64-bit float, kept within 0 to 2^32 − 1 and truncated.
std::uint32_t to_pixels(double value) {
  // The clamp has to come before the cast, since converting a double outside the target's range is
  // undefined behaviour.
  return static_cast<std::uint32_t>(std::clamp(value, 0.0, 4294967295.0));
}

std::uint32_t pack(platform::Rgb colour) {
  return (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
}

std::uint8_t channel(std::uint32_t pixel, int shift) {
  return static_cast<std::uint8_t>((pixel >> shift) & 0xFFU);
}

}  // namespace

platform::Rgb background_for(platform::Theme theme) {
  return theme == platform::Theme::Dark ? kDarkBackground : kLightBackground;
}

std::uint8_t blend_channel(std::uint8_t source, std::uint8_t destination, std::uint8_t alpha) {
  // The two weights add up to 255, so the quotient stays within 0 to 255 and the narrowing cast
  // loses nothing. The sum is at most 65025.
  const unsigned mixed = unsigned{source} * alpha + unsigned{destination} * (255U - alpha);
  return static_cast<std::uint8_t>(mixed / 255U);
}

void blend_image(FrameBuffer& frame, const SplashImage& image, std::uint32_t w, std::uint32_t h,
                 std::uint32_t y0, std::optional<platform::Rgb> tint) {
  // Past this line frame.height - y0 cannot wrap around and the divisions by w and h are defined.
  if (y0 >= frame.height || w == 0 || h == 0) return;
  const std::uint32_t rows = std::min(h, frame.height - y0);
  // The subtraction is unsigned, so an image wider than the frame has to be caught first; it
  // starts at column 0 and loses its right side. A width of 4 in a frame of 6 gives x0 = 1.
  const std::uint32_t x0 = frame.width < w ? 0 : (frame.width - w) / 2;
  const std::uint32_t columns = std::min(w, frame.width - x0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    // The product is taken in 64 bits so that it cannot overflow. As r is below h, the result
    // stays below image.height: with 2 source rows drawn on 4, rows 0 and 1 read row 0, rows 2 and
    // 3 read row 1.
    const std::uint64_t source_row = std::uint64_t{r} * image.height / h;
    for (std::uint32_t c = 0; c < columns; ++c) {
      const std::uint64_t source_column = std::uint64_t{c} * image.width / w;
      const std::size_t at = 4 * (image.width * source_row + source_column);
      const std::uint8_t alpha = image.rgba[at + 3];
      const platform::Rgb source =
          tint.value_or(platform::Rgb{image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]});
      std::uint32_t& pixel = frame.pixels[std::size_t{y0 + r} * frame.width + x0 + c];
      // The old pixel is the blend's destination, so the frame must already hold the background,
      // and drawing the same image twice darkens or lightens its soft edges.
      pixel = pack(platform::Rgb{blend_channel(source.r, channel(pixel, 16), alpha),
                                 blend_channel(source.g, channel(pixel, 8), alpha),
                                 blend_channel(source.b, channel(pixel, 0), alpha)});
    }
  }
}

SplashLayout splash_layout(std::uint32_t height, double scale) {
  const double u = std::clamp(scale, kMinSplashScale, kMaxSplashScale);
  // 84 is the 64 from the logo's top to the word mark's top plus the word mark's height of 20. The
  // logo takes 48 of the 64, leaving a gap of 16.
  const double block = 84.0 * u;
  const double top = height < block ? 0.0 : (height - block) / 2.0;
  const std::uint32_t y0 = to_pixels(top);
  // The word mark's top is counted from the truncated y0, so it follows the logo's actual row. At
  // height 680 and scale 1, y0 is (680 - 84) / 2 = 298 and the word mark starts at 362.
  return SplashLayout{y0, to_pixels(48.0 * u), to_pixels(y0 + 64.0 * u), to_pixels(160.0 * u),
                      to_pixels(20.0 * u)};
}

std::expected<void, std::string> draw_splash(FrameBuffer& frame, platform::PhysicalSize size,
                                             double scale, platform::Theme theme) {
  const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
  // Checked before the frame is touched, so on failure it keeps its earlier size and pixels.
  if (pixels == 0 || pixels > kMaxSplashPixels) {
    return std::unexpected("the window's size cannot hold the splash");
  }
  if (frame.width != size.width || frame.height != size.height) {
    frame.width = size.width;
    frame.height = size.height;
    frame.pixels.resize(pixels);
  }
  // Needed on each call, even at an unchanged size, because blend_image mixes with what is there
  // and would otherwise draw over the previous frame.
  std::fill(frame.pixels.begin(), frame.pixels.end(), pack(background_for(theme)));
  const SplashLayout layout = splash_layout(size.height, scale);
  blend_image(frame, logo_image(), layout.logo_side, layout.logo_side, layout.logo_top,
              std::nullopt);
  blend_image(frame, word_mark_image(), layout.word_mark_width, layout.word_mark_height,
              layout.word_mark_top,
              theme == platform::Theme::Dark ? kDarkWordMark : kLightWordMark);
  return {};
}

std::expected<void, std::string> paint_splash(StartupSplash& splash, platform::AppWindow& main) {
  const auto size = main.inner_size();
  const auto theme = main.theme();
  if (!size || !theme) return std::unexpected("the window's size or theme cannot be read");
  auto drawn = draw_splash(splash.frame, *size, main.scale_factor(), *theme);
  if (!drawn) return drawn;
  // The view points into splash.frame without owning the pixels, so it is valid only until that
  // vector is resized.
  const platform::FrameView view{splash.frame.pixels.data(), splash.frame.width,
                                 splash.frame.height};
  if (!main.present(view)) return std::unexpected("the frame could not be presented");
  return {};
}

}  // namespace tavoro::desktop
