// The splash's two images as raw pixel arrays (R, G, B, A; rows top to bottom):
// the 128 × 128 logo in its own colours and the 320 × 40 word mark, white, whose
// alpha alone is drawn.
#pragma once

#include <cstdint>

#include "desktop/splash/splash.hpp"

namespace tavoro::desktop {

inline constexpr std::uint32_t kLogoSide = 128;
inline constexpr std::uint32_t kWordMarkWidth = 320;
inline constexpr std::uint32_t kWordMarkHeight = 40;

SplashImage logo_image();
SplashImage word_mark_image();

// Draws both images, once per process, so that the first paint of the splash
// need not: they take some 50 ms, which the program spends while GTK starts.
void prepare_splash_art();

}  // namespace tavoro::desktop
