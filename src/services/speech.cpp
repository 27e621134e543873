/*
 * Speaks text by poking it over DDE into the service named in the settings, and holds a service of
 * its own that answers such pokes by running a program once per text. SpeakText opens the link
 * through OpenLink on first use, pokes, and clears the link on a failure, so the next text goes
 * through OpenLink again. OpenLink works out the service and topic from Settings each time it
 * runs, so changed settings count from the next opening. On the service side, Poke adds child
 * processes to a list and Sweep takes the ended ones out.
 */
#include "services/speech.h"

#include "platform/profile.h"
#include "platform/programs.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>

namespace vemba {

namespace {

constexpr const char* Section = "TextToSpeech";
constexpr int ValueSize = 256;

std::string ReadValue(const char* Key, const std::string& Default, const std::string& Ini) {
  std::string value;
  GetPrivateProfileString(Section, Key, Default, value, ValueSize, Ini);
  return value;
}

bool IsSeparator(char C) { return C == ' ' || C == '|'; }

}  // namespace

void LoadSpeechSettings(TSpeechSettings& Settings, bool Save, const std::string& IniFileName) {
  if (Save) {
    WritePrivateProfileKeys(Section,
                            {{"SpeechAppName", Settings.SpeechAppName},
                             {"SpeechServiceTopic", Settings.SpeechServiceTopic},
                             {"SpeechDDEFormat", Settings.SpeechDDEFormat}},
                            IniFileName);
    return;
  }
  // The fallbacks come from a fresh settings object, so the defaults stand in one place, the
  // struct itself.
  const TSpeechSettings defaults;
  Settings.SpeechAppName = ReadValue("SpeechAppName", defaults.SpeechAppName, IniFileName);
  Settings.SpeechServiceTopic = ReadValue("SpeechServiceTopic", defaults.SpeechServiceTopic, IniFileName);
  Settings.SpeechDDEFormat = ReadValue("SpeechDDEFormat", defaults.SpeechDDEFormat, IniFileName);
}

// "TALK" gives the service "TALK" and an empty topic; "App | Main" gives "App" and "Main", the run
// of separators between them being skipped. Text that starts with a separator gives an empty
// service, which OpenLink refuses.
void SplitSpeechServiceTopic(const std::string& Text, std::string& Service, std::string& Topic) {
  const std::string text = Text.substr(0, Text.find('\0'));
  size_t i = 0;
  while (i < text.size() && !IsSeparator(text[i])) ++i;
  Service = text.substr(0, i);
  while (i < text.size() && IsSeparator(text[i])) ++i;
  Topic = text.substr(i);
}

std::string SpeechItemName(const std::string& Format) { return "\"" + Format + "\""; }

// --- The conversation -------------------------------------------------------------

TSpeech& Speech() {
  static TSpeech speech;
  return speech;
}

bool TSpeech::OpenLink() {
  SplitSpeechServiceTopic(Settings.SpeechServiceTopic, FService, FTopic);
  if (FService.empty()) return false;
  if (DdeConnect(FService, FTopic)) return true;
  // The service application is started once and given a little time to
  // take its name.
  if (Settings.SpeechAppName.empty() || StartProgram(Settings.SpeechAppName, {}) < 32) return false;
  QElapsedTimer waited;
  waited.start();
  // Tries again about ten times a second until StartWaitMs (5000) is over. The calling thread
  // sleeps in between, so a service that never answers holds it for that long.
  while (waited.elapsed() < StartWaitMs) {
    if (DdeConnect(FService, FTopic)) return true;
    QThread::msleep(100);
  }
  return false;
}

// A text is tried once and not kept for later. An exception from the link or the poke counts as a
// refusal and does not reach the caller.
bool TSpeech::SpeakText(const std::string& Text) {
  try {
    if (!SpeechLinked) SpeechLinked = OpenLink();
    if (!SpeechLinked) return false;
    if (DdePoke(FService, FTopic, SpeechItemName(Settings.SpeechDDEFormat), Text, PokeTimeoutMs)) return true;
  } catch (...) {
  }
  // A refused poke means the speech program went: the next text opens the
  // conversation again, starting the program when needed.
  CloseLink();
  return false;
}

// Only the flag is dropped; FService and FTopic stay until OpenLink writes them anew.
void TSpeech::CloseLink() { SpeechLinked = false; }

// --- The program's speech service -----------------------------------------------------

TEspeakService& EspeakService() {
  static TEspeakService service;
  return service;
}

TEspeakService::TEspeakService() = default;

TEspeakService::~TEspeakService() {
  for (auto& p : FProcesses) {
    p->kill();
    p->waitForFinished(1000);
  }
}

// Runs from Poke and WaitForAll, so ended processes stay in the list until one of these is called.
void TEspeakService::Sweep() {
  std::erase_if(FProcesses,
                [](const std::unique_ptr<QProcess>& P) { return P->state() == QProcess::NotRunning; });
}

bool TEspeakService::Poke(const std::string& Topic, const std::string& Item, const std::string& Data) {
  (void)Topic, (void)Item;
  Sweep();
  auto process = std::make_unique<QProcess>();
  QStringList arguments;
  for (const std::string& a : Arguments) arguments << QString::fromStdString(a);
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->start(QString::fromStdString(Program), arguments);
  // A program that did not start is not put in the list; its QProcess goes with this scope.
  if (!process->waitForStarted(TSpeech::PokeTimeoutMs)) return false;
  // espeak-ng reads until the end of its input: one text per program run.
  process->write(Data.data(), qint64(Data.size()));
  process->write("\n", 1);
  process->waitForBytesWritten(TSpeech::PokeTimeoutMs);
  process->closeWriteChannel();
  FProcesses.push_back(std::move(process));
  return true;
}

int TEspeakService::Running() const {
  return int(std::count_if(FProcesses.begin(), FProcesses.end(), [](const std::unique_ptr<QProcess>& P) {
    return P->state() != QProcess::NotRunning;
  }));
}

bool TEspeakService::WaitForAll(int TimeoutMs) {
  QElapsedTimer waited;
  waited.start();
  for (auto& p : FProcesses) {
    // The time is shared by the whole list: with TimeoutMs 3000 and 2000 ms spent on the first
    // process, the second has 1000 left.
    const int left = int(TimeoutMs - waited.elapsed());
    if (left <= 0 || !p->waitForFinished(left)) return false;
  }
  Sweep();
  return true;
}

}  // namespace vemba
