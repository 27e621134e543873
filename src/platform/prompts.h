#pragma once
// The prompts service: every message box, question, input query, file or
// folder dialog and beep that logic asks for goes through here, so that the
// program shows real dialogs while tests answer them and nothing modal ever
// blocks a test. Logic never opens a dialog of its own.

#include "platform/fontstyle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vemba {

// Message box buttons and icons, with the platform's numbers.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
};

// A font as the font dialog takes and gives it.
struct TFontChoice {
  std::string Family;
  int PointSize = 9;
  TFontStyles Style = 0;
};

// Message box results.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// A file dialog request: Filter in the class library's form
// ("Text files|*.txt|All files|*"), InitialDir and DefaultExt as given.
struct TFileDialogRequest {
  std::string Title;
  std::string Filter;
  std::string InitialDir;
  std::string DefaultExt;
  std::string FileName;  // initial name
  bool AllowMultiSelect = false;
};

class TPrompts {
 public:
  virtual ~TPrompts() = default;
  // Returns one of the ID* results.
  virtual int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) = 0;
  // A one-line question; false when the user cancels. Value is the initial
  // text in and the answer out.
  virtual bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) = 0;
  virtual bool OpenFileName(const TFileDialogRequest& Request, std::vector<std::string>& Files) = 0;
  virtual bool SaveFileName(const TFileDialogRequest& Request, std::string& File) = 0;
  virtual bool SelectFolder(const std::string& Caption, std::string& Folder) = 0;
  virtual void Beep() = 0;
  // The font dialog: Font is the initial font in and the choice out; false
  // when the user cancels.
  virtual bool ChooseFont(TFontChoice& Font) {
    (void)Font;
    return false;
  }

  // The colour dialog: Color, a Windows colour value (0x00BBGGRR), is the
  // initial colour in and the choice out; false when the user cancels.
  virtual bool ChooseColor(std::int32_t& Color) {
    (void)Color;
    return false;
  }

  // The class library's ShowMessage: an OK box with the application title.
  void ShowMessage(const std::string& Text);
};

// The service in use. Until the program (or a test) installs one, an
// unattended service answers: it takes a box's default button, cancels
// queries and dialogs, and writes what it was asked to stderr.
TPrompts& Prompts();
// Installs P (not owned); nullptr goes back to the unattended service.
void SetPrompts(TPrompts* P);

// The default button of a box with these flags (IDOK, IDYES, IDABORT, IDRETRY
// or the second button with MB_DEFBUTTON2).
int DefaultButton(unsigned Flags);

}  // namespace vemba
