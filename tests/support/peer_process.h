#pragma once
// A real peer program (IRC server, SOCKS proxy, ...) run for one test: its
// config is written into a private temporary folder, it is started with an
// argument list (never through a shell) in its own process group, the
// fixture waits (bounded) until it listens on its 127.0.0.1 port, and it is
// stopped by its process id when the object goes. Run as root, the peer is
// started as "nobody" through runuser and the folder is made readable by it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace vemba::test {

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();
// A 127.0.0.1 port that refuses connections for as long as the object
// lives: it is bound but never listens, so that no other program (a test
// running beside this one) can take it and answer there.
class TRefusingPort {
 public:
  TRefusingPort();
  ~TRefusingPort();
  TRefusingPort(const TRefusingPort&) = delete;
  TRefusingPort& operator=(const TRefusingPort&) = delete;
  int Port() const { return FPort; }

 private:
  int FFd = -1;
  int FPort = 0;
};
// True when a TCP connect to 127.0.0.1:Port succeeds now.
bool LoopbackPortAnswers(int Port);
bool RunningAsRoot();
// Plain blocking sockets on 127.0.0.1 (close-on-exec), -1 on failure: a
// listening socket on a free port (its number in Port), and a connected one.
int ListenOnLoopback(int& Port);
int ConnectToLoopback(int Port);

class TPeerProcess {
 public:
  TPeerProcess();
  ~TPeerProcess();
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  // The private folder (no trailing '/').
  const std::string& Dir() const { return FDir; }
  // Writes Dir()/Name, readable by the peer; returns its path.
  std::string WriteFile(const std::string& Name, const std::string& Text) const;
  // Creates Dir()/Name, writable by the peer; returns its path.
  std::string MakeFolder(const std::string& Name) const;

  // Starts Command (program and arguments) and waits up to TimeoutMs until
  // the peer itself (a process of its group) listens on Port; a port that
  // another program took meanwhile does not count. False (with the peer
  // stopped) when it exits first or does not listen in time; Output() then
  // says why. A Port of 0 or less: a peer that listens on none, started
  // once it runs.
  bool Start(const std::vector<std::string>& Command, int Port, int TimeoutMs = 10000);
  // Stops the peer and starts the same command again on the same port, for
  // tests of a server that goes away and comes back. A peer that cannot bind
  // its port yet (the old socket not released at once) exits at start; it
  // is started again until TimeoutMs pass.
  bool Restart(int TimeoutMs = 10000);
  // Stops the peer's process group: SIGTERM, then SIGKILL after a short wait.
  void Stop();
  bool Running();
  pid_t Pid() const { return FPid; }
  // What the peer wrote to stdout and stderr so far.
  std::string Output() const;

 private:
  std::string FDir;
  std::string FLog;
  std::vector<std::string> FCommand;
  int FPort = 0;
  pid_t FPid = -1;
};

}  // namespace vemba::test
