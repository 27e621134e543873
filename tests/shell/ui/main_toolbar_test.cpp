// The main window's toolbar the user's way, in a program wired as it runs:
// each speed button runs its menu item, the three styles, the logo and its
// popup, the editors' buttons while their editor is open, the DCC chat
// prompt and the status bar's memory figure.

#include "app/install.h"
#include "automation/ui/alias_window.h"
#include "automation/ui/events_form.h"
#include "foundation/proxy.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/components/animate.h"
#include "shell/ui/main.h"
#include "shell/ui/mainconn.h"
#include "shell/ui/options_dialog.h"
#include "shell/ui/program_bitmaps.h"
#include "server/ui/connect.h"
#include "shell/ui/program_bitmaps.h"

#include "shell/convwin_fixture.h"
#include "support/fake_link.h"
#include "support/settings_folder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

namespace vemba {
namespace {

// Cancels every modal dialog that opens while it lives, noting its class.
class RejectEveryModal {
 public:
  RejectEveryModal() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        Seen.insert(typeid(*d).name());
        d->reject();
      }
    });
    FTimer.start(10);
  }
  std::set<std::string> Seen;

 private:
  QTimer FTimer;
};

class ToolbarInMain : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    test::UseFakeLinks(Links);
    CreateForm();
    InstallProgram(*Form);
  }
  void TearDown() override {
    test::FreeProgramWindows(Form);
    MainWindowFixture::TearDown();
  }
  // A server window in the frame, logged on over a scripted link.
  void LogOn() {
    Server = CreateServerWindowForm(*Form, "");
    test::LogOnOverFakeLink(*Server, Links);
    Form->BringWindowToFront(Server);
    test::PumpFor(10);
  }
  std::string Sent() const { return Links.empty() ? std::string() : Links.back()->Sent; }
  QAction* Item(const char* Name) const { return Form->menuBar()->findChild<QAction*>(QLatin1String(Name)); }

  test::TSettingsFolder Folder;
  test::ScriptedPrompts Prompts;
  std::vector<std::shared_ptr<test::FakeLinkState>> Links;
  QPointer<TServerWindowForm> Server;
};

struct TButtonRow {
  QToolButton* TMainForm::*Button;
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* Item;  // the menu item it runs; none for "Chat"
};
const TButtonRow ButtonRows[] = {
    {&TMainForm::LoginBtn, "LoginBtn", "Login", "Connect to a server", "Connect1"},
    {&TMainForm::WWWBtn, "WWWBtn", "WWW", "Open WWW Links", "WorldWideWebLinks1"},
    {&TMainForm::MediaBtn, "MediaBtn", "Media", "Show the media player", "MediaControlPanel1"},
    {&TMainForm::FavoritesBtn, "FavoritesBtn", "Favorites", "Open favorite channels list",
     "FavoriteChannels1"},
    {&TMainForm::AliasBtn, "AliasBtn", "Aliases", "Edit command aliases", "Aliases1"},
    {&TMainForm::EventsBtn, "EventsBtn", "Events", "Edit event automation ", "EventsControls1"},
    {&TMainForm::Popupsbtn, "Popupsbtn", "Popups", "Edit menu popups", "Popups1"},
    {&TMainForm::FingerBtn, "FingerBtn", "Finger", "Use the DNS/Finger client", "FingerClient1"},
    {&TMainForm::DCCSendBtn, "DCCSendBtn", "File Send", "Send a file", "DCCFileSender1"},
    {&TMainForm::DccChatBtn, "DccChatBtn", "Chat", "DCC Chat with another person", nullptr},
    {&TMainForm::OptionsBtn, "OptionsBtn", "Prefs", "Set options", "Preferences1"},
};

TEST_F(ToolbarInMain, ElevenButtonsInOrderWithTheirCaptionsAndHints) {
  const std::vector<QToolButton*> buttons = Form->ToolbarButtons();
  ASSERT_EQ(buttons.size(), std::size(ButtonRows));
  int left = -1;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const TButtonRow& row = ButtonRows[i];
    SCOPED_TRACE(row.Name);
    ASSERT_EQ(buttons[i], (*Form).*row.Button);
    EXPECT_EQ(buttons[i]->objectName(), QLatin1String(row.Name));
    EXPECT_EQ(buttons[i]->text(), QLatin1String(row.Caption));
    EXPECT_EQ(buttons[i]->toolTip(), QLatin1String(row.Hint));
    EXPECT_GT(buttons[i]->x(), left) << "left to right in table order";
    left = buttons[i]->x();
  }
  EXPECT_GT(Form->Animated1->x(), left) << "the logo at the right end";
}

