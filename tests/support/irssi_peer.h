#pragma once
// irssi as a DCC peer, run in a private tmux server: it logs on to a local
// IRC server as "irpeer", accepts every DCC chat and file offer into its
// own folder, logs every window, and is typed at through tmux.

#include <QTemporaryDir>

#include <string>

namespace vemba::test {

struct TIrssiOptions {
  // dcc_autoresume: an offer of a file it already holds part of is taken up
  // by a DCC RESUME instead of a new file.
  bool AutoResume = false;
};

class TIrssiPeer {
 public:
  explicit TIrssiPeer(TIrssiOptions Options = {});
  ~TIrssiPeer();
  TIrssiPeer(const TIrssiPeer&) = delete;
  TIrssiPeer& operator=(const TIrssiPeer&) = delete;

  // Starts it and waits (bounded) until the server welcomed it.
  bool Start(int IrcPort);
  // A line typed into its input, then Enter.
  bool Type(const std::string& Line);
  std::string Pane() const;
  // Every log file below its folder, read whole.
  std::string Logs() const;
  // Where a received file lands.
  std::string Download(const std::string& Name) const { return Dir() + "/dl/" + Name; }
  std::string Nick() const { return "irpeer"; }
  std::string Dir() const { return FDir.path().toStdString(); }

 private:
  std::string Socket() const;
  TIrssiOptions FOptions;
  QTemporaryDir FDir;
  bool FStarted = false;
  int FSerial;
};

}  // namespace vemba::test
