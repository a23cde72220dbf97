#pragma once
// The outputs' phase, after a complete run and only for the outputs the command line asked for
// (output_formats.h), in a list: the picture (--picture FILE) first, then each export (--export FILE) in the
// order given. Without any, nothing of this happens, and the run itself is untouched whatever happens here:
// the document is complete and committed before this starts.
// - The picture: the places and links of the committed vorlaxen.kml read back and drawn on a world outline
//   (picture/picture.h), in the format FILE's extension names (PNG unless it is ".svg"), the figures of the
//   closing summary as its caption. Reading the committed document, the picture cannot disagree with it.
// - GeoJSON, GEXF, GraphML and the two CSV tables: the map's content the KML phase collected as it wrote
//   the document (exports/), each made on a thread of its own from the phase's start (the content no longer
//   changes), so that it is ready when the outputs before it are written; the phase joins them all.
// - KMZ: the committed document itself, read back, as "doc.kml" in a zip archive.
// - HTML: the map page (map/map_page.h) of the same content on the picture's world (page_world.h), made on
//   a thread as those are, the figures of the closing summary in it (without the outputs it names, so that
//   the page is the same whichever of them were written).
// Each file is written as one unit (committed_output.h). Every failure is shown as a file failure is, with
// Quit, Retry and Default, a document in use too: an Open or Read error of vorlaxen.kml, a Create error of
// the temporary file, a Write error of it or of FILE, or of FILE when cairo could not draw or the archive
// could not be made; cairo that cannot be loaded is "Picture library not loaded" naming its file, with the
// loader's reason as the note. Retry starts the step again; Default leaves that output (what of
// it is not yet written) out: the temporary file is erased, and an earlier FILE stays as it was unless the
// failure came after it was replaced (then FILE is erased too, as it may not last). Once written, the
// closing summary names each file.

#include <vector>

#include "run/output_formats.h"
#include "run/runtime.h"

namespace tambrix::run {

// The outputs the Runtime asks for, in the order they are written.
std::vector<RequestedOutput> RequestedOutputs(const Runtime& runtime);

void OutputsPhase(Runtime& runtime);

}  // namespace tambrix::run
