#pragma once
// weechat-headless as a DCC peer: it logs on to a local IRC server as
// "peer", accepts every DCC chat and file offer into its own folder, logs
// every buffer, and is driven through its FIFO.

#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace vemba::test {

class TWeechatPeer {
 public:
  TWeechatPeer() = default;
  ~TWeechatPeer();
  TWeechatPeer(const TWeechatPeer&) = delete;
  TWeechatPeer& operator=(const TWeechatPeer&) = delete;

  // Starts it and waits (bounded) until the server welcomed it.
  bool Start(int IrcPort);
  // An IRC command line ("/dcc send NICK FILE") run on the server buffer.
  void Command(const std::string& Line);
  // Where a received file from our client ("vemba") lands once complete.
  std::string Download(const std::string& Name) const { return Dir() + "/dl/vemba." + Name; }
  std::string Nick() const { return "peer"; }
  std::string Dir() const { return FDir.path().toStdString(); }

 private:
  QTemporaryDir FDir;
  QProcess FProc;
};

}  // namespace vemba::test
