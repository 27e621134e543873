/*
 * Runs one finger query or one name look-up at a time over a single reused client socket, sending
 * tagged lines to the view given at the start. StartFinger splits the address and opens the
 * socket; after that the socket's events carry the query on: connecting sends the user name,
 * reading cuts the reply into lines, and disconnecting ends the query and records the address in
 * the history. StartDnsLookup does all its work inside one call that waits for the resolver. FBusy
 * guards the shared socket and view, so a second request is refused while one runs. Waits let
 * other code run, so FAlive is checked before members are used again.
 */
#include "services/finger.h"

#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "server/option32.h"
#include "server/servwin.h"
#include "server/utility_ini.h"
#include "textview/line_codes.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace vemba {
namespace {

constexpr std::uint16_t DefaultFingerPort = 79;
// Counts the closing CR LF too, so 253 characters are left for the user name and the space after
// it.
constexpr std::size_t MaxQueryLength = 255;
constexpr std::size_t MaxHostLength = 255;

// The unsigned char parameter matters: tolower is undefined for negative values, which plain char
// can give for bytes above 127.
std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return S;
}

}  // namespace

// The handlers capture this, so they must not outlive the session; the destructor unhooks them
// before it closes the socket.
TFingerSession::TFingerSession() : FSocket(MakeOwned<TClientSocket>()) {
  FSocket->OnConnect = [this](TSockCtrl*, TTolvSocket*) { SocketConnect(); };
  FSocket->OnRead = [this](TSockCtrl*, TTolvSocket*) { SocketRead(); };
  FSocket->OnDisconnect = [this](TSockCtrl*, TTolvSocket*) { SocketDisconnect(); };
  FSocket->OnTimeOut = [this](TSockCtrl*, TTolvSocket*) { SocketTimeOut(); };
  FSocket->OnInfo = [this](TSockCtrl*, TSockInfo Code, TTolvSocket*) {
    // The code is used as an index into SocketStateText, so anything outside the known range is
    // ignored.
    if (Code >= siInactive && Code <= siError) SetStateText(SocketStateText[Code]);
  };
}

TFingerSession::~TFingerSession() {
  *FAlive = false;
  // Unhooked before the close, so that closing cannot call back into a session that is being
  // destroyed.
  FSocket->OnConnect = FSocket->OnRead = FSocket->OnDisconnect = FSocket->OnTimeOut = nullptr;
  FSocket->OnInfo = nullptr;
  if (FSocket->Socket()) {
    FSocket->SetCancelled(true);
    CloseSocket();
  }
}

// Writes to the view of the refused request and touches no session state, so the running query
// keeps its own view and its output.
void TFingerSession::BusyError(const TFingerView& View) {
  if (!View) return;
  View(TypeTag(mtError) + "Busy... wait for process to finish.");
  View("-");
}

void TFingerSession::Show(const std::string& Line) const {
  if (FOutputView) FOutputView(Line);
}

void TFingerSession::SetStateText(std::string Text) {
  FStateText = std::move(Text);
  if (OnStateChanged) OnStateChanged();
}

// Reports the change once either way: going idle does so through SetStateText, while becoming busy
// keeps the old text and calls OnStateChanged directly.
void TFingerSession::SetIdle(bool Idle) {
  FBusy = !Idle;
  if (Idle)
    SetStateText("Idle");
  else if (OnStateChanged)
    OnStateChanged();
}

// Exceptions are swallowed because the destructor and the error paths call this; one that left the
// destructor would end the program.
void TFingerSession::CloseSocket() {
  try {
    if (FSocket->Socket()) FSocket->Close();
  } catch (const std::exception&) {
  }
}

