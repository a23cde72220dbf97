/*
 * Measures contrast on colours as they look once blended, and searches for a shade that keeps
 * enough of it. InkApart settles the opacity first, testing with black, and only then the shade,
 * because every candidate shade is judged at that final opacity. Each test goes through Over,
 * ContrastRatio and Luminance.
 */
#include "picture/contrast.h"

#include <algorithm>
#include <cmath>

namespace tambrix::picture {

namespace {

double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool Apart(Colour colour, double alpha, std::initializer_list<Colour> grounds, double ratio) {
  // The blended colour is compared with the ground, since a translucent line shows that blend.
  // With no grounds the test holds.
  return std::all_of(grounds.begin(), grounds.end(), [&](Colour ground) {
    return ContrastRatio(Over(colour, alpha, ground), ground) >= ratio;
  });
}

}  // namespace

double Luminance(Colour colour) {
  return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) + 0.0722 * Linear(colour.blue);
}

double ContrastRatio(Colour a, Colour b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // The order of the arguments does not matter; white and black give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Colour Over(Colour top, double alpha, Colour under) {
  const auto mix = [alpha](std::uint8_t t, std::uint8_t u) {
    // Rounds to the nearest step: black at 0.5 over white gives 127.5, stored as 128.
    return static_cast<std::uint8_t>(std::clamp(std::lround(alpha * t + (1 - alpha) * u), 0L, 255L));
  };
  return {mix(top.red, under.red), mix(top.green, under.green), mix(top.blue, under.blue)};
}

Colour Darker(Colour colour, double share) {
  const auto scaled = [share](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(c * share), 0L, 255L));
  };
  return {scaled(colour.red), scaled(colour.green), scaled(colour.blue)};
}

Ink InkApart(Colour colour, double alpha, std::initializer_list<Colour> grounds, double ratio) {
  alpha = std::clamp(alpha, 0.0, 1.0);
  while (alpha < 1 && !Apart({0, 0, 0}, alpha, grounds, ratio)) alpha = std::min(1.0, alpha + 0.05);
  if (Apart(colour, alpha, grounds, ratio)) return {colour, alpha};
  // The shares of the colour that stand apart form a run from 0 up; the largest, to a 256th.
  double apart = 0;
  // The full colour has just failed, so 1 is a valid upper bound; eight halvings narrow the gap to
  // 1/256.
  double not_apart = 1;
  while (not_apart - apart > 1.0 / 256) {
    const double share = (apart + not_apart) / 2;
    (Apart(Darker(colour, share), alpha, grounds, ratio) ? apart : not_apart) = share;
  }
  // `apart` is the lower bound, so a share that failed the test is never returned.
  return {Darker(colour, apart), alpha};
}

}  // namespace tambrix::picture
