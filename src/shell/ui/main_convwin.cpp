// The conversation windows inside the main window: the connections' router
// makes each one as a form in the frame when a channel is joined or a
// private message arrives, with a tab of its own from creation to close,
// the target on the tab and its unseen text marking the tab.

#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "platform/ui/appstate.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace vemba {
namespace {

// The tab bar follows every conversation window form of the one main window.
class TMainMessageFrame final : public TMessageFormFrame {
 public:
  // Frame is a static object and can outlast the main window, so this and the other overrides test
  // MainForm first.
  void TabRenamed(TMessageWindowForm& Form, const std::string& Text) override {
    if (MainForm) MainForm->RenameWindowTab(&Form, Text);
  }
  void FormActivated(TMessageWindowForm& Form) override {
    if (MainForm) MainForm->SelectWindowTab(&Form);
  }
  void ActivityChanged(TMessageWindowForm& Form) override {
    if (MainForm) MainForm->RefreshWindowTab(&Form);
  }
  // Refuses a form that has no sub-window in the frame. The result is looked up after the move, so
  // true means the form really is listed as torn off.
  bool TearOff(TMessageWindowForm& Form, const std::string& Text) override {
    if (!MainForm || !MainForm->SubWindowOf(&Form)) return false;
    MainForm->TearOff(&Form, Text);
    return MainForm->IsTornOff(&Form);
  }
  // The reverse of TearOff: only a form listed as torn off can go back, and any other gives false.
  bool ReturnToFrame(TMessageWindowForm& Form) override {
    if (!MainForm || !MainForm->IsTornOff(&Form)) return false;
    MainForm->ReturnToFrame(&Form);
    return true;
  }
  void FormDestroyed(TMessageWindowForm& Form) override {
    if (MainForm) MainForm->TornOffWindows.Delete(MainForm->TornOffWindows.IndexOfObject(&Form));
  }
};

// The server window form that shows Server, in the frame or torn off.
TServerWindowForm* FormOf(TMainForm& Main, const TServerWindow& Server) {
  // The form found for the connection counts only if Main lists it as its own; otherwise the
  // result is null.
  TServerWindowForm* form = ServerWindowFormOf(Server);
  return form && Main.IsOwnWindow(form) ? form : nullptr;
}

// Normal leaves the switch and shares the final return, so a value outside the three modes would
// also give a window without a special state.
Qt::WindowState StateOfMode(TWindowMode Mode) {
  switch (Mode) {
    case TWindowMode::Minimised:
      return Qt::WindowMinimized;
    case TWindowMode::Maximised:
      return Qt::WindowMaximized;
    case TWindowMode::Normal:
      break;
  }
  return Qt::WindowNoState;
}

// The connections' router: new windows come from the main window.
class TMainChannelRouter final : public TChannelRouter {
 public:
  // The factory turns the connection into its form, asks the main window for a conversation window
  // and hands back the TMessageWindow inside it. It gives null when there is no main window, no
  // form for the connection or no window made, so callers must expect that.
  TMainChannelRouter() {
    Factory = [](TServerWindow& Server, const std::string& Name, TWindowKind Kind,
                 TWindowMode Mode) -> TMessageWindow* {
      if (!MainForm) return nullptr;
      TServerWindowForm* server = FormOf(*MainForm, Server);
      if (!server) return nullptr;
      // Tiling takes both a channel and the option: a DCC chat opened with AutoTile on still gets
      // false.
      const bool tile = Kind == TWindowKind::Channel && Server.RuntimeOptions().AutoTile;
      auto* form = dynamic_cast<TMessageWindowForm*>(
          MainForm->NewMessageWindow(server, Name, Kind, tile, StateOfMode(Mode)));
      return form ? &form->Window() : nullptr;
    };
  }
  // Covers torn-off windows as well as those in the frame, and picks the connection's own by
  // comparing addresses.
  void ArrangeLayouts(TServerWindow& Server) override {
    if (!MainForm) return;
    for (QWidget* w : AllWindows(*MainForm))
      if (auto* form = dynamic_cast<TMessageWindowForm*>(w); form && form->Window().ServerWindow() == &Server)
        form->ArrangeLayout();
  }
  bool ActiveChildMaximized() override {
    QMdiSubWindow* active = MainForm ? MainForm->MdiArea()->activeSubWindow() : nullptr;
    return active && active->isMaximized();
  }
  // The handle may outlive its window. The methods below that take one back pass it through
  // LiveWindow before using it.
  QObject* CurrentWindow() override { return MainForm ? MainForm->CurrentTabWindow() : nullptr; }
  // A window that is gone comes out of LiveWindow as null, fails both casts and gives the empty
  // target, just like a window of another type.
  TRouteTarget WindowKind(QObject* Window) override {
    QWidget* w = LiveWindow(Window);
    if (auto* form = dynamic_cast<TMessageWindowForm*>(w))
      return {true, form->Window().FServerWindow, &form->Window()};
    if (auto* form = dynamic_cast<TServerWindowForm*>(w)) return {false, &form->Server()};
    return {};
  }
  // Text for a window that is gone or is not a conversation window is dropped.
  void ProcessTextIn(QObject* Window, int Code, const std::string& Nick, const std::string& Address,
                     const std::string& Text) override {
    if (auto* form = dynamic_cast<TMessageWindowForm*>(LiveWindow(Window)))
      form->Window().ProcessText(Code, Nick, Address, Text);
  }
  // Marks the named window's new text, then brings the remembered window back to the front. With
  // CheckActive set, that happens only while the application is active; without it, always,
  // provided the remembered window still exists.
  void KeepFocus(TServerWindow& Server, const std::string& Name, QObject* Remembered,
                 bool CheckActive) override {
    if (TMessageWindow* w = FindMessageWindow(Server, Name, false)) w->MarkNewText();
    QWidget* back = LiveWindow(Remembered);
    if (MainForm && back && (!CheckActive || ApplicationActive())) MainForm->BringWindowToFront(back);
  }

