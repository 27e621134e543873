#pragma once
// TRemoteVideoWindow: the picture another user's video server sends,
// stretched to the window, with the rate and the peer in its status bar
// and a popup menu to connect, disconnect and zoom. The link itself is a
// TVideoSession.

#include "services/video.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;

namespace vemba {

class TRemoteVideoWindow : public QWidget {
 public:
  // Visible at once, 160 x 120 of picture; frees itself when closed.
  explicit TRemoteVideoWindow(QWidget* Owner = nullptr);
  ~TRemoteVideoWindow() override;

  // Every video window open, in creation order.
  static const std::vector<TRemoteVideoWindow*>& All();

  TVideoSession& Session() { return *FSession; }
  void ConnectFromDccOffer(const std::string& Nick, const std::string& Arguments);
  // The main window's time-out timer, every 10 seconds.
  void CheckTimeOut() { FSession->VideoRetryTick(); }

  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanels[2] = {nullptr, nullptr};
  QMenu* PopupMenu1 = nullptr;
  QAction *Connect1 = nullptr, *Disconnect1 = nullptr;
  QMenu* Zoom1 = nullptr;
  QAction *N121 = nullptr, *N1x1 = nullptr, *N2x1 = nullptr;
  QLabel* FMessageLabel = nullptr;

  void Connect1Click();
  void Disconnect1Click() { FSession->FreeVideoBuffers(); }
  void N121Click() { SetVideoZoom(0.5); }
  void N1x1Click() { SetVideoZoom(1.0); }
  void N2x1Click() { SetVideoZoom(2.0); }
  void SetVideoZoom(double Factor);
  // The client area's height less the status bar's.
  int VideoPictureHeight() const;
  // The latest frame as an image, null when there is none to show.
  QImage FrameImage() const;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

 private:
  void SetClientSize(int Width, int PictureHeight);
  void HandleVideoHeader(int Width, int Height);
  void DrawVideoFrame();
  void ShowVideoMessage(const std::string& Text);
  int StatusHeight() const;

  std::unique_ptr<TVideoSession> FSession;
};

// Offers taken from the DCC commands and retries from the main window's
// time-out timer (OnTimeOut, chained), and "Video Server..." in Tools.
void InstallVideoViewer(QWidget* Main, std::function<void()>& OnTimeOut, QMenu* Tools);
// Every video window's CheckTimeOut.
void CheckVideoTimeOuts();

}  // namespace vemba
