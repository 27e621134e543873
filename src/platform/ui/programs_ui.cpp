#include "platform/ui/programs_ui.h"

#include "platform/programs.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace vemba {

void InstallDesktopDocuments() {
  if (HasDocumentOpener()) return;
  SetDocumentOpener([](const std::string& Path) {
    // A local file URL: the desktop picks the program by the file's type and
    // nothing in the name is read as a command.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(Path))));
  });
}

}  // namespace vemba
