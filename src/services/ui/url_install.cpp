/*
 * Connects the link catcher, the web browser and the page fetcher to the rest of the program.
 * InstallWebSubsystem hands over callbacks and registers the commands without building the catcher
 * window. The window is made on first need through TheUrlCatcherWindow or BuiltUrlCatcher, and its
 * model is published with SetUrlCatcherModel for as long as it lives.
 */
#include "services/ui/url_install.h"

#include "channels/childwin.h"
#include "foundation/utils.h"
#include "platform/ui/form_builders.h"
#include "server/fetch_record.h"
#include "server/servwin_commands.h"
#include "server/url_browser.h"
#include "server/utility_ini.h"
#include "services/fetch.h"
#include "services/ui/fetch_window.h"
#include "services/ui/url_catcher.h"
#include "services/url.h"
#include "textview/line_codes.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QUrl>

namespace vemba {

namespace {

// QPointer turns null when the window is destroyed, so a later call can build a new one.
QPointer<TUrlCatcher>& Catcher() {
  static QPointer<TUrlCatcher> catcher;
  return catcher;
}

// FETCH [address]: a page for the sender; without an address in a
// conversation window, the channel's MOTD.
void FetchCommand(TCommandCall& Call) {
  std::string address = Call.NextWord();
  auto* window =
      Call.Kind == TSenderKind::Conversation ? dynamic_cast<TMessageWindow*>(Call.Window) : nullptr;
  if (window) {
    const std::string target = AsciiLowerCase(window->Target());
    if (address.empty()) {
      MakeChannelMotdUrl(window->FTopic, target, address);
      if (address.empty()) address = ".motd";
    }
    // A word without "://" names a page of the channel. For the target "Chat", the word "rules"
    // gives the MOTD base followed by "chat.rules"; ".rules" gives the same.
    if (address.find("://") == std::string::npos) {
      if (address[0] != '.') address = "." + address;
      address = ChannelMotdBase() + target + address;
    }
  }
  // Reached with nothing to fetch only outside a conversation window, since a window falls back to
  // ".motd".
  if (address.empty()) return;
  TFetchRequester requester;
  requester.PageReceiver = window ? FetchReceiverOf(window) : NullWindow;
  auto guard = Call.Server.LifeGuard();
  TServerWindow* server = &Call.Server;
  // An error can arrive after the server window has closed, so the guard is tested before the
  // pointer is used.
  requester.ErrorLine = [guard, server](const std::string& Line) {
    if (!guard.expired()) server->DisplayMessage(TypeTag(mtError) + Line);
  };
  FetchUrl(requester, address);
}

// The browser settings are the catcher's.
void OpenInBrowser(const std::string& Url) {
  // Called for its effect: the catcher is built if need be, which loads the browser settings
  // before BrowseUrl runs.
  BuiltUrlCatcher();
  BrowseUrl(Url);
}

// LOADURL address: the address in the web browser.
void LoadUrlCommand(TCommandCall& Call) {
  const std::string address = Call.Rest();
  Call.ClearRest();
  OpenInBrowser(address);
}

}  // namespace

std::string ChannelMotdBase() {
  std::string base = ReadProfileString(UtilityIniName, "Fetch", "MotdBase", "http://motd.vemba32.org/");
  // The empty test must come first, as back() needs at least one character. A value ending in
  // "motd" becomes "motd/".
  if (base.empty() || base.back() != '/') base += '/';
  return base;
}

void CreateUrlCatcherWindow(QWidget* Main, const std::string& IniFileName) {
  if (Catcher()) return;
  auto* catcher = new TUrlCatcher(Main, IniFileName);
  Catcher() = catcher;
  SetUrlCatcherModel(&catcher->Model);
  // Withdraws the published model pointer, which would otherwise outlive the window holding the
  // model.
  QObject::connect(catcher, &QObject::destroyed, [] { SetUrlCatcherModel(nullptr); });
}

TUrlCatcher* UrlCatcherWindow() { return Catcher(); }

TUrlCatcher* TheUrlCatcherWindow() {
  if (!Catcher()) BuildForm("UrlCatcher");
  // Covers a builder that made no window, so callers can use the result without a null test.
  if (!Catcher()) CreateUrlCatcherWindow(nullptr);
  return Catcher();
}

TUrlCatcherModel& BuiltUrlCatcher() {
  // An installed model wins, even if it does not belong to the catcher window.
  if (TUrlCatcherModel* model = UrlCatcher()) return *model;
  return TheUrlCatcherWindow()->Model;
}

void ShowUrlCatcher() {
  TUrlCatcher* catcher = TheUrlCatcherWindow();
  catcher->show();
  catcher->raise();
  catcher->activateWindow();
}

void InstallWebSubsystem(QWidget* Main, TStringList& History, QMenu* Tools) {
  // Built at start only when it catches: until then there is nothing to
  // catch for.
  SetUrlCatcher([](const std::string& Text) {
    // Does not build the window: without a model, or with catching off, the chat text is dropped.
    if (TUrlCatcherModel* model = UrlCatcher(); model && model->EnableCatcher) model->CatchUrls(Text);
  });
  TUrlBrowser browser;
  browser.Open = OpenInBrowser;
  // Asking for the selection does not build the window either, since a new one has nothing
  // selected. BrowserPage does build it, because it needs the settings.
  browser.SelectedUrl = [] { return Catcher() ? Catcher()->SelectedUrl() : std::string(); };
  browser.BrowserPage = [](int Mode) {
    std::string value;
    BuiltUrlCatcher().GetBrowserUrl(Mode, value);
    return value;
  };
  SetUrlBrowser(std::move(browser));
  SetUrlOpener(
      [](const std::string& Url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(Url))); });
  RegisterCommandHandler("FETCH", FetchCommand);
  RegisterCommandHandler("LOADURL", LoadUrlCommand);
  // Only the address is handed over, so History must outlive its use by the web side.
  SetUrlHistoryList(&History);
  SetFetchWindowParent(Main);
  LoadFetchOptions();
  if (Tools) {
    QAction* links = Tools->addAction(QStringLiteral("&World Wide Web Links..."));
    links->setObjectName(QStringLiteral("WorldWideWebLinks1"));
    links->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+W")));
    QObject::connect(links, &QAction::triggered, links, [] { GuardedCall(ShowUrlCatcher); });
  }
}

}  // namespace vemba
