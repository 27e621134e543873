// The main window's toolbar: the speed buttons, each running the command of
// its menu item, their three styles, the animated logo and its popup menu,
// the "Chat" button's DCC chat offer and the status bar's memory figure.

#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "server/servwin.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/components/animate.h"
#include "shell/ui/main.h"
#include "shell/ui/program_bitmaps.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <array>

namespace vemba {
namespace {

// Button is a pointer to member, so one table can both fill the main window's button fields and
// read them back.
struct TToolbarButtonRow {
  QToolButton* TMainForm::*Button;
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* Glyph;
  const char* Command;  // the menu item's name; none for "Chat"
};
// The row order is the order on the bar, and a row's position is also its index in
// FToolbarCommands. The array size must match the number of rows.
constexpr std::array<TToolbarButtonRow, 11> ToolbarButtonRows = {{
    {&TMainForm::LoginBtn, "LoginBtn", "Login", "Connect to a server", "BMP_LOGIN", "Connect1"},
    {&TMainForm::WWWBtn, "WWWBtn", "WWW", "Open WWW Links", "BMP_WWW", "WorldWideWebLinks1"},
    {&TMainForm::MediaBtn, "MediaBtn", "Media", "Show the media player", "BMP_MMEDIA", "MediaControlPanel1"},
    {&TMainForm::FavoritesBtn, "FavoritesBtn", "Favorites", "Open favorite channels list", "BMP_FAVORITE",
     "FavoriteChannels1"},
    {&TMainForm::AliasBtn, "AliasBtn", "Aliases", "Edit command aliases", "BMP_ALIAS", "Aliases1"},
    {&TMainForm::EventsBtn, "EventsBtn", "Events", "Edit event automation ", "BMP_EVENT", "EventsControls1"},
    {&TMainForm::Popupsbtn, "Popupsbtn", "Popups", "Edit menu popups", "BMP_POPUP", "Popups1"},
    {&TMainForm::FingerBtn, "FingerBtn", "Finger", "Use the DNS/Finger client", "BMP_FINGER",
     "FingerClient1"},
    {&TMainForm::DCCSendBtn, "DCCSendBtn", "File Send", "Send a file", "BMP_DCCSEND", "DCCFileSender1"},
    {&TMainForm::DccChatBtn, "DccChatBtn", "Chat", "DCC Chat with another person", "BMP_CHAT", nullptr},
    {&TMainForm::OptionsBtn, "OptionsBtn", "Prefs", "Set options", "BMP_PREF", "Preferences1"},
}};

// The toolbar styles: 0 text only, 1 icons only, 2 text and icons.
struct TToolbarStyleRow {
  int ToolbarHeight;
  int ButtonHeight;
  Qt::ToolButtonStyle Buttons;
  const char* Logo;
  int LogoFrames;
  int LogoWidth;
  int LogoHeight;
  int LogoTop;
};
// Indexed directly by the style number, so the rows must stay in the order 0, 1, 2 and
// SetToolbarStyle must keep its number within that range.
constexpr TToolbarStyleRow ToolbarStyles[] = {
    {22, 20, Qt::ToolButtonTextOnly, "RAR_UZAZIV", 14, 19, 20, 1},
    {40, 38, Qt::ToolButtonIconOnly, "BMP_VEMBAM", 23, 32, 35, 2},
    {54, 52, Qt::ToolButtonTextUnderIcon, "BMP_VEMBA", 23, 32, 52, 1},
};

constexpr int LogoInterval = 125;
constexpr int Silver = 0xC0C0C0;

}  // namespace

void TMainForm::CreateToolbar(QWidget* Parent) {
  ToolbarPanel = new QWidget(Parent);
  ToolbarPanel->setObjectName(QStringLiteral("ToolbarPanel"));
  auto* buttons = new QHBoxLayout(ToolbarPanel);
  buttons->setContentsMargins(2, 1, 2, 1);
  buttons->setSpacing(1);
  // Sized once and filled later: the click handlers look up their slot by index at the time of the
  // click, so the buttons can be made before the menu items are known.
  FToolbarCommands.resize(ToolbarButtonRows.size());
  for (std::size_t i = 0; i < ToolbarButtonRows.size(); ++i) {
    const TToolbarButtonRow& row = ToolbarButtonRows[i];
    auto* button = new QToolButton(ToolbarPanel);
    this->*row.Button = button;
    button->setObjectName(QString::fromLatin1(row.Name));
    button->setText(QString::fromLatin1(row.Caption));
    button->setToolTip(QString::fromLatin1(row.Hint));
    button->setAutoRaise(true);
    buttons->addWidget(button);
    if (!row.Command) continue;
    connect(button, &QToolButton::clicked, this, [this, i] {
      // An empty slot makes the click do nothing.
      if (QAction* command = FToolbarCommands[i]) command->trigger();
    });
  }
  // "Chat" has no menu item, so its handler is connected here, after the loop has set DccChatBtn.
  connect(DccChatBtn, &QToolButton::clicked, this, [this] { GuardedCall([this] { DccChatBtnClick(); }); });
  buttons->addStretch(1);

  // Not added to the layout: SetToolbarStyle gives the logo its size and its place at the right.
  Animated1 = new TAnimated(ToolbarPanel);
  Animated1->setObjectName(QStringLiteral("Animated1"));
  Animated1->SetInterval(LogoInterval);
  Animated1->SetTransparentColor(Silver);
  Animated1->SetLoop(true);

  LogoPopupMenu = new QMenu(this);
  LogoPopupMenu->setObjectName(QStringLiteral("LogoPopupMenu"));
  LiveChatEventSchedule1 = LogoPopupMenu->addAction(QStringLiteral("Live Chat Event Schedule..."));
  UpdateIRCServerListing1 = LogoPopupMenu->addAction(QStringLiteral("Update IRC Server Listing..."));
}

// Gives the buttons in table order, which is their order on the bar.
std::vector<QToolButton*> TMainForm::ToolbarButtons() const {
  std::vector<QToolButton*> out;
  for (const TToolbarButtonRow& row : ToolbarButtonRows) out.push_back(this->*row.Button);
  return out;
}

// A button runs its item and is enabled exactly while the item is there
// and enabled; the items of the subsystems come after the main window's own.
void TMainForm::BindToolbarButtons() {
  for (std::size_t i = 0; i < ToolbarButtonRows.size(); ++i) {
    const TToolbarButtonRow& row = ToolbarButtonRows[i];
    // A button that is already bound is skipped, so this can run again after more menu items were
    // added without connecting anything twice.
    if (!row.Command || FToolbarCommands[i]) continue;
    QAction* command = menuBar()->findChild<QAction*>(QString::fromLatin1(row.Command));
    (this->*row.Button)->setEnabled(command != nullptr);
    // An item that is not there yet leaves its button disabled and its slot empty; the next run
    // looks again.
    if (!command) continue;
    FToolbarCommands[i] = command;
    QToolButton* button = this->*row.Button;
    button->setEnabled(command->isEnabled());
    // The changed signal comes for any change of the item, so the enabled state is copied afresh
    // each time. With the button as receiver, the connection ends when the button goes.
    connect(command, &QAction::changed, button,
            [button, command] { button->setEnabled(command->isEnabled()); });
  }
}

// The items are looked up by name in the menu bar, after ArrangeMenus has done its work there.
void TMainForm::FinishMenus() {
  ArrangeMenus();
  BindToolbarButtons();
}

void TMainForm::SetToolbarStyle(int Style) {
  // A number outside 0 to 2 falls back to text only, and that corrected value is what ToolbarStyle
  // keeps.
  if (Style < 0 || Style > 2) Style = 0;
  ToolbarStyle = Style;
  const TToolbarStyleRow& row = ToolbarStyles[Style];
  ToolbarPanel->setFixedHeight(row.ToolbarHeight);
  // The logo is stopped and emptied while its bitmap, frame count and size belong to different
  // styles. Whether it was playing is remembered and put back at the end, so a change of style
  // does not lose the busy state.
  const bool playing = Animated1->Play();
  Animated1->SetPlay(false);
  Animated1->SetBitMap(QPixmap());
  const QColor captions = QApplication::palette().color(QPalette::ButtonText);
  for (const TToolbarButtonRow& b : ToolbarButtonRows) {
    QToolButton* button = this->*b.Button;
    button->setFixedHeight(row.ButtonHeight);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, captions);
    button->setPalette(palette);
    button->setToolButtonStyle(row.Buttons);
    if (row.Buttons == Qt::ToolButtonTextOnly) {
      // Text-only buttons drop their icon; the other two styles load it again from the glyph name
      // in the table.
      button->setIcon(QIcon());
    } else {
      button->setIcon(QIcon(ProgramBitmap(b.Glyph)));
      button->setIconSize(QSize(GlyphSize, GlyphSize));
    }
  }
  Animated1->SetFrame(0);
  Animated1->SetFrameCount(row.LogoFrames);
  Animated1->resize(row.LogoWidth, row.LogoHeight);
  Animated1->SetBitMap(ProgramBitmap(row.Logo));
  // Leaves 10 pixels at the right edge: on a panel 800 wide, a logo 32 wide goes to 758. It uses
  // the panel's width at the time of this call.
  Animated1->move(ToolbarPanel->width() - (Animated1->width() + 10), row.LogoTop);
  Animated1->SetPlay(playing);
}

