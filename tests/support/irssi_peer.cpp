/*
 * Drives irssi inside a detached tmux session. Start writes a config into the peer's temporary
 * folder, launches irssi on it and polls the screen for the server's welcome; after that, Type
 * feeds it keys, while Pane and Logs read back what it showed and logged. Every tmux call names
 * the same socket, so it reaches this peer's server and no other.
 */
#include "support/irssi_peer.h"

#include "support/test_support.h"

#include <QDirIterator>
#include <QProcess>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace vemba::test {
namespace {
std::atomic<int> Serial{0};
}

TIrssiPeer::TIrssiPeer(TIrssiOptions Options) : FOptions(Options), FSerial(++Serial) {}

TIrssiPeer::~TIrssiPeer() {
  if (FStarted) QProcess::execute("tmux", {"-L", QString::fromStdString(Socket()), "kill-server"});
}

std::string TIrssiPeer::Socket() const {
  // The process id separates test programs running side by side, the serial the peers within one:
  // the second peer of process 4321 gets "vemba-irssi-4321-2".
  return "vemba-irssi-" + std::to_string(::getpid()) + "-" + std::to_string(FSerial);
}

bool TIrssiPeer::Start(int IrcPort) {
  std::filesystem::create_directories(Dir() + "/dl");
  std::ofstream(Dir() + "/config")
      << "servers = ({ address = \"127.0.0.1\"; chatnet = \"t\"; port = \"" << IrcPort
      << "\"; use_tls = \"no\"; autoconnect = \"yes\"; });\n"
         "chatnets = { t = { type = \"IRC\"; }; };\n"
         "settings = { core = { nick = \"irpeer\"; }; \"irc/dcc\" = { dcc_autoget = \"yes\"; "
         "dcc_autochat_masks = \"*!*@*\"; dcc_autoresume = \""
      << (FOptions.AutoResume ? "yes" : "no") << "\"; dcc_download_path = \"" << Dir()
      << "/dl\"; dcc_autoget_max_size = \"0\"; }; \"fe-common/core\" = { autolog = \"yes\"; "
      << "autolog_path = \"" << Dir() << "/logs/$tag/$0.log\"; }; };\n";
  // Set before the launch, so the destructor also kills the server when the welcome never comes.
  FStarted = true;
  if (QProcess::execute("tmux", {"-L", QString::fromStdString(Socket()), "new-session", "-d", "-s", "i", "-x",
                                 "200", "-y", "50", QString::fromStdString("irssi --home=" + Dir())}) != 0)
    return false;
  return WaitUntil([&] { return Pane().find("Welcome") != std::string::npos; }, 15000);
}

bool TIrssiPeer::Type(const std::string& Line) {
  // True means tmux took the keys, not that irssi has acted on them yet.
  return QProcess::execute("tmux", {"-L", QString::fromStdString(Socket()), "send-keys", "-t", "i",
                                    QString::fromStdString(Line), "Enter"}) == 0;
}

std::string TIrssiPeer::Pane() const {
  QProcess p;
  p.start("tmux", {"-L", QString::fromStdString(Socket()), "capture-pane", "-p", "-t", "i"});
  p.waitForFinished(5000);
  // Empty if tmux failed, which Start's wait simply treats as no welcome yet.
  return p.readAllStandardOutput().toStdString();
}

std::string TIrssiPeer::Logs() const {
  std::string all;
  QDirIterator it(QString::fromStdString(Dir() + "/logs"), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) all += ReadFileBytes(it.next().toStdString());
  return all;
}

}  // namespace vemba::test
