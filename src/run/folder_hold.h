#pragma once
// One run at a time in a folder: before its first open the run holds the current folder for itself (an
// exclusive lock on the folder, File::HoldFolder), until the process ends, whatever ends it. No file of its
// own is made for it, so nothing is left behind. A second run in the same folder meets
// "Error TAMBRIX/10  Folder in use by another run: ." with Quit and Retry (Retry tries again) before it has
// touched any file; a hold that fails for another reason is "Folder cannot be locked", with its DOS number.

#include "run/runtime.h"

namespace tambrix::run {

// Holds the current folder in runtime.folder_hold; unwinds as Quit when the user gives up.
void HoldFolder(Runtime& runtime);

}  // namespace tambrix::run
