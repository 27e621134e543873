// The user's way into DCC chat, the extension map and the DCC file sender
// in the real main window: the main menu's items, the status view's item,
// the names list's items and files dropped on the names list and on a
// query's text view. /DCC is recorded here; its own tests are the DCC
// commands'.

#include "services/ui/dccchat_install.h"

#include "platform/profile.h"
#include "server/dcc_offers.h"
#include "server/dcc_sender.h"
#include "server/servwin_commands.h"
#include "server/utility_ini.h"
#include "services/dcc_commands.h"
#include "services/dcc_handover.h"
#include "services/extmap.h"
#include "services/ui/dccfile_window.h"
#include "services/ui/extmap_form.h"
#include "foundation/utils.h"

#include "channels/ui/names_view.h"
#include "shell/convwin_fixture.h"
#include "support/modal_answer.h"
#include "support/peer_process.h"
#include "support/recorded_dcc.h"
#include "support/settings_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace vemba {
namespace {

using test::DccLines;
using test::RecordDcc;

// Compares texts exactly, so callers must pass the "&" marks and the trailing dots too. Menu bar
// entries without a menu are passed over, and a missing item gives nullptr, which the tests assert
// against before they trigger it.
QAction* MenuItem(QMainWindow& Main, const QString& Menu, const QString& Item) {
  for (QAction* m : Main.menuBar()->actions())
    if (m->menu() && m->text() == Menu)
      for (QAction* a : m->menu()->actions())
        if (a->text() == Item) return a;
  return nullptr;
}

class DccChatInstalled : public ConversationFormsInMain {
 protected:
  // The base set-up comes first because Form and Server are used right after it. RecordDcc is
  // registered after the install, so a /DCC line ends up in DccLines() instead of starting a
  // transfer. That list is shared between tests and is emptied here.
  void SetUp() override {
    ConversationFormsInMain::SetUp();
    InstallDccChat(*Form, Form->ExtMapList);
    CreateDccFileWindow(Form.get());
    RegisterCommandHandler("DCC", RecordDcc);
    DccLines().clear();
    Dir = Files.path().toStdString();
    // The space in the name shows that a path goes into the /DCC line as it is, without quotes.
    test::WriteFileBytes(Dir + "/a file.txt", "abc");
    test::WriteFileBytes(Dir + "/b.bin", "12");
    Server->Server().SetRuntimeOption(&OptionsRecord::DCCSendPath, Dir);
  }
  // Handlers, hooks and the extension map pointer are global and would outlive this window, so
  // they are reset before the base class tears the form down. In particular, the map belongs to
  // Form and must not be reachable afterwards.
  void TearDown() override {
    RegisterCommandHandler("DCC", nullptr);
    for (const char* w : {"FILECOPY", "FILEMOVE", "FILEDEL"}) RegisterCommandHandler(w, nullptr);
    SetDccSenderHook(nullptr);
    SetDccOfferHandler(nullptr);
    DccHandOver() = {};
    SetExtMapList(nullptr);
    // The conversation windows go before their server window.
    for (QWidget* w : Form->MdiChildren())
      if (dynamic_cast<TMessageWindowForm*>(w)) delete Form->SubWindowOf(w);
    // Lets pending events of the deleted windows run while the main window still exists.
    ProcessMessages();
    ConversationFormsInMain::TearDown();
  }
  TDCCFileWindow& Sender() { return *DccFileWindow(); }
  // A missing name fails the assertion and returns from this helper only, leaving the list's
  // current item as it was.
  void Pick(TDCCFileWindow& W, const std::string& Name) {
    const auto found = W.FileListBox->findItems(QString::fromStdString(Name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Name;
    W.FileListBox->setCurrentItem(found.front());
  }
  // A drag of Name from the sender's file list.
  QMimeData* DragOf(const std::string& Name) {
    // The list's model builds the same data that a drag with the mouse would carry. The caller
    // owns the result; the tests hold it in a unique_ptr that must live until the drop has been
    // delivered.
    Pick(Sender(), Name);
    return static_cast<QAbstractItemView*>(Sender().FileListBox)
        ->model()
        ->mimeData({Sender().FileListBox->currentIndex()});
  }

  test::TSettingsFolder Settings;
  QTemporaryDir Files;
  std::string Dir;
};

TEST_F(DccChatInstalled, TheMainMenuFileSenderOffersEachFileOfTheList) {
  QAction* item = MenuItem(*Form, "&Tools", "&DCC File Sender...");
  ASSERT_NE(item, nullptr);
  // The main menu's item belongs to no single connection, so the server window is made active
  // first. The status view's own item, in the next test, needs no such step.
  Activate(Server);
  // The answer is set up before the trigger because the trigger does not return until the modal
  // window closes. The steps inside run during that call.
  test::AnswerModal<TDCCFileWindow>([this](TDCCFileWindow& W) {
    EXPECT_FALSE(W.SendtoPanel->isHidden());
    EXPECT_EQ(W.Directory(), Dir);  // the connection's send folder, the first time
    Pick(W, "a file.txt");
    W.AddBtn->click();
    Pick(W, "b.bin");
    W.AddBtn->click();
    W.UseTDCC->setChecked(true);
    W.TargetName->setCurrentText("bob");
    W.SendBtn->click();
  });
  item->trigger();
  // The list turns into one command per file, in the order of adding, and the checked box makes
  // the word TSEND.
  EXPECT_EQ(DccLines(), (std::vector<std::string>{"/DCC TSEND bob " + Dir + "/a file.txt",
                                                  "/DCC TSEND bob " + Dir + "/b.bin"}));
}

TEST_F(DccChatInstalled, TheStatusViewItemOffersAsSendAndAnEmptyListIsAnError) {
  test::AnswerModal<TDCCFileWindow>([this](TDCCFileWindow& W) {
    Pick(W, "b.bin");
    W.AddBtn->click();
    // The box is checked on purpose: from this item the offer is still a plain SEND, unlike the
    // main menu's.
    W.UseTDCC->setChecked(true);
    W.TargetName->setCurrentText("carol");
    W.SendBtn->click();
  });
  Server->DCCSender1->trigger();
  EXPECT_EQ(DccLines(), std::vector<std::string>{"/DCC SEND carol " + Dir + "/b.bin"});
  DccLines().clear();
  test::AnswerModal<TDCCFileWindow>([](TDCCFileWindow& W) {
    // Clearing first makes the list empty whatever the earlier run left in the window.
    W.ClearBtn->click();
    W.SendBtn->click();
  });
  Server->DCCSender1->trigger();
  EXPECT_TRUE(DccLines().empty());
  bool shown = false;
  // The whole status text is searched, since other lines may stand before or after the message.
  for (int i = 0; i < Server->TextScroller1->TextCount(); ++i)
    shown =
        shown || Server->TextScroller1->Text(i).find("No files selected for transfer.") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(DccChatInstalled, TheNamesListSendsToTheMemberAndTakesDroppedFiles) {
  Receive(
      ":me!user@host JOIN #c\r\n:irc.test.local 353 me = #c :me bob carol\r\n"
      ":irc.test.local 366 me #c :End\r\n");
  TMessageWindowForm* channel = Conversation("#c");
  ASSERT_NE(channel, nullptr);
  // The server names me first, yet row 0 is bob and row 1 is carol. The selected row supplies the
  // name that the sender window then shows as its target.
  channel->NamesList->selectionModel()->select(channel->NamesList->model()->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect);
  test::AnswerModal<TDCCFileWindow>([this](TDCCFileWindow& W) {
    EXPECT_EQ(W.TargetName->currentText(), "bob");
    Pick(W, "b.bin");
    W.AddBtn->click();
    W.SendBtn->click();
  });
  channel->Send1->trigger();
  EXPECT_EQ(DccLines(), std::vector<std::string>{"/DCC SEND bob " + Dir + "/b.bin"});

  // The drag-and-drop form opens modeless.
  channel->DragDropSender1->trigger();
  EXPECT_TRUE(Sender().isVisible());
  EXPECT_TRUE(Sender().SendtoPanel->isHidden());

  // A drop on carol's row offers the file to carol only.
  DccLines().clear();
  std::unique_ptr<QMimeData> data(DragOf("a file.txt"));
  // An item view gets its drag events through its viewport, and visualRect gives positions in the
  // viewport's coordinates, so both the events and the point belong there.
  QWidget* viewport = channel->NamesList->viewport();
  // bob was selected earlier, so an offer to carol shows that the row under the pointer decides
  // and not the selection.
  const QPoint carol = channel->NamesList->visualRect(channel->NamesList->model()->index(1, 0)).center();
  QDragEnterEvent enter(carol, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  QDropEvent drop(QPointF(carol), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier, QEvent::Drop);
  // Counted after the enter event, so the difference of one is the drop's alone.
  const int beeps = Prompts.Beeps;
  QApplication::sendEvent(viewport, &drop);
  EXPECT_EQ(DccLines(), std::vector<std::string>{"/DCC SEND carol " + Dir + "/a file.txt"});
  EXPECT_EQ(Prompts.Beeps, beeps + 1);

  // A channel's text view takes no DCC drop.
  DccLines().clear();
  QDragEnterEvent enterText(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  // Here the events go to the window itself and not to the names list. The drop is answered with a
  // beep but adds no /DCC line.
  QApplication::sendEvent(channel, &enterText);
  QDropEvent onText(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier, QEvent::Drop);
  const int before = Prompts.Beeps;
  QApplication::sendEvent(channel, &onText);
  EXPECT_EQ(Prompts.Beeps, before + 1);
  EXPECT_TRUE(DccLines().empty());
  Sender().close();
}

TEST_F(DccChatInstalled, AFileDroppedOnAQuerysTextIsOfferedToThePartner) {
  // A private message from a new nick opens the query window that the test then looks up by that
  // nick.
  Receive(":dave!d@h PRIVMSG me :hi\r\n");
  TMessageWindowForm* query = Conversation("dave");
  ASSERT_NE(query, nullptr);
  // No modal run has set the folder in this test, so it is set by hand; otherwise Pick would not
  // find b.bin.
  Sender().SetDirectory(Dir);
  // The offer word travels inside the dragged data, so the box must be checked before DragOf
  // builds it.
  Sender().UseTDCC->setChecked(true);
  std::unique_ptr<QMimeData> data(DragOf("b.bin"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(query, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier, QEvent::Drop);
  QApplication::sendEvent(query, &drop);
  EXPECT_EQ(DccLines(), std::vector<std::string>{"/DCC TSEND dave " + Dir + "/b.bin"});
  // Files from the desktop are not offered.
  DccLines().clear();
  QMimeData desktop;
  // The same file as before, but without the sender's own data type beside the path. That is the
  // one difference, so it is what keeps the drop from becoming an offer.
  desktop.setUrls({QUrl::fromLocalFile(QString::fromStdString(Dir + "/b.bin"))});
  QDragEnterEvent enterOther(QPoint(5, 5), Qt::CopyAction, &desktop, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(query, &enterOther);
  QDropEvent other(QPointF(5, 5), Qt::CopyAction, &desktop, Qt::LeftButton, Qt::NoModifier, QEvent::Drop);
  QApplication::sendEvent(query, &other);
  EXPECT_TRUE(DccLines().empty());
}

TEST_F(DccChatInstalled, TheExtensionMapItemEditsTheMapAndWritesItOnOk) {
  QAction* item = MenuItem(*Form, "&Options", "Download &Extension Map...");
  ASSERT_NE(item, nullptr);
  test::AnswerModal<TDCCExtMapForm>([](TDCCExtMapForm& F) {
    // The inner answer is set up from within the outer one, before the Add button opens the entry
    // dialog and blocks in turn.
    test::AnswerModal<TExtMapEntryDlg>([](TExtMapEntryDlg& D) {
      D.ExtEdit->setText("zip arj;lzh");
      D.DirEdit->setText("/Archive");
      D.OkBtn->click();
    });
    F.AddBtn->click();
    F.OkBtn->click();
  });
  item->trigger();
  ASSERT_EQ(Form->ExtMapList.Count(), 1);
  // An entry is the extensions as typed, a bar, the folder and a closing bar.
  EXPECT_EQ(Form->ExtMapList[0], "zip arj;lzh|/Archive|");
  // Drops the cached values so that the next read shows what really reached the file.
  ResetProfileCache();
  TStringList saved;
  ReadNumberedIniList(UtilityIniName, "ExtMap", "em", saved, TListGaps::Skip);
  ASSERT_EQ(saved.Count(), 1);
  EXPECT_EQ(saved[0], "zip arj;lzh|/Archive|");
  // The receive path asks the map the main window holds.
  EXPECT_EQ(DccHandOver().Directory("/dl", "data.ZIP"), "/Archive");
  EXPECT_EQ(DccHandOver().Directory("/dl", "data.txt"), "/dl");

  // Cancel leaves the map and the file as they were.
  test::AnswerModal<TDCCExtMapForm>([](TDCCExtMapForm& F) {
    F.ExtList->setCurrentItem(F.ExtList->topLevelItem(0));
    // The deletion changes the form's own list; the main window's map is replaced on OK only, so
    // Cancel loses nothing.
    F.DeleteBtn->click();
    F.CancelBtn->click();
  });
  item->trigger();
  EXPECT_EQ(Form->ExtMapList.Count(), 1);
  ResetProfileCache();
  ReadNumberedIniList(UtilityIniName, "ExtMap", "em", saved, TListGaps::Skip);
  // saved still holds the entry of the first read, so a count of 1 also shows that reading
  // replaces the list and does not add to it.
  EXPECT_EQ(saved.Count(), 1);
}

TEST_F(DccChatInstalled, ANamesListChatOfferOpensAChatWindowInTheFrame) {
  // Takes the place of RecordDcc for this test, so the menu item starts a real listening session.
  InstallDccSubsystem();  // the real /DCC
  Receive(
      ":me!user@host JOIN #c\r\n:irc.test.local 353 me = #c :me bob\r\n:irc.test.local 366 me #c :End\r\n");
  TMessageWindowForm* channel = Conversation("#c");
  ASSERT_NE(channel, nullptr);
  channel->NamesList->selectionModel()->select(channel->NamesList->model()->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect);
  channel->Chat1->trigger();  // "/DCC CHAT bob"
  TMessageWindowForm* chat = nullptr;
  for (QWidget* w : Form->MdiChildren())
    if (auto* f = dynamic_cast<TMessageWindowForm*>(w); f && f->Window().Kind() == TWindowKind::DccChat)
      chat = f;
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(TabText(chat), "DCC-bob");
  EXPECT_TRUE(chat->Window().FDccListening);
  // The literal is split after \x01 because the D of DCC is a hex digit and would join the escape.
  EXPECT_NE(Sent().find("PRIVMSG bob :\x01"
                        "DCC CHAT chat "),
            std::string::npos);
  EXPECT_TRUE(Form->IsDccChatWindow(chat));

  // A partner connects; what is typed goes to it and what it sends shows.
  const std::string sent = Sent();
  const size_t at = sent.find("DCC CHAT chat ");
  // 14 is the length of "DCC CHAT chat ". The next token is the address, which is skipped, and the
  // one after it is the port. The port is followed directly by \x01, so its delimiters include
  // that character.
  const char* p = sent.c_str() + at + 14;
  NextToken(p, WordDelims);
  const int port = std::atoi(NextToken(p, TCharSet{'\0', ' ', '\x01'}).c_str());
  const int fd = test::ConnectToLoopback(port);
  ASSERT_GE(fd, 0);
  // The connection is accepted while events are processed, so the test waits for the session to
  // open before it types a line.
  ASSERT_TRUE(test::WaitUntil([&] { return !chat->Window().FDccClosed; }, 5000));
  chat->CmdLineEdit->setPlainText("hello bob");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(chat->CmdLineEdit, &enter);
  std::string got;
  test::WaitUntil(
      [&] {
        char buffer[64];
        // MSG_DONTWAIT makes recv return at once. A blocking call would stop the event loop in
        // this same thread, which has to send the data. Results of 0 and -1 are ignored, and
        // pieces are joined until the line end arrives.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) got.append(buffer, size_t(n));
        return got.find('\n') != std::string::npos;
      },
      5000);
  EXPECT_EQ(got, "hello bob\r\n");
  const std::string line = "hi there\r\n";
  ASSERT_EQ(::send(fd, line.data(), line.size(), 0), ssize_t(line.size()));
  EXPECT_TRUE(test::WaitUntil([&] { return Shows(*chat, "<bob> hi there"); }, 5000));
  ::close(fd);
  // The partner's close reaches the window as an event too, so the state is waited for before the
  // closing message is looked up.
  EXPECT_TRUE(test::WaitUntil([&] { return chat->Window().FDccClosed; }, 5000));
  EXPECT_TRUE(Shows(*chat, "DCC Session Closed"));
}

}  // namespace
}  // namespace vemba
