#pragma once
// The map page drawn on the picture's world: the frame the picture would choose around the page's places
// (picture/geo_frame.h), the picture's colours with the document's line colour, and the world outline the
// picture draws (picture/world_outline.h).

#include <string>

#include "map/map_content.h"
#include "map/map_page.h"

namespace tambrix::run {

// Sets `page`'s frame, colours, land and borders from its places.
void OnPictureWorld(map::PageContent& page);

// The page of a map's content, titled by the document's name, with the closing line's `figures`.
std::string MapPageOf(const map::MapContent& content, std::string figures);

}  // namespace tambrix::run
