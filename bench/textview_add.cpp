// Adding chat lines to the text view: 100,000 lines of 60 to 400 bytes with
// colour and style codes, wrapped at 800 pixels, then one repaint of the
// last screen. The same lines go through QPlainTextEdit::appendPlainText in
// the same run for comparison, unlimited and with the view's scroll-back
// of 1024 blocks. Each variant runs in a child process of its own so that
// its peak memory is its own.
//
//   bench_textview_add            all variants
//   bench_textview_add view       one of: view, plain, plain1024

#include "platform/text.h"
#include "textview/ui/txtscrol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// MakeLines builds this many lines and Measure divides by the same number for the rate, so a
// variant must add the whole set once, neither part of it nor twice.
constexpr int LineCount = 100000;
constexpr int WrapPixels = 800;

// Writes \x03, the foreground number and, unless Back is negative, a comma and the background: (4,
// -1) gives "4" after the control byte, (4, 12) gives "4,12". The numbers are not padded, so the
// text that follows must not begin with a digit; no entry of words does.
void AppendColor(std::string& S, int Fore, int Back) {
  S += '\x03';
  S += std::to_string(Fore);
  if (Back < 0) return;
  S += ',';
  S += std::to_string(Back);
}

// The fixed seed gives each child process the same lines, which is what makes the variants
// comparable.
std::vector<std::string> MakeLines() {
  std::mt19937 rng(1234);
  // Gives 0 to n - 1, so n must be above zero. The calls for nicks and words pass the array sizes,
  // 7 and 24, as plain numbers: change them along with the arrays.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // The euro sign and its "5" are two literals because a hex escape takes in every hex digit after
  // it, and "\xac5" would be one escape.
  const char* words[] = {"hello",
                         "there",
                         "anyone",
                         "seen",
                         "the",
                         "new",
                         "release",
                         "?",
                         "lol",
                         "ok",
                         "channel",
                         "server",
                         "split",
                         "again",
                         "caf\xc3\xa9",
                         "na\xc3\xafve",
                         "thanks",
                         "bye",
                         "http://example.org/page",
                         "see",
                         "you",
                         "tomorrow",
                         "\xe2\x82\xac"
                         "5",
                         "and"};
  const char* nicks[] = {"alice", "bob", "carol", "dave", "eve_", "mallory", "trent"};
  std::vector<std::string> lines;
  lines.reserve(LineCount);
  for (int i = 0; i < LineCount; ++i) {
    // pick(341) gives 0 to 340, hence a target of 60 to 400 bytes.
    const int target = 60 + pick(341);
    std::string s;
    const int kind = pick(10);
    s += kind == 0 ? '\x0E' : kind == 1 ? '\x02' : '\x13';
    s += '<';
    s += nicks[pick(7)];
    s += "> ";
    while (static_cast<int>(s.size()) < target) {
      // Five of the twelve values put a code before the word; the other seven add the word alone.
      switch (pick(12)) {
        case 0:
          s += "\x02";
          break;
        case 1:
          AppendColor(s, pick(16), -1);
          break;
        case 2:
          AppendColor(s, pick(16), pick(16));
          break;
        case 3:
          s += "\x03";
          break;
        case 4:
          s += "\x1F";
          break;
        default:
          break;
      }
      s += words[pick(24)];
      s += ' ';
    }
    // The loop ends at or past the target. A line of 58 bytes that gains "tomorrow " has 67 and is
    // cut back to, say, 60. If the cut leaves two bytes of the three-byte euro sign, both go and
    // the line ends at 58.
    s.resize(static_cast<std::size_t>(target));
    // Keep UTF-8 whole where the cut fell inside a character.
    while (!s.empty() && !vemba::IsValidUtf8(s)) s.pop_back();
    lines.push_back(s);
  }
  return lines;
}

// Key must include its colon, as in "VmRSS:"; the text after it and one separator is read as a
// number, and atol stops before the "kB". Without a matching line the result is 0.
long StatusKb(const char* Key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(Key);
  while (std::getline(f, line))
    if (line.compare(0, n, Key) == 0) return std::atol(line.c_str() + n + 1);
  return 0;
}

// The two per-line figures are bytes per line still stored at the end, not per line added.
struct Figures {
  double LinesPerSecond = 0, RepaintMs = 0;
  long Stored = 0;
  double HeapPerLine = 0, PeakPerLine = 0;
};

