#pragma once
// The channel window's dialogs over a logged-on server window: conversation
// window forms made for the test and freed after it, and a way to tell
// whether an action opened a modal dialog. Every modal dialog is answered
// by the test; none is left waiting.

#include "channels/channel_fixture.h"
#include "channels/ui/childwin_form.h"
#include "server/automation_seam.h"
#include "server/servwin_commands.h"
#include "support/modal_answer.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace vemba::test {

// Runs Action; a modal dialog it opens is rejected at once. True when one
// was opened.
inline bool OpensDialog(const std::function<void()>& Action) {
  bool opened = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      opened = true;
      d->reject();
    }
  });
  timer.start(10);
  Action();
  return opened;
}

class DialogTest : public ChannelTest {
 protected:
  // The user levels are built above the channel windows: the ADDUSER
  // commands the dialogs run are recorded instead.
  void SetUp() override {
    ChannelTest::SetUp();
    AddUserRuns().clear();
    RegisterCommandHandler("ADDUSER", [](TCommandCall& Call) {
      AddUserRuns().push_back(Call.Rest());
      Call.ClearRest();
    });
  }
  void TearDown() override {
    for (auto& f : Forms)
      if (f) delete f.data();
    SetAutomation(nullptr);
    RegisterCommandHandler("ADDUSER", nullptr);
    ChannelTest::TearDown();
  }
  static std::vector<std::string>& AddUserRuns() {
    static std::vector<std::string> runs;
    return runs;
  }
  TMessageWindowForm* Make(TWindowKind Kind, const std::string& Target) {
    auto* form = TMessageWindowForm::CreateWindow(nullptr, *Win, Target, Kind);
    Forms.emplace_back(form);
    SentLines();
    View.Lines.clear();
    return form;
  }
  std::vector<QPointer<TMessageWindowForm>> Forms;
};

}  // namespace vemba::test
