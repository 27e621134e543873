#pragma once
// The prompts service of the running program: real Qt dialogs.

#include "platform/prompts.h"

namespace vemba {

class TWidgetPrompts final : public TPrompts {
 public:
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
  bool OpenFileName(const TFileDialogRequest& Request, std::vector<std::string>& Files) override;
  bool SaveFileName(const TFileDialogRequest& Request, std::string& File) override;
  bool SelectFolder(const std::string& Caption, std::string& Folder) override;
  void Beep() override;
  bool ChooseFont(TFontChoice& Font) override;
  bool ChooseColor(std::int32_t& Color) override;
};

// Installs the widget prompts, the desktop's opener of documents and the
// application exception handler, which shows an exception's message in a box
// and lets the program go on.
void InstallWidgetServices();

}  // namespace vemba
