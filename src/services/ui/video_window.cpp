/*
 * Shows video from a remote sender, with one TVideoSession in each window. The session reports
 * status, picture size, frames and messages through callbacks set in the constructor; a frame only
 * requests a repaint, and paintEvent converts the session's current pixels through FrameImage.
 * Open windows are listed in Windows(), which CheckVideoTimeOuts walks to drive their retries.
 * InstallVideoViewer ties new windows to DCC offers and those retries to the program's timer.
 */
#include "services/ui/video_window.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "platform/prompts.h"
#include "server/servwin.h"
#include "services/dcc_handover.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace vemba {
namespace {

// Holds plain pointers without owning them: the constructor adds a window and the destructor
// removes it.
std::vector<TRemoteVideoWindow*>& Windows() {
  static std::vector<TRemoteVideoWindow*> windows;
  return windows;
}

QSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen a size of 1024 x 768 is assumed, so the check in HandleVideoHeader
  // still has limits.
  return screen ? screen->size() : QSize(1024, 768);
}

}  // namespace

TRemoteVideoWindow::TRemoteVideoWindow(QWidget* Owner) : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  // Closing deletes the window, so it has to be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("RemoteVideoWindow"));
  setWindowTitle(QStringLiteral("RemoteVideoWindow"));
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    StatusPanels[i] = new QLabel(StatusBar);
    StatusPanels[i]->setMinimumWidth(50);
    // The index doubles as the stretch factor: the rate panel gets 0 and the status text 1, which
    // takes the spare width.
    StatusBar->addWidget(StatusPanels[i], i);
  }
  StatusPanels[0]->setText(QStringLiteral("0 fps"));
  StatusPanels[1]->setText(QStringLiteral("Connecting..."));

  PopupMenu1 = new QMenu(this);
  Connect1 = PopupMenu1->addAction(QStringLiteral("Connect"));
  Disconnect1 = PopupMenu1->addAction(QStringLiteral("Disconnect"));
  PopupMenu1->addSeparator();
  Zoom1 = PopupMenu1->addMenu(QStringLiteral("Zoom"));
  N121 = Zoom1->addAction(QStringLiteral(".5x"));
  N1x1 = Zoom1->addAction(QStringLiteral(" 1x"));
  N2x1 = Zoom1->addAction(QStringLiteral(" 2x"));
  connect(Connect1, &QAction::triggered, this, [this] { GuardedCall([this] { Connect1Click(); }); });
  connect(Disconnect1, &QAction::triggered, this, [this] { GuardedCall([this] { Disconnect1Click(); }); });
  connect(N121, &QAction::triggered, this, [this] { GuardedCall([this] { N121Click(); }); });
  connect(N1x1, &QAction::triggered, this, [this] { GuardedCall([this] { N1x1Click(); }); });
  connect(N2x1, &QAction::triggered, this, [this] { GuardedCall([this] { N2x1Click(); }); });

  // The callbacks capture this and use the panels, so the session is made after them. Status
  // indexes StatusPanels directly; valid panel numbers are 0 and 1.
  TVideoSession::TEvents events;
  events.Status = [this](int Panel, const std::string& Text) {
    StatusPanels[Panel]->setText(QString::fromStdString(Text));
  };
  events.Header = [this](int Width, int Height) { HandleVideoHeader(Width, Height); };
  events.Frame = [this] { DrawVideoFrame(); };
  events.Message = [this](const std::string& Text) { ShowVideoMessage(Text); };
  FSession = std::make_unique<TVideoSession>(std::move(events));
  Windows().push_back(this);
  SetClientSize(160, 120);
  show();
}

TRemoteVideoWindow::~TRemoteVideoWindow() {
  // Leaves the list first, so a time-out check can no longer find a window that is being
  // destroyed.
  Windows().erase(std::remove(Windows().begin(), Windows().end(), this), Windows().end());
  // The session reports while it closes: it goes while the panels are there.
  FSession.reset();
}

