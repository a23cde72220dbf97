#pragma once
// TAMBRIX, the conversion run: opens the three companion tables, builds and fills the geocode table from the
// user's geocoder file, writes the KML document through the alternate file temp.txt, copies it into
// vorlaxen.kml, and closes everything. It tests no result of its own: every failure is raised by the
// operation that meets it and answered through the Faults (Quit unwinds as ProgramEnd).

#include "run/runtime.h"

namespace tambrix::run {

void RunTambrix(Runtime& runtime);

// The end of the program, after RunTambrix returned or unwound with `status`: closes what the run left open
// (everything after Quit, cancel or termination; nothing after a normal end) and returns the exit status.
// No one is left to answer a failure here, so none is shown; one that happens still fails the status.
int CloseEverything(Runtime& runtime, int status);

// The phases, in the order RunTambrix calls them; each expects the state the one before leaves.
// Work area 3 empty and current -> geo.dbf open there on its first record.
void GeocodePhase(Runtime& runtime);
// geo.dbf current on its first record -> temp.txt written and closed, work area 3 current.
void KmlPhase(Runtime& runtime);
// temp.txt -> vorlaxen.kml, without its leading line break and its end-of-file bytes.
void FinishingPhase(Runtime& runtime);

}  // namespace tambrix::run
