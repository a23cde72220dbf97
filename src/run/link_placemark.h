#pragma once
// The fixed lines of a link placemark, all its lines but the four it computes (kLineLinkNames,
// kLineLinkWidth, kLineLinkFrom and kLineLinkTo): one source for the statements of the KML phase, which
// write them line by line, and for the shortcut that stands for them (kml_shortcuts.h), which writes each
// group as a block.

#include "run/line_output.h"
#include "run/statement_lines.h"

namespace tambrix::run {

struct LinkPlacemarkLines {
  const FixedLines head{kLineLinkHead,
                        {"     <Placemark>", "       <visibility>1</visibility>", "       <open>0</open>",
                         "       <description>"}};
  // kLineLinkNames: the CDATA of the two place names
  const FixedLines style{kLineLinkStyle,
                         {"       </description>", "       <Style>", "          <LineStyle>",
                          "            <color>ffff55ff</color>"}};
  // kLineLinkWidth: the width
  const FixedLines line{kLineLinkLineString,
                        {"          </LineStyle>", "        </Style>", "        <LineString>",
                         "        <tessellate>1</tessellate>", "        <coordinates>"}};
  // kLineLinkFrom and kLineLinkTo: the coordinates of the two places
  const FixedLines tail{kLineLinkTail, {"        </coordinates>", "        </LineString>", "      </Placemark>"}};
};

}  // namespace tambrix::run
