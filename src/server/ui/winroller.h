#pragma once
// Rolls its owner window up to its caption and back, by a small button in
// the window's top right corner (the caption itself belongs to the window
// manager, or to the MDI frame). A rolled top-level window keeps the strip
// with the button.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <stdexcept>

class QToolButton;

namespace vemba {

class EOwnerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TWinRoller : public QObject {
 public:
  // Mode 1 after rolling up, 0 after rolling down.
  using TRollerNotifyEvent = std::function<void(TWinRoller& Sender, int Mode)>;

  // Owner must be a window (a top-level widget or an MDI sub-window), else
  // EOwnerError "Class of the owner is not a TForm!".
  explicit TWinRoller(QWidget* Owner);
  ~TWinRoller() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool On);
  bool Visible() const { return FVisible; }
  void SetVisible(bool On);
  bool Roller() const { return FRoller; }
  // Only while Enabled: true keeps the height and shrinks the window to its
  // caption; false gives back the kept height when it is larger.
  void SetRoller(bool Rolled);
  int RolledHeight() const { return FRolledHeight; }
  QToolButton* Button() const { return FButton; }

  TRollerNotifyEvent OnRoller;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Place();
  void Redraw();
  int CaptionHeight() const;
  void ShrinkToCaption();
  void RestoreMinimumSize();

  QPointer<QWidget> FOwner;
  QToolButton* FButton = nullptr;
  bool FEnabled = true, FVisible = true, FRoller = false;
  bool FResizing = false;
  int FKeptHeight = 0, FRolledHeight = 0;
  QSize FKeptMinimum;
};

}  // namespace vemba
