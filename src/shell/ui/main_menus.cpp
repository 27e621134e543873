// The commands of the main menu that open another unit's dialog: a new
// connection, the auto-connect list, the proxy settings, the colours of a
// connection, and the printout of the current window's text.

#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "foundation/proxy_dialog.h"
#include "server/ui/autoconn.h"
#include "server/ui/netexplorer.h"
#include "shell/ui/mainconn.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "textview/ui/colors.h"
#include "textview/ui/txtscrol.h"

#include "platform/prompts.h"

#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>

namespace vemba {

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