// A click runs the button's menu item once, whatever the item does; the
// dialogs the commands open modal are cancelled.
TEST_F(ToolbarInMain, EachButtonRunsItsMenuItem) {
  LogOn();
  RejectEveryModal modals;
  for (const TButtonRow& row : ButtonRows) {
    if (!row.Item) continue;
    SCOPED_TRACE(row.Name);
    QAction* item = Item(row.Item);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    int runs = 0;
    auto counted = QObject::connect(item, &QAction::triggered, [&] { ++runs; });
    ((*Form).*row.Button)->click();
    ProcessMessages();
    QObject::disconnect(counted);
    EXPECT_EQ(runs, 1);
  }
  // What the modal ones opened shows they ran their own commands.
  EXPECT_TRUE(modals.Seen.count(typeid(TConnectionDialog).name())) << "Login";
  EXPECT_TRUE(modals.Seen.count(typeid(TOptionsDialog).name())) << "Prefs";
}

// A main window without the subsystems offers only the buttons whose
// commands it has: its own items and the chat.
TEST(ToolbarAlone, AButtonWhoseItemIsMissingIsDisabled) {
  test::RemoveUtilityIni();
  TMainForm form;
  const std::set<std::string> enabled = {"LoginBtn", "FavoritesBtn", "DccChatBtn"};
  for (QToolButton* b : form.ToolbarButtons())
    EXPECT_EQ(b->isEnabled(), enabled.count(b->objectName().toStdString()) == 1)
        << b->objectName().toStdString();
  // Prefs follows its item, which waits for a window in the frame.
  EXPECT_FALSE(form.Preferences1->isEnabled());
  form.Preferences1->setEnabled(true);
  EXPECT_TRUE(form.OptionsBtn->isEnabled());
}

struct TStyleRow {
  int Style;
  int ToolbarHeight, ButtonHeight;
  Qt::ToolButtonStyle Buttons;
  bool Glyph;
  int LogoFrames, LogoWidth, LogoHeight, LogoTop;
};
const TStyleRow StyleRows[] = {
    {0, 22, 20, Qt::ToolButtonTextOnly, false, 14, 19, 20, 1},
    {1, 40, 38, Qt::ToolButtonIconOnly, true, 23, 32, 35, 2},
    {2, 54, 52, Qt::ToolButtonTextUnderIcon, true, 23, 32, 52, 1},
};

// The window of type T that Main owns, or null.
template <typename T>
T* OwnedWindow(TMainForm& Main) {
  for (QWidget* w : Main.findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

// Pixels of Image that differ from its top-left pixel.
int MarkedPixels(const QImage& Image) {
  int marked = 0;
  const QRgb ground = Image.pixel(0, 0);
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) marked += Image.pixel(x, y) != ground;
  return marked;
}

TEST_F(ToolbarInMain, EachStyleSetsHeightsGlyphsCaptionsAndTheLogo) {
  Form->resize(900, 600);
  ProcessMessages();
  for (bool playing : {true, false})
    for (const TStyleRow& row : StyleRows) {
      SCOPED_TRACE("style " + std::to_string(row.Style) + (playing ? " playing" : " still"));
      Form->Animated1->SetPlay(playing);
      Form->SetToolbarStyle(row.Style);
      ProcessMessages();
      EXPECT_EQ(Form->ToolbarStyle, row.Style);
      EXPECT_EQ(Form->ToolbarPanel->height(), row.ToolbarHeight);
      for (QToolButton* b : Form->ToolbarButtons()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->height(), row.ButtonHeight);
        EXPECT_EQ(b->toolButtonStyle(), row.Buttons);
        EXPECT_EQ(b->icon().isNull(), !row.Glyph);
        EXPECT_EQ(b->palette().color(QPalette::ButtonText),
                  QApplication::palette().color(QPalette::ButtonText));
      }
      EXPECT_EQ(Form->Animated1->FrameCount(), row.LogoFrames);
      EXPECT_EQ(Form->Animated1->width(), row.LogoWidth);
      EXPECT_EQ(Form->Animated1->height(), row.LogoHeight);
      EXPECT_EQ(Form->Animated1->BitMap().width(), row.LogoFrames * row.LogoWidth);
      EXPECT_EQ(Form->Animated1->y(), row.LogoTop);
      EXPECT_EQ(Form->Animated1->x(), Form->ToolbarPanel->width() - (row.LogoWidth + 10));
      EXPECT_EQ(Form->Animated1->Play(), playing) << "the logo plays on as it did";
    }
  // The glyph is drawn on the button, and a wider window takes the logo along.
  Form->SetToolbarStyle(1);
  ProcessMessages();
  EXPECT_GT(MarkedPixels(Form->FavoritesBtn->grab().toImage()), 40);
  Form->resize(1000, 600);
  ProcessMessages();
  EXPECT_EQ(Form->Animated1->x(), Form->ToolbarPanel->width() - Form->Animated1->width() - 10);
}

