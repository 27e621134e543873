/*
 * Implements the script window and the gadgets that have behaviour of their own: panels, cards and
 * images. A window keeps its commands in maps keyed by decimal text and hands them to its runner
 * when a control is clicked or the window closes. Since a command may change or close the very
 * window it runs from, commands are copied before they run and the window is deleted through the
 * event loop.
 */
#include "script/ui/qelwindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <utility>

#include "script/ui/cards.h"

namespace vemba {

TQELWindow::TQELWindow(QWidget* Owner, TScriptCommandRunner ExecuteCommand)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      FExecuteCommand(std::move(ExecuteCommand)) {
  setWindowTitle(QStringLiteral("QELWindow"));
  resize(342, 127);
}

void TQELWindow::Execute(const std::string& Command) {
  // Calling an empty std::function would throw, so a missing runner makes commands do nothing.
  if (!Command.empty() && FExecuteCommand) FExecuteCommand(Command);
}

// Handle 7 is looked up under "7" and then event "1"; a miss at either step is ignored.
void TQELWindow::ControlClick(int Handle) {
  auto control = ControlEvents.find(std::to_string(Handle));
  if (control == ControlEvents.end()) return;
  auto event = control->second.find("1");
  if (event == control->second.end()) return;
  // A copy: the command may replace or drop the events it runs from.
  const std::string command = event->second;
  Execute(command);
}

void TQELWindow::closeEvent(QCloseEvent* Event) {
  Event->accept();
  // The close command may close this window again; that inner close is accepted but runs nothing a
  // second time.
  if (FClosing) return;
  FClosing = true;
  auto event = WindowEvents.find("1");
  if (event != WindowEvents.end()) {
    const std::string command = event->second;
    Execute(command);
  }
  // Sent after the command, which can therefore still reach the window through its handle.
  emit Closed();
  // Not at once: the close may come from one of this window's own events.
  deleteLater();
}

void TQELWindow::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    for (QPushButton* b : findChildren<QPushButton*>())
      if (b->property("qelCancel").toBool() && b->isEnabled()) {
        b->click();
        return;
      }
  }
  QWidget::keyPressEvent(Event);
}

TQELPanel::TQELPanel(QWidget* Parent) : QFrame(Parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
}

void TQELPanel::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) FPressed = true;
  QFrame::mousePressEvent(Event);
}

void TQELPanel::mouseReleaseEvent(QMouseEvent* Event) {
  // Worked out before FPressed is cleared; a release outside the panel is no click.
  const bool click =
      FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
  FPressed = false;
  QFrame::mouseReleaseEvent(Event);
  if (click) emit clicked();
}

void TQELPanel::paintEvent(QPaintEvent* Event) {
  QFrame::paintEvent(Event);
  // Without a caption just the frame is painted.
  if (Caption.isEmpty()) return;
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(contentsRect(), Qt::AlignCenter, Caption);
}

TCardPanel::TCardPanel(QWidget* Parent) : TQELPanel(Parent) {
  TCardLibrary::Acquire();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0, 128, 0));
  setPalette(pal);
  setAutoFillBackground(true);
  // Connected for good; TurnOver itself gives way once HasEvent is set.
  connect(this, &TQELPanel::clicked, this, &TCardPanel::TurnOver);
}

TCardPanel::~TCardPanel() { TCardLibrary::Release(); }

void TCardPanel::SetCardValue(int Value) {
  // 53 becomes 1, while -3 stays -3 and so shows the card's back.
  FCardValue = Value % 52;
  update();
}

void TCardPanel::TurnOver() {
  if (HasEvent) return;
  Inverted = !Inverted;
  update();
}

void TCardPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TCardLibrary::DrawCard(p, rect(), FCardValue, Inverted);
}

TQELImage::TQELImage(QWidget* Parent) : QWidget(Parent) {}

QImage& TQELImage::Picture() {
  if (FPicture.isNull()) {
    // At least one pixel each way, because an image of size zero is null and cannot be painted on.
    FPicture = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    FPicture.fill(Qt::white);
  }
  return FPicture;
}

bool TQELImage::LoadPicture(const QString& File) {
  QImage loaded;
  if (!loaded.load(File)) return false;
  FPicture = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  PictureChanged();
  return true;
}

bool TQELImage::SavePicture(const QString& File) { return !FPicture.isNull() && FPicture.save(File); }

void TQELImage::PictureChanged() {
  if (AutoSize && !FPicture.isNull()) resize(FPicture.size());
  update();
}

void TQELImage::paintEvent(QPaintEvent*) {
  if (FPicture.isNull()) return;
  QPainter p(this);
  QPoint at(0, 0);
  // A picture wider than the gadget gives a negative offset: 100 and 140 make -20, which crops
  // both sides equally.
  if (Center) at = QPoint((width() - FPicture.width()) / 2, (height() - FPicture.height()) / 2);
  p.drawImage(at, FPicture);
}

}  // namespace vemba