void TMainForm::LogoMouseDown(const QPoint& At) { LogoPopupMenu->popup(At); }

void TMainForm::DccChatBtnClick() {
  TServerWindowForm* form = ActiveConnectionForm(*this);
  // Without an active connection there is nobody to send the offer, so no prompt appears.
  if (!form) return;
  TServerWindow& server = form->Server();
  // Taken before the prompt, because afterwards the server reference alone cannot tell whether its
  // window was closed in the meantime.
  const auto guard = server.LifeGuard();
  std::string nick;
  bool entered = false;
  {
    // The prompt's loop lets the connection's messages run: the window can
    // be closed before it returns, and then stays until this is done.
    TCommandDepth depth(server);
    entered = Prompts().InputQuery("DCC Chat", "Enter nickname of person to chat:", nick);
  }
  // Tested after the inner block has ended, because a window closed during the prompt may go once
  // the depth is released. From there on the server may be used only if the guard says it was not
  // closed.
  if (!entered || nick.empty() || TServerWindow::ClosedMeanwhile(guard)) return;
  // Runs as if typed: the nickname bob gives "/DCC CHAT bob".
  server.ProcessCommand(&server, "/DCC CHAT " + nick);
}

// The figure is read at the moment of the click and shown as a plain number in panel 2.
void TMainForm::HintStatusBarClick() { SetStatusPanelText(2, QString::number(AllocatedMemoryBytes())); }

}  // namespace vemba
