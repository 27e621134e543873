#pragma once
// The windows scripts build: the script window, its panels, card panels and
// image gadgets. Event commands are handed to the owner's command runner.

#include <QFrame>
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

namespace vemba {

// Runs one command line as the server window's interpreter does.
using TScriptCommandRunner = std::function<void(const std::string& Line)>;

class TQELWindow : public QWidget {
  Q_OBJECT

 public:
  TQELWindow(QWidget* Owner, TScriptCommandRunner ExecuteCommand);

  // The script's gadget handle of a control (decimal text) to its events.
  std::map<std::string, std::map<std::string, std::string>> ControlEvents;
  std::map<std::string, std::string> WindowEvents;

  // Runs the stored command of (Handle, 1); the gadget's click handler.
  void ControlClick(int Handle);
  // Whether close has begun: the window event ran or runs, and the window
  // frees itself once control returns to the loop.
  bool Closing() const { return FClosing; }

 signals:
  // Emitted once, after the window's close event ran.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void Execute(const std::string& Command);

  TScriptCommandRunner FExecuteCommand;
  bool FClosing = false;
};

// A panel: single border, its caption in the middle, a click signal.
class TQELPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TQELPanel(QWidget* Parent);
  QString Caption;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  bool FPressed = false;
};

class TCardPanel : public TQELPanel {
  Q_OBJECT

 public:
  explicit TCardPanel(QWidget* Parent);
  ~TCardPanel() override;

  int CardValue() const { return FCardValue; }
  // Stores Value modulo 52 (keeping its sign) and repaints.
  void SetCardValue(int Value);
  bool Inverted = false;
  // Set once a script gives the panel a click event: it no longer turns over.
  bool HasEvent = false;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void TurnOver();
  int FCardValue = 5;
};

// An image gadget: a picture the drawing built-ins paint on.
class TQELImage : public QWidget {
  Q_OBJECT

 public:
  explicit TQELImage(QWidget* Parent);

  bool Center = true;
  bool AutoSize = true;
  // The picture, made the gadget's size on first use.
  QImage& Picture();
  bool LoadPicture(const QString& File);
  bool SavePicture(const QString& File);
  // Sizes itself to the picture when AutoSize is set; repaints.
  void PictureChanged();

  // The drawing state of the picture's surface.
  QColor PenColor = Qt::black, BrushColor = Qt::white, FontColor = Qt::black;
  int PenStyle = 0, PenMode = 4, BrushStyle = 0, TextAlign = 0;
  QPoint PenPos;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QImage FPicture;
};

}  // namespace vemba
