#pragma once
// The finger, name look-up and ident side of the program, installed from
// the composition root: the FINGER and DNS words and the Tools menu's
// "&Finger Client..." and "&Ident Server..." items.

class QMenu;

namespace vemba {

void InstallLookupSubsystem(QMenu* Tools);

}  // namespace vemba
