// The help window as the user reaches it: the Help menu of the program's
// main window, F1's item, and "/?" typed in a server window.

#include "shell/ui/help_window.h"

#include "app/install.h"
#include "server/servwin.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "support/fake_link.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

QAction* HelpItem(TMainForm& Form, const QString& Text) {
  for (QAction* top : Form.menuBar()->actions())
    if (top->text() == "&Help" && top->menu())
      for (QAction* item : top->menu()->actions())
        if (item->text() == Text) return item;
  return nullptr;
}

THelpWindow* OpenHelpWindow(TMainForm& Form) { return Form.findChild<THelpWindow*>("HelpWindow"); }

TEST(HelpWindow, TheHelpMenuOpensTheTopicsAndTheSearch) {
  auto main = std::make_unique<TMainForm>();
  InstallProgram(*main);
  QStringList items;
  for (QAction* top : main->menuBar()->actions())
    if (top->text() == "&Help")
      for (QAction* item : top->menu()->actions())
        if (!item->isSeparator()) items << item->text();
  EXPECT_EQ(items, (QStringList{"Contents", "Command Reference", "Search...", "&Known Problems...",
                                "Updates...", "&About"}));
  EXPECT_EQ(HelpItem(*main, "Contents")->shortcut(), QKeySequence(Qt::Key_F1));

  HelpItem(*main, "Contents")->trigger();
  THelpWindow* help = OpenHelpWindow(*main);
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->ShownContext(), 3);
  EXPECT_TRUE(help->TopicView->toPlainText().startsWith("VEMBA32 Help: Contents"));

  HelpItem(*main, "Command Reference")->trigger();
  EXPECT_EQ(OpenHelpWindow(*main), help);  // one window for the run
  EXPECT_EQ(help->ShownContext(), 50);
  EXPECT_TRUE(help->TopicView->toPlainText().contains("/JOIN channel"));
  help->grab().save(QString(VEMBA32_BINARY_DIR) + "/help_window.png");

  HelpItem(*main, "Search...")->trigger();
  EXPECT_EQ(help->SearchEdit->text(), "");
  EXPECT_GT(help->KeywordList->count(), 20);

  // A topic number that the text lacks shows the contents and says so.
  ShowHelpContext(4242);
  EXPECT_EQ(help->ShownContext(), 3);
  EXPECT_TRUE(help->TopicView->toPlainText().startsWith("There is no help topic 4242."));
  main.reset();
  ProcessMessages();
}

TEST(HelpWindow, AQuestionMarkCommandSearchesThePartialKeyword) {
  auto main = std::make_unique<TMainForm>();
  InstallProgram(*main);
  TServerWindowForm* form = CreateServerWindowForm(*main, "");
  ASSERT_NE(form, nullptr);
  TServerWindow& s = form->Server();
  s.ProcessCommand(&s, "/? autoe");
  THelpWindow* help = OpenHelpWindow(*main);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->SearchEdit->text(), "autoe");
  ASSERT_GE(help->KeywordList->count(), 2);  // "autoexec", "autoexec commands"
  for (int i = 0; i < help->KeywordList->count(); ++i)
    EXPECT_TRUE(help->KeywordList->item(i)->text().startsWith("autoe", Qt::CaseInsensitive));
  EXPECT_EQ(help->ShownContext(), 55);  // one topic among the matches: it is shown

  // Several topics: the list waits for a choice; a click shows it.
  s.ProcessCommand(&s, "/? c");
  EXPECT_EQ(help->ShownContext(), 55);
  ASSERT_GT(help->KeywordList->count(), 1);
  help->KeywordList->setCurrentRow(0);
  emit help->KeywordList->itemClicked(help->KeywordList->item(0));
  EXPECT_NE(help->ShownContext(), 55);
  main.reset();
  ProcessMessages();
}

}  // namespace
}  // namespace vemba::test
