#pragma once
// "VEMBA Fetch": the small window of one download, with the address, the
// bytes read and the speed, and Cancel; and the one entry of every fetch.

#include "services/fetch.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace vemba {

class TURLFetcher : public QWidget {
 public:
  explicit TURLFetcher(QWidget* Parent = nullptr, TServerLinkFactory Factory = {});
  ~TURLFetcher() override;

  QLabel* UrlLabel = nullptr;
  QLabel* StatusLabel = nullptr;
  QLabel* CPSLabel = nullptr;
  QPushButton* Cancel = nullptr;
  TFetchSession Session;
  // Where Error lines go (the window that asked).
  std::function<void(const std::string& Line)> OnError;

  bool StartFetch(HWND NotifyWindow, const std::string& Url, const std::string& FileName);
  void CancelClick();

 private:
  bool FKeepOpen = false;
};

// Who asks for a fetch: the window that takes a page, where its Error
// lines go, and whether the user started it (only then does the mapped
// program run on a downloaded file).
struct TFetchRequester {
  HWND PageReceiver = NullWindow;
  std::function<void(const std::string& Line)> ErrorLine;
  bool ByUser = true;
};

// The one entry of every fetch: a page into memory for the requester, any
// other file into the mapped folder. False when nothing was started.
bool FetchUrl(const TFetchRequester& Sender, const std::string& Url);

// The window that hosts the fetch windows, and the tests' links.
void SetFetchWindowParent(QWidget* Parent);
void SetFetchLinkFactory(TServerLinkFactory Factory);
// The window that receives finished file downloads (the main window's
// part of WM_FETCHDONE): it runs the mapped program on a file the user
// asked for. Created on first use.
HWND FetchFinishedWindow();

}  // namespace vemba
