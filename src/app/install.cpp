// Each subsystem above the server adds its registrations here, and nowhere
// else: a lower floor only offers the table or seam.

#include "app/install.h"

#include "automation/alias_commands.h"
#include "automation/engine.h"
#include "platform/dde.h"
#include "services/dccsend.h"
#include "services/extmap.h"
#include "services/fetch.h"
#include "services/ui/dccchat_install.h"
#include "services/ui/dccfile_window.h"
#include "services/ui/dccwin.h"
#include "services/ui/finger_form.h"
#include "services/ui/ident_form.h"
#include "services/ui/lookup_install.h"
#include "services/ui/media_install.h"
#include "services/ui/media_player.h"
#include "services/ui/url_install.h"
#include "services/url.h"
#include "shell/ui/alias_host.h"
#include "shell/ui/help_window.h"
#include "shell/ui/main.h"

#include <QApplication>
#include <QClipboard>

namespace vemba {
namespace {

struct TStartupForm {
  const char* Name;
  void (*Create)(TMainForm& Form);
};

// Filled by the units that build them; until then the slot does nothing.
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
void CreateNotifyWindow(TMainForm&) {}
void CreateMediaPlayer(TMainForm& Form) {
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
    {"IdentServerForm", CreateIdentServer}, {"FingerClient", CreateFingerWindow},
    {"NotifyWindow", CreateNotifyWindow},   {"IrcMediaPlayer", CreateMediaPlayer},
    {"UrlCatcher", CreateUrlCatcher},       {"DCCFileWindow", CreateDccFileWindow},
};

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

}  // namespace

void CreateStartupForms(TMainForm& Form) {
  for (const TStartupForm& f : StartupForms) f.Create(Form);
}

void InstallProgram(TMainForm& Form) {
  InstallProgramWindows(Form);
  InstallDccWindows();
  Form.OnTimeOut = [previous = Form.OnTimeOut] {
    if (previous) previous();
    CheckDccSendTimeOuts();
  };
  InstallDccChat(Form, Form.ExtMapList);
  InstallWebSubsystem(&Form, Form.UrlHistory, Form.Tools1);
  SetBrowserDde(&BusBrowserDde);
  // Downloads go where the user's extension map sends received files.
  SetFetchExtMap([](const std::string& FileName, std::string& Program, std::string& Folder) {
    GetDirectory("", FileName, Program, Folder);
  });
  InstallLookupSubsystem(Form.Tools1);
  InstallMediaSubsystem(&Form, Form.Tools1, Form.Options1);
  SetPlayMediaHook(PlayMediaWithPlayers);
  SetSoundPathHook(TakeSoundPath);
  InstallAliasEngine(ProgramFacts(Form));
  InstallAliasCommands(MainAliasCommandHost(Form));
  InstallHelp(Form);
}

}  // namespace vemba
