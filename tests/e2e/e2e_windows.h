#pragma once
// What the end-to-end tests of the windows share: a shown main window, a
// server window set up to log on to a local server, and its status text.

#include "server/servwin.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "shell/ui/main.h"

#include "shell/main_windows_fixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

namespace vemba::test {

// The logon of S as Nick to the server on 127.0.0.1:Port.
inline void SetLocalUser(TServerWindow& S, const std::string& Nick, int Port) {
  S.FNick = Nick;
  S.FUserName = Nick.substr(0, 8);
  S.FRealName = "Test " + Nick;
  S.ConnectionText = "127.0.0.1:" + std::to_string(Port);
}

// A server window form in Area, shown, set to log on as Nick to the server on
// 127.0.0.1:Port.
inline TServerWindowForm* LocalServerForm(QMdiArea& Area, const std::string& Nick, int Port) {
  Area.resize(800, 600);
  Area.show();
  TServerWindowForm* form = TServerWindowForm::CreateServerWindow(&Area, "");
  SetLocalUser(form->Server(), Nick, Port);
  return form;
}

// A server window form of Main, logged on as Nick to the server on
// 127.0.0.1:Port through its Connect button; null when it is not logged on
// within 15 s. Prepare runs on the window before it connects.
inline QPointer<TServerWindowForm> LoggedOnServerForm(
    TMainForm& Main, const std::string& Nick, int Port,
    const std::function<void(TServerWindow&)>& Prepare = nullptr) {
  QPointer<TServerWindowForm> form = CreateServerWindowForm(Main, "");
  if (Prepare) Prepare(form->Server());
  SetLocalUser(form->Server(), Nick, Port);
  form->ConnectBtn->click();
  if (!WaitUntil([&] { return form && form->Server().FLoggedOn; }, 15000)) return nullptr;
  return form;
}

// Every line of the status view, each ended by a line feed.
inline std::string StatusText(TServerWindowForm& Form) {
  std::string all;
  for (int i = 0; i < statusview::TextCount(Form.TextScroller1); ++i)
    all += statusview::Text(Form.TextScroller1, i) + "\n";
  return all;
}

inline bool StatusShows(TServerWindowForm& Form, const std::string& Text) {
  return StatusText(Form).find(Text) != std::string::npos;
}

// A main window without settings, with its own wiring, shown and active.
inline std::unique_ptr<TMainForm> ShownMainForm() {
  RemoveUtilityIni();
  auto main = std::make_unique<TMainForm>();
  InstallMainWindow(*main);
  main->resize(900, 650);
  main->show();
  QApplication::setActiveWindow(main.get());
  return main;
}

}  // namespace vemba::test
