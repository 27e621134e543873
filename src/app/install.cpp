// Each subsystem above the server adds its registrations here, and nowhere
// else: a lower floor only offers the table or seam.

#include "app/install.h"

#include "automation/alias_commands.h"
#include "automation/engine.h"
#include "automation/script_host.h"
#include "automation/ui/alias_window.h"
#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "channels/childwin_playfile.h"
#include "automation/ui/popup_install.h"
#include "platform/dde.h"
#include "platform/ui/form_builders.h"
#include "script/ui/debugger.h"
#include "script/ui/script_window_system.h"
#include "server/ui/servwin_form.h"
#include "services/dccsend.h"
#include "services/extmap.h"
#include "services/fetch.h"
#include "services/ident.h"
#include "services/ui/dccchat_install.h"
#include "services/ui/dccfile_window.h"
#include "services/ui/dccwin.h"
#include "services/ui/finger_form.h"
#include "services/ui/fserver_install.h"
#include "services/ui/ident_form.h"
#include "services/ui/lookup_install.h"
#include "services/ui/media_install.h"
#include "services/ui/media_player.h"
#include "services/ui/motd_install.h"
#include "services/ui/url_install.h"
#include "services/ui/video_window.h"
#include "server/ui/servwin_form.h"
#include "services/url.h"
#include "server/utility_ini.h"
#include "server/ui/notify_window.h"
#include "shell/ui/alias_host.h"
#include "shell/ui/help_window.h"
#include "shell/ui/main.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>