const std::vector<TRemoteVideoWindow*>& TRemoteVideoWindow::All() { return Windows(); }

void TRemoteVideoWindow::ConnectFromDccOffer(const std::string& Nick, const std::string& Arguments) {
  FSession->ConnectFromDccOffer(Nick, Arguments);
  // The caption is read after the call, so the title shows what the session holds once it has
  // taken the offer.
  setWindowTitle(QString::fromStdString(FSession->Caption));
}

int TRemoteVideoWindow::StatusHeight() const {
  // isVisibleTo also answers yes before the window is shown, so the constructor's first
  // SetClientSize already makes room for the bar.
  return StatusBar->isVisibleTo(this) ? StatusBar->sizeHint().height() : 0;
}

int TRemoteVideoWindow::VideoPictureHeight() const { return height() - StatusHeight(); }

// Width and height are those of the picture; the bar is added below. With a bar 22 high, 160 x 120
// makes a client area of 160 x 142.
void TRemoteVideoWindow::SetClientSize(int Width, int PictureHeight) {
  resize(Width, PictureHeight + StatusHeight());
}

// No layout manages the children, so they are placed by hand: the bar along the bottom edge, the
// message over the whole area including the bar.
void TRemoteVideoWindow::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  const int bar = StatusBar->sizeHint().height();
  StatusBar->setGeometry(0, height() - bar, width(), bar);
  if (FMessageLabel) FMessageLabel->setGeometry(0, 0, width(), height());
}

void TRemoteVideoWindow::HandleVideoHeader(int Width, int Height) {
  const QSize screen = ScreenSize();
  // The window takes the sender's size only when both sides are above 20 and below the screen's.
  // On a 1024 x 768 screen 320 x 240 is taken, while a width of 1024 leaves the window as it is.
  if (Width > 20 && Width < screen.width() && Height > 20 && Height < screen.height())
    SetClientSize(Width, Height);
  update();
}

QImage TRemoteVideoWindow::FrameImage() const {
  const std::optional<TVideoPicture>& picture = FSession->Picture();
  const std::uint8_t* pixels = FSession->Pixels();
  // Picture data, pixels and palette are all needed; if one is missing the result is a null image,
  // which paintEvent skips.
  if (!picture || !pixels || FSession->Palette().empty()) return {};
  QImage image(picture->Width, picture->Height, QImage::Format_Indexed8);
  QList<QRgb> colours;
  // Palette entries carry red in the high byte of three: 0xFF8040 gives red 255, green 128, blue
  // 64.
  for (std::uint32_t c : FSession->Palette())
    colours.push_back(qRgb(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)));
  image.setColorTable(colours);
  const std::size_t stride = picture->Stride();
  // In a picture 120 high, y 0 reads stored row 119. At 4 bits the byte 0x3A gives index 3 for the
  // even x and 10 for the odd one. Any depth other than 8 is read as 4 bits, so a further depth
  // needs its own branch.
  for (int y = 0; y < picture->Height; ++y) {
    // Bottom-up rows; 4 bits per pixel keep the left pixel in the high nibble.
    const std::uint8_t* row = pixels + std::size_t(picture->Height - 1 - y) * stride;
    // Each line is asked for separately because QImage pads its lines to its own alignment, which
    // need not match the stride.
    uchar* out = image.scanLine(y);
    for (int x = 0; x < picture->Width; ++x)
      out[x] = picture->BitsPerPixel == 8 ? row[x] : (x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
  }
  return image;
}

// Qt merges pending updates, so frames that arrive faster than the window paints are skipped and
// the newest is drawn.
void TRemoteVideoWindow::DrawVideoFrame() { update(); }

void TRemoteVideoWindow::paintEvent(QPaintEvent*) {
  const QImage image = FrameImage();
  if (image.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QRect(0, 0, width(), VideoPictureHeight()), image);
}

