#pragma once
// The alias engine's commands: /SET, /DEFINE, /UNDEFINE, /TIMER, /WRITE,
// /EXECREAD, /WRITEINI, /REMINI, /FLUSHINI, /DDEPOKE, /SAVEBUFFER, /EXECUTE
// and /RUN. Their messages go to the server window's status view. The
// interpreter's rows for these words get their handlers from
// InstallAliasCommands.

#include <string>
#include <vector>

namespace vemba {

class TServerWindow;
class TTargetWindow;

// Parts of the program's windows that /SET shows or hides.
enum class TSetPanel { ChannelList, Headers, CommandBar, ToolBar, Tabs, StatusBar };

// What the commands change outside the connection: the program's windows,
// the clipboard, the ident server and the event set. Every default does
// nothing, so the commands work without windows.
class TAliasCommandHost {
 public:
  virtual ~TAliasCommandHost() = default;
  virtual void SetPanelVisible(TServerWindow& Server, TSetPanel Panel, bool Shown) {
    (void)Server, (void)Panel, (void)Shown;
  }
  virtual void SetMainCaption(const std::string& Caption) { (void)Caption; }
  virtual void SetClipboardText(const std::string& Text) { (void)Text; }
  // Window null: the server window's status view.
  virtual void SetTimeStamps(TServerWindow& Server, TTargetWindow* Window, bool On) {
    (void)Server, (void)Window, (void)On;
  }
  virtual void SetWindowTagShown(TTargetWindow& Window, bool Shown) { (void)Window, (void)Shown; }
  // UserId empty: the ident server's user id stays.
  virtual void SetIdentActive(bool On, const std::string& UserId) { (void)On, (void)UserId; }
  // The lines of the text view of Window (null: the server window's status
  // view); false when it has none.
  virtual bool ViewLines(TServerWindow& Server, TTargetWindow* Window, std::vector<std::string>& Lines) {
    return (void)Server, (void)Window, (void)Lines, false;
  }
};

// The alias engine's program-wide settings (/SET changes them, they are
// not saved).
struct TAliasSettings {
  std::string DebugWindowName;
  std::string DccEndOfLine = "\r\n";
};
TAliasSettings& AliasSettings();

// Registers every command word above with the interpreter and takes Host
// (null: the defaults).
void InstallAliasCommands(TAliasCommandHost* Host);

// Starts a program line (program and arguments cut at blanks, double
// quotes keep blanks in a word; never a shell). Errors go to the first
// server window, or to a message box when there is none.
void RunFileProgram(const std::string& ProgramLine);
// The words of a program line.
std::vector<std::string> SplitProgramLine(const std::string& Line);
// Writes the settings file's cached copy back now.
bool FlushIniFile(const std::string& FileName);

// /WRITE's edit of a file's lines. Options as the command takes them
// ("-c", "-i3", "-r2", "-d", ...; empty: append); Error receives the line
// to show when the edit is refused.
struct TWriteEdit {
  bool Clear = false;
  enum TKind { Append, Insert, Replace, Delete } Kind = Append;
  long Line = 0;  // 0: none given
};
bool ParseWriteOptions(const std::string& Word, TWriteEdit& Edit, std::string& Error);
// Applies Edit with Text to Lines; false with Error when the line is not there.
bool ApplyWriteEdit(const TWriteEdit& Edit, const std::string& Text, std::vector<std::string>& Lines,
                    std::string& Error);

}  // namespace vemba
