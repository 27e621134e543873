#pragma once
// The channel MOTD panel: a scrolling LED panel named "motdpanel" at the
// top of a conversation form that shows the page the fetcher delivers for
// the window (WM_FETCHDONE), lists the page's links on a click and fetches
// the one chosen. Reading links, the links window and the fetch options
// belong to the web side above; it hands them in as services.

#include "platform/messages.h"
#include "platform/strings.h"

#include <QObject>

#include <functional>
#include <string>

class QAction;
class QMenu;

namespace vemba {

class TDigitalPanel;
class TMessageWindowForm;
class TTargetWindow;
struct TFetchRecord;

struct TMotdScrollSettings {
  int Delay = 200;  // ms between steps
  int Step = 1;     // pixels per step
  bool Smooth = false;
  int Priority = 2;
  bool AutoPause = true;  // deactivating the window stops the scrolling
};

struct TMotdPanelServices {
  // The page's text; Links gets "title:address" entries.
  std::function<std::string(const std::string& Url, std::string& Stream, TStringList& Links)> ExtractLinks;
  std::function<TMotdScrollSettings()> Settings;
  // The links window over Links: the address chosen, Previous for "&Back",
  // empty for none.
  std::function<std::string(QWidget* Parent, const TStringList& Links, const std::string& Previous)>
      ChooseLink;
  // The fetch options dialog; true on OK.
  std::function<bool(QWidget* Parent)> EditOptions;
};
void SetMotdPanelServices(TMotdPanelServices Services);

// The scroll priority the panel takes from the options' value: 5 and above
// as it stands (at most the lowest), anything smaller the normal one.
int MotdScrollPriority(int Value);

class TMotdPanelHost : public QObject {
 public:
  explicit TMotdPanelHost(TMessageWindowForm& Form);
  ~TMotdPanelHost() override;

  // WM_FETCHDONE with a page.
  void ShowMotdPanel(const TFetchRecord& Record);
  void MotdPanelClick();
  void Closelink1Click();
  void SetFetchOptions1Click();
  // The form's panel, null when it has none.
  TDigitalPanel* Panel() const;

  std::string FCurrentUrl, FPreviousUrl;  // at most 160 characters each
  QMenu* MotdPopupmenu = nullptr;
  QAction *Closelink1 = nullptr, *SetFetchOptions1 = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ApplySettings(TDigitalPanel& Panel, const TMotdScrollSettings& Settings);

  TMessageWindowForm& FForm;
  // The window the fetcher knows the form by; only a key once the form's
  // window has gone before its children.
  const TTargetWindow* FKey;
  HWND FReceiver = NullWindow;
};

// Gives Form its host (the form's creation calls it once).
TMotdPanelHost* AttachMotdPanel(TMessageWindowForm& Form);
TMotdPanelHost* MotdPanelHostOf(const TMessageWindowForm& Form);

}  // namespace vemba