// Scales the size of the picture as sent, not of the window, so choosing 2x twice still gives 320
// x 240 for a 160 x 120 picture. Halves round up: 161 at .5x gives 81. Without a picture nothing
// happens.
void TRemoteVideoWindow::SetVideoZoom(double Factor) {
  const std::optional<TVideoPicture>& picture = FSession->Picture();
  if (!picture) return;
  SetClientSize(int(std::lround(picture->Width * Factor)), int(std::lround(picture->Height * Factor)));
  DrawVideoFrame();
}

void TRemoteVideoWindow::ShowVideoMessage(const std::string& Text) {
  resize(160, 160);
  if (!FMessageLabel) {
    FMessageLabel = new QLabel(this);
    FMessageLabel->setAlignment(Qt::AlignCenter);
    FMessageLabel->setWordWrap(true);
    FMessageLabel->setStyleSheet(QStringLiteral("QLabel { color: white; background: black; }"));
    // The resize above ran before the label existed, so resizeEvent could not place it.
    FMessageLabel->setGeometry(0, 0, width(), height());
    FMessageLabel->show();
  }
  FMessageLabel->setText(QString::fromStdString(Text));
}

void TRemoteVideoWindow::Connect1Click() {
  std::string address = "0.0.0.0";
  // Cancelling leaves the present session untouched.
  if (!Prompts().InputQuery("VDO Connection", "Remote IP", address)) return;
  FSession->SendVideoLogin("remote", "", VideoServerPort(), address);
}

void TRemoteVideoWindow::contextMenuEvent(QContextMenuEvent* Event) { PopupMenu1->popup(Event->globalPos()); }

void TRemoteVideoWindow::closeEvent(QCloseEvent* Event) {
  // Ends the link before the accepted close leads to deletion. A window deleted without being
  // closed skips this, and the destructor releases the session instead.
  FSession->EndLink();
  Event->accept();
}

void CheckVideoTimeOuts() {
  // Works on a copy, because a retry may close windows and change the list. Each pointer is looked
  // up in the live list before use, so a window destroyed by an earlier tick is passed over.
  const std::vector<TRemoteVideoWindow*> all = Windows();
  for (TRemoteVideoWindow* w : all)
    if (std::find(Windows().begin(), Windows().end(), w) != Windows().end()) w->CheckTimeOut();
}

void InstallVideoViewer(QWidget* Main, std::function<void()>& OnTimeOut, QMenu* Tools) {
  // If the main window is gone when an offer arrives, the pointer is null and the video window
  // opens without an owner.
  QPointer<QWidget> owner = Main;
  DccHandOver().OpenVideo = [owner](TServerWindow&, const std::string& Nick, const std::string& Args) {
    auto* window = new TRemoteVideoWindow(owner);
    window->ConnectFromDccOffer(Nick, Args);
  };
  // The former handler is copied into the new one and runs first. Installing twice would therefore
  // tick each window twice.
  OnTimeOut = [previous = OnTimeOut] {
    if (previous) previous();
    CheckVideoTimeOuts();
  };
  // Without a menu only the "Video Server..." item is left out; offers and retries are already in
  // place.
  if (!Tools) return;
  QAction* server = Tools->addAction(QStringLiteral("Video Server..."));
  server->setObjectName(QStringLiteral("VideoServer1"));
  server->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+V")));
  QObject::connect(server, &QAction::triggered, server, [] {
    GuardedCall([] {
      // The video server is a program of its own in the program's folder.
      const int result = StartProgram(ProgramFolder() + "roduzuza.exe", {});
      // Results below 32 count as failures, as with WinExec: 2 is shown as "Error 2", while 32 and
      // above pass silently.
      if (result < 32)
        Prompts().MessageBox("Unable to run program. Error " + std::to_string(result), "Error",
                             MB_OK | MB_ICONERROR);
    });
  });
}

}  // namespace vemba
