#pragma once
// Receives files dropped from the desktop onto its owner widget.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace vemba {

// A dropped path's name (after the last "/", the whole path without one)
// and extension (after the first "." of the name; empty without one).
void SplitDroppedName(const std::string& Path, std::string& NameOnly, std::string& Extension);

class TFileDrag : public QObject {
 public:
  // Drops are off until EnableDrop is set. The owner keeps the object (a
  // member of its form) or outlives it; an owner that goes first is let go.
  explicit TFileDrag(QWidget* Owner);
  ~TFileDrag() override;

  bool EnableDrop() const { return FEnableDrop; }
  void SetEnableDrop(bool On);
  // The files of the last drop, in drop order.
  const std::vector<std::string>& NameWithPath() const { return FNameWithPath; }
  const std::vector<std::string>& NameOnly() const { return FNameOnly; }
  const std::vector<std::string>& Extension() const { return FExtension; }
  int FileCount() const { return int(FNameWithPath.size()); }

  std::function<void(TFileDrag& Sender)> OnDrop;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QPointer<QWidget> FOwner;
  bool FEnableDrop = false;
  std::vector<std::string> FNameWithPath, FNameOnly, FExtension;
};

}  // namespace vemba
