#include "services/dccget.h"

#include "foundation/ircutil.h"
#include "platform/programs.h"
#include "server/servwin.h"
#include "services/dcc_handover.h"
#include "services/dcc_wire.h"

#include <cerrno>
#include <cstring>

namespace vemba {
namespace {

std::string FileNamePart(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string LowerCase(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return S;
}

}  // namespace

TDccGet::TDccGet(TServerWindow& Server, TDccGetOffer Offer) : TDccTransfer(Server), FOffer(std::move(Offer)) {
  const TDccEndpoint e = ParseEndpoint(FOffer.Args);
  FAddress = e.Address;
  FPort = e.Port;
  FFileSize = e.Size;
  SenderIp = e.Address;
  SenderPort = e.Port;
  Caption = (FOffer.Resume ? "DCC RESUME " : "DCC GET ") + FOffer.OfferName + " (" + FOffer.Nick + ")";
}

TDccGet::~TDccGet() {
  FAlive.reset();
  FinishDccGet();
}

int TDccGet::Percent() const {
  if (FFileSize <= 0) return 100;
  return int(std::min<int64_t>(100, FReceived * 100 / FFileSize));
}

bool TDccGet::Start() {
  FFile = std::fopen(FOffer.Target.c_str(), FOffer.Resume ? "r+b" : "wb");
  // Small blocks are gathered into few writes.
  if (FFile) std::setvbuf(FFile, FFileBuffer.data(), _IOFBF, FFileBuffer.size());
  if (FFile && FOffer.Resume && fseeko(FFile, 0, SEEK_END) == 0) FReceived = FResumePos = ftello(FFile);
  if (!FFile) {
    DisplayInServer(TypeTag(mtError) + FOffer.Target + ": " + std::strerror(errno), true);
    FDone = true;  // nothing was sent: no end to report
    CloseWindow();
    return false;
  }
  Changed();
  if (FOffer.Resume) {
    if (TServerWindow* s = Server())
      s->SendRaw("PRIVMSG " + FOffer.Nick + " :\x01" +
                 ResumeText(FileNamePart(FOffer.OfferName), FPort, FReceived) + "\x01");
  } else {
    StartConnect();
  }
  return true;
}

void TDccGet::StartConnect() {
  if (FConnecting) return;
  FConnecting = true;
  TServerWindow* s = Server();
  const int timeOut = s && s->RuntimeOptions().DCCFileTimeout > 0 ? s->RuntimeOptions().DCCFileTimeout : 30;
  FLink = MakeDccLink(LinkEvents());
  try {
    FLink->Connect(FAddress, FPort, timeOut);
  } catch (const std::exception& e) {
    DisplayInServer((TypeTag(mtError) + "CREATE: ") + e.what(), true);
    CloseWindow();
  }
}

void TDccGet::ResumeAccepted(int64_t Position) {
  FResumePos = FReceived = Position;
  if (FFile && ftello(FFile) != Position) fseeko(FFile, Position, SEEK_SET);
  Changed();
  StartConnect();
}

void TDccGet::LinkConnect() {
  Status = "Connected";
  SenderIp = FLink->PeerAddress();
  SenderPort = FLink->PeerPort();
  Changed();
}

void TDccGet::LinkFailed(const std::string& Message) {
  DisplayInServer(TypeTag(mtError) + Message, true);
  FinishDccGet();
}

void TDccGet::LinkTimeOut() {
  DisplayInServer(TypeTag(mtError) + "Connection Timed Out", true);
  FinishDccGet();
}

void TDccGet::LinkRead() {
  std::weak_ptr<int> alive = FAlive;
  if (!FStarted) {
    FStarted = true;
    FStartTick = DccTick();
  }
  bool got = false;
  BeginSlice();
  // Every byte that waits is taken now. A read that filled less than the
  // buffer found the socket empty; whatever comes after it raises the next
  // notification (or is waited for here from a fast sender), so no read
  // that would block is needed to end the loop.
  while (FLink && !FDone) {
    int n;
    try {
      n = FLink->Receive(FBuffer.data(), int(FBuffer.size()));
    } catch (const std::exception& e) {
      DisplayInServer(TypeTag(mtError) + e.what(), true);
      FinishDccGet();
      return;
    }
    if (n <= 0) break;
    if (!FFile) continue;
    const bool last = FFileSize > 0 && FReceived + n >= FFileSize;
    // The final count is acknowledged only once the file holds every byte:
    // the sender takes that acknowledgement as success.
    if (std::fwrite(FBuffer.data(), 1, size_t(n), FFile) != size_t(n) || (last && std::fflush(FFile) != 0)) {
      WriteFailed();
      return;
    }
    FReceived += n;
    got = true;
    // Acknowledged at once, before the read that finds the socket empty:
    // the sender's next block is then on its way meanwhile.
    if (!FOffer.NoAck) SendAck();
    if (alive.expired() || FDone) return;
    if (last || (n < int(FBuffer.size()) && !AwaitAnswer())) break;
  }
  if (alive.expired() || FDone) return;
  const bool end = FFileSize > 0 ? FReceived >= FFileSize : got;
  UpdateStatus(end);
  Changed();
  // The receiver closes after the last byte of the size.
  if (end) {
    FinishDccGet();
    if (!alive.expired()) CloseWindow();
  }
}

void TDccGet::UpdateStatus(bool Final) {
  const uint64_t now = DccTick();
  // The figures are shown a few times a second: not worth a text per block.
  if (!Final && now - FStatusTick < DccStatusIntervalMs) return;
  FStatusTick = now;
  if (now > FStartTick) {
    FRate = int64_t(double(FReceived) / (double(now - FStartTick) * 0.001));
    if (FRate > 0) TimeRemaining = SecondsToHMS((FFileSize - FReceived) / FRate);
  }
}

void TDccGet::WriteFailed() {
  std::weak_ptr<int> alive = FAlive;
  FWriteFailed = true;
  DisplayInServer(TypeTag(mtError) + FOffer.Target + ": " + std::strerror(errno), true);
  FinishDccGet();
  if (!alive.expired()) CloseWindow();
}

void TDccGet::SendAck() {
  unsigned char ack[4];
  PutAck(uint64_t(FReceived), ack);
  // An acknowledgement still on its way is overtaken by the newer count.
  FAckPending.assign(reinterpret_cast<char*>(ack), 4);
  FlushAck();
}

void TDccGet::FlushAck() {
  if (FAckPending.empty() || !FLink) return;
  try {
    const int n = FLink->Send(FAckPending.data(), int(FAckPending.size()));
    FAckPending.erase(0, size_t(std::max(n, 0)));
  } catch (const std::exception& e) {
    DisplayInServer(TypeTag(mtError) + e.what(), true);
  }
}

void TDccGet::LinkWrite() { FlushAck(); }

void TDccGet::LinkClose() {
  std::weak_ptr<int> alive = FAlive;
  LinkRead();  // what came with the close
  if (alive.expired() || FDone) return;
  FinishDccGet();
  if (!alive.expired()) CloseWindow();
}

void TDccGet::FinishDccGet() {
  if (FFile) {
    // What the stream still holds reaches the file here: a failure now is a
    // write error like any other.
    if (std::fclose(FFile) != 0 && !FDone && !FWriteFailed) {
      FWriteFailed = true;
      DisplayInServer(TypeTag(mtError) + FOffer.Target + ": " + std::strerror(errno), true);
    }
    FFile = nullptr;
  }
  if (FDone) return;
  FDone = true;
  if (FLink) {
    std::unique_ptr<TDccLink> link = std::move(FLink);
    link->Close();
  }
  if (FStarted) UpdateStatus(true);
  const std::string& target = FOffer.Target;
  const std::string& nick = FOffer.Nick;
  if (FFileSize > 0) {
    const bool complete = FReceived == FFileSize && !FWriteFailed;
    DisplayInServer(TypeTag(mtNote) + "DCC get of " + target + " from " + nick + " " +
                        (complete ? "completed successfully" : "failed!"),
                    false);
    TServerWindow* s = Server();
    TCommandVariables vars{{"fullfilename", target},
                           {"filename", FileNamePart(target)},
                           {"filesize", std::to_string(FFileSize)},
                           {"rate", std::to_string(FRate)}};
    if (!complete) {
      vars.SetString("received", std::to_string(FReceived));
      vars.SetString("percent", std::to_string(FReceived * 100 / FFileSize));
    }
    if (s)
      MessageRouter().FireServerEvent(*s, complete ? "ON DCCDONE" : "ON DCCFAIL", nick, SenderIp, "", vars,
                                      target);
    if (complete && FOffer.IsBio) {
      // The event may have closed the connection meanwhile.
      if (TServerWindow* now = Server(); now && DccHandOver().ShowBio)
        DccHandOver().ShowBio(now->RuntimeOptions().BioGetPath, target);
    } else if (complete && !FOffer.IsBio && DccHandOver().MappedProgram) {
      // A program the user mapped to the extension, on the file the user
      // accepted, with the path as one argument.
      const std::string program = DccHandOver().MappedProgram(target);
      if (!program.empty()) StartProgram(program, {target});
    }
  } else {
    DisplayInServer(TypeTag(mtNote) + "DCC get of " + target + " from " + nick +
                        " Finished: " + std::to_string(FReceived) + " bytes received",
                    true);
  }
  Status = "Closed";
  Changed();
}

void FindDccGetForAccept(TServerWindow& Server, const std::string& Nick, const std::string& Name, int Port,
                         int64_t Position) {
  (void)Name;  // the port names the transfer; peers send their own name
  for (TDccTransfer* t : TDccTransfer::All()) {
    auto* get = dynamic_cast<TDccGet*>(t);
    if (!get || get->ServerHandle() != Server.Handle() || get->Port() != Port || get->Done()) continue;
    if (LowerCase(get->Offer().Nick) != LowerCase(Nick)) continue;
    if (get->Connecting()) return;
    if (Position != get->Received()) {
      Server.DisplayMessageBreak(TypeTag(mtError) + "Ignoring DCC ACCEPT from " + Nick + " at " +
                                 std::to_string(Position) + ": the resume asked for " +
                                 std::to_string(get->Received()));
      return;
    }
    get->ResumeAccepted(Position);
    return;
  }
  Server.DisplayMessage(TypeTag(mtError) + "No resume server window found");
}

}  // namespace vemba
