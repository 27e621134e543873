// The program's start and end: one instance per settings folder, the
// start-up forms in their order, the start message, the loop.

#include "platform/paths.h"
#include "platform/signals.h"
#include "platform/ui/widget_prompts.h"
#include "shell/ui/mainconn.h"
#include "server/ui/servwin_form.h"
#include "platform/instance.h"
#include "shell/main_settings.h"
#include "shell/ui/main.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace vemba {
namespace {

// The tool windows that live for the whole run, created right after the
// main window in this order; each one's own unit fills its creator.
void CreateIdentServerForm() {}
void CreateFingerClient() {}
void CreateNotifyWindow() {}
void CreateIrcMediaPlayer() {}
void CreateUrlCatcher() {}
void CreateDccFileWindow() {}

struct TStartupForm {
  const char* Name;
  void (*Create)();
};
constexpr TStartupForm StartupForms[] = {
    {"IdentServerForm", CreateIdentServerForm}, {"FingerClient", CreateFingerClient},
    {"NotifyWindow", CreateNotifyWindow},       {"IrcMediaPlayer", CreateIrcMediaPlayer},
    {"UrlCatcher", CreateUrlCatcher},           {"DCCFileWindow", CreateDccFileWindow},
};

void DeleteMenuLogo() {}

// A link file named relative to the second start's folder means the same
// file to the running instance, whose folder may differ.
std::string AbsoluteLinkName(const std::string& Name) {
  if (Name.empty()) return Name;
  return QFileInfo(QString::fromLocal8Bit(Name.c_str())).absoluteFilePath().toLocal8Bit().toStdString();
}

}  // namespace

void AcceptHandedOverLinkFile(TMainForm& Form, const std::string& Name) {
  if (Form.isMinimized()) Form.showNormal();
  Form.raise();
  Form.activateWindow();
  if (!Name.empty())
    PostMessage(ApplicationHandle(), WM_OPENLINKFILE, StoreHandedOverName(Name),
                static_cast<LPARAM>(Name.size() + 3));
}

void InstallProgramWindows(TMainForm& Form) {
  InstallServerRegistry(Form);
  // The registry's server windows are the main window's own forms.
  SetServerWindowForms({[](TMainForm& Main, const std::string& ProfileFile) {
                          return &CreateServerWindowForm(Main, ProfileFile)->Server();
                        },
                        {}});
  // A JOIN or a private message opens its conversation window in the frame.
  InstallConversationWindows(Form);
}

int RunApplication(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VEMBA32"));
  QApplication::setApplicationDisplayName(QStringLiteral("VEMBA32"));
  SetApplicationHelpFile("Vemba32.hlp");
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  SetCommandLineArguments(args);
  InstallWidgetServices();
  ProgramFolder();  // creates the folder on first start

  const std::string socketPath = InstanceSocketPath();
  switch (HandOverToRunningInstance(socketPath, args.empty() ? std::string() : AbsoluteLinkName(args[0]))) {
    case THandOverResult::Delivered:
      return 0;
    case THandOverResult::Refused:
      std::fprintf(stderr, "VEMBA32: the running instance did not take the link file\n");
      return 1;
    case THandOverResult::NoInstance:
      break;
  }

  QApplication::setQuitOnLastWindowClosed(false);
  TMainForm form;
  form.SetQuitOnClose(true);
  for (const TStartupForm& f : StartupForms) f.Create();
  InstallProgramWindows(form);

  TInstanceServer instance([&form](const std::string& Name) { AcceptHandedOverLinkFile(form, Name); });
  if (!socketPath.empty() && !instance.Listen(socketPath))
    std::fprintf(stderr, "VEMBA32: no hand-over socket; later starts run on their own\n");

  // SIGTERM and SIGINT close the main window as the user would.
  InstallTerminateHandler([&form] { form.close(); });
  form.show();
  PostMessage(form.Handle(), WM_STARTUP);
  int rc = QApplication::exec();
  SetApplicationTerminated(true);
  RemoveConversationWindows(form);
  instance.Close();
  DeleteMenuLogo();
  return rc;
}

}  // namespace vemba
