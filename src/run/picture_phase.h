#pragma once
// The picture phase, after a complete run and only when the command line asked for one (--picture FILE):
// the places and links of the committed vorlaxen.kml drawn on a world outline (picture/picture.h), in the
// format FILE's extension names (PNG unless it is ".svg"), and the figures of the closing summary as its
// caption. Reading the committed document, the picture cannot disagree with it, and the run itself is
// untouched: without the option nothing of this happens.
//
// The picture is written as a committed output (committed_output.h): under FILE + ".tmp", created as a file
// of its own, committed to the disk, renamed over FILE (which keeps an earlier picture until that moment) and
// the folder committed, as the document is. Every failure is shown
// as a file failure is, with Quit, Retry and Default, a document in use too: an Open or Read error of
// vorlaxen.kml, a Create error of the temporary file, a Write error of it (a short write, a failed commit
// or close), of FILE (a failed rename or commit of the folder), or of FILE when cairo could not be loaded or
// could not draw. Retry starts the step again; Default leaves the picture out: the temporary file is erased,
// and an earlier FILE stays as it was unless the failure came after it was replaced (then FILE is erased
// too, as it may not last). The document is complete and committed before this starts, whatever happens
// here. Once drawn, the closing summary names the picture.

#include "run/runtime.h"

namespace tambrix::run {

void PicturePhase(Runtime& runtime);

}  // namespace tambrix::run
