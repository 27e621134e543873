#pragma once
// The help window: the program's help text with its index and keyword
// search, opened at a topic's context number or a partial keyword. One
// window for the run, made on first use.

#include "platform/help.h"
#include "shell/help_text.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace vemba {

class TMainForm;

class THelpWindow final : public QWidget {
 public:
  explicit THelpWindow(QWidget* Parent, std::vector<THelpTopic> Topics);

  void ShowContext(int Context);
  void ShowKeyword(const std::string& Keyword);
  // The topic shown now (0 for none).
  int ShownContext() const { return FShown; }

  QLineEdit* SearchEdit = nullptr;
  QListWidget* KeywordList = nullptr;
  QTextBrowser* TopicView = nullptr;

 private:
  void ShowTopic(const THelpTopic& Topic);
  void FillIndex(const std::string& Partial);
  void KeywordChosen();
  void Present();

  std::vector<THelpTopic> FTopics;
  std::vector<THelpKeyword> FIndex;
  std::vector<THelpKeyword> FListed;
  int FShown = 0;
};

// The program's help text, as the resource holds it.
std::vector<THelpTopic> ProgramHelpTopics();

// Installs the help service (the help window) and the main window's Help
// menu: Contents, Command Reference, Search, Known Problems, Updates and
// About.
void InstallHelp(TMainForm& Form);

}  // namespace vemba
