/*
 * Carries out, with the main window's real forms and dialog, what the connection code asks of its
 * host. InstallServerRegistry makes one host object, registers it and points the main window's
 * startup and link file hooks at the connection code. Requests about a server window first find
 * its form through FormOf and then use the main window's own functions. Forms holds replaceable
 * functions for making and finding forms; an empty one falls back to the defaults here.
 */
#include "shell/ui/mainconn.h"

#include "platform/text.h"
#include "server/servwin.h"
#include "server/ui/connect.h"
#include "server/ui/servwin_form.h"
#include "shell/main_settings.h"
#include "shell/ui/main.h"

#include <QComboBox>
#include <QDialog>
#include <QSignalBlocker>

#include <memory>

namespace vemba {
namespace {

// Shared by all hosts, since it belongs to the file and not to an object.
TServerWindowForms Forms;

std::vector<std::string> ComboItems(const QComboBox* Combo) {
  std::vector<std::string> out;
  for (int i = 0; i < Combo->count(); ++i) out.push_back(TypedText(Combo->itemText(i)));
  return out;
}

std::vector<QWidget*> TornOffForms(const TMainForm& Main) {
  std::vector<QWidget*> out;
  for (int i = 0; i < Main.TornOffWindows.Count(); ++i)
    if (QWidget* w = Main.TornOffWindows.Objects(i)) out.push_back(w);
  // Entries without a window are skipped, so callers get no null pointers.
  return out;
}

QWidget* DefaultFormOf(TMainForm& Main, TServerWindow& Server) {
  std::vector<QWidget*> windows = Main.MdiChildren();
  std::vector<QWidget*> tornOff = TornOffForms(Main);
  windows.insert(windows.end(), tornOff.begin(), tornOff.end());
  // Matches by the identity of the server object, searching the frame's windows first and then the
  // torn-off ones. Windows of other kinds fail the cast.
  for (QWidget* w : windows)
    if (auto* form = dynamic_cast<TServerWindowForm*>(w); form && &form->Server() == &Server) return form;
  return nullptr;
}

TServerWindow* DefaultCreate(TMainForm& Main, const std::string& ProfileFile) {
  return &TServerWindowForm::CreateServerWindow(Main.MdiArea(), ProfileFile)->Server();
}

}  // namespace

// Replaces the whole set: a function left empty in NewForms goes back to its default.
void SetServerWindowForms(TServerWindowForms NewForms) { Forms = std::move(NewForms); }

bool TMainFormConnHost::RunConnectionDialog(const std::string& ProfileFile, bool Show,
                                            TConnectionSettings& Settings) {
  TConnectionDialog dialog(&FMain);
  if (!ProfileFile.empty()) {
    dialog.FProfileFile = ProfileFile;
    dialog.LoadProfile();
  }
  // With Show false the dialog is never displayed but still does the work: the profile is loaded
  // into its fields and the settings are read from them. Cancelling returns false and leaves
  // Settings untouched.
  if (Show && dialog.exec() != QDialog::Accepted) return false;
  Settings.ProfileFile = dialog.FProfileFile;
  Settings.ConnectionItems = ComboItems(dialog.ConnectionCombo);
  Settings.NetworkItems = ComboItems(dialog.NetworkCombo);
  Settings.User = dialog.UserSection();
  return true;
}

TServerWindow* TMainFormConnHost::MakeServerWindow(const std::string& ProfileFile) {
  return Forms.Create ? Forms.Create(FMain, ProfileFile) : DefaultCreate(FMain, ProfileFile);
}

QWidget* TMainFormConnHost::FormOf(TServerWindow& Server) const {
  return Forms.FormOf ? Forms.FormOf(FMain, Server) : DefaultFormOf(FMain, Server);
}

void TMainFormConnHost::ShowSettings(TServerWindow& Server, const TConnectionSettings& Settings) {
  auto* form = dynamic_cast<TServerWindowForm*>(FormOf(Server));
  // There may be no form, or an installed FormOf may give a widget of another class; then there is
  // no combo box to fill.
  if (!form) return;
  // Choosing a network in the form loads its servers over the window's
  // entry; filling the list is no choice, and the entry stays.
  const QSignalBlocker block(form->NetworkCombo);
  form->NetworkCombo->clear();
  for (const std::string& n : Settings.NetworkItems) form->NetworkCombo->addItem(DisplayText(n));
  form->NetworkCombo->setEditText(DisplayText(Server.NetworkText));
}

void TMainFormConnHost::TileWindows() { FMain.TileClick(); }

void TMainFormConnHost::BringToFront(TServerWindow& Server) {
  if (QWidget* form = FormOf(Server)) FMain.BringWindowToFront(form);
}

bool TMainFormConnHost::IsTornOff(TServerWindow& Server) const {
  QWidget* form = FormOf(Server);
  return form && FMain.IsTornOff(form);
}

// A server window without a form counts as one of the frame's.
std::vector<TServerWindow*> TMainFormConnHost::FrameServerWindows() const {
  std::vector<TServerWindow*> out;
  // Together with TornOffServerWindows this splits the server windows in two: each is in exactly
  // one list, in the order of ServerWindows.
  for (TServerWindow* w : TServerWindow::ServerWindows())
    if (!IsTornOff(*w)) out.push_back(w);
  return out;
}

std::vector<TServerWindow*> TMainFormConnHost::TornOffServerWindows() const {
  std::vector<TServerWindow*> out;
  for (TServerWindow* w : TServerWindow::ServerWindows())
    if (IsTornOff(*w)) out.push_back(w);
  return out;
}

void InstallServerRegistry(TMainForm& Main) {
  // The lambda below holds a share of the host, which keeps it alive after this function returns
  // and until the main window is destroyed.
  auto host = std::make_shared<TMainFormConnHost>(Main);
  SetMainConnHost(host.get());
  Main.OnStartup = [] { WMStartup(CommandLineArguments()); };
  Main.OnOpenLinkFile = [](const std::string& FileName) { WMOpenLinkFile(FileName); };
  QObject::connect(&Main, &QObject::destroyed, [host]() mutable {
    // The registered pointer is cleared first, so nothing can reach the host while its windows and
    // then the host itself are released.
    SetMainConnHost(nullptr);
    host->OwnedWindows.clear();
    host.reset();
  });
}

}  // namespace vemba
