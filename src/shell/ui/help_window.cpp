/*
 * Shows the program's help topics in a window with a keyword index and installs that window as the
 * help service. The topics are parsed from a text resource, and the index is built from them once
 * for each window. Typing narrows FListed, whose entries match the rows of KeywordList; choosing a
 * row looks its context number up among the topics. InstallHelp ties the service's life to the
 * main form and adds the Help menu, whose first three items go through the general help calls
 * rather than straight to the window.
 */
#include "shell/ui/help_window.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "platform/prompts.h"
#include "shell/ui/main.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

// Kept outside the namespace because Q_INIT_RESOURCE declares a function that must be found in the
// global one.
static void InitHelpResources() { Q_INIT_RESOURCE(help); }

namespace vemba {

// The index is built from FTopics, as Topics has been moved from by then, so FTopics must stay
// declared before FIndex. Qt::Window makes this a window of its own although it has a parent.
THelpWindow::THelpWindow(QWidget* Parent, std::vector<THelpTopic> Topics)
    : QWidget(Parent, Qt::Window), FTopics(std::move(Topics)), FIndex(HelpIndex(FTopics)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("VEMBA32 Help"));
  resize(720, 520);
  auto* split = new QSplitter(this);
  auto* side = new QWidget(split);
  auto* column = new QVBoxLayout(side);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new QLabel(QStringLiteral("Type the first letters of a keyword:"), side));
  SearchEdit = new QLineEdit(side);
  SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
  column->addWidget(SearchEdit);
  KeywordList = new QListWidget(side);
  KeywordList->setObjectName(QStringLiteral("KeywordList"));
  column->addWidget(KeywordList);
  TopicView = new QTextBrowser(split);
  TopicView->setObjectName(QStringLiteral("TopicView"));
  split->addWidget(side);
  split->addWidget(TopicView);
  split->setStretchFactor(1, 3);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(split);
  // textEdited fires for the user's typing but not for setText, which is why ShowKeyword has to
  // call FillIndex itself.
  connect(SearchEdit, &QLineEdit::textEdited, this,
          [this](const QString& Text) { FillIndex(Text.toStdString()); });
  connect(SearchEdit, &QLineEdit::returnPressed, this, [this] { GuardedCall([this] { KeywordChosen(); }); });
  connect(KeywordList, &QListWidget::itemActivated, this,
          [this] { GuardedCall([this] { KeywordChosen(); }); });
  connect(KeywordList, &QListWidget::itemClicked, this, [this] { GuardedCall([this] { KeywordChosen(); }); });
  FillIndex("");
}

void THelpWindow::Present() {
  // show alone would leave a minimized window minimized.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void THelpWindow::ShowTopic(const THelpTopic& Topic) {
  FShown = Topic.Context;
  // Set as plain text, so anything in a topic that looks like markup appears as written.
  TopicView->setPlainText(QString::fromStdString(Topic.Title + "\n\n" + Topic.Body));
}

void THelpWindow::ShowContext(int Context) {
  if (const THelpTopic* topic = FindHelpTopic(FTopics, Context)) {
    ShowTopic(*topic);
  } else if (const THelpTopic* contents = FindHelpTopic(FTopics, hcContents)) {
    ShowTopic(*contents);
    // ShowTopic has just put the contents page into the view, and the notice goes in front of it.
    // Without a contents topic the view keeps its text, and the window is still presented.
    TopicView->setPlainText("There is no help topic " + QString::number(Context) + ".\n\n" +
                            TopicView->toPlainText());
  }
  Present();
}

void THelpWindow::FillIndex(const std::string& Partial) {
  FListed = MatchHelpKeyword(FIndex, Partial);
  KeywordList->clear();
  for (const THelpKeyword& k : FListed) KeywordList->addItem(QString::fromStdString(k.Keyword));
  // Selecting the first match lets Enter in the search field open it without touching the list.
  if (!FListed.empty()) KeywordList->setCurrentRow(0);
}

