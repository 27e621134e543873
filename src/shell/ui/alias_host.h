#pragma once
// What the alias engine's commands change in the main window and its
// children (/SET's panels, caption, clipboard, time stamps and window tags;
// /SAVEBUFFER's text).

namespace vemba {

class TAliasCommandHost;
class TMainForm;

// The host for Form's windows; it lives as long as the program.
TAliasCommandHost* MainAliasCommandHost(TMainForm& Form);

}  // namespace vemba
