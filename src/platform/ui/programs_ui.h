#pragma once
// The desktop half of starting programs: documents open in the desktop's
// default program for their type (QDesktopServices).

namespace vemba {

// Makes OpenDocument use the desktop; an opener already set stays.
void InstallDesktopDocuments();

}  // namespace vemba
