#pragma once
// The script windows of every connection: the automation host's window
// built-ins land here, in one registry of handles per server window, whose
// windows belong to that server window's form (or to the program's main
// window for a server window without one) and go with the server window.

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

#include "automation/script_host.h"
#include "script/ui/script_windows.h"

namespace vemba {

class TServerScriptWindows final : public TScriptWindowSystem {
 public:
  // Fallback: the owner of the windows of a server window without a form.
  explicit TServerScriptWindows(QWidget* Fallback = nullptr);
  ~TServerScriptWindows() override;

  TScriptValue WindowBuiltin(TServerWindow& Server, TScriptRun& Run, uint8_t Token,
                             const std::vector<TScriptValue>& Args) override;
  void ServerWindowGone(TServerWindow& Server) override;

  // The registry of Server's windows, made on first use.
  TScriptWindows& WindowsOf(TServerWindow& Server);
  // The registry of Server's windows, or null when it made none (tests).
  TScriptWindows* Find(const TServerWindow& Server) const;

 private:
  QPointer<QWidget> FFallback;
  std::map<const TServerWindow*, std::unique_ptr<TScriptWindows>> FWindows;
};

// Installs the script windows for every connection (the seam the
// automation hosts reach them through); Main owns the windows of server
// windows without a form.
TServerScriptWindows& InstallScriptWindows(QWidget* Main);

}  // namespace vemba