void TFingerSession::StartFinger(TFingerView View, std::string Address) {
  // Tested before FOutputView is replaced, otherwise the running query's reply would move to the
  // new view.
  if (FBusy) return BusyError(View);
  SetIdle(false);
  FOutputView = std::move(View);
  // One leading tilde is dropped, so "~ann@host" asks for "ann" at "host".
  if (!Address.empty() && Address[0] == '~') Address.erase(0, 1);
  const std::size_t at = Address.find('@');
  if (Address.empty()) {
    SetIdle(true);
    Show(TypeTag(mtError) + "Please supply a person to finger");
    Show(TypeTag(mtError) + "Format is user@host");
  } else if (at == std::string::npos) {
    SetIdle(true);
    Show(TypeTag(mtError) + "No Local Host names allowed");
    Show(TypeTag(mtError) + "Format is user@host");
  } else {
    // The split is at the first "@": "a@b@c" gives the user "a" and the host "b@c".
    FUser = Address.substr(0, at);
    FHost = Address.substr(at + 1);
    // A query that timed out may have left part of a line here, which would otherwise be put in
    // front of this reply.
    FPending.clear();
    Show(TypeTag(mtInfo) + "Connecting to " + FHost);
    // A host name's look-up lets the loop run: the session may go meanwhile.
    const std::weak_ptr<bool> alive = FAlive;
    try {
      if (IsDigitsAndDots(FHost)) {
        // The socket is reused, so the host name of an earlier query is cleared before the numeric
        // address is set.
        FSocket->SetHost("");
        FSocket->SetAddress(FHost);
      } else {
        FSocket->SetHost(FHost.substr(0, MaxHostLength));
      }
      if (Port) {
        FSocket->SetPort(Port);
      } else {
        // A system without a "finger" service entry is no error, so this inner handler falls back
        // to the default port and the query goes on.
        try {
          FSocket->SetService("finger");
        } catch (const ESockError&) {
          FSocket->SetPort(DefaultFingerPort);
        }
      }
      FSocket->SetTimeOut(TimeOutSeconds);
      FSocket->Open();
    } catch (const std::exception& e) {
      // The exception may come out of a wait during which the session was destroyed; Show and
      // SetIdle would then use freed members.
      if (alive.expired()) return;
      Show(TypeTag(mtError) + e.what());
      SetIdle(true);
    }
    if (alive.expired()) return;
  }
  // Last in every case; the reply of an open socket comes after it.
  Show("-");
}

void TFingerSession::SocketConnect() {
  if (!FSocket->Connected()) {
    // The state text tells why.
    CloseSocket();
    SetIdle(true);
    return;
  }
  Show(TypeTag(mtInfo) + "Finger client connected to " + FSocket->Host() + "  (" + FSocket->Address() + ")");
  // For "ann@host" this sends "ann", a space and CR LF. A name of 300 characters is cut to 253, so
  // the line end still fits in 255.
  std::string query = FUser + " ";
  if (query.size() > MaxQueryLength - 2) query.resize(MaxQueryLength - 2);
  query += "\r\n";
  try {
    FSocket->Socket()->SendString(query);
  } catch (const std::exception& e) {
    Show(TypeTag(mtError) + e.what());
    CloseSocket();
    SetIdle(true);
  }
}

// Gathers the reply in FPending and shows it line by line, since a read may end anywhere: "Login:
// a", a line feed and "Pla" show "Login: a" and keep "Pla" for the next read.
void TFingerSession::SocketRead() {
  TTolvSocket* socket = FSocket->Socket();
  if (!socket) return;
  char buffer[ReceiveSize];
  int n = 0;
  try {
    n = socket->Receive(buffer, sizeof buffer);
  } catch (const std::exception& e) {
    Show(TypeTag(mtError) + e.what());
    CloseSocket();
    SetIdle(true);
    return;
  }
  if (n <= 0) return;
  FPending.append(buffer, static_cast<std::size_t>(n));
  std::size_t start = 0;
  for (std::size_t lf; (lf = FPending.find('\n', start)) != std::string::npos; start = lf + 1)
    Show(TypeTag(mtInfo) + FPending.substr(start, lf - start));
  FPending.erase(0, start);
  // A reply without line feeds is shown in pieces rather than held without bound.
  while (FPending.size() >= PendingLimit) {
    Show(TypeTag(mtInfo) + FPending.substr(0, PendingLimit));
    FPending.erase(0, PendingLimit);
  }
}

void TFingerSession::SocketDisconnect() {
  CloseSocket();
  Show(TypeTag(mtInfo) + "Process Complete");
  Show("-");
  // The address is remembered here and not in the error or time-out handlers. Lower case makes
  // "Ann@Host" and "ann@host" one entry.
  RememberAddress(Lower(FUser + "@" + FHost));
  FPending.clear();
  SetIdle(true);
}

void TFingerSession::SocketTimeOut() {
  Show(TypeTag(mtError) + "Connection timed out");
  if (FSocket->Socket() && !FSocket->Connected()) CloseSocket();
  SetIdle(true);
}

