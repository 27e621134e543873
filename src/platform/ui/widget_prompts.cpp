/*
 * Answers the program's prompts with modal Qt dialogs and wires the desktop services in at
 * start-up. Each prompt converts its strings with DisplayText, runs a dialog over the active
 * window and writes the caller's arguments from the answer. The boolean prompts return false when
 * the user cancels. InstallWidgetServices registers one shared object for all this, and the
 * exception handler shows its messages through the same prompt service.
 */
#include "platform/ui/widget_prompts.h"

#include "platform/ui/dde_bus.h"
#include "platform/ui/programs_ui.h"

#include "platform/messages.h"
#include "platform/text.h"
#include "platform/ui/fonts.h"

#include <QApplication>
#include <QFileDialog>
#include <QColorDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace vemba {
namespace {

// "Text files|*.txt|All files|*" -> "Text files (*.txt);;All files (*)"
QString QtFilter(const std::string& filter) {
  // The parts are read in pairs of label and pattern, so a last label without a pattern is
  // dropped. Qt separates patterns by spaces: "Images|*.bmp;*.png" becomes "Images (*.bmp *.png)".
  QStringList parts = DisplayText(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
  return out.join(QStringLiteral(";;"));
}

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* parentWindow() { return QApplication::activeWindow(); }

}  // namespace

// The low four bits of Flags choose the buttons and the next four the icon. Each set of buttons is
// held as pairs of Qt button and Windows id, so one table serves for adding buttons, marking the
// default and translating the answer.
int TWidgetPrompts::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  using B = QMessageBox::StandardButton;
  QMessageBox box(parentWindow());
  box.setWindowTitle(DisplayText(Caption));
  box.setText(DisplayText(Text));
  switch (Flags & 0xF0) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  struct Pair {
    B button;
    int id;
  };
  std::vector<Pair> buttons;
  switch (Flags & 0xF) {
    case MB_OKCANCEL:
      buttons = {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}};
      break;
    case MB_YESNO:
      buttons = {{B::Yes, IDYES}, {B::No, IDNO}};
      break;
    case MB_RETRYCANCEL:
      buttons = {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}};
      break;
    default:
      buttons = {{B::Ok, IDOK}};
      break;
  }
  for (const auto& p : buttons) box.addButton(p.button);
  // DefaultButton answers with an id, not a position, hence the search through the pairs.
  int def = DefaultButton(Flags);
  for (const auto& p : buttons)
    if (p.id == def) box.setDefaultButton(p.button);
  int answer = box.exec();
  for (const auto& p : buttons)
    if (p.button == answer) return p.id;
  // Reached when exec returns none of the buttons added above.
  return (Flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

// On cancel Value keeps its old text. An accepted empty text still returns true, so callers must
// go by the result and not by the text.
bool TWidgetPrompts::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  bool ok = false;
  QString answer = QInputDialog::getText(parentWindow(), DisplayText(Caption), DisplayText(Prompt),
                                         QLineEdit::Normal, DisplayText(Value), &ok);
  if (ok) Value = TypedText(answer);
  return ok;
}

bool TWidgetPrompts::OpenFileName(const TFileDialogRequest& r, std::vector<std::string>& Files) {
  // Without a folder the file name stands alone, since a leading "/" would make it a path from the
  // root.
  QString dir = DisplayText(r.InitialDir.empty() ? r.FileName : r.InitialDir + "/" + r.FileName);
  // Cleared before the dialog opens, so a cancelled dialog leaves the list empty and not as it
  // was.
  Files.clear();
  if (r.AllowMultiSelect) {
    for (const QString& f :
         QFileDialog::getOpenFileNames(parentWindow(), DisplayText(r.Title), dir, QtFilter(r.Filter)))
      Files.push_back(f.toStdString());
  } else {
    QString f = QFileDialog::getOpenFileName(parentWindow(), DisplayText(r.Title), dir, QtFilter(r.Filter));
    if (!f.isEmpty()) Files.push_back(f.toStdString());
  }
  return !Files.empty();
}

bool TWidgetPrompts::SaveFileName(const TFileDialogRequest& r, std::string& File) {
  QString dir = DisplayText(r.InitialDir.empty() ? r.FileName : r.InitialDir + "/" + r.FileName);
  QString f = QFileDialog::getSaveFileName(parentWindow(), DisplayText(r.Title), dir, QtFilter(r.Filter));
  if (f.isEmpty()) return false;
  File = f.toStdString();
  // Only the part after the last slash counts: with "txt" as the default, "/a.b/log" becomes
  // "/a.b/log.txt" and "/a.b/log.old" stays. Without a slash rfind gives npos, and npos + 1 wraps
  // to 0, the start of the name.
  if (!r.DefaultExt.empty() && File.find('.', File.rfind('/') + 1) == std::string::npos)
    File += "." + r.DefaultExt;
  return true;
}

bool TWidgetPrompts::SelectFolder(const std::string& Caption, std::string& Folder) {
  QString f = QFileDialog::getExistingDirectory(parentWindow(), DisplayText(Caption), DisplayText(Folder));
  if (f.isEmpty()) return false;
  Folder = f.toStdString();
  return true;
}

void TWidgetPrompts::Beep() { QApplication::beep(); }

bool TWidgetPrompts::ChooseFont(TFontChoice& Font) {
  // A size of zero or less means none was given, and the dialog starts at 9 points.
  const QFont initial = StyledFont(QFont(), Font.Family, Font.PointSize > 0 ? Font.PointSize : 9, Font.Style);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, parentWindow());
  if (!ok) return false;
  Font.Family = TypedText(chosen.family());
  Font.PointSize = chosen.pointSize();
  Font.Style = FontStylesOf(chosen);
  return true;
}

bool TWidgetPrompts::ChooseColor(std::int32_t& Color) {
  // Red is in the lowest byte, then green, then blue: 0x0000FF is pure red and 0xFF0000 pure blue.
  // The top byte is ignored on the way in and zero on the way out. Unsigned arithmetic keeps the
  // shifts free of the sign.
  const auto c = static_cast<std::uint32_t>(Color);
  const QColor initial(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  const QColor chosen = QColorDialog::getColor(initial, parentWindow());
  if (!chosen.isValid()) return false;
  Color = static_cast<std::int32_t>(static_cast<std::uint32_t>(chosen.red()) |
                                    static_cast<std::uint32_t>(chosen.green()) << 8 |
                                    static_cast<std::uint32_t>(chosen.blue()) << 16);
  return true;
}

void InstallWidgetServices() {
  // SetPrompts is given a bare pointer, so the object is static and outlives this call.
  static TWidgetPrompts prompts;
  SetPrompts(&prompts);
  // Notes and logs open in the desktop's text editor when the user names none.
  InstallDesktopDocuments();
  InstallSessionBusDde();
  SetExceptionHandler(
      [](const std::string& message) { Prompts().MessageBox(message, "VEMBA32", MB_OK | MB_ICONHAND); });
}

}  // namespace vemba
