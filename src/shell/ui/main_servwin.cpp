// The server windows inside the main window: each server window form is an
// MDI child of the frame with a tab of its own from creation to close, its
// caption on the tab, its unseen text marking the tab, and its connect
// attempts animating the toolbar's logo.

#include "server/ui/servwin_form.h"
#include "platform/ui/mdi.h"
#include "shell/ui/main.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace vemba {
namespace {

// The tab bar follows every server window form of the one main window.
class TMainFormFrame final : public TServerFormFrame {
 public:
  void FormCreated(TServerWindowForm& Form, const std::string& Caption) override {
    if (MainForm) MainForm->AddWindowTab(&Form, Caption);
  }
  void CaptionChanged(TServerWindowForm& Form, const std::string& Caption) override {
    if (MainForm) MainForm->RenameWindowTab(&Form, Caption);
  }
  void FormActivated(TServerWindowForm& Form) override {
    if (MainForm) MainForm->SelectWindowTab(&Form);
  }
  void FormClosing(TServerWindowForm& Form) override {
    if (MainForm) MainForm->RemoveWindowTab(&Form);
  }
  void ActivityChanged(TServerWindowForm& Form) override {
    if (MainForm) MainForm->RefreshWindowTab(&Form);
  }
};

// The program-wide services of the connections that the main window gives.
class TMainServerHost final : public TServerHost {
 public:
  void SetBusy(bool Busy) override {
    if (MainForm) MainForm->SetBusy(Busy);
  }
  void ArrangeWindows(bool Tile) override {
    if (!MainForm) return;
    if (Tile)
      MainForm->TileClick();
    else
      MainForm->CascadeClick();
  }
  // The command that asks runs inside a window the close takes away.
  void ExitProgram() override {
    if (MainForm) PostCall(MainForm, [] { MainForm->ExitClick(); });
  }
};

TMainFormFrame Frame;
TMainServerHost Host;

}  // namespace

void InstallServerWindows(TMainForm& Main) {
  (void)Main;
  SetServerFormFrame(&Frame);
  SetServerHost(&Host);
}

void RemoveServerWindows(TMainForm& Main) {
  if (MainForm != &Main) return;
  if (&ServerFormFrame() == &Frame) SetServerFormFrame(nullptr);
  if (&ServerHost() == &Host) SetServerHost(nullptr);
}

bool ServerWindowHasActivity(const QWidget* Form) {
  auto* form = dynamic_cast<const TServerWindowForm*>(Form);
  return form && form->Server().FActivity;
}

QMdiSubWindow* NewServerSubWindow(QWidget* Form) {
  auto* form = dynamic_cast<TServerWindowForm*>(Form);
  if (!form) return nullptr;
  auto* sub = new TServerSubWindow;
  sub->setWindowFlags(MdiSubWindowFlags);
  sub->setWidget(form);
  sub->Form = form;
  // The sub-window frees the form with itself, and only once no command of
  // the form runs.
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  return sub;
}

QMdiSubWindow* ShowInFrame(TMainForm& Main, QWidget* Form, std::function<void()> Activate,
                           Qt::WindowStates State) {
  QMdiSubWindow* sub = Main.AddMdiChild(Form);
  Main.SetActivateHandler(Form, std::move(Activate));
  if (Form->testAttribute(Qt::WA_ShowWithoutActivating)) {
    // A form that must not take the keyboard (a conversation that starts
    // while the user works in another program) comes up minimised and the
    // active child keeps the focus: showing a disabled sub-window does not
    // activate it. Later shows of the form activate as usual.
    Form->setAttribute(Qt::WA_ShowWithoutActivating, false);
    sub->setEnabled(false);
    sub->showMinimized();
    sub->setEnabled(true);
  } else if (State & Qt::WindowMinimized)
    sub->showMinimized();
  else if (State & Qt::WindowMaximized)
    sub->showMaximized();
  else
    sub->show();
  return sub;
}

// Each window goes as if the user closed it, so the program's end says the
// same goodbye as closing one window does. A window that stays (one in the
// middle of a connect attempt cancels it instead) is asked once.
void CloseServerWindows(TMainForm& Main) {
  std::vector<QPointer<QWidget>> forms;
  for (QWidget* w : AllWindows(Main))
    if (dynamic_cast<TServerWindowForm*>(w)) forms.emplace_back(w);
  for (const QPointer<QWidget>& form : forms)
    if (form) Main.CloseWindow(form);
}

TServerWindowForm* CreateServerWindowForm(TMainForm& Main, const std::string& ProfileFile) {
  auto* form = new TServerWindowForm(ProfileFile);
  ShowInFrame(Main, form, [form] { form->FormActivate(); });
  return form;
}

}  // namespace vemba