void Print(const char* Name, const Figures& F) {
  std::printf("%-34s %10.0f lines/s  repaint %6.2f ms  stored %7ld  heap/line %7.0f B  peak/line %7.0f B\n",
              Name, F.LinesPerSecond, F.RepaintMs, F.Stored, F.HeapPerLine, F.PeakPerLine);
}

// Runs Add, Paint and Count in that order, with the baselines taken just before. Events left over
// from showing the widget are handled first, so that their time and memory are not charged to the
// lines.
template <typename AddAll, typename Repaint, typename Stored>
Figures Measure(AddAll Add, Repaint Paint, Stored Count) {
  QApplication::processEvents();
  const long rss0 = StatusKb("VmRSS:"), hwm0 = StatusKb("VmHWM:");
  const std::size_t heap0 = mallinfo2().uordblks;
  QElapsedTimer t;
  t.start();
  Add();
  // Taken before Paint, so work the widget puts off until it is painted shows up in the repaint
  // time and not in the rate.
  const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
  QElapsedTimer p;
  p.start();
  Paint();
  Figures f;
  f.RepaintMs = static_cast<double>(p.nsecsElapsed()) / 1e6;
  f.LinesPerSecond = LineCount / seconds;
  f.Stored = Count();
  const double heap = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heap0);
  // VmHWM is the highest resident size the process has had, so it also catches memory already
  // given back by now. What is subtracted comes to rss0 in both cases.
  const long peak = StatusKb("VmHWM:") - std::max(rss0, hwm0 > rss0 ? rss0 : hwm0);
  // At least 1 keeps the division defined when nothing is stored. A peak of 2048 KB over 1024
  // stored lines is 2048 bytes a line.
  f.HeapPerLine = heap / static_cast<double>(std::max(1L, f.Stored));
  f.PeakPerLine = static_cast<double>(peak) * 1024.0 / static_cast<double>(std::max(1L, f.Stored));
  return f;
}

// The lines go in as raw bytes with their codes, so whatever AddLine does to interpret them is
// part of the timed work.
int RunView(const std::vector<std::string>& Lines) {
  vemba::TTextScroller view;
  view.SetTextFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  view.resize(WrapPixels, 600);
  view.SetMaxLines(vemba::MaxMaxLines);
  view.show();
  Figures f = Measure(
      [&] {
        for (const std::string& l : Lines) view.AddLine(l);
      },
      [&] { view.viewport()->repaint(); }, [&] { return static_cast<long>(view.TextCount()); });
  Print("TTextScroller (1024 rows kept)", f);
  return 0;
}

int RunPlain(const std::vector<std::string>& Lines, int MaxBlocks) {
  // Converted before Measure, so neither the conversion time nor the memory of these strings
  // counts against QPlainTextEdit.
  std::vector<QString> text;
  text.reserve(Lines.size());
  for (const std::string& l : Lines) text.push_back(vemba::DisplayText(l));
  QPlainTextEdit edit;
  edit.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  edit.resize(WrapPixels, 600);
  edit.setReadOnly(true);
  // Qt takes 0 as no limit.
  edit.setMaximumBlockCount(MaxBlocks);
  edit.show();
  Figures f = Measure(
      [&] {
        for (const QString& l : text) edit.appendPlainText(l);
      },
      [&] {
        // Scrolls to the end so that the last screen is what gets drawn; repaint then paints at
        // once instead of queueing an update.
        edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
        QApplication::processEvents();
        edit.viewport()->repaint();
      },
      [&] { return static_cast<long>(edit.blockCount()); });
  Print(MaxBlocks ? "QPlainTextEdit (1024 blocks kept)" : "QPlainTextEdit (all kept)", f);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed; the child
  // processes inherit the setting.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc < 2) {
    std::printf("%d lines of 60..400 bytes with codes, wrapped at %d pixels\n", LineCount, WrapPixels);
    // The children write straight to the same output, so a headline still in this process's buffer
    // could otherwise come out after their figures.
    std::fflush(stdout);
    for (const char* variant : {"view", "plain", "plain1024"}) {
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedChannels);
      child.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(variant)});
      // Waits up to ten minutes for each child before starting the next, so the variants never
      // compete for the processor. A child that cannot be started ends the run here too.
      if (!child.waitForFinished(600000)) return 1;
    }
    return 0;
  }
  QApplication app(argc, argv);
  const std::vector<std::string> lines = MakeLines();
  const std::string variant = argv[1];
  if (variant == "view") return RunView(lines);
  if (variant == "plain") return RunPlain(lines, 0);
  if (variant == "plain1024") return RunPlain(lines, vemba::MaxMaxLines);
  return 2;
}
