// The artwork, drawn once into its pixel arrays from a few strokes: no image
// file, no font. Edges are smoothed by 4 × 4 sampling of each pixel.
#include "desktop/splash/splash_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace tavoro::desktop {
namespace {

struct Point {
  double x;
  double y;
};

struct Stroke {
  Point from;
  Point to;
};

constexpr int kSamples = 4;

// Projects p onto the line and clamps t to the segment, so points past an end measure to that end.
// Strokes drawn by a distance limit therefore have round ends. A segment of length zero counts as
// a single point, which avoids dividing by zero.
double distance_to_segment(Point p, Stroke s) {
  const double dx = s.to.x - s.from.x;
  const double dy = s.to.y - s.from.y;
  const double length2 = dx * dx + dy * dy;
  const double t =
      length2 == 0
          ? 0
          : std::clamp(((p.x - s.from.x) * dx + (p.y - s.from.y) * dy) / length2, 0.0, 1.0);
  return std::hypot(p.x - (s.from.x + t * dx), p.y - (s.from.y + t * dy));
}

// Coverage of pixel (x, y) by the shape `inside`, 0 to 255.
std::uint8_t coverage(std::uint32_t x, std::uint32_t y, const std::function<bool(Point)>& inside) {
  int hits = 0;
  for (int i = 0; i < kSamples; ++i) {
    for (int j = 0; j < kSamples; ++j) {
      // Samples sit at the centres of the 4 × 4 cells, at offsets 0.125, 0.375, 0.625 and 0.875.
      hits += inside({x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples}) ? 1 : 0;
    }
  }
  // 16 hits give 255 and 8 give 127.
  return static_cast<std::uint8_t>(hits * 255 / (kSamples * kSamples));
}

void put(std::vector<std::uint8_t>& pixels, std::size_t at, platform::Rgb colour,
         std::uint8_t alpha) {
  pixels[at] = colour.r;
  pixels[at + 1] = colour.g;
  pixels[at + 2] = colour.b;
  pixels[at + 3] = alpha;
}

bool in_rounded_square(Point p, double side, double radius) {
  // The clamp finds the nearest point of the inner square, which for side 128 and radius 30 runs
  // from 30 to 98. Along the sides this leaves straight edges; the corner (0, 0) is about 42.4
  // away from (30, 30) and falls outside.
  const double cx = std::clamp(p.x, radius, side - radius);
  const double cy = std::clamp(p.y, radius, side - radius);
  return std::hypot(p.x - cx, p.y - cy) <= radius;
}

// A rounded square of ledger green, a white T and a gold rule under it.
std::vector<std::uint8_t> draw_logo() {
  constexpr platform::Rgb kGreen{0x1F, 0x6F, 0x54};
  constexpr platform::Rgb kWhite{0xFF, 0xFF, 0xFF};
  constexpr platform::Rgb kGold{0xE0, 0xA5, 0x26};
  // Coordinates are in logo pixels. The limits of 7 and 4 used below are half widths, so the
  // letter's strokes are 14 thick and the rule 8.
  const std::vector<Stroke> letter{{{36, 36}, {92, 36}}, {{64, 36}, {64, 84}}};
  const Stroke rule{{40, 100}, {88, 100}};
  std::vector<std::uint8_t> pixels(std::size_t{kLogoSide} * kLogoSide * 4);
  for (std::uint32_t y = 0; y < kLogoSide; ++y) {
    for (std::uint32_t x = 0; x < kLogoSide; ++x) {
      const std::size_t at = 4 * (std::size_t{y} * kLogoSide + x);
      const auto square =
          coverage(x, y, [](Point p) { return in_rounded_square(p, kLogoSide, 30); });
      const auto glyph = coverage(x, y, [&](Point p) {
        return std::any_of(letter.begin(), letter.end(),
                           [&](const Stroke& s) { return distance_to_segment(p, s) <= 7.0; });
      });
      const auto gold =
          coverage(x, y, [&](Point p) { return distance_to_segment(p, rule) <= 4.0; });
      platform::Rgb colour = kGreen;
      // Ink is mixed into the colour, white first and gold over it, while the alpha comes from the
      // square alone. The letter and the rule are therefore as opaque as the square around them.
      for (const auto& [ink, amount] : {std::pair{kWhite, glyph}, std::pair{kGold, gold}}) {
        colour = {blend_channel(ink.r, colour.r, amount), blend_channel(ink.g, colour.g, amount),
                  blend_channel(ink.b, colour.b, amount)};
      }
      put(pixels, at, colour, square);
    }
  }
  return pixels;
}

// Coordinates are relative to the letter's own box. When ring is set, in_glyph ignores the
// strokes.
struct Glyph {
  std::vector<Stroke> strokes;
  bool ring = false;  // the letter O, an elliptic ring
};

// The letters of "TAVORO" in a 36 × 32 box.
std::array<Glyph, 6> word_glyphs() {
  const Glyph t{{{{2.5, 2.5}, {33.5, 2.5}}, {{18, 2.5}, {18, 29.5}}}};
  const Glyph a{{{{2.5, 29.5}, {18, 2.5}}, {{18, 2.5}, {33.5, 29.5}}, {{9.5, 19}, {26.5, 19}}}};
  const Glyph v{{{{2.5, 2.5}, {18, 29.5}}, {{18, 29.5}, {33.5, 2.5}}}};
  const Glyph o{{}, true};
  Glyph r{{{{2.5, 2.5}, {2.5, 29.5}},
           {{2.5, 2.5}, {22, 2.5}},
           {{2.5, 16.5}, {22, 16.5}},
           {{17, 16.5}, {31, 29.5}}}};
  constexpr int kArcSteps = 12;
  for (int i = 0; i < kArcSteps; ++i) {  // the bowl of the R
    // The bowl is a half circle of radius 7 around (22, 9.5), drawn as 12 short chords. It runs
    // from (22, 2.5) to (22, 16.5), exactly where the two horizontal strokes end.
    const double a0 = -M_PI / 2 + M_PI * i / kArcSteps;
    const double a1 = -M_PI / 2 + M_PI * (i + 1) / kArcSteps;
    r.strokes.push_back({{22 + 7 * std::cos(a0), 9.5 + 7 * std::sin(a0)},
                         {22 + 7 * std::cos(a1), 9.5 + 7 * std::sin(a1)}});
  }
  // The order spells the word, since draw_word_mark picks a glyph by its position; the ring serves
  // for both O's.
  return {t, a, v, o, r, o};
}

bool in_glyph(const Glyph& glyph, Point p) {
  constexpr double kHalfStroke = 2.6;
  if (glyph.ring) {
    const double nx = (p.x - 18) / 15.5;
    const double ny = (p.y - 16) / 13.5;
    // Dividing by the radii turns the ellipse into a unit circle. The distance from that circle is
    // scaled back by 14.5, the mean of 15.5 and 13.5, so the ring is close to the strokes'
    // thickness all the way round.
    return std::abs(std::hypot(nx, ny) - 1.0) * 14.5 <= kHalfStroke;
  }
  return std::any_of(glyph.strokes.begin(), glyph.strokes.end(),
                     [&](const Stroke& s) { return distance_to_segment(p, s) <= kHalfStroke; });
}

std::vector<std::uint8_t> draw_word_mark() {
  constexpr double kLetterWidth = 36;
  constexpr double kGap = 12;
  // Six letters and five gaps take 6 × 36 + 5 × 12 = 276, which leaves (320 - 276) / 2 = 22 on
  // each side.
  constexpr double kLeft = (kWordMarkWidth - (6 * kLetterWidth + 5 * kGap)) / 2;
  constexpr double kTop = 4;
  const auto glyphs = word_glyphs();
  std::vector<std::uint8_t> pixels(std::size_t{kWordMarkWidth} * kWordMarkHeight * 4);
  for (std::uint32_t y = 0; y < kWordMarkHeight; ++y) {
    for (std::uint32_t x = 0; x < kWordMarkWidth; ++x) {
      const auto alpha = coverage(x, y, [&](Point p) {
        const double local = p.x - kLeft;
        // Each letter owns a cell of 48, box and following gap. For p.x = 122, local is 100, the
        // index is 2 and the box position is 4. floor matters in the left margin: plain truncation
        // would turn -0.5 into 0 and put it in the first cell.
        const int index = static_cast<int>(std::floor(local / (kLetterWidth + kGap)));
        if (index < 0 || index >= 6) return false;
        const Point in_box{local - index * (kLetterWidth + kGap), p.y - kTop};
        return in_glyph(glyphs[static_cast<std::size_t>(index)], in_box);
      });
      put(pixels, 4 * (std::size_t{y} * kWordMarkWidth + x), {0xFF, 0xFF, 0xFF}, alpha);
    }
  }
  return pixels;
}

}  // namespace

SplashImage logo_image() {
  // The static is filled on the first call, and threads arriving meanwhile wait for it. The
  // returned span points into it, so it stays valid while the program runs and callers need not
  // copy the pixels.
  static const std::vector<std::uint8_t> pixels = draw_logo();
  return SplashImage{pixels, kLogoSide, kLogoSide};
}

SplashImage word_mark_image() {
  static const std::vector<std::uint8_t> pixels = draw_word_mark();
  return SplashImage{pixels, kWordMarkWidth, kWordMarkHeight};
}

// The returned images are dropped on purpose: calling the two functions is what fills their static
// arrays.
void prepare_splash_art() {
  (void)logo_image();
  (void)word_mark_image();
}

}  // namespace tavoro::desktop
