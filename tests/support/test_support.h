#pragma once
// Shared test helpers: bounded waits that keep the event loop running, and a
// prompts service whose answers the test scripts.

#include "platform/profile.h"
#include "platform/prompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <exception>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vemba::test {

// Pumps events until Done() holds or TimeoutMs pass; returns Done().
inline bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!Done()) {
    if (t.elapsed() > TimeoutMs) return Done();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// Pumps events for Ms milliseconds.
inline void PumpFor(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

// The whole content of a file ("" when it cannot be read), and a file
// written whole, as bytes.
inline std::string ReadFileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Whether the file at Path holds exactly Bytes. The size is looked at first:
// a wait polling a file that grows as a transfer runs would otherwise read
// it whole on every wake of the loop, which costs more than the transfer.
inline bool FileHolds(const std::string& Path, const std::string& Bytes) {
  struct stat st;
  return ::stat(Path.c_str(), &st) == 0 && uint64_t(st.st_size) == Bytes.size() &&
         ReadFileBytes(Path) == Bytes;
}
inline void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// Sleeps in the event loop for Ms without polling, so that a test measuring
// processor time sees only what the code under test spends.
inline void IdleFor(int Ms) {
  QEventLoop loop;
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  loop.exec();
}

inline double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The message of the exception of type E that Fn raises.
template <typename E, typename F>
std::string MessageOf(F&& Fn) {
  try {
    Fn();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// Records every prompt and answers from queues the test fills; an empty
// queue gives the box's default button and cancels the dialogs.
class ScriptedPrompts final : public TPrompts {
 public:
  struct Box {
    std::string Text, Caption;
    unsigned Flags;
  };
  std::vector<Box> Boxes;
  std::deque<int> BoxAnswers;
  std::deque<std::string> InputAnswers;  // each answer accepts the query
  std::deque<std::vector<std::string>> OpenAnswers;
  std::vector<TFileDialogRequest> OpenRequests;  // what each open dialog was asked with
  std::deque<std::string> SaveAnswers, FolderAnswers;
  std::deque<TFontChoice> FontAnswers;
  std::deque<std::int32_t> ColorAnswers;
  std::vector<std::int32_t> ColorStarts;  // the colour each colour dialog started with
  std::vector<std::string> Queries;
  // The text each query and folder chooser started with.
  std::vector<std::string> QueryStarts, FolderStarts;
  int Beeps = 0;
  // Runs while an input query is open, before it is answered: what the
  // dialog's own loop would let happen meanwhile.
  std::function<void()> WhileInputOpen;

  ScriptedPrompts() { SetPrompts(this); }
  ~ScriptedPrompts() override { SetPrompts(nullptr); }

  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override {
    Boxes.push_back({Text, Caption, Flags});
    if (BoxAnswers.empty()) return DefaultButton(Flags);
    int a = BoxAnswers.front();
    BoxAnswers.pop_front();
    return a;
  }
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
    Queries.push_back(Caption + ": " + Prompt);
    QueryStarts.push_back(Value);
    if (auto run = WhileInputOpen) run();
    return take(InputAnswers, Value);
  }
  bool OpenFileName(const TFileDialogRequest& Request, std::vector<std::string>& Files) override {
    OpenRequests.push_back(Request);
    return take(OpenAnswers, Files);
  }
  bool SaveFileName(const TFileDialogRequest&, std::string& File) override { return take(SaveAnswers, File); }
  bool SelectFolder(const std::string&, std::string& Folder) override {
    FolderStarts.push_back(Folder);
    return take(FolderAnswers, Folder);
  }
  void Beep() override { ++Beeps; }
  bool ChooseFont(TFontChoice& Font) override { return take(FontAnswers, Font); }
  bool ChooseColor(std::int32_t& Color) override {
    ColorStarts.push_back(Color);
    return take(ColorAnswers, Color);
  }

 private:
  template <typename T>
  static bool take(std::deque<T>& q, T& out) {
    if (q.empty()) return false;
    out = q.front();
    q.pop_front();
    return true;
  }
};

// A full disk for the settings and copy writers while it lives: they can
// write Budget bytes more, then every write fails with ENOSPC.
class FullDisk {
 public:
  explicit FullDisk(long Budget = 0) {
    Left() = Budget;
    SetWriteFunctionForTests(&Write);
  }
  ~FullDisk() { SetWriteFunctionForTests(nullptr); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  static long& Left() {
    static long left = 0;
    return left;
  }
  static long Write(int Fd, const void* Data, unsigned long Count) {
    if (Left() <= 0) {
      errno = ENOSPC;
      return -1;
    }
    long n = static_cast<long>(
        ::write(Fd, Data, std::min<unsigned long>(Count, static_cast<unsigned long>(Left()))));
    if (n > 0) Left() -= n;
    return n;
  }
};

}  // namespace vemba::test
