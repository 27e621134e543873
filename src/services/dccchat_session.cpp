// The DCC chat session: the connection's states, the line protocol (lines
// end in LF, a CR before it is dropped; a line starting with \x01 carries a
// CTCP request) and the ON CHATOPEN, ON CHAT and ON CHATCLOSE events.

#include "services/dccchat_session.h"

#include "channels/childwin.h"
#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "server/servwin.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vemba {

namespace {

constexpr char CtcpMark = '\x01';

std::string Upper(std::string S) {
  // The cast matters: toupper is undefined for negative values, which bytes from 0x80 up may be as
  // plain char.
  for (char& c : S) c = char(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

std::string Cut(std::string S, size_t Limit) {
  if (S.size() > Limit) S.resize(Limit);
  return S;
}

// Removes one mark at most, and a request without a closing mark passes unchanged.
std::string WithoutClosingMark(std::string S) {
  if (!S.empty() && S.back() == CtcpMark) S.pop_back();
  return S;
}

}  // namespace

TDccChatSession::TDccChatSession(TMessageWindow& Window, bool Offerer)
    : W(Window), S(*Window.FServerWindow), FOfferer(Offerer) {}

TDccChatSession::~TDccChatSession() = default;

// The session can outlive its window, so W must not be used after anything that runs scripts or
// messages until this has been asked again.
bool TDccChatSession::WindowAlive() const { return IsTargetWindow(&W); }

bool TDccChatSession::Start(const std::string& Args) {
  // The events hold the session weakly, as the session owns the link and the link the events; a
  // strong pointer would make a cycle. The session must already be in a shared_ptr here. Locking
  // keeps it alive for the length of the call.
  std::weak_ptr<TDccChatSession> weak = weak_from_this();
  auto guarded = [weak](void (TDccChatSession::*Member)()) {
    return [weak, Member] {
      if (auto self = weak.lock(); self && self->WindowAlive()) (self.get()->*Member)();
    };
  };
  TDccChatLinkEvents events;
  events.OnOpen = guarded(&TDccChatSession::Opened);
  events.OnRead = guarded(&TDccChatSession::ReadAll);
  events.OnWrite = guarded(&TDccChatSession::Flush);
  events.OnClosed = guarded(&TDccChatSession::Disconnected);
  events.OnTimeOut = guarded(&TDccChatSession::TimedOut);
  events.OnFailed = [weak](const std::string& Error) {
    if (auto self = weak.lock(); self && self->WindowAlive()) self->Failed(Error);
  };
  FLink = MakeDccChatLink(std::move(events));
  W.DccChatClosed();
  FLineBuffer.clear();
  const std::string nick = W.FTarget;
  if (FOfferer) {
    int port = 0;
    try {
      // Listening comes before the offer is sent, because the offer has to name the port the
      // system picked.
      port = FLink->Listen();
    } catch (const std::exception& e) {
      S.DisplayMessageBreak(TypeTag(mtError) + e.what());
      // False makes the caller drop the session and close the window, so the error goes to the
      // server's view instead.
      return false;
    }
    W.AddLine("\tWaiting for DCC Session to be established...");
    W.DccChatListening();
    const std::string address = AddrToLongIp(S.FLocalAddr);
    const std::string where = address + " " + std::to_string(port);
    S.DisplayMessageBreak("\tSending " + nick + " DCC CHAT " + where + " ");
    S.ProcessCommand(&S, "/CTCP " + nick + " DCC CHAT chat " + where);
    return true;
  }
  // "<address> <port>": the address as one decimal number.
  const char* p = Args.c_str();
  // NextToken moves p on, so the address has to be taken before the port.
  std::string address = NextToken(p, WordDelims);
  const std::string portWord = NextToken(p, WordDelims);
  int32_t port = 0;
  // A port word that is no number or lies outside 0 to 65535 becomes 0; it is not refused here.
  if (!StrToIntStrict(portWord, port) || port < 0 || port > 65535) port = 0;
  W.AddLine("\tAttempting to establish DCC session...");
  try {
    FLink->Connect(LongIpToIp(address), port, S.RuntimeOptions().DCCChatTimeout);
  } catch (const std::exception& e) {
    S.DisplayMessageBreak(TypeTag(mtError) + e.what());
    return false;
  }
  return true;
}

void TDccChatSession::Opened() {
  W.DccChatOpened();
  const std::string peer = FLink->PeerAddress();
  W.AddLine("\tDCC Session established with " + peer);
  // Replaces the address from the offer with the one actually connected, before the event, so that
  // ON CHATOPEN is given the real one.
  W.SetPartnerAddress("*@" + peer);
  W.FireEvent("ON CHATOPEN", W.FTarget, W.FPartnerAddress, "", {}, "");
}

// Runs the full Close, so ON CHATCLOSE fires even though the chat never opened.
void TDccChatSession::Failed(const std::string& Error) {
  if (!Error.empty()) W.AddLine(TypeTag(mtError) + Error);
  Close();
}

void TDccChatSession::TimedOut() {
  S.DisplayMessageBreak(TypeTag(mtError) + "Connection attempt has timed out");
  if (FLink) FLink->Close();
}

void TDccChatSession::ReadAll() {
  // A line can run a script that closes the window and drops the map's session; this pointer keeps
  // the object alive until the loop is left.
  auto self = shared_from_this();
  char buffer[ReadSize];
  // The limit bounds the work done for one event, and FLink is tested again each round because
  // handling the data may have changed it.
  for (int i = 0; i < MaxReadsPerEvent && FLink; ++i) {
    int n = 0;
    try {
      n = FLink->Receive(buffer, ReadSize);
    } catch (const std::exception& e) {
      if (FOfferer && WindowAlive()) W.AddLine(std::string("\t") + e.what());
      return;
    }
    if (n <= 0) return;
    DataReceived(buffer, size_t(n));
    // The window is tested first, since FDccClosed may be read only while it exists.
    if (!WindowAlive() || W.FDccClosed) return;
  }
}

void TDccChatSession::DataReceived(const char* Data, size_t Count) {
  auto self = shared_from_this();
  while (Count > 0) {
    // The rest of an overlong line is thrown away up to its LF, which may come several reads
    // later; what follows the LF is a new line.
    if (FSkipping) {
      const char* lf = static_cast<const char*>(std::memchr(Data, '\n', Count));
      if (!lf) return;
      Count -= size_t(lf + 1 - Data);
      Data = lf + 1;
      FSkipping = false;
      continue;
    }
    // The buffer is never full at this point, as a full one is emptied below, so each round takes
    // at least one byte and the loop ends.
    const size_t take = std::min(Count, LineBufferSize - FLineBuffer.size());
    FLineBuffer.append(Data, take);
    Data += take;
    Count -= take;
    DataIn();
    if (!WindowAlive()) return;
    // DataIn has taken out every complete line, so a buffer still full holds no LF.
    if (FLineBuffer.size() >= LineBufferSize) {
      // A line longer than the buffer: what it holds is shown as the line,
      // the rest up to the next LF is dropped, and the chat goes on.
      std::string line;
      line.swap(FLineBuffer);
      // Set before the line is handled, so that a Close from within HandleLine can reset it.
      FSkipping = true;
      HandleLine(std::move(line));
      if (!WindowAlive()) return;
    }
  }
}

void TDccChatSession::DataIn() {
  for (;;) {
    const size_t lf = FLineBuffer.find('\n');
    if (lf == std::string::npos) return;
    std::string line = FLineBuffer.substr(0, lf);
    // The line leaves the buffer before it is handled, since the handler may close the chat and
    // clear the buffer. From "hi\r\nyo", "hi\r" is handled and "yo" waits for its LF.
    FLineBuffer.erase(0, lf + 1);
    try {
      HandleLine(std::move(line));
    } catch (const std::exception&) {
      if (WindowAlive()) W.AddLine(TypeTag(mtError) + "Invalid data on DCC Stream. Closing connection");
      return;
    }
    if (!WindowAlive()) return;
  }
}

void TDccChatSession::HandleLine(std::string Line) {
  if (Line.size() > WorkAreaSize) Line.resize(WorkAreaSize);
  const std::string& nick = W.FTarget;
  // A copy, so the address stays the same for the whole line whatever a script does to the window.
  const std::string address = W.FPartnerAddress;
  if (Line.empty() || Line[0] != CtcpMark) {
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == '\n')) Line.pop_back();
    const std::string shown = Cut(TypeTag(mtNormal) + "<" + nick + "> " + Line, MaxShownLine);
    const TEventResult r = W.FireEvent("ON CHAT", nick, address, "", {}, Line);
    // The script may have closed the window, so this test comes before the line is added. A
    // negative Show then keeps the line from being displayed.
    if (!WindowAlive()) return;
    if (r.Show >= 0) W.AddLine(shown);
    return;
  }
  const char* p = Line.c_str() + 1;
  std::string word = Upper(NextToken(p, WordDelims));
  std::string rest = p;
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.pop_back();
  if (word == "ACTION") {
    // The line end was stripped first; otherwise the CR would hide the closing mark from
    // WithoutClosingMark.
    W.ProcessText(ecAction, nick, address, WithoutClosingMark(rest));
  } else if (word == "SOUND") {
    const char* q = rest.c_str();
    std::string file = NextToken(q, WordDelims);
    W.ProcessText(ecSound, nick, address, WithoutClosingMark(q));
    if (!WindowAlive()) return;
    // With no text after the file, as in "SOUND a.wav" and the mark, the closing mark sticks to
    // the file name and is removed here.
    file = WithoutClosingMark(file);
    S.PlayMedia(nick, address, S.FNick, file, true);
  } else {
    // Other requests are only displayed; no reply goes back.
    W.AddLine(Cut("[CTCP-" + word + "] " + nick + " " + rest, MaxShownLine));
  }
}

