#pragma once
// The server-window registry plugged into the main window: the start
// message, link files handed over by a later start, the connection dialog,
// and the server windows the registry makes.

#include "server/mainconn.h"

#include <functional>
#include <string>

class QWidget;

namespace vemba {

class TMainForm;

// How the main window gets a server window of its own: by default the
// server window form, an MDI child of the frame. Tests put stand-ins here;
// an empty member means the default.
struct TServerWindowForms {
  // Makes the form of a server window for ProfileFile, owned by Main and
  // hosted in its frame; returns the form's server window. Raises on failure.
  std::function<TServerWindow*(TMainForm& Main, const std::string& ProfileFile)> Create;
  // The form that shows Server; null for a window without one.
  std::function<QWidget*(TMainForm& Main, TServerWindow& Server)> FormOf;
};
void SetServerWindowForms(TServerWindowForms Forms);

// The registry's host for Main: the connection dialog is the real one, and
// the frame, tiling and bringing to the front are Main's.
class TMainFormConnHost final : public TMainConnHost {
 public:
  explicit TMainFormConnHost(TMainForm& Main) : FMain(Main) {}
  bool RunConnectionDialog(const std::string& ProfileFile, bool Show, TConnectionSettings& Settings) override;
  TServerWindow* MakeServerWindow(const std::string& ProfileFile) override;
  void ShowSettings(TServerWindow& Server, const TConnectionSettings& Settings) override;
  void TileWindows() override;
  void BringToFront(TServerWindow& Server) override;
  std::vector<TServerWindow*> FrameServerWindows() const override;
  std::vector<TServerWindow*> TornOffServerWindows() const override;

 private:
  QWidget* FormOf(TServerWindow& Server) const;
  bool IsTornOff(TServerWindow& Server) const;
  TMainForm& FMain;
};

// Installs the host for Main and Main's handlers of WM_STARTUP (the
// command line's link file, else the auto-connect list) and WM_OPENLINKFILE.
// The host goes when Main is destroyed.
void InstallServerRegistry(TMainForm& Main);

}  // namespace vemba
