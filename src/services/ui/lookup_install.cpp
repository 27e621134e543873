/*
 * Registers the look-up words and adds the finger and ident items to the Tools menu, each opening
 * its window through GuardedCall.
 */
#include "services/ui/lookup_install.h"

#include "platform/messages.h"
#include "services/ui/finger_commands.h"
#include "services/ui/finger_form.h"
#include "services/ui/ident_form.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace vemba {

void InstallLookupSubsystem(QMenu* Tools) {
  InstallFingerCommands();
  // The words are registered before this test, so they are installed even without a menu.
  if (!Tools) return;
  QAction* finger = Tools->addAction(QStringLiteral("&Finger Client..."));
  finger->setObjectName(QStringLiteral("FingerClient1"));
  finger->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F")));
  // The action is also the connection's context object, so the handler goes away with the menu
  // item.
  QObject::connect(finger, &QAction::triggered, finger, [] { GuardedCall(ShowFingerClient); });
  QAction* ident = Tools->addAction(QStringLiteral("&Ident Server..."));
  ident->setObjectName(QStringLiteral("IdentServer1"));
  QObject::connect(ident, &QAction::triggered, ident, [] { GuardedCall(ShowIdentServerForm); });
}

}  // namespace vemba