 private:
  // Window is one of the main window's windows still there (a handle taken
  // before an event ran may name a window the event closed).
  static QWidget* LiveWindow(QObject* Window) {
    // The address is looked up before anything reads it, since it may name a deleted object. For
    // the same reason the cast is static: a dynamic one would have to read the object.
    if (!MainForm || !Window || !MainForm->IsOwnWindow(Window)) return nullptr;
    return static_cast<QWidget*>(Window);
  }
};

TMainMessageFrame Frame;
TMainChannelRouter Router;

}  // namespace

// Works from the current tab, so a torn-off conversation window can also lead to its server form.
// The conversation's server window must still exist, because it is dereferenced here.
TServerWindowForm* ActiveConnectionForm(TMainForm& Main) {
  QWidget* current = Main.CurrentTabWindow();
  if (auto* server = dynamic_cast<TServerWindowForm*>(current)) return server;
  if (auto* conversation = dynamic_cast<TMessageWindowForm*>(current))
    return FormOf(Main, *conversation->Window().FServerWindow);
  return nullptr;
}

QWidget* CreateMessageWindowForm(TMainForm& Main, TServerWindowForm& Server, const std::string& Target,
                                 TWindowKind Kind, Qt::WindowStates State) {
  // CreateDisplay takes neither kind nor state; a display window gets its state from ShowInFrame
  // below.
  TMessageWindowForm* form =
      Kind == TWindowKind::Display
          ? TMessageWindowForm::CreateDisplay(nullptr, Server.Server(), Target)
          : TMessageWindowForm::CreateWindow(nullptr, Server.Server(), Target, Kind, State);
  if (!form) return nullptr;
  // The tab comes before the showing, so an activation caused by the showing already finds it.
  Main.AddWindowTab(form, form->Window().TabText());
  ShowInFrame(
      Main, form, [form] { form->FormActivate(); }, State);
  return form;
}

// The lambdas may hold Main by reference because they are stored in Main itself and cannot outlive
// it.
void InstallConversationWindows(TMainForm& Main) {
  SetMessageFormFrame(&Frame);
  SetMessageRouter(&Router);
  Main.MessageWindowFactory = [&Main](QWidget* Server, const std::string& Target, TWindowKind Kind,
                                      Qt::WindowState State) -> QWidget* {
    auto* server = dynamic_cast<TServerWindowForm*>(Server);
    return server ? CreateMessageWindowForm(Main, *server, Target, Kind, State) : nullptr;
  };
  Main.OnAutoexecCommands = [&Main] {
    if (TServerWindowForm* server = ActiveConnectionForm(Main)) server->ShowAutoExecDialog();
  };
  // Answers for conversation windows only; any other form gives false here.
  Main.WindowHasActivity = [](QWidget* Form) {
    auto* form = dynamic_cast<TMessageWindowForm*>(Form);
    return form && form->Window().GetNewText();
  };
  Main.IsDccChatWindow = [](QWidget* Form) {
    auto* form = dynamic_cast<TMessageWindowForm*>(Form);
    return form && form->Window().Kind() == TWindowKind::DccChat;
  };
}

void RemoveConversationWindows(TMainForm& Main) {
  Main.MessageWindowFactory = nullptr;
  Main.OnAutoexecCommands = nullptr;
  Main.WindowHasActivity = nullptr;
  Main.IsDccChatWindow = nullptr;
  // Frame and Router are withdrawn only if they are still the ones installed; another unit's
  // replacement stays.
  if (&MessageFormFrame() == &Frame) SetMessageFormFrame(nullptr);
  if (&MessageRouter() == &Router) SetMessageRouter(nullptr);
}

// The forms are gathered first and deleted afterwards, because each deletion changes the lists
// being walked. The QPointers turn null if deleting one form takes another with it, and such
// entries are skipped.
void FreeConversationWindows(TMainForm& Main) {
  // By the frame itself: a main window being destroyed lists no children.
  std::vector<QPointer<TMessageWindowForm>> forms;
  // The cast also drops empty entries and server windows.
  auto take = [&forms](QWidget* W) {
    if (auto* form = dynamic_cast<TMessageWindowForm*>(W)) forms.emplace_back(form);
  };
  for (QMdiSubWindow* sub : Main.MdiArea()->subWindowList()) take(sub->widget());
  for (int i = 0; i < Main.TornOffWindows.Count(); ++i) take(Main.TornOffWindows.Objects(i));
  for (const QPointer<TMessageWindowForm>& form : forms) {
    if (!form) continue;
    // Deleting a sub-window deletes the form it hosts, so a hosted form goes together with its
    // frame. A torn-off form has none and is deleted directly.
    if (QMdiSubWindow* sub = Main.SubWindowOf(form); sub && sub->widget() == form)
      delete sub;
    else
      delete form.data();
  }
}

// Returns a copy, so the frame's lists may change while a caller walks it. The pointers are plain,
// though: a window closed during the walk leaves a dangling entry.
std::vector<QWidget*> AllWindows(TMainForm& Main) {
  std::vector<QWidget*> windows = Main.MdiChildren();
  for (int i = 0; i < Main.TornOffWindows.Count(); ++i)
    if (QWidget* w = Main.TornOffWindows.Objects(i)) windows.push_back(w);
  return windows;
}

}  // namespace vemba
