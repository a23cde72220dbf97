#pragma once
// A coordinate of the answer in the forms people write besides the plain number: with a hemisphere letter,
// or in degrees and minutes, or degrees, minutes and seconds, as a receiver or an atlas gives it. Each form
// is read only where it has one meaning, and as exactly as its decimal text allows.

#include <optional>
#include <string>
#include <string_view>

namespace tambrix::run {

// The column a coordinate stands in: the letters N and S belong to the latitude, E and W to the longitude.
enum class Axis { kLatitude, kLongitude };

// The plain decimal (as PlainDecimal gives it, geocoder_answer.h) that the coordinate `value` of `axis`
// stands for, without blanks at its ends:
// - a number as PlainDecimal reads it, given as it gives it;
// - a hemisphere letter (N, S, E or W, any case) before or after a number without a sign, with or without
//   blanks between: the number, with a minus sign for S and W ("6.6885 N" gives "6.6885", "W1.6244" gives
//   "-1.6244"); a letter of the other axis reads as no coordinate;
// - degrees, then minutes (whole or decimal), or degrees, minutes (whole) and seconds (whole or decimal),
//   with the marks °, ' or ′, and " or ″ after each, or blanks between them; after an optional sign or with a
//   hemisphere letter: decimal degrees rounded half away from zero to 7 decimals ("N60 23.478" gives
//   "60.3913000", "47°22'36.8\"S" gives "-47.3768889"); minutes or seconds of 60 or more read as no
//   coordinate, as do minutes or seconds with more than 12 decimals;
// - degrees alone with the degree mark ("47.3769°") as the number before it.
// `decimal_comma`: a comma may stand for the full stop, as PlainDecimal reads it. Nothing for any other value.
std::optional<std::string> WrittenCoordinate(std::string_view value, bool decimal_comma, Axis axis);

}  // namespace tambrix::run