void TDccChatSession::Send(const std::string& Line) {
  if (W.FDccClosed || !FLink) return;
  // Queued behind whatever is still unsent, so lines keep their order when the socket is slow.
  FOut += Line;
  FOut += "\r\n";
  Flush();
}

void TDccChatSession::Flush() {
  try {
    while (!FOut.empty() && FLink) {
      // Offers at most 65536 bytes at a time, which also keeps the count within an int. If 4 of 10
      // bytes are taken, the other 6 stay at the front of the queue.
      const int n = FLink->Send(FOut.data(), int(std::min<size_t>(FOut.size(), 1 << 16)));
      // The socket takes no more for now; OnWrite calls Flush again for the rest.
      if (n <= 0) return;
      FOut.erase(0, size_t(n));
    }
  } catch (const std::exception& e) {
    // After an error the queue is dropped, so a later line does not send the old text again.
    FOut.clear();
    if (WindowAlive()) W.AddLine(TypeTag(mtError) + e.what());
  }
}

void TDccChatSession::Disconnected() {
  W.AddLine("\tDCC Session Closed");
  // Skipped when the chat is already closed, which avoids a second ON CHATCLOSE.
  if (!W.FDccClosed) Close();
}

void TDccChatSession::Close() {
  // Both are taken before the link closes: self keeps this object alive while messages run, and
  // guard tells afterwards whether the server window went.
  auto self = shared_from_this();
  auto guard = S.LifeGuard();
  FLineBuffer.clear();
  FSkipping = false;
  FOut.clear();
  W.DccChatClosed();
  // Closing lets messages run: the window or its server may go meanwhile.
  if (FLink) FLink->Close();
  // The server is checked before S is used and the window before W. The event comes last, as its
  // script may close either.
  if (TServerWindow::ClosedMeanwhile(guard)) return;
  S.DisplayMessageBreak("\tConnection closed");
  if (!WindowAlive()) return;
  W.FireEvent("ON CHATCLOSE", W.FTarget, W.FPartnerAddress, "", {}, "");
}

}  // namespace vemba
