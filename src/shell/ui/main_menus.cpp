// The main menu: its items, their order once every subsystem has added its
// own, the IRC menu's side logo, and the commands that open another unit's
// dialog: a new connection, the auto-connect list, the proxy settings, the
// colours of a connection, and the printout of the current window's text.

#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "channels/ui/favourites.h"
#include "foundation/proxy_dialog.h"
#include "server/ui/autoconn.h"
#include "server/ui/netexplorer.h"
#include "shell/ui/mainconn.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "shell/ui/program_bitmaps.h"
#include "textview/ui/colors.h"
#include "textview/ui/txtscrol.h"

#include "platform/prompts.h"

#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>
#include <functional>
#include <initializer_list>

namespace vemba {
namespace {

// A drop-down with the program's logo down its left side, standing on the
// drop-down's bottom edge. The logo is drawn when the drop-down is first
// painted; its width is kept free from the start.
class TLogoMenu final : public QMenu {
 public:
  using QMenu::QMenu;
  void SetLogo(int Width, std::function<QPixmap()> Draw) {
    FDraw = std::move(Draw);
    FLogo = QPixmap();
    setContentsMargins(FDraw ? Width : 0, 0, 0, 0);
    update();
  }

 protected:
  void paintEvent(QPaintEvent* Event) override {
    QMenu::paintEvent(Event);
    if (FLogo.isNull() && FDraw) FLogo = FDraw();
    if (FLogo.isNull()) return;
    QPainter p(this);
    p.drawPixmap(0, height() - FLogo.height(), FLogo);
  }

