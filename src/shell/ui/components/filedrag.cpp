/*
 * Lets a widget accept dropped files without subclassing it, by filtering its events. While
 * dropping is enabled, drags that carry local files are accepted, and a drop fills three parallel
 * lists before OnDrop is called. The same index in FNameWithPath, FNameOnly and FExtension refers
 * to the same file. Other events pass on to the widget.
 */
#include "shell/ui/components/filedrag.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vemba {

void SplitDroppedName(const std::string& Path, std::string& NameOnly, std::string& Extension) {
  const size_t slash = Path.rfind('/');
  NameOnly = slash == std::string::npos ? Path : Path.substr(slash + 1);
  // The extension starts at the first dot, so "a.tar.gz" gives "tar.gz"; NameOnly still includes
  // it.
  const size_t dot = NameOnly.find('.');
  Extension = dot == std::string::npos ? std::string() : NameOnly.substr(dot + 1);
}

TFileDrag::TFileDrag(QWidget* Owner) : FOwner(Owner) {
  if (FOwner) FOwner->installEventFilter(this);
}

TFileDrag::~TFileDrag() {
  if (!FOwner) return;
  FOwner->removeEventFilter(this);
  // Turned off only if this object has drops enabled, so a setting made elsewhere on the widget
  // stays.
  if (FEnableDrop) FOwner->setAcceptDrops(false);
}

void TFileDrag::SetEnableDrop(bool On) {
  FEnableDrop = On;
  if (FOwner) FOwner->setAcceptDrops(On);
}

namespace {

// The local files of a drag, in order; none when it carries anything else.
std::vector<std::string> LocalFiles(const QMimeData* Data) {
  std::vector<std::string> files;
  if (!Data || !Data->hasUrls()) return files;
  // URLs that aren't local are skipped one by one, so a web link dragged along with a file still
  // yields the file.
  for (const QUrl& url : Data->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  return files;
}

}  // namespace

bool TFileDrag::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != FOwner || !FEnableDrop) return false;
  if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types.
    auto* drag = static_cast<QDragMoveEvent*>(Event);
    if (LocalFiles(drag->mimeData()).empty()) return false;
    drag->acceptProposedAction();
    return true;
  }
  if (Event->type() != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(Event);
  const std::vector<std::string> files = LocalFiles(drop->mimeData());
  if (files.empty()) return false;
  drop->acceptProposedAction();
  // Reached only with files in hand, so a refused drop leaves the previous lists in place.
  FNameWithPath.clear();
  FNameOnly.clear();
  FExtension.clear();
  for (const std::string& path : files) {
    std::string name, extension;
    SplitDroppedName(path, name, extension);
    FNameWithPath.push_back(path);
    FNameOnly.push_back(name);
    FExtension.push_back(extension);
  }
  // Calling a copy keeps the handler alive if it replaces OnDrop while it runs.
  if (auto handler = OnDrop) handler(*this);
  return true;
}

}  // namespace vemba
