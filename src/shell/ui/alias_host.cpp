/*
 * Carries out alias commands on the widgets of the main window, the server windows and the message
 * windows. Callers get one shared host from MainAliasCommandHost, which first points it at the
 * given main form. Methods that act on a server or target window look up its form through FormOf
 * and do nothing when there is none; ViewLines reports that case as false. Where a method takes a
 * Window pointer, null selects the server's own window.
 */
#include "shell/ui/alias_host.h"

#include "automation/alias_commands.h"
#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "platform/text.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "services/ui/ident_form.h"
#include "shell/ui/main.h"
#include "textview/ui/txtscrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>

namespace vemba {

namespace {

TServerWindowForm* FormOf(TServerWindow& Server) { return ServerWindowFormOf(Server); }

// Null comes back for a null Window, for a window that isn't a TMessageWindow and for a view that
// isn't a message form, so callers need just one check.
TMessageWindowForm* FormOf(TTargetWindow* Window) {
  auto* window = dynamic_cast<TMessageWindow*>(Window);
  return window ? dynamic_cast<TMessageWindowForm*>(window->View()) : nullptr;
}

class TMainAliasCommandHost final : public TAliasCommandHost {
 public:
  void SetForm(TMainForm& Form) { FForm = &Form; }

  void SetPanelVisible(TServerWindow& Server, TSetPanel Panel, bool Shown) override {
    // These three panels belong to the main window, so Server plays no part and the method returns
    // at once. Other values go on to the server's form, where one that matches no branch changes
    // nothing.
    switch (Panel) {
      case TSetPanel::ToolBar:
        if (FForm && FForm->ToolbarPanel) FForm->ToolbarPanel->setVisible(Shown);
        return;
      case TSetPanel::Tabs:
        if (FForm && FForm->WindowTabs) FForm->WindowTabs->setVisible(Shown);
        return;
      case TSetPanel::StatusBar:
        if (FForm && FForm->HintStatusBar) FForm->HintStatusBar->setVisible(Shown);
        return;
      default:
        break;
    }
    TServerWindowForm* form = FormOf(Server);
    if (!form) return;
    if (Panel == TSetPanel::ChannelList) {
      form->ChannelListPanel->setVisible(Shown);
    } else if (Panel == TSetPanel::Headers) {
      // The headers are two separate panes and must be switched together.
      form->ServerMsgHeaderPanel->setVisible(Shown);
      form->ChannelsHeaderPane->setVisible(Shown);
    } else if (Panel == TSetPanel::CommandBar) {
      form->CommandBarPanel->setVisible(Shown);
    }
  }
  void SetMainCaption(const std::string& Caption) override {
    if (FForm) FForm->SetWindowCaption(Caption);
  }
  // The ident server window's "Active" box, whose toggle starts or stops
  // the listener; a user id given with it goes into the window first.
  void SetIdentActive(bool On, const std::string& UserId) override {
    TIdentServerForm* form = TheIdentServerForm();
    // An empty id leaves the text in the window as it is.
    if (!UserId.empty()) form->IdentEdit->setText(DisplayText(UserId));
    // A check box signals a toggle only when its state changes, so asking for the state it already
    // has neither starts nor stops anything.
    form->ActiveChkBox->setChecked(On);
  }
  void SetClipboardText(const std::string& Text) override {
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(DisplayText(Text));
  }
  void SetTimeStamps(TServerWindow& Server, TTargetWindow* Window, bool On) override {
    // A Window without a message form is ignored; the command doesn't fall back to the server
    // window.
    if (Window) {
      if (TMessageWindowForm* form = FormOf(Window)) form->TextScroller1->SetUseTimeStamps(On);
    } else if (TServerWindowForm* form = FormOf(Server)) {
      statusview::SetUseTimeStamps(form->TextScroller1, On);
    }
  }
  void SetWindowTagShown(TTargetWindow& Window, bool Shown) override {
    if (TMessageWindowForm* form = FormOf(&Window)) form->SetShowWindowTag(Shown);
  }
  bool ViewLines(TServerWindow& Server, TTargetWindow* Window, std::vector<std::string>& Lines) override {
    // Cleared before the lookups, so Lines is empty whenever the result is false. True with no
    // lines means that the view exists but holds no text.
    Lines.clear();
    if (Window) {
      TMessageWindowForm* form = FormOf(Window);
      if (!form) return false;
      for (int i = 0; i < form->TextScroller1->TextCount(); ++i)
        Lines.push_back(form->TextScroller1->Text(i));
      return true;
    }
    TServerWindowForm* form = FormOf(Server);
    if (!form) return false;
    for (int i = 0; i < statusview::TextCount(form->TextScroller1); ++i)
      Lines.push_back(statusview::Text(form->TextScroller1, i));
    return true;
  }

 private:
  // The host is static and can outlive the form. QPointer becomes null when the form is destroyed,
  // which the checks of FForm above depend on.
  QPointer<TMainForm> FForm;
};

}  // namespace

TAliasCommandHost* MainAliasCommandHost(TMainForm& Form) {
  // There is a single host, so a call with another form also redirects the pointers handed out
  // earlier. Callers must not delete it.
  static TMainAliasCommandHost host;
  host.SetForm(Form);
  return &host;
}

}  // namespace vemba
