#pragma once
// The file server: users granted by /FACCESS browse a home folder over a
// DCC chat of kind "file", identify with their nick, type commands (HELP,
// DIR, CD, GET, TGET, READ, WHEREIS, EXIT) and fetch files by DCC send.
// Widget-free: the window shows the log lines and the user list it reports.
//
// Each offer listens on a port of its own for one connection, and only that
// connection can identify as the offered nick. The home folder is a hard
// limit: every path is resolved with symlinks followed and must lie inside
// the resolved home folder, compared by whole names.

#include "services/dccchat_link.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vemba {

class TServerWindow;

// The [FileServer] settings of the utility settings file.
struct FileServerOptionsRec {
  bool ForceDNS = false;      // stored and shown only
  bool OneConnection = true;  // stored and shown only
  int IdleTimeout = 2;        // minutes
  int DefaultMaxGets = 5;
  std::string DefaultHomedir;  // "$HOME/public" when the file names none
  std::string SignonFile = "fserver.txt";
};
void LoadFileServerOptions(FileServerOptionsRec& Rec);
void SaveFileServerOptions(const FileServerOptionsRec& Rec);

// One granted nick: offered, then connected, then identified.
struct TConnectionObject {
  std::string Nick;                     // lower case
  std::string Address = "Unvalidated";  // the peer's dotted address once identified
  std::string NetworkName, HomeDir, CurrentDir;
  int MaxGets = 5, GetCount = 0, IdleSeconds = 120;
  uint32_t Created = 0, LastActivity = 0;
  bool IdleWarned = false;
  bool Connected = false;   // the offer's one connection came
  bool Identified = false;  // in the user list
  std::string PeerAddress;  // of the connection, once it came
  int Port = 0;             // the offer's listening port
  std::unique_ptr<TDccChatLink> Link;
  std::string In, Out;
};

class TFileServer {
 public:
  // A line (with its CR LF) or an incomplete line longer than this is a flood.
  static constexpr size_t FloodLimit = 60;
  static constexpr size_t MaxPeerLine = 255;  // with its CR LF
  static constexpr int HoldQueue = 5;
  static constexpr int MaxConnections = 16;

  struct TEvents {
    std::function<void(const std::string& Line)> Log;
    std::function<void()> UsersChanged;
  };
  explicit TFileServer(TEvents Events);
  ~TFileServer();
  TFileServer(const TFileServer&) = delete;
  TFileServer& operator=(const TFileServer&) = delete;

  // Reads the settings and the sign-on text and logs the opening lines.
  void Open();
  // /FACCESS: a session for Nick and its offer through Server. Empty words
  // take the settings' defaults.
  bool OfferFileServer(TServerWindow& Server, const std::string& Nick, const std::string& NetworkName,
                       const std::string& Home, const std::string& MaxGets);
  // The main window's 10-second check: warnings and idle disconnects.
  void FileServerIdleCheck();
  // Closes every session and connection ("Server Shut Down", closing).
  void ShutDownServer();
  // "Disconnect User".
  void DisconnectUser(const std::string& Nick);

  // The identified sessions, sorted by nick; and every session.
  std::vector<const TConnectionObject*> Users() const;
  const TConnectionObject* FindSession(const std::string& Nick) const;
  size_t SessionCount() const { return FSessions.size(); }
  bool IsShutDown() const { return FShutDown; }

  FileServerOptionsRec& Options() { return FOptions; }
  const std::vector<std::string>& SignOnText() const { return FSignOnText; }

  // The millisecond tick the idle rules count in (tests set their own).
  std::function<uint32_t()> Clock;

 private:
  using TSessionPtr = std::shared_ptr<TConnectionObject>;
  void Log(const std::string& Line);
  void LogBreak(const std::string& Line);
  void UsersChanged();
  uint32_t Now() const;

  void Accepted(const TSessionPtr& S);
  void ReadAll(const TSessionPtr& S);
  void Flush(const TSessionPtr& S);
  void PeerClosed(const TSessionPtr& S);
  void FileServerCommand(const TSessionPtr& S, const std::string& Line);
  void Identify(const TSessionPtr& S, const std::string& Word);
  void SendPeer(const TSessionPtr& S, const std::string& Text);
  void Disconnect(const TSessionPtr& S);
  void Discard(const TSessionPtr& S);
  bool Alive(const TSessionPtr& S) const;
  void FreeDead();

  // The commands of an identified session.
  void Help(const TSessionPtr& S, const std::string& Args);
  void ChangeFolder(const TSessionPtr& S, const std::string& Args);
  void Dir(const TSessionPtr& S, const std::string& Args);
  void Get(const TSessionPtr& S, const std::string& Args, bool NoAck);
  void ReadFile(const TSessionPtr& S, const std::string& Args);
  void WhereIs(const TSessionPtr& S, const std::string& Args);

  TEvents FEvents;
  FileServerOptionsRec FOptions;
  std::vector<std::string> FSignOnText;
  std::vector<TSessionPtr> FSessions;
  // Sessions closed inside a handler: their links go once the loop is back.
  std::vector<TSessionPtr> FDead;
  int FDepth = 0;
  bool FShutDown = false;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
  friend struct TFileServerDepth;
};

// Where a peer's path leads: Requested joined to the current folder, "."
// and ".." resolved by name (Shown), and with symlinks followed (Real).
// Permitted only when Real is the home folder or lies inside it.
struct TResolvedPath {
  std::string Shown, Real;
  bool Permitted = false;
};
TResolvedPath ResolvePeerPath(const std::string& Home, const std::string& Current,
                              const std::string& Requested);

// One line of a DIR listing: name, size or "<DIR>", "mm/dd/yyyy hh:mm AM ".
std::string DirListingLine(const std::string& Name, bool IsFolder, int64_t Size, int64_t ModifiedSecs);

}  // namespace vemba
