// The script engine beside Lua 5.4 on the same work in the same run: an
// integer loop and the building of short text lines, each written once in
// Qel and once in Lua. Ours is timed in process (compile and run); Lua as a
// whole `lua5.4 FILE` process, whose start-up (about a millisecond) is small
// beside the loops. Rounds alternate which side goes first; the figures are
// medians. The targets: the loop at most 3 times Lua's time, the strings at
// most 1.5 times. Both sides print their result, and the results must agree.
//
//   bench_script_lua            (BENCH_ROUNDS rounds, default 5)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "rounds.h"
#include "script/executor.h"
#include "script/host.h"
#include "script/script.h"

extern char** environ;

namespace {

using namespace vemba;

struct TWork {
  const char* Name;
  const char* Qel;
  const char* Lua;
  double Target;  // our time at most this many times Lua's
};

constexpr int LoopCount = 10000000;
constexpr int LineCount = 1000000;

const TWork Works[] = {
    {"integer loop",
     "s := 0;\n"
     "for i := 1 to 10000000 do s := (s + i * 3) mod 1000003;\n"
     "writeln(s)",
     "local s = 0\n"
     "for i = 1, 10000000 do s = (s + i * 3) % 1000003 end\n"
     "print(s)",
     3.0},
    {"string building",
     "n := 0;\n"
     "for i := 1 to 1000000 do begin\n"
     "  $line := 'nick' + inttostr(i) + '!user@host.example.com';\n"
     "  n := n + strlen($line)\n"
     "end;\n"
     "writeln(n)",
     "local n = 0\n"
     "for i = 1, 1000000 do\n"
     "  local line = 'nick' .. i .. '!user@host.example.com'\n"
     "  n = n + #line\n"
     "end\n"
     "print(n)",
     1.5},
};

class TCaptureHost : public TScriptHost {
 public:
  void ScriptOutput(const std::string& Line) override {
    if (Line.rfind("\x01", 0) != 0) Last = Line;
  }
  std::string Last;
};

double Seconds(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

double RunQel(const TWork& W, std::string& Result) {
  TCaptureHost host;
  const auto start = std::chrono::steady_clock::now();
  auto script = TScriptParser::CompileScript(host, {W.Qel});
  if (script->HasErrors()) {
    std::fprintf(stderr, "compile failed: %s\n", W.Name);
    std::exit(2);
  }
  TScriptRun run(script, host);
  run.Run();
  const double t = Seconds(start);
  Result = host.Last;
  return t;
}

double RunLua(const std::string& File, std::string& Result) {
  const std::string out = File + ".out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char lua[] = "lua5.4";
  std::vector<char> file(File.begin(), File.end());
  file.push_back('\0');
  char* argv[] = {lua, file.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "lua5.4", &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "lua5.4 not found: install it (scripts/deps.sh test)\n");
    std::exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double t = Seconds(start);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "lua5.4 failed\n");
    std::exit(2);
  }
  std::ifstream in(out);
  std::getline(in, Result);
  std::remove(out.c_str());
  return t;
}

}  // namespace

int main() {
  const int rounds = bench::Rounds(5);
  char folder[] = "/tmp/bench_script_luaXXXXXX";
  if (!mkdtemp(folder)) return 2;
  bool allMet = true;
  std::printf("script engine beside Lua 5.4, median of %d rounds (%d loop rounds, %d lines)\n", rounds,
              LoopCount, LineCount);
  for (size_t w = 0; w < std::size(Works); ++w) {
    const TWork& work = Works[w];
    const std::string file = std::string(folder) + "/work" + std::to_string(w) + ".lua";
    std::ofstream(file) << work.Lua << "\n";
    std::vector<double> ours, theirs;
    std::string ourResult, luaResult;
    for (int r = 0; r < rounds; ++r) {
      if (bench::OursFirst(r)) {
        ours.push_back(RunQel(work, ourResult));
        theirs.push_back(RunLua(file, luaResult));
      } else {
        theirs.push_back(RunLua(file, luaResult));
        ours.push_back(RunQel(work, ourResult));
      }
    }
    std::remove(file.c_str());
    const double q = bench::Median(ours);
    const double l = bench::Median(theirs);
    const bool agree = ourResult == luaResult;
    const bool met = agree && q <= work.Target * l;
    allMet = allMet && met;
    std::printf("%-16s qel %8.3f s   lua %8.3f s   ratio %5.2f (target <= %.1f)  results %s/%s %s  %s\n",
                work.Name, q, l, l > 0 ? q / l : 0.0, work.Target, ourResult.c_str(), luaResult.c_str(),
                agree ? "agree" : "DIFFER", met ? "met" : "NOT MET");
  }
  rmdir(folder);
  return allMet ? 0 : 1;
}
