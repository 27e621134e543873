#pragma once
// The script-window built-ins for a host to delegate its WindowBuiltin to:
// a registry of live windows and gadgets by handle, and the calls on them.
// Handles count up from 1 and are never reused; a closed or freed object's
// handle is stale at once, and using it raises the script exception.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <vector>

#include "script/host.h"
#include "script/ui/qelwindow.h"

namespace vemba {

class TTextScroller;

class TScriptWindows : public QObject {
  Q_OBJECT

 public:
  // Owner owns the script windows (the server window); ExecuteCommand runs
  // their event commands; StatusView, when given, lends its looks to text
  // view gadgets.
  TScriptWindows(QWidget* Owner, TScriptCommandRunner ExecuteCommand, TTextScroller* StatusView = nullptr);
  // Frees the script windows it made.
  ~TScriptWindows() override;

  TScriptValue WindowBuiltin(TScriptRun& Run, uint8_t Token, const std::vector<TScriptValue>& Args);

  // The live object of a handle, nothing for a stale one (tests).
  QObject* Find(int32_t Handle) const;

 protected:
  // Keeps aligned gadgets at their parent's edges as the parent resizes.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  int32_t Register(QObject* Object, int Kind);
  void Forget(QObject* Object);
  // The live object of a handle; raises the script exception when stale.
  QObject* Live(int32_t Handle) const;

  int32_t CreateWindow(const std::vector<TScriptValue>& Args);
  int32_t CreateGadget(const std::vector<TScriptValue>& Args);
  void DestroyWindow(int32_t Handle);
  void SetEvent(int32_t Handle, int32_t Event, const std::string& Command);
  int32_t GetAttr(TScriptRun& Run, int32_t Handle, int32_t Attr);
  void SetAttr(TScriptRun& Run, int32_t Handle, int32_t Attr, int32_t Value);
  TScriptValue ListBuiltin(uint8_t Token, QObject* Object, const std::vector<TScriptValue>& Args);
  void Draw(uint8_t Token, QObject* Object, const std::vector<TScriptValue>& Args);

  QPointer<QWidget> FOwner;
  TScriptCommandRunner FExecuteCommand;
  QPointer<TTextScroller> FStatusView;
  std::map<int32_t, QPointer<QObject>> FObjects;
  int32_t FNextHandle = 1;
};

}  // namespace vemba
