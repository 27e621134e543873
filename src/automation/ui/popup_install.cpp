/*
 * Adds the two editor commands to a menu and connects them to their editors. The events editor
 * opens as a separate window, so its action is disabled until that window is destroyed; the popup
 * editor is modal and needs no such lock.
 */
#include "automation/ui/popup_install.h"

#include "automation/engine.h"
#include "automation/ui/events_form.h"
#include "automation/ui/popup_form.h"
#include "platform/messages.h"
#include "server/servwin.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace vemba {

TAutomationEditorItems InstallAutomationEditors(QMenu* Tools,
                                                std::function<TServerWindow*()> CurrentConnection) {
  TAutomationEditorItems items;
  if (!Tools) return items;
  // The editors belong to the window that holds the menu, or to none when the menu has no parent.
  QWidget* owner = Tools->parentWidget() ? Tools->parentWidget()->window() : nullptr;

  items.EventsControls1 = Tools->addAction("&Events && Controls...");
  items.EventsControls1->setObjectName("EventsControls1");
  items.EventsControls1->setShortcut(QKeySequence("Ctrl+Alt+E"));
  QPointer<QAction> events = items.EventsControls1;
  QObject::connect(events, &QAction::triggered, events, [events, owner, CurrentConnection] {
    GuardedCall([&] {
      // Asked at each trigger, so the command follows the current tab.
      TServerWindow* server = CurrentConnection ? CurrentConnection() : nullptr;
      if (!server) return;
      // One editor at a time: the item comes back when it goes.
      events->setEnabled(false);
      TEventsForm* form =
          ShowEventsEditor(owner, server->FProfileFile, GetEventSet(*server), server->FEventFile);
      // With no form there will be no destroyed signal, so the action is enabled again here.
      if (!form) {
        events->setEnabled(true);
        return;
      }
      QObject::connect(form, &QObject::destroyed, events, [events] {
        if (events) events->setEnabled(true);
      });
    });
  });

  items.Popups1 = Tools->addAction("&Popups...");
  items.Popups1->setObjectName("Popups1");
  items.Popups1->setShortcut(QKeySequence("Ctrl+Alt+P"));
  QObject::connect(items.Popups1, &QAction::triggered, items.Popups1,
                   [owner] { GuardedCall([&] { ShowPopupEditor(owner); }); });
  return items;
}

}  // namespace vemba