TEST(ProgramBitmaps, EveryGlyphIsItsOwnPictureAndAnUnknownNameHasNone) {
  const char* names[] = {"BMP_LOGIN", "BMP_WWW",    "BMP_MMEDIA",  "BMP_FAVORITE", "BMP_ALIAS", "BMP_EVENT",
                         "BMP_POPUP", "BMP_FINGER", "BMP_DCCSEND", "BMP_CHAT",     "BMP_PREF"};
  std::vector<QImage> drawn;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const QImage glyph = ProgramBitmap(name).toImage();
    ASSERT_EQ(glyph.size(), QSize(GlyphSize, GlyphSize));
    EXPECT_GT(MarkedPixels(glyph), 60);
    for (const QImage& other : drawn) EXPECT_NE(glyph, other);
    drawn.push_back(glyph);
  }
  EXPECT_TRUE(ProgramBitmap("BMP_NOSUCH").isNull());
  EXPECT_FALSE(ProgramBitmap("BMP_MENULOGO").isNull());
}

// A press on the logo offers its two items, which do nothing.
TEST_F(ToolbarInMain, APressOnTheLogoOpensItsPopupMenu) {
  QApplication::setActiveWindow(Form.get());
  QTest::mousePress(Form->Animated1, Qt::RightButton, {}, QPoint(5, 5));
  ASSERT_TRUE(Form->LogoPopupMenu->isVisible());
  std::vector<QString> texts;
  for (QAction* a : Form->LogoPopupMenu->actions()) texts.push_back(a->text());
  EXPECT_EQ(texts, (std::vector<QString>{"Live Chat Event Schedule...", "Update IRC Server Listing..."}));
  // At the press, moved left only as far as the screen's edge needs.
  const QPoint press = Form->Animated1->mapToGlobal(QPoint(5, 5));
  const QRect shown = Form->LogoPopupMenu->geometry();
  EXPECT_EQ(shown.top(), press.y());
  EXPECT_LE(shown.left(), press.x());
  EXPECT_GE(shown.right(), press.x());
  const auto before = Form->MdiChildren().size();
  Form->LogoPopupMenu->hide();
  Form->LiveChatEventSchedule1->trigger();
  Form->UpdateIRCServerListing1->trigger();
  ProcessMessages();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Form->MdiChildren().size(), before);
}

// The logo stands down the drop-down's left edge, on its bottom, and the
// items begin right of it.
TEST_F(ToolbarInMain, TheIrcMenuShowsTheMenuLogoAtItsLeft) {
  EXPECT_TRUE(Form->MenuLogo.isNull()) << "drawn when the menu is first shown";
  Form->IRC1->popup(Form->mapToGlobal(QPoint(10, 10)));
  ProcessMessages();
  ASSERT_TRUE(Form->IRC1->isVisible());
  ASSERT_FALSE(Form->MenuLogo.isNull());
  EXPECT_EQ(Form->MenuLogo.width(), MenuLogoWidth);
  EXPECT_GE(Form->IRC1->actionGeometry(Form->Connect1).left(), Form->MenuLogo.width());
  const QImage shown = Form->IRC1->grab().toImage();
  const QImage logo = Form->MenuLogo.toImage();
  const int top = shown.height() - logo.height();
  ASSERT_GE(top, 0);
  int same = 0;
  for (int y = 0; y < logo.height(); y += 4)
    for (int x = 0; x < logo.width(); x += 4) same += shown.pixel(x, top + y) == logo.pixel(x, y);
  EXPECT_GT(same, (logo.height() / 4) * (logo.width() / 4) * 9 / 10);
  Form->IRC1->hide();
}