namespace vemba {
namespace {

// A tool window of the whole run: how it is built, and whether the settings
// need it from the start. The others are built when first shown or needed.
struct TStartupForm {
  const char* Name;
  void (*Create)(TMainForm& Form);
  bool (*NeededAtStart)();
};

bool Never() { return false; }
// A listening ident server answers from the start.
bool IdentListens() { return ReadIdentSettings().Enabled; }
// The catcher catches from the first line of chat.
bool UrlCatching() { return UrlCatchingEnabled(UtilityIniName); }

void CreateIdentServer(TMainForm& Form) { CreateIdentServerForm(&Form); }
void CreateFingerWindow(TMainForm& Form) {
  TFingerClient* finger = CreateFingerClient(&Form);
  finger->OnShownChanged = [&Form, finger](bool Shown) {
    if (Shown)
      Form.AddWindowTab(finger, finger->windowTitle().toStdString());
    else
      Form.RemoveWindowTab(finger);
  };
}
void CreateNotifyWindow(TMainForm& Form) { ::vemba::CreateNotifyWindow(&Form); }
void CreateMediaPlayer(TMainForm& Form) {
  if (IrcMediaPlayer()) return;
  CreateIrcMediaPlayer(&Form, [&Form] { return Form.CurrentTabWindow(); });
  // The play button names the window of the tab the user selects.
  Form.OnCurrentWindowChanged = [previous = Form.OnCurrentWindowChanged] {
    if (previous) previous();
    if (TIrcMediaPlayer* player = IrcMediaPlayer()) player->UpdatePlayTarget();
  };
}
void CreateUrlCatcher(TMainForm& Form) { CreateUrlCatcherWindow(&Form); }
void CreateDccFileWindow(TMainForm& Form) { ::vemba::CreateDccFileWindow(static_cast<QWidget*>(&Form)); }

constexpr TStartupForm StartupForms[] = {
    {"IdentServerForm", CreateIdentServer, IdentListens}, {"FingerClient", CreateFingerWindow, Never},
    {"NotifyWindow", CreateNotifyWindow, Never},          {"IrcMediaPlayer", CreateMediaPlayer, Never},
    {"UrlCatcher", CreateUrlCatcher, UrlCatching},        {"DCCFileWindow", CreateDccFileWindow, Never},
};

// The file server's window lives in the frame with a tab, like the others.
TFileServerMounts FileServerMounts(TMainForm& Form) {
  TFileServerMounts m;
  m.Tools = Form.Tools1;
  m.Options = Form.Options1;
  m.Main = &Form;
  m.Host = [&Form](QWidget* W) {
    Form.AddMdiChild(W);
    Form.AddWindowTab(W, W->windowTitle().toStdString());
    Form.SetActivateHandler(W, [&Form, W] { Form.SelectWindowTab(W); });
    W->show();
  };
  m.Remove = [&Form](QWidget* W) { Form.RemoveWindowTab(W); };
  m.Show = [&Form](QWidget* W) { Form.BringWindowToFront(W); };
  m.OnTimeOut = &Form.OnTimeOut;
  m.Printer = [&Form]() -> QPrinter& { return Form.Printer(); };
  return m;
}

// What the alias engine's identifiers read of the main window and the
// desktop.
TProgramFacts ProgramFacts(TMainForm& Form) {
  TProgramFacts facts;
  facts.Title = [&Form] { return Form.windowTitle().toStdString(); };
  facts.ClipText = [] { return QApplication::clipboard()->text().toStdString(); };
  return facts;
}

// A browser's DDE service is asked over the session bus, as every other.
class TBusBrowserDde final : public TBrowserDde {
 public:
  bool Request(const std::string& Service, const std::string& Topic, const std::string& Item,
               std::string& Answer) override {
    return DdeRequest(Service, Topic, Item, Answer);
  }
};
TBusBrowserDde BusBrowserDde;

// The connection of the main window's current tab: a server window, or the
// server window of a conversation window; none for any other window.
TServerWindow* CurrentTabConnection(TMainForm& Form) {
  QWidget* current = Form.CurrentTabWindow();
  if (auto* server = dynamic_cast<TServerWindowForm*>(current)) return &server->Server();
  if (auto* conversation = dynamic_cast<TMessageWindowForm*>(current))
    return conversation->Window().ServerWindow();
  return nullptr;
}

}  // namespace

void CreateStartupForms(TMainForm& Form) {
  for (const TStartupForm& f : StartupForms) {
    SetFormBuilder(f.Name, [main = QPointer<TMainForm>(&Form), create = f.Create] {
      if (main) create(*main);
    });
    if (f.NeededAtStart()) f.Create(Form);
  }
}

void InstallProgram(TMainForm& Form) {
  InstallMainWindow(Form);
  InstallProgramWindows(Form);
  InstallDccWindows();
  Form.OnTimeOut = [previous = Form.OnTimeOut] {
    if (previous) previous();
    CheckDccSendTimeOuts();
  };
  InstallVideoViewer(&Form, Form.OnTimeOut, Form.Tools1);
  InstallDccChat(Form, Form.ExtMapList);
  InstallWebSubsystem(&Form, Form.UrlHistory, Form.Tools1);
  InstallMotdPanelServices();
  SetBrowserDde(&BusBrowserDde);
  // Downloads go where the user's extension map sends received files.
  SetFetchExtMap([](const std::string& FileName, std::string& Program, std::string& Folder) {
    GetDirectory("", FileName, Program, Folder);
  });
  InstallLookupSubsystem(Form.Tools1);
  InstallMediaSubsystem(&Form, Form.Tools1, Form.Options1);
  SetPlayMediaHook(PlayMediaWithPlayers);
  SetPlayWaveHook([main = QPointer<TMainForm>(&Form)](TServerWindow* Server, const std::string& File) {
    if (main) main->PlayWaveFile(Server, File);
  });
  SetSoundPathHook(TakeSoundPath);
  InstallFileServerSubsystem(FileServerMounts(Form));
  InstallPlayFileCommands();
  InstallNotifyWindow(Form.Tools1);
  InstallAliasEngine(ProgramFacts(Form));
  InstallAliasCommands(MainAliasCommandHost(Form));
  InstallScriptCommands();
  InstallScriptWindows(&Form);
  InstallAliasEditor(Form.Tools1, &Form, [&Form] { return CurrentTabConnection(Form); });
  InstallScriptDebugger([&Form] { return CurrentTabConnection(Form); });
  InstallAutomationEditors(Form.Tools1, [&Form] { return CurrentTabConnection(Form); });
  InstallHelp(Form);
  Form.FinishMenus();
}

}  // namespace vemba
