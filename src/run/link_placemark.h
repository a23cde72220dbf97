#pragma once
// The fixed lines of a link placemark, lines 115 to 134 of the run but for the four it computes (119, 124,
// 130 and 131): one source for the statements of the KML phase, which write them line by line, and for the
// shortcut that stands for them (kml_shortcuts.h), which writes each group as a block.

#include "run/line_output.h"

namespace tambrix::run {

struct LinkPlacemarkLines {
  const FixedLines head{
      115, {"     <Placemark>", "       <visibility>1</visibility>", "       <open>0</open>", "       <description>"}};
  // line 119: the CDATA of the two place names
  const FixedLines style{
      120, {"       </description>", "       <Style>", "          <LineStyle>", "            <color>ffff55ff</color>"}};
  // line 124: the width
  const FixedLines line{125,
                        {"          </LineStyle>", "        </Style>", "        <LineString>",
                         "        <tessellate>1</tessellate>", "        <coordinates>"}};
  // lines 130 and 131: the coordinates of the two places
  const FixedLines tail{132, {"        </coordinates>", "        </LineString>", "      </Placemark>"}};
};

}  // namespace tambrix::run