 private:
  std::function<QPixmap()> FDraw;
  QPixmap FLogo;
};

// The order of each menu's items, by name; "-" is a separator. Items a
// subsystem adds that are not named here follow at the end.
struct TMenuOrder {
  const char* Menu;
  std::initializer_list<const char*> Items;
};
const TMenuOrder MenuOrders[] = {
    {"IRC1",
     {"Connect1", "ServerList1", "AutoConnectSetup1", "ProxySetup1", "-", "PrinterSetup1", "Print1", "-",
      "Exit1"}},
    {"Tools1",
     {"FavoriteChannels1", "WorldWideWebLinks1", "FingerClient1", "IdentServer1", "MediaControlPanel1",
      "BioViewer1", "NotifyWindow1", "FileServer1", "-", "Whiteboard1", "VideoServer1", "-", "Aliases1",
      "EventsControls1", "Popups1", "-", "DCCFileSender1"}},
    {"Options1",
     {"Preferences1", "Colors1", "DownloadExtensionMap1", "PersonalBio1", "TexttoSpeech1",
      "AutoexecCommands1", "DesktopOptions1"}},
    {"Window1", {"Cascade1", "Tile1", "ArrangeIcons1", "MinimizeAll1", "Close1"}},
    {"Help1",
     {"Contents1", "CommandReference1", "Search1", "-", "KnownProblems1", "Updates1", "-", "About1"}},
};

// Puts Menu's items in Order. A separator stands only between two items.
void ArrangeMenu(QMenu& Menu, std::initializer_list<const char*> Order) {
  const QList<QAction*> before = Menu.actions();
  QList<QAction*> items, rest;
  bool separate = false;
  for (const char* name : Order) {
    if (QString::fromLatin1(name) == QLatin1String("-")) {
      separate = !items.isEmpty();
      continue;
    }
    for (QAction* a : before)
      if (!a->isSeparator() && a->objectName() == QLatin1String(name)) {
        if (separate) {
          auto* line = new QAction(&Menu);
          line->setSeparator(true);
          items.push_back(line);
          separate = false;
        }
        items.push_back(a);
        break;
      }
  }
  for (QAction* a : before)
    if (!a->isSeparator() && !items.contains(a)) rest.push_back(a);
  for (QAction* a : before) {
    Menu.removeAction(a);
    if (a->isSeparator() && a->parent() == &Menu) delete a;
  }
  Menu.addActions(items + rest);
}

}  // namespace

// An item of Menu named Name, running Click as a guarded call. The
// connection is the item's own: a menu drops its items' connections to
// itself when they are taken out to be put in order.
static QAction* AddMenuItem(QMenu* Menu, const char* Name, const QString& Text, std::function<void()> Click,
                            const QKeySequence& Key = {}) {
  QAction* item = Menu->addAction(Text);
  item->setObjectName(QString::fromLatin1(Name));
  if (!Key.isEmpty()) item->setShortcut(Key);
  if (Click) QObject::connect(item, &QAction::triggered, item, [Click] { GuardedCall(Click); });
  return item;
}

void TMainForm::CreateMenus() {
  auto* irc = new TLogoMenu(QStringLiteral("&IRC"), menuBar());
  menuBar()->addMenu(irc);
  IRC1 = irc;
  IRC1->setObjectName(QStringLiteral("IRC1"));
  Connect1 = AddMenuItem(IRC1, "Connect1", QStringLiteral("&New IRC Server Connection..."),
                         [this] { Connect1Click(); });
  ServerList1 =
      AddMenuItem(IRC1, "ServerList1", QStringLiteral("Server List..."), [this] { ServerList1Click(); });
  AutoConnectSetup1 = AddMenuItem(IRC1, "AutoConnectSetup1", QStringLiteral("&Auto Connect Setup..."),
                                  [this] { AutoConnectSetup1Click(); });
  ProxySetup1 =
      AddMenuItem(IRC1, "ProxySetup1", QStringLiteral("P&roxy Setup..."), [this] { ProxySetup1Click(); });
  PrinterSetup1 = AddMenuItem(IRC1, "PrinterSetup1", QStringLiteral("Printer &Setup..."),
                              [this] { PrinterSetup1Click(); });
  Print1 = AddMenuItem(IRC1, "Print1", QStringLiteral("&Print..."), [this] { Print1Click(); });
  IRC1->addSeparator();
  Exit1 = AddMenuItem(IRC1, "Exit1", QStringLiteral("E&xit"), [this] { ExitClick(); });

  Tools1 = menuBar()->addMenu(QStringLiteral("&Tools"));
  Tools1->setObjectName(QStringLiteral("Tools1"));
  FavoriteChannels1 = AddMenuItem(Tools1, "FavoriteChannels1", QStringLiteral("&Favorite Channels..."),
                                  [this] { ShowFavouriteChannels(this); });
  Whiteboard1 = AddMenuItem(Tools1, "Whiteboard1", QStringLiteral("Whiteboard...."), nullptr);

  Options1 = menuBar()->addMenu(QStringLiteral("&Options"));
  Options1->setObjectName(QStringLiteral("Options1"));
  Preferences1 = AddMenuItem(
      Options1, "Preferences1", QStringLiteral("&Preferences..."), [this] { PreferencesClick(); },
      QKeySequence(QStringLiteral("Ctrl+Alt+O")));
  Colors1 = AddMenuItem(
      Options1, "Colors1", QStringLiteral("&Colors..."), [this] { Colors1Click(); },
      QKeySequence(QStringLiteral("Ctrl+Alt+C")));
  AutoexecCommands1 =
      AddMenuItem(Options1, "AutoexecCommands1", QStringLiteral("&Autoexec Commands..."), [this] {
        if (OnAutoexecCommands) OnAutoexecCommands();
      });
  DesktopOptions1 = AddMenuItem(Options1, "DesktopOptions1", QStringLiteral("&Desktop Options..."),
                                [this] { DesktopOptions1Click(); });

  Window1 = menuBar()->addMenu(QStringLiteral("&Window"));
  Window1->setObjectName(QStringLiteral("Window1"));
  Cascade1 = AddMenuItem(Window1, "Cascade1", QStringLiteral("&Cascade"), [this] { CascadeClick(); });
  Tile1 = AddMenuItem(Window1, "Tile1", QStringLiteral("&Tile"), [this] { TileClick(); });
  ArrangeIcons1 = AddMenuItem(Window1, "ArrangeIcons1", QStringLiteral("&Arrange Icons"),
                              [this] { ArrangeIconsClick(); });
  MinimizeAll1 =
      AddMenuItem(Window1, "MinimizeAll1", QStringLiteral("&Minimize All"), [this] { MinimizeAllClick(); });
  Close1 = AddMenuItem(Window1, "Close1", QStringLiteral("&Close"), nullptr);
}

void TMainForm::InsertMenuLogo() {
  static_cast<TLogoMenu*>(IRC1)->SetLogo(MenuLogoWidth, [this] {
    if (MenuLogo.isNull()) MenuLogo = ProgramBitmap("BMP_MENULOGO");
    return MenuLogo;
  });
}

void TMainForm::ArrangeMenus() {
  for (const TMenuOrder& order : MenuOrders)
    if (auto* menu = menuBar()->findChild<QMenu*>(QString::fromLatin1(order.Menu)))
      ArrangeMenu(*menu, order.Items);
}

void TMainForm::Connect1Click() { NewConnection(false, ""); }

void TMainForm::ServerList1Click() {
  TNetworkExplorer explorer(this);
  explorer.exec();
}

void TMainForm::AutoConnectSetup1Click() {
  TAutoConnSetupForm dialog(this);
  dialog.exec();
}

void TMainForm::ProxySetup1Click() {
  TProxiesWindow dialog(this);
  dialog.exec();
}

// The scheme goes to the profile and to every view of the connection: the
// status view and each conversation window's, in the frame and torn off.
void TMainForm::Colors1Click() {
  QPointer<TServerWindowForm> server = ActiveConnectionForm(*this);
  if (!server) return;
  TColorScheme scheme = server->TextScroller1->GetColorScheme();
  // The dialog's loop lets the connection's messages run: the window may
  // be gone when it returns.
  if (!ExecuteColorSetup(scheme, this) || !server) return;
  server->TextScroller1->SetColorScheme(scheme);
  SaveColors(*server->TextScroller1, server->Server().FProfileFile);
  for (QWidget* w : AllWindows(*this)) {
    auto* form = dynamic_cast<TMessageWindowForm*>(w);
    if (form && form->Window().ServerWindow() == &server->Server())
      form->TextScroller1->SetColorScheme(scheme);
  }
}

QPrinter& TMainForm::Printer() {
  if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *FPrinter;
}

void TMainForm::PrinterSetup1Click() {
  QPageSetupDialog dialog(&Printer(), this);
  dialog.exec();
}

namespace {

bool RunPrintDialog(QPrinter& Printer, TPrintRange& Range, int MaxPage, bool HasSelection, QWidget* Parent) {
  QPrintDialog dialog(&Printer, Parent);
  dialog.setMinMax(1, MaxPage);
  dialog.setFromTo(1, MaxPage);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, HasSelection);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  switch (dialog.printRange()) {
    case QAbstractPrintDialog::Selection:
      Range.Kind = TPrintRange::Selection;
      break;
    case QAbstractPrintDialog::PageRange:
      Range.Kind = TPrintRange::Pages;
      Range.From = dialog.fromPage();
      Range.To = dialog.toPage();
      break;
    default:
      Range.Kind = TPrintRange::All;
      break;
  }
  return true;
}

// The current window's text view and the title of its printout: a server
// window's caption; for a channel its server's caption, " on " and the
// channel; for another conversation " chatting with " and the target.
TTextScroller* PrintSource(TMainForm& Main, std::string& Caption) {
  QWidget* current = Main.CurrentTabWindow();
  if (auto* server = dynamic_cast<TServerWindowForm*>(current)) {
    Caption = server->Server().Caption;
    return server->TextScroller1;
  }
  if (auto* conversation = dynamic_cast<TMessageWindowForm*>(current)) {
    TMessageWindow& window = conversation->Window();
    const std::string server = window.ServerWindow() ? window.ServerWindow()->Caption : std::string();
    const bool channel = window.Kind() == TWindowKind::Channel;
    Caption = server + (channel ? " on " : " chatting with ") + window.Target();
    return conversation->TextScroller1;
  }
  return nullptr;
}

}  // namespace

void TMainForm::Print1Click() {
  std::string caption;
  QPointer<TTextScroller> view = PrintSource(*this, caption);
  if (!view) return;
  try {
    QPrinter& printer = Printer();
    const int pages = view->GetPrintPageCount(printer);
    TPrintRange range;
    const bool chosen = PrintDialog ? PrintDialog(printer, range, pages, view->Selection().Active())
                                    : RunPrintDialog(printer, range, pages, view->Selection().Active(), this);
    // The dialog's loop lets other windows run: the view may be gone.
    if (!chosen || !view) return;
    view->Print(caption, range, printer);
  } catch (const std::exception&) {
    Prompts().ShowMessage("Unable to send print job!");
  }
}

}  // namespace vemba