void THelpWindow::KeywordChosen() {
  const int row = KeywordList->currentRow();
  // The current row is -1 when nothing matched, so Enter on an empty list does nothing.
  if (row < 0 || row >= int(FListed.size())) return;
  if (const THelpTopic* topic = FindHelpTopic(FTopics, FListed[size_t(row)].Context)) ShowTopic(*topic);
}

void THelpWindow::ShowKeyword(const std::string& Keyword) {
  SearchEdit->setText(QString::fromStdString(Keyword));
  FillIndex(Keyword);
  // One topic among the matches: it is the answer.
  bool oneTopic = !FListed.empty() && !Keyword.empty();
  // Two keywords that both lead to context 12 open that topic; contexts 12 and 15 leave the choice
  // to the user. An empty keyword never opens a topic.
  for (const THelpKeyword& k : FListed) oneTopic = oneTopic && k.Context == FListed.front().Context;
  // Relies on FillIndex having selected row 0.
  if (oneTopic) KeywordChosen();
  Present();
  SearchEdit->setFocus();
}

std::vector<THelpTopic> ProgramHelpTopics() {
  InitHelpResources();
  QFile file(QStringLiteral(":/help/vemba32_help.txt"));
  // Without the resource the help window still opens, with no topics and an empty index.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return ParseHelpText(file.readAll().toStdString());
}

namespace {

class THelpWindowService final : public THelpService {
 public:
  explicit THelpWindowService(QWidget* Main) : FMain(Main) {}
  void ShowContext(int Context) override { Window().ShowContext(Context); }
  void ShowKeyword(const std::string& Keyword) override { Window().ShowKeyword(Keyword); }

 private:
  THelpWindow& Window() {
    // Created on first use. The QPointer turns null if the window is destroyed, for instance along
    // with its parent, so no dangling pointer is used and a later call builds a new one.
    if (!FWindow) FWindow = new THelpWindow(FMain, ProgramHelpTopics());
    return *FWindow;
  }
  QPointer<QWidget> FMain;
  QPointer<THelpWindow> FWindow;
};

void OpenProgramFile(const char* Name) { StartEditor(EditorProgram(), ProgramFolder() + Name); }

}  // namespace

void InstallHelp(TMainForm& Form) {
  auto* service = new THelpWindowService(&Form);
  SetHelpService(service);
  QObject::connect(&Form, &QObject::destroyed, [service] {
    // Another service may have been installed since, and that one must stay. This one is deleted
    // either way, after the global pointer has let go of it.
    if (&Help() == service) SetHelpService(nullptr);
    delete service;
  });
  QMenu* menu = Form.menuBar()->addMenu(QStringLiteral("&Help"));
  menu->setObjectName(QStringLiteral("Help1"));
  auto item = [&](const char* Name, const char* Text, std::function<void()> Action, QKeySequence Key = {}) {
    QAction* a = menu->addAction(QString::fromUtf8(Text));
    a->setObjectName(QString::fromLatin1(Name));
    if (!Key.isEmpty()) a->setShortcut(Key);
    // The connection keeps its own copy of Action, since the parameter is gone by the time the
    // menu item is used.
    QObject::connect(a, &QAction::triggered, &Form, [Action] { GuardedCall(Action); });
  };
  item(
      "Contents1", "Contents", [] { ShowHelpContext(hcContents); }, QKeySequence(Qt::Key_F1));
  item("CommandReference1", "Command Reference", [] { ShowHelpContext(hcCommandReference); });
  item("Search1", "Search...", [] { ShowHelpKeyword(""); });
  menu->addSeparator();
  item("KnownProblems1", "&Known Problems...", [] { OpenProgramFile("bugs.txt"); });
  item("Updates1", "Updates...", [] { OpenProgramFile("updates.txt"); });
  menu->addSeparator();
  item("About1", "&About", [] {
    Prompts().MessageBox("VEMBA32\nAn IRC client for the desktop: multi-server chat, DCC, scripts and more.",
                         "About VEMBA32", MB_OK | MB_ICONINFORMATION);
  });
}

}  // namespace vemba
