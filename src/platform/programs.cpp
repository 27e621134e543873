/*
 * Launches programs and opens documents, answering with one result number for both. EditorStart
 * turns an editor name and a file into a TProgramStart, and Start passes that to StartProgram or
 * OpenDocument depending on whether Program is empty. The test starter, the document opener and
 * the editor name are process-wide values held in function statics; the setters replace them and
 * the launching calls read them when they run. An installed test starter is asked first, ahead of
 * the path look-up and the opener.
 */
#include "platform/programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace vemba {

namespace {

// Built on first use, so it exists even if a setter runs during static initialisation elsewhere.
// An empty function means real starts.
TProgramStarter& TestStarter() {
  static TProgramStarter starter;
  return starter;
}

TDocumentOpener& Opener() {
  static TDocumentOpener opener;
  return opener;
}

std::string& Editor() {
  static std::string editor = "notepad.exe";
  return editor;
}

// Paths and arguments are the system's bytes; the file system's own
// encoding turns them into Qt's text and back unchanged.
QString Native(const std::string& Bytes) { return QFile::decodeName(QByteArray::fromStdString(Bytes)); }

// The program file that would run, or the error number why none would.
int ResolveProgram(const std::string& Program, QString& Resolved) {
  if (Program.empty()) return peFileNotFound;
  const QString name = Native(Program);
  // Only a name without a slash is searched for on PATH; "./tool" is taken as a path from the
  // current folder.
  if (Program.find('/') == std::string::npos) {
    Resolved = QStandardPaths::findExecutable(name);
    return Resolved.isEmpty() ? peFileNotFound : peStarted;
  }
  const QFileInfo info(name);
  // The folder decides the error: "/tmp/nosuch" gives 2 while /tmp exists, "/nosuch/tool" gives 3.
  if (!info.exists()) return QFileInfo(info.absolutePath()).isDir() ? peFileNotFound : pePathNotFound;
  // Folders are refused by name because their execute bit only means permission to enter them.
  if (info.isDir() || !info.isExecutable()) return peAccessDenied;
  Resolved = info.absoluteFilePath();
  return peStarted;
}

std::vector<std::string> SplitAtBlanks(std::string_view Text) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < Text.size()) {
    while (pos < Text.size() && (Text[pos] == ' ' || Text[pos] == '\t')) ++pos;
    size_t end = pos;
    while (end < Text.size() && Text[end] != ' ' && Text[end] != '\t') ++end;
    if (end > pos) words.emplace_back(Text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

bool AsciiSameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(A[i]) != lower(B[i])) return false;
  }
  return true;
}

}  // namespace

int StartProgram(const std::string& Program, const std::vector<std::string>& Arguments) {
  if (TestStarter()) return TestStarter()(TProgramStart{Program, Arguments, {}});
  QString resolved;
  if (int error = ResolveProgram(Program, resolved); error < 32) return error;
  QStringList arguments;
  for (const std::string& a : Arguments) arguments << Native(a);
  return QProcess::startDetached(resolved, arguments) ? peStarted : peStartFailed;
}

int OpenDocument(const std::string& Path) {
  if (TestStarter()) return TestStarter()(TProgramStart{{}, {}, Path});
  if (!Opener()) return peNoAssociation;
  return Opener()(Path) ? peStarted : peNoAssociation;
}

int Start(const TProgramStart& What) {
  return What.Program.empty() ? OpenDocument(What.Document) : StartProgram(What.Program, What.Arguments);
}

void SetDocumentOpener(TDocumentOpener O) { Opener() = std::move(O); }
bool HasDocumentOpener() { return bool(Opener()); }

void SetProgramStarterForTests(TProgramStarter Starter) { TestStarter() = std::move(Starter); }

const std::string& EditorProgram() { return Editor(); }
void SetEditorProgram(std::string Program) { Editor() = std::move(Program); }

bool IsSystemEditor(std::string_view Name) {
  return AsciiSameText(Name, "notepad.exe") || AsciiSameText(Name, "notepad");
}

TProgramStart EditorStart(const std::string& EditorName, const std::string& File) {
  if (!IsSystemEditor(EditorName)) return TProgramStart{EditorName, {File}, {}};
  // With VISUAL set to "myedit -w" and File "/tmp/a b.log", the program is myedit and its
  // arguments are "-w" and "/tmp/a b.log": File is appended after the split, so its blanks do not
  // cut it. An unset or blank variable yields no words and the next one is tried.
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    std::vector<std::string> words = SplitAtBlanks(qgetenv(variable).toStdString());
    if (words.empty()) continue;
    TProgramStart start{words.front(), {words.begin() + 1, words.end()}, {}};
    start.Arguments.push_back(File);
    return start;
  }
  return TProgramStart{{}, {}, File};
}

int StartEditor(const std::string& EditorName, const std::string& File) {
  return Start(EditorStart(EditorName, File));
}

}  // namespace vemba
