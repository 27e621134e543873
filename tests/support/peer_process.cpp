#include "support/peer_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vemba::test {

namespace {

sockaddr_in Loopback(int Port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(Port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// True when Pid has ended. It is left a zombie (not reaped), so its id and
// its process group cannot be reused while we still signal the group.
bool Ended(pid_t Pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) return errno == ECHILD;
  return info.si_pid == Pid;
}

bool EndsWithin(pid_t Pid, int Ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!Ended(Pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Kills what is left of the leader's group (workers that outlived it), then
// reaps the leader.
void KillGroupAndReap(pid_t Pid) {
  ::kill(-Pid, SIGKILL);
  int status = 0;
  ::waitpid(Pid, &status, 0);
}

// The inodes of the TCP sockets that listen on Port, on any local address.
std::vector<std::string> ListeningSockets(int Port) {
  std::vector<std::string> out;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
      std::istringstream f(line);
      std::string sl, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      if (!(f >> sl >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
        continue;
      const std::size_t colon = local.rfind(':');
      if (state != "0A" || colon == std::string::npos) continue;  // 0A: LISTEN
      if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == Port)
        out.push_back("socket:[" + inode + "]");
    }
  }
  return out;
}

bool InProcessGroup(const std::string& StatFile, pid_t Group) {
  std::ifstream in(StatFile);
  std::string stat;
  std::getline(in, stat);
  // pid (comm) state ppid pgrp ...; comm may hold blanks and parentheses.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream f(stat.substr(close + 1));
  std::string state;
  long ppid = 0, pgrp = 0;
  return (f >> state >> ppid >> pgrp) && pgrp == Group;
}

// True when a process of the group Group holds a socket that listens on
// Port. A connect alone cannot tell: under parallel tests another
// test's server may have taken the port, and a peer that then failed to bind
// would be mistaken for started (and the probe would steal a connection
// meant for that other server).
bool GroupListensOn(pid_t Group, int Port) {
  const std::vector<std::string> sockets = ListeningSockets(Port);
  if (sockets.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator p("/proc", ec), end; !ec && p != end; p.increment(ec)) {
    const std::string name = p->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!InProcessGroup(p->path().string() + "/stat", Group)) continue;
    std::error_code fdec;
    for (fs::directory_iterator fd(p->path() / "fd", fdec), fdend; !fdec && fd != fdend; fd.increment(fdec)) {
      std::error_code lec;
      const std::string target = fs::read_symlink(fd->path(), lec).string();
      if (!lec && std::find(sockets.begin(), sockets.end(), target) != sockets.end()) return true;
    }
  }
  return false;
}

}  // namespace

int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a = Loopback(0);
  int port = 0;
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

TRefusingPort::TRefusingPort() {
  FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  if (FFd >= 0 && ::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    FPort = ntohs(a.sin_port);
}

TRefusingPort::~TRefusingPort() {
  if (FFd >= 0) ::close(FFd);
}

int ListenOnLoopback(int& Port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  Port = ntohs(a.sin_port);
  return fd;
}

int ConnectToLoopback(int Port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(Port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool LoopbackPortAnswers(int Port) {
  int fd = ConnectToLoopback(Port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

TPeerProcess::TPeerProcess() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vemba-peer-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  FDir = tmpl;
  // The peer runs as another user when we are root: it must read its config.
  if (RunningAsRoot()) ::chmod(FDir.c_str(), 0755);
  FLog = FDir + "/peer.log";
}

TPeerProcess::~TPeerProcess() {
  Stop();
  std::error_code ec;
  std::filesystem::remove_all(FDir, ec);
}

std::string TPeerProcess::WriteFile(const std::string& Name, const std::string& Text) const {
  const std::string path = FDir + "/" + Name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Text;
  ::chmod(path.c_str(), 0644);
  return path;
}

std::string TPeerProcess::MakeFolder(const std::string& Name) const {
  const std::string path = FDir + "/" + Name;
  std::filesystem::create_directories(path);
  ::chmod(path.c_str(), 0777);
  return path;
}

bool TPeerProcess::Start(const std::vector<std::string>& Command, int Port, int TimeoutMs) {
  Stop();
  FCommand = Command;
  FPort = Port;
  std::vector<std::string> args;
  if (RunningAsRoot()) args = {"/usr/sbin/runuser", "-u", "nobody", "--"};
  args.insert(args.end(), Command.begin(), Command.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Everything the child needs is prepared before fork: it only redirects,
  // closes inherited descriptors and execs.
  int log = ::open(FLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log < 0 || null < 0) {
    if (log >= 0) ::close(log);
    if (null >= 0) ::close(null);
    return false;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::close_range(3, ~0U, 0);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(log);
  ::close(null);
  if (pid < 0) return false;
  ::setpgid(pid, pid);  // also from here, so Stop() never races the child's own call
  FPid = pid;
  // A peer that listens on no port (an IRC client) counts as started once it runs.
  if (Port <= 0) return Running();

  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (!Running()) return false;
    if (GroupListensOn(FPid, Port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  return false;
}

bool TPeerProcess::Restart(int TimeoutMs) {
  if (FCommand.empty()) return false;
  const std::vector<std::string> command = FCommand;
  const int port = FPort;
  Stop();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return false;
    if (Start(command, port, static_cast<int>(left))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TPeerProcess::Running() {
  if (FPid <= 0) return false;
  if (Ended(FPid)) {
    KillGroupAndReap(FPid);
    FPid = -1;
    return false;
  }
  return true;
}

void TPeerProcess::Stop() {
  if (FPid <= 0) return;
  // The peers end on SIGTERM at once; runuser, when it leads the group,
  // would wait two seconds before it exits, so the group is killed after a
  // short grace period instead.
  ::kill(-FPid, SIGTERM);
  EndsWithin(FPid, RunningAsRoot() ? 150 : 2000);
  KillGroupAndReap(FPid);
  FPid = -1;
}

std::string TPeerProcess::Output() const {
  std::ifstream in(FLog, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vemba::test
