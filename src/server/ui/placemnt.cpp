#include "server/ui/placemnt.h"

#include "platform/profile.h"

#include <QWidget>

#include <algorithm>

namespace vemba {

TPlacement::TPlacement(QWidget* Owner, std::string IniFileName, std::string Section)
    : FOwner(Owner), FIniFileName(std::move(IniFileName)), FSection(std::move(Section)) {
  if (FSection.empty() && FOwner) FSection = FOwner->objectName().toStdString();
}

void TPlacement::SavePlacement() const {
  if (FIniFileName.empty() || !FOwner) return;
  TProfileBatch batch;  // the ten keys, one rewrite
  TIniFile ini(FIniFileName);
  Qt::WindowStates state = FOwner->windowState();
  int show = SW_SHOWNORMAL;
  if (state & Qt::WindowMinimized)
    show = SW_SHOWMINIMIZED;
  else if (state & Qt::WindowMaximized)
    show = SW_SHOWMAXIMIZED;
  QRect r = FOwner->isWindow() ? FOwner->normalGeometry() : FOwner->geometry();
  if (!r.isValid()) r = FOwner->geometry();
  const struct {
    const char* Key;
    int Value;
  } keys[] = {{"flags", 0},
              {"showstyle", show},
              {"left", r.left()},
              {"top", r.top()},
              {"right", r.left() + r.width()},
              {"bottom", r.top() + r.height()},
              {"minx", -1},
              {"miny", -1},
              {"maxx", -1},
              {"maxy", -1}};
  for (const auto& k : keys) ini.WriteInteger(FSection, k.Key, k.Value);
}

void TPlacement::RestorePlacement() const {
  if (FIniFileName.empty() || !FOwner) return;
  TIniFile ini(FIniFileName);
  // Coordinates beyond any screen come only from a damaged file and read
  // as the defaults, so no arithmetic below can overflow.
  constexpr int MaxCoordinate = 1 << 15;
  auto coordinate = [&](const char* Key) {
    return ini.ReadBoundedInteger(FSection, Key, 0, -MaxCoordinate, MaxCoordinate);
  };
  int show = ini.ReadInteger(FSection, "showstyle", SW_SHOWNORMAL);
  int left = coordinate("left");
  int top = coordinate("top");
  int right = coordinate("right");
  int bottom = coordinate("bottom");
  switch (show) {
    case SW_SHOWNORMAL:
    case SW_SHOWNA:
      FOwner->setWindowState(Qt::WindowNoState);
      break;
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      FOwner->setWindowState(Qt::WindowMinimized);
      break;
    case SW_SHOWMAXIMIZED:
      FOwner->setWindowState(Qt::WindowMaximized);
      break;
    default:
      break;
  }
  // A rectangle that was never saved (right not past left) leaves the
  // window where the form put it.
  if (right > left) FOwner->setGeometry(left, top, right - left, std::max(0, bottom - top));
}

}  // namespace vemba
