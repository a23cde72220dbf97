#pragma once
// How far apart two colours are to the eye: the contrast ratio of their relative luminances (the sRGB
// channels made linear, weighted 0.2126, 0.7152 and 0.0722), from 1 (the same) to 21 (black on white); and
// the shade of a colour that keeps a translucent line of it apart from what lies under it.

#include <initializer_list>

#include "picture/map_document.h"

namespace tambrix::picture {

double Luminance(Colour colour);
double ContrastRatio(Colour a, Colour b);
// `top` at opacity `alpha` (0 to 1) over `under`, blended channel by channel as the drawing does it.
Colour Over(Colour top, double alpha, Colour under);
// `colour` with every channel multiplied by `share` (0 to 1).
Colour Darker(Colour colour, double share);

struct Ink {
  Colour colour;
  double alpha = 1;
};

// The lightest shade of `colour` that, at opacity `alpha` or more, stands at least `ratio` apart from every
// one of `grounds`: the opacity raised where even black would not, in steps of a twentieth.
Ink InkApart(Colour colour, double alpha, std::initializer_list<Colour> grounds, double ratio);

}  // namespace tambrix::picture
