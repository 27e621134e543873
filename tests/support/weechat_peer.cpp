/*
 * Runs a headless WeeChat process in a temporary folder as the other party of DCC tests. Start
 * configures it by a startup command string and watches its server log for the welcome; Command
 * then feeds it lines through the FIFO it creates in that folder.
 */
#include "support/weechat_peer.h"

#include "support/test_support.h"

#include <QDir>

#include <filesystem>
#include <fstream>

namespace vemba::test {

TWeechatPeer::~TWeechatPeer() {
  // Waiting for the end here means the process is gone before its folder is removed with FDir.
  if (FProc.state() != QProcess::NotRunning) {
    FProc.kill();
    FProc.waitForFinished(5000);
  }
}

bool TWeechatPeer::Start(int IrcPort) {
  std::filesystem::create_directories(Dir() + "/dl");
  // Without the anti-flood settings its second message (a DCC ACCEPT, say)
  // comes 2 s late.
  const std::string run =
      "/set logger.file.flush_delay 0;/set xfer.file.auto_accept_files on;"
      "/set xfer.file.auto_accept_chats on;/set xfer.file.download_path " +
      Dir() +
      "/dl;"
      "/set irc.server_default.anti_flood_prio_high 0;"
      "/set irc.server_default.anti_flood_prio_low 0;"
      "/server add t 127.0.0.1/" +
      std::to_string(IrcPort) + " -notls -nicks=peer;/connect t";
  FProc.start("weechat-headless",
              {"--dir", QString::fromStdString(Dir()), "--run-command", QString::fromStdString(run)});
  if (!FProc.waitForStarted(5000)) return false;
  return WaitUntil(
      [&] {
        // A log that does not exist yet reads as "", so polling may begin at once. The flush delay
        // of 0 set above gets the line to disk without waiting.
        return ReadFileBytes(Dir() + "/logs/irc.server.t.weechatlog").find("Welcome") != std::string::npos;
      },
      15000);
}

void TWeechatPeer::Command(const std::string& Line) {
  QDir d(QString::fromStdString(Dir()));
  // Qt lists FIFOs only under the System filter. The first match gets the line; with no match
  // nothing is sent.
  for (const QString& f : d.entryList({"weechat_fifo_*"}, QDir::System)) {
    std::ofstream(Dir() + "/" + f.toStdString()) << "irc.server.t *" << Line << "\n";
    return;
  }
}

}  // namespace vemba::test
