// The alias editor's text commands: font, style codes, find and replace,
// syntax colouring, printing, the error list, and the debugger's commands,
// breakpoints and watches.

#include "automation/alias_editing.h"
#include "automation/ui/alias_debugger.h"
#include "automation/ui/alias_window.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/ui/fonts.h"
#include "textview/ui/print.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>
#include <exception>

namespace vemba {

namespace {

// Shared by keywords and constants in ColorCodeMemo and by breakpoint lines in
// SetBreakpoint1Click.
const QColor Maroon(128, 0, 0);
const QColor CommentBlue(0, 0, 255);

// QString positions of the UTF-8 bytes of Text: Map[i] is where byte i
// starts, Map[size] the end.
std::vector<int> ByteToCharMap(const QString& Text, const QByteArray& Bytes) {
  std::vector<int> map(static_cast<size_t>(Bytes.size()) + 1, 0);
  int byte = 0;
  // Walks the UTF-16 units and gives each byte of a character that character's position. For "aé",
  // an emoji and "b" the widths are 1, 2, 4 and 1, so the map is 0, 1, 1, 2, 2, 2, 2, 4 and then 5
  // for the end.
  for (int i = 0; i < Text.size(); ++i) {
    const char32_t c = Text[i].unicode();
    int width = 1;
    // A surrogate pair is two QString units but one character of four UTF-8 bytes; the extra step
    // of i at the end of the loop passes over its second half.
    if (Text[i].isHighSurrogate() && i + 1 < Text.size()) {
      width = 4;
    } else if (c >= 0x800) {
      width = 3;
    } else if (c >= 0x80) {
      width = 2;
    }
    for (int k = 0; k < width && byte < Bytes.size(); ++k) map[static_cast<size_t>(byte++)] = i;
    if (width == 4) ++i;
  }
  // The end entry is filled here, along with any bytes the widths did not account for, so every
  // index of the map holds a position within the text.
  for (size_t b = static_cast<size_t>(byte); b < map.size(); ++b) map[b] = Text.size();
  return map;
}

}  // namespace

void TAliasWindow::SetFont1Click() {
  TFontChoice font{Memo->font().family().toStdString(), Memo->font().pointSize(), FontStylesOf(Memo->font())};
  // The dialog starts from Memo's present font and writes the choice back into font; on cancel
  // Memo keeps the font it has.
  if (!Prompts().ChooseFont(font)) return;
  Memo->setFont(StyledFont(Memo->font(), font.Family, font.PointSize, font.Style));
}

void TAliasWindow::InsertSpecialCode(char Code) {
  // The step through unsigned char stops a code above 127 from being sign-extended where char is
  // signed: byte 0xE9 becomes U+00E9, not U+FFE9.
  const QString code(QChar(static_cast<char16_t>(static_cast<unsigned char>(Code))));
  QTextCursor c = Memo->textCursor();
  // With a selection the code goes on both sides of it, otherwise once at the caret. Line breaks
  // come out of selectedText as U+2029, which insertText turns back into separate lines.
  c.insertText(c.hasSelection() ? code + c.selectedText() + code : code);
  Memo->setTextCursor(c);
}

// --- Find and replace ---------------------------------------------------------------------

QDialog* TAliasWindow::MakeFindDialog(bool Replace) {
  // The window is the dialog's parent and so destroys it; the pointers to its fields stay good as
  // long as the window lives.
  auto* dialog = new QDialog(this);
  dialog->setObjectName(Replace ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
  dialog->setWindowTitle(Replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
  auto* form = new QFormLayout(dialog);
  auto* find = new QLineEdit(dialog);
  find->setObjectName(QStringLiteral("FindEdit"));
  form->addRow(QStringLiteral("Find what:"), find);
  auto* buttons = new QHBoxLayout;
  auto* next = new QPushButton(QStringLiteral("Find Next"), dialog);
  next->setObjectName(QStringLiteral("FindNextBtn"));
  next->setDefault(true);
  buttons->addWidget(next);
  connect(next, &QPushButton::clicked, this, [this, find] { FindNext(find->text()); });
  if (Replace) {
    ReplaceFindEdit = find;
    ReplaceEdit = new QLineEdit(dialog);
    ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
    form->addRow(QStringLiteral("Replace with:"), ReplaceEdit);
    ReplaceMatchCase = new QCheckBox(QStringLiteral("Match case"), dialog);
    ReplaceWholeWord = new QCheckBox(QStringLiteral("Whole word"), dialog);
    form->addRow(ReplaceMatchCase);
    form->addRow(ReplaceWholeWord);
    auto* one = new QPushButton(QStringLiteral("Replace"), dialog);
    one->setObjectName(QStringLiteral("ReplaceBtn"));
    auto* all = new QPushButton(QStringLiteral("Replace All"), dialog);
    all->setObjectName(QStringLiteral("ReplaceAllBtn"));
    buttons->addWidget(one);
    buttons->addWidget(all);
    connect(one, &QPushButton::clicked, this, [this] {
      ReplaceNext(ReplaceFindEdit->text(), ReplaceEdit->text(), ReplaceMatchCase->isChecked(),
                  ReplaceWholeWord->isChecked());
    });
    connect(all, &QPushButton::clicked, this, [this] {
      ReplaceAll(ReplaceFindEdit->text(), ReplaceEdit->text(), ReplaceMatchCase->isChecked(),
                 ReplaceWholeWord->isChecked());
    });
  } else {
    FindEdit = find;
  }
  // This hands the button row to the form, which places it below the fields; until then the layout
  // has no parent.
  form->addRow(buttons);
  return dialog;
}

void TAliasWindow::FindText1Click() {
  // The dialog is built once and then shown again, so it keeps the last search text. show() does
  // not block, which leaves Memo usable while it is open.
  if (!FindDialog) FindDialog = MakeFindDialog(false);
  FindDialog->show();
  FindDialog->raise();
}

void TAliasWindow::FindReplace1Click() {
  if (!ReplaceDialog) ReplaceDialog = MakeFindDialog(true);
  ReplaceDialog->show();
  ReplaceDialog->raise();
}

namespace {

// Selects the next match after the current selection and scrolls to it. As the match becomes the
// selection, a repeated call goes on behind it. When nothing is found it beeps and leaves caret
// and selection alone.
bool SelectMatch(QTextEdit& Memo, const QString& Text, bool MatchCase, bool WholeWord) {
  // Offsets in the plain text serve directly as cursor positions, because a line break counts as
  // one character in both: with lines "ab" and "cd", "c" is at 3.
  const qsizetype at =
      FindWord(Memo.toPlainText(), Text, Memo.textCursor().selectionEnd(), MatchCase, WholeWord);
  if (at < 0) {
    Prompts().Beep();
    return false;
  }
  QTextCursor c = Memo.textCursor();
  // The first call drops the old selection and sets the anchor at the match; the second stretches
  // the selection over it.
  c.setPosition(static_cast<int>(at));
  c.setPosition(static_cast<int>(at + Text.size()), QTextCursor::KeepAnchor);
  Memo.setTextCursor(c);
  Memo.ensureCursorVisible();
  return true;
}

}  // namespace

bool TAliasWindow::FindNext(const QString& Text) { return SelectMatch(*Memo, Text, false, true); }

bool TAliasWindow::ReplaceNext(const QString& Text, const QString& By, bool MatchCase, bool WholeWord) {
  if (!SelectMatch(*Memo, Text, MatchCase, WholeWord)) return false;
  QTextCursor c = Memo->textCursor();
  // Inserting replaces the selected match and leaves the caret after By, so the next search starts
  // behind the new text rather than inside it.
  c.insertText(By);
  Memo->setTextCursor(c);
  Memo->setFocus();
  return true;
}

int TAliasWindow::ReplaceAll(const QString& Text, const QString& By, bool MatchCase, bool WholeWord) {
  int count = 0;
  while (ReplaceNext(Text, By, MatchCase, WholeWord)) ++count;
  // The search that finds nothing ends the loop, so its beep comes before this message, also when
  // the count is 0.
  Prompts().ShowMessage(std::to_string(count) + " occurences replaced");
  return count;
}

// --- Colouring, printing, the error list ------------------------------------------------------

void TAliasWindow::ColorCodeMemo() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The scanner works on UTF-8 bytes and the cursor on QString positions, so text, bytes and map
  // must come from the same snapshot. The loop below changes formats but no characters, which
  // keeps the map valid to its end.
  const QString text = Memo->toPlainText();
  const QByteArray bytes = text.toUtf8();
  const std::vector<int> map = ByteToCharMap(text, bytes);
  Memo->setUpdatesEnabled(false);
  QTextCursor c(Memo->document());
  // One edit block makes the whole colouring a single undo step.
  c.beginEditBlock();
  for (const THighlightSpan& span : HighlightScanToken(std::string_view(bytes.constData(), bytes.size()))) {
    c.setPosition(map[span.Start]);
    // The end is limited to the last map entry, which is the end of the text.
    c.setPosition(map[std::min(span.End, map.size() - 1)], QTextCursor::KeepAnchor);
    QTextCharFormat f;
    switch (span.Kind) {
      case THighlightSpan::Keyword:
        f.setForeground(Maroon);
        f.setFontWeight(QFont::Bold);
        break;
      case THighlightSpan::Constant:
        f.setForeground(Maroon);
        break;
      case THighlightSpan::Comment:
        // Comments also have weight and styles reset, since merging changes just the properties
        // that are set: bold left from an earlier keyword would otherwise stay.
        f.setForeground(CommentBlue);
        f.setFontWeight(QFont::Normal);
        f.setFontItalic(false);
        f.setFontUnderline(false);
        f.setFontStrikeOut(false);
        break;
    }
    c.mergeCharFormat(f);
  }
  c.endEditBlock();
  QTextCursor start = Memo->textCursor();
  start.movePosition(QTextCursor::Start);
  Memo->setTextCursor(start);
  Memo->setUpdatesEnabled(true);
  QApplication::restoreOverrideCursor();
  Prompts().Beep();
}

void TAliasWindow::PrintTo(QPrinter& Printer) {
  const std::string title = SelectedName();
  Printer.setDocName(DisplayText(title));
  TPrintObject job(Printer);
  job.BeginJob();
  job.SetMargins(0.5, 0.5, 0.5, 0.5);
  // In inches from the top of the page. On an 11 inch page the body runs from 1.0 to 10.0, with
  // the title at 0.5 and the page number at 10.5, both outside it.
  job.SetBodyArea(1.0, job.PageHeightInches() - 1.0);
  job.SetHeaderLine(1, title, 0.5, TPrintObject::AlignCentre, "Arial", 10, fsBold);
  job.SetPageNumberLine("Page: %d", TPrintObject::AlignRight, job.PageHeightInches() - 0.5, "Arial", 9, 0);
  // pointSize() is -1 for a font sized in pixels, hence the lower limit of 1.
  job.SelectFont(Memo->font().family().toStdString(), std::max(Memo->font().pointSize(), 1),
                 FontStylesOf(Memo->font()));
  job.RewindToBodyTop();
  for (const std::string& line : MemoLines()) job.WriteText(line, -1);
  job.EndJob();
}

void TAliasWindow::Print1Click() {
  // The printer is kept for the life of the window, so what was chosen in the dialog is still
  // there at the next print.
  if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  bool chosen = false;
  if (ChoosePrinter) {
    chosen = ChoosePrinter(*FPrinter);
  } else {
    QPrintDialog dialog(FPrinter.get(), this);
    chosen = dialog.exec() == QDialog::Accepted;
  }
  if (!chosen) return;
  try {
    PrintTo(*FPrinter);
  } catch (const std::exception&) {
    Prompts().ShowMessage("Unable to print " + SelectedName());
  }
}

void TAliasWindow::SelectMemoLine(int Line) {
  // Lines count from 1 here but blocks from 0. A line outside the text gives an invalid block, and
  // the selection stays as it was.
  const QTextBlock block = Memo->document()->findBlockByNumber(Line - 1);
  if (!block.isValid()) return;
  QTextCursor c = Memo->textCursor();
  c.setPosition(block.position());
  c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  Memo->setTextCursor(c);
  Memo->ensureCursorVisible();
}

void TAliasWindow::ErrorListClick() {
  const QListWidgetItem* item = ErrorList->currentItem();
  if (!item) return;
  // The list holds watches as well as errors; a row without a line number does nothing.
  if (const std::optional<int> line = ErrorLineNumber(TypedText(item->text()))) SelectMemoLine(*line);
}

// The rows and WatchNames are kept while the list is hidden.
void TAliasWindow::ShowDebugPanels(bool Show) { ErrorList->setVisible(Show); }

// Line counts from 0 here, unlike in SelectMemoLine. The cursor is a separate one on the document,
// so the user's caret and selection do not move, and the merge changes the colour but leaves bold
// and the like.
void TAliasWindow::HighlightLine(int Line, const QColor& Colour) {
  const QTextBlock block = Memo->document()->findBlockByNumber(Line);
  if (!block.isValid()) return;
  QTextCursor c(Memo->document());
  c.setPosition(block.position());
  c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  QTextCharFormat f;
  f.setForeground(Colour);
  c.mergeCharFormat(f);
}

// --- The debugger's commands --------------------------------------------------------------------

void TAliasWindow::Trace1Click(bool Step) {
  if (FDebugger)
    FDebugger->Trace(Step);
  else
    Prompts().Beep();
}

void TAliasWindow::SyntaxCheckClick() {
  if (FDebugger)
    FDebugger->SyntaxCheck();
  else
    Prompts().Beep();
}

void TAliasWindow::ScriptReset1Click() {
  // Set before the debugger is called, so the flag is already true for whatever ResetDebugScript
  // runs.
  ResetRequested = true;
  Memo->setReadOnly(false);
  if (FDebugger) FDebugger->ResetDebugScript();
  ScriptReset1->setEnabled(false);
  // Enabled again once the run has unwound.
  Trace1->setEnabled(false);
  Run1->setEnabled(false);
}

void TAliasWindow::SetBreakpoint1Click() {
  const int line = Memo->textCursor().blockNumber();
  // Toggles the caret's line. The list counts from 1 while blocks and HighlightLine count from 0:
  // with the caret in the third line, line is 2, the list holds 3 and HighlightLine gets 2.
  auto it = std::find(Breakpoints.begin(), Breakpoints.end(), line + 1);
  if (it != Breakpoints.end()) {
    Breakpoints.erase(it);
    // The whole line takes the normal text colour, over any syntax colours it had.
    HighlightLine(line, palette().color(QPalette::Text));
  } else {
    Breakpoints.push_back(line + 1);
    HighlightLine(line, Maroon);
  }
}

void TAliasWindow::AddWatch1Click() {
  std::string name;
  if (!Prompts().InputQuery("Watch entry", "Enter variable name to add to watch list", name)) return;
  if (name.empty()) {
    Prompts().Beep();
    return;
  }
  // WatchNames holds lower case, and the edit and delete handlers look names up there by exact
  // comparison. A name entered twice gets two entries and two rows.
  name = AsciiLowerCase(name);
  WatchNames.push_back(name);
  ErrorList->addItem(DisplayText(name));
  if (FDebugger && FDebugger->Debugging()) FDebugger->RefreshWatches();
}

void TAliasWindow::EditWatch1Click() {
  QListWidgetItem* item = ErrorList->currentItem();
  if (!item) return;
  // The name is taken back from the row's text and kept apart from the edited copy, as it is the
  // key to the entry in WatchNames.
  const std::string old = WatchEntry(TypedText(item->text()));
  std::string name = old;
  if (!Prompts().InputQuery("Watch entry", "Edit watch variable", name)) return;
  name = AsciiLowerCase(name);
  auto it = std::find(WatchNames.begin(), WatchNames.end(), old);
  // Overwritten in place, so the watch keeps its position in the list.
  if (it != WatchNames.end()) *it = name;
  item->setText(DisplayText(name));
  if (FDebugger && FDebugger->Debugging()) FDebugger->RefreshWatches();
}

void TAliasWindow::DeleteWatch1Click() {
  QListWidgetItem* item = ErrorList->currentItem();
  if (!item) return;
  const std::string name = WatchEntry(TypedText(item->text()));
  auto it = std::find(WatchNames.begin(), WatchNames.end(), name);
  // Removes one entry for the one row, so a second watch of the same name remains.
  if (it != WatchNames.end()) WatchNames.erase(it);
  // Deleting the item also takes its row out of the list widget; the name had to be read before
  // this.
  delete item;
}

}  // namespace vemba
