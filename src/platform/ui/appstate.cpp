/*
 * Answers whether the application is active from a replaceable query kept in one static, or from
 * Qt's application state when none is set.
 */
#include "platform/ui/appstate.h"

#include <QGuiApplication>

namespace vemba {

namespace {

std::function<bool()>& Query() {
  static std::function<bool()> query;
  return query;
}

}  // namespace

bool ApplicationActive() {
  if (Query()) return Query()();
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void SetApplicationActiveQuery(std::function<bool()> Q) { Query() = std::move(Q); }

}  // namespace vemba
