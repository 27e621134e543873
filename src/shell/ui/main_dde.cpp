// The main window's DDE service: offered from its creation to its end,
// answering from the windows of the frame and the torn-off ones.

#include "channels/ui/childwin_form.h"
#include "platform/prompts.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/dde_server.h"
#include "shell/ui/main.h"

#include <QCoreApplication>

namespace vemba {

namespace {

// Registers a DDE server under one service name and later withdraws it. StartDdeServer builds the
// server with an adapter that maps the main form's widgets to server or conversation entries, and
// keeps both only if registration succeeds. StopDdeServer withdraws the name before letting go of
// them.
constexpr const char* DdeServiceName = "VEMBA";

// A null Form, or one of neither kind, gives an empty entry.
TDdeWindow DdeWindowOf(QWidget* Form) {
  if (auto* server = dynamic_cast<TServerWindowForm*>(Form)) return {&server->Server(), nullptr};
  if (auto* conversation = dynamic_cast<TMessageWindowForm*>(Form)) return {nullptr, &conversation->Window()};
  return {};
}

class TMainFormDdeWindows final : public TDdeWindowSource {
 public:
  explicit TMainFormDdeWindows(const TMainForm& Main) : FMain(Main) {}
  // Both lists are walked backwards, frame children first: children A, B and torn-off C, D give B,
  // A, D, C.
  std::vector<TDdeWindow> SearchOrder() const override {
    std::vector<TDdeWindow> out;
    const std::vector<QWidget*> children = FMain.MdiChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) out.push_back(DdeWindowOf(*it));
    for (int i = FMain.TornOffWindows.Count() - 1; i >= 0; --i)
      if (QWidget* w = FMain.TornOffWindows.Objects(i)) out.push_back(DdeWindowOf(w));
    return out;
  }
  TDdeWindow Current() const override { return DdeWindowOf(FMain.CurrentTabWindow()); }

 private:
  const TMainForm& FMain;
};

// The service together with the window list it answers from.
struct TMainDde {
  explicit TMainDde(const TMainForm& Main)
      : Windows(Main), Server(Windows, QCoreApplication::applicationFilePath().toStdString()) {}
  // Must stay declared before Server, whose constructor takes it: members are built in declaration
  // order.
  TMainFormDdeWindows Windows;
  TDdeServer Server;
};

}  // namespace

void TMainForm::StartDdeServer() {
  auto dde = std::make_shared<TMainDde>(*this);
  switch (StartDdeService(DdeServiceName, dde->Server)) {
    case TDdeServiceStart::NoBus:
      return;
    case TDdeServiceStart::NameRefused:
      Prompts().MessageBox("DDE Registration failed.", "VEMBA32", MB_OK | MB_ICONERROR);
      return;
    case TDdeServiceStart::Started:
      // Points at the Server member but shares ownership of the whole TMainDde, so the window list
      // lives as long as the server.
      DdeServer = std::shared_ptr<TDdeServer>(dde, &dde->Server);
      DdeInstance = 1;
      return;
  }
}

void TMainForm::StopDdeServer() {
  if (DdeServer) StopDdeService(DdeServiceName);
  DdeServer.reset();
  DdeInstance = 0;
}

}  // namespace vemba