// Moves a known address to the front instead of listing it twice. At most one entry is added, so
// dropping a single one keeps the limit: a new address on a full list of 25 pushes out the oldest.
void TFingerSession::RememberAddress(const std::string& Address) {
  auto it = std::find(FHistory.begin(), FHistory.end(), Address);
  if (it != FHistory.end()) FHistory.erase(it);
  FHistory.insert(FHistory.begin(), Address);
  if (FHistory.size() > MaxFingerHistory) FHistory.pop_back();
  if (OnStateChanged) OnStateChanged();
}

void TFingerSession::SetHistory(std::vector<std::string> History) {
  FHistory = std::move(History);
  // The list is newest first, so cutting the tail drops the oldest entries.
  if (FHistory.size() > MaxFingerHistory) FHistory.resize(MaxFingerHistory);
  if (OnStateChanged) OnStateChanged();
}

void TFingerSession::LoadHistory() {
  TStringList list;
  ReadIniFileList(UtilityIniName, list, FingerHistorySection, FingerHistoryPrefix);
  std::vector<std::string> history;
  for (int i = 0; i < list.Count(); ++i)
    if (!list[i].empty()) history.push_back(list[i]);
  SetHistory(std::move(history));
}

void TFingerSession::SaveHistory() const {
  TStringList list;
  for (const std::string& entry : FHistory)
    if (!entry.empty()) list.Add(entry);
  // The section is erased first, so entries of a longer list saved earlier do not come back at the
  // next load.
  ErasePrivateProfileSection(FingerHistorySection, UtilityIniName);
  WriteOptionList(UtilityIniName, list, FingerHistorySection, FingerHistoryPrefix);
}

void TFingerSession::StartDnsLookup(TServerWindow* Server, TFingerView View, std::string Address) {
  if (FBusy) return BusyError(View);
  FOutputView = std::move(View);
  SetIdle(false);
  // Everything up to the first "@" goes, so "ann@host" looks up "host".
  if (std::size_t at = Address.find('@'); at != std::string::npos) Address.erase(0, at + 1);
  const std::string looking = "Looking up " + Address + "...";
  SetStateText(looking);
  Show(TypeTag(mtInfo) + looking);

  // The waits let other windows run: the server window or this session may
  // be gone when they return.
  const std::weak_ptr<bool> alive = FAlive;
  std::weak_ptr<const TServerWindow> serverGuard;
  if (Server) serverGuard = Server->LifeGuard();
  std::string name, ipAddress;
  bool failed = false;
  try {
    FSocket->SetTimeOut(TimeOutSeconds);
    FSocket->SetCancelled(false);
    if (IsDigitsAndDots(Address)) {
      // A numeric address is turned into a name and that name back into an address, so the address
      // shown may differ from the one typed. Each look-up can wait, hence the check between the
      // two.
      name = FSocket->AddressToHostName(Address);
      if (alive.expired()) return;
      ipAddress = FSocket->HostToAddress(name);
    } else {
      ipAddress = FSocket->HostToAddress(Address);
      if (alive.expired()) return;
      name = FSocket->AddressToHostName(ipAddress);
    }
  } catch (const std::exception& e) {
    if (alive.expired()) return;
    Show(TypeTag(mtError) + e.what());
    failed = true;
  }
  if (alive.expired()) return;
  if (!failed) {
    bool showDefault = true;
    // The server window may have closed during the look-ups, so its guard is tested before the
    // pointer is used.
    if (Server && !TServerWindow::ClosedMeanwhile(serverGuard)) {
      TCommandDepth depth(*Server);
      TCommandVariables vars;
      vars.SetString("ipname", name);
      vars.SetString("ipaddress", ipAddress);
      Server->FireServerEvent("ON DNS", "*", "*@" + name, "", vars, "", showDefault);
      if (alive.expired()) return;
    }
    // The event was handed showDefault and can replace these two lines; the closing lines below
    // are shown either way.
    if (showDefault) {
      Show(TypeTag(mtInfo) + "Name: " + name);
      Show(TypeTag(mtInfo) + "Address: " + ipAddress);
    }
    Show(TypeTag(mtInfo) + "Process Complete");
  }
  Show("-");
  SetIdle(true);
}

}  // namespace vemba