// The item and the button of an editor are off while it is open, from the
// menu or the toolbar, and on again when it closes.
TEST_F(ToolbarInMain, TheEditorsItemAndButtonAreDisabledWhileItIsOpen) {
  LogOn();
  struct {
    const char* Item;
    QToolButton* Button;
    std::function<QWidget*()> Editor;
    bool FromMenu;
  } rows[] = {
      {"Aliases1", Form->AliasBtn, [&]() -> QWidget* { return OwnedWindow<TAliasWindow>(*Form); }, false},
      {"Aliases1", Form->AliasBtn, [&]() -> QWidget* { return OwnedWindow<TAliasWindow>(*Form); }, true},
      {"EventsControls1", Form->EventsBtn, [&]() -> QWidget* { return OwnedWindow<TEventsForm>(*Form); },
       false},
      {"EventsControls1", Form->EventsBtn, [&]() -> QWidget* { return OwnedWindow<TEventsForm>(*Form); },
       true},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.Item) + (row.FromMenu ? " from the menu" : " from the toolbar"));
    QAction* item = Item(row.Item);
    ASSERT_TRUE(item->isEnabled());
    ASSERT_TRUE(row.Button->isEnabled());
    if (row.FromMenu)
      item->trigger();
    else
      row.Button->click();
    ProcessMessages();
    QPointer<QWidget> editor = row.Editor();
    ASSERT_FALSE(editor.isNull());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(row.Button->isEnabled());
    editor->close();
    ProcessMessages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(editor.isNull());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(row.Button->isEnabled());
  }
}

TEST_F(ToolbarInMain, ChatAsksForANickAndOffersItADccChat) {
  LogOn();
  Prompts.InputAnswers.push_back("bob");
  Form->DccChatBtn->click();
  ProcessMessages();
  ASSERT_EQ(Prompts.Queries, (std::vector<std::string>{"DCC Chat: Enter nickname of person to chat:"}));
  EXPECT_NE(Sent().find("PRIVMSG bob :\x01"
                        "DCC CHAT chat "),
            std::string::npos)
      << Sent();

  // Cancelled: nothing goes out.
  Links.back()->Sent.clear();
  Form->DccChatBtn->click();
  ProcessMessages();
  EXPECT_EQ(Prompts.Queries.size(), 2u);
  EXPECT_EQ(Sent().find("DCC CHAT"), std::string::npos) << Sent();
}

TEST_F(ToolbarInMain, ChatWithoutAConnectionAsksNothing) {
  Form->DccChatBtn->click();
  ProcessMessages();
  EXPECT_TRUE(Prompts.Queries.empty());
}

// The prompt lets messages run: the server window closed meanwhile is not
// touched after it, and goes.
TEST_F(ToolbarInMain, ChatSendsNothingWhenTheServerWindowClosedDuringThePrompt) {
  LogOn();
  Prompts.InputAnswers.push_back("bob");
  Prompts.WhileInputOpen = [&] {
    QPointer<TServerWindowForm> f = Server;
    QMetaObject::invokeMethod(
        Form.get(),
        [f] {
          if (f) f->CloseWindow();
        },
        Qt::QueuedConnection);
    ProcessMessages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  Links.back()->Sent.clear();
  Form->DccChatBtn->click();
  ASSERT_EQ(Prompts.Queries.size(), 1u);
  EXPECT_EQ(Sent().find("DCC CHAT"), std::string::npos) << Sent();
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Server.isNull();
      },
      3000));
}

TEST_F(ToolbarInMain, AClickOnTheStatusBarShowsTheAllocatedBytesInPanelTwo) {
  auto panels = Form->HintStatusBar->findChildren<QLabel*>();
  ASSERT_FALSE(panels.isEmpty());
  QTest::mouseClick(panels.front(), Qt::LeftButton);
  bool number = false;
  const qulonglong before = Form->StatusPanelText(2).toULongLong(&number);
  ASSERT_TRUE(number) << Form->StatusPanelText(2).toStdString();
  EXPECT_GT(before, 0u);
  std::vector<char> more(32 << 20, 'x');
  QTest::mouseClick(Form->HintStatusBar, Qt::LeftButton);
  const qulonglong after = Form->StatusPanelText(2).toULongLong();
  EXPECT_GE(after, before + more.size() - (1 << 20));
}

// The main window as the user sees it with text and icons.
TEST_F(ToolbarInMain, ScreenshotWithTextAndIcons) {
  Form->resize(900, 500);
  Form->SetToolbarStyle(2);
  ProcessMessages();
  const QImage shot = Form->grab().toImage();
  EXPECT_GT(MarkedPixels(Form->ToolbarPanel->grab().toImage()), 1000);
  ASSERT_TRUE(shot.save(QStringLiteral(VEMBA32_BINARY_DIR "/main_window_toolbar.png")));
}

}  // namespace
}  // namespace vemba
