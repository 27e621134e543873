// The program's start and end: one instance per settings folder, the
// start-up forms in their order, the start message, the loop.

#include "app/install.h"
#include "app/program_entry.h"
#include "platform/font_setup.h"
#include "platform/instance.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/signals.h"
#include "platform/ui/widget_prompts.h"
#include "shell/main_settings.h"
#include "shell/ui/main.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace vemba {
namespace {

void DeleteMenuLogo() {}

// A link file named relative to the second start's folder means the same
// file to the running instance, whose folder may differ.
std::string AbsoluteLinkName(const std::string& Name) {
  if (Name.empty()) return Name;
  return QFileInfo(QString::fromLocal8Bit(Name.c_str())).absoluteFilePath().toLocal8Bit().toStdString();
}

}  // namespace

int RunApplication(int argc, char** argv, void (*WaitForFonts)()) {
  // The font configuration is read while Qt starts and the main window is
  // built, up to its first text.
  std::optional<TFontSetup> fonts;
  if (WaitForFonts)
    fonts.emplace(WaitForFonts);
  else
    fonts.emplace();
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
  // From the close that ends the run until every window is gone (the tool
  // windows save as they are destroyed with the main window), the settings
  // written are held: each file is rewritten once, and not at all when
  // nothing in it changed.
  std::optional<TProfileBatch> quitWrites;
  TMainForm form;
  form.SetQuitOnClose(true);
  form.OnQuitClose = [&quitWrites](bool Begins) {
    if (Begins)
      quitWrites.emplace();
    else
      quitWrites.reset();
  };
  CreateStartupForms(form);
  InstallProgram(form);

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

int RunLaunchedApplication(int argc, char** argv, const TProgramStart* Start) {
  if (!Start || Start->Interface != ProgramInterface) {
    std::fprintf(stderr, "VEMBA32: cannot start: %s is of another version than the launcher\n",
                 ProgramLibrary);
    return LaunchFailed;
  }
  return RunApplication(argc, argv, Start->WaitForFonts);
}

}  // namespace vemba
