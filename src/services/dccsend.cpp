/*
 * Offers one file to a nick and sends it over a DCC link. Start opens the file, listens and sends
 * the offer; LinkConnect starts the data. With acknowledgements, LinkRead then paces SendDccBlock
 * by the counts it receives; without them, SendDccBlock streams until the socket refuses bytes.
 * FSent, FAcked and the file position must agree, so a resume sets all three before the peer
 * connects. FinishDccSend reports the outcome once, whichever path reaches it first.
 */
#include "services/dccsend.h"

#include "foundation/ircutil.h"
#include "server/servwin.h"
#include "services/dcc_wire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace vemba {
namespace {

std::string FileNamePart(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values.
bool SameNick(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i])))
      return false;
  return true;
}

}  // namespace

int TDccSend::BlockSizeFor(int32_t Option, bool NoAck) {
  if (NoAck) return 4096;
  // Only the low 16 bits of the option count: 70000 becomes 4464, 65536 becomes 0 and so 1024, and
  // -1 becomes 65535 and so 8192.
  const uint16_t size = uint16_t(Option);
  return size == 0 ? 1024 : std::min<int>(size, 8192);
}

TDccSend::TDccSend(TServerWindow& Server, const std::string& Nick, const std::string& Path, bool IsBio,
                   bool NoAck)
    : TDccTransfer(Server),
      FNick(Nick),
      FPath(Path),
      FFileName(FileNamePart(Path)),
      FIsBio(IsBio),
      FNoAck(NoAck),
      FCreateTick(DccTick()) {
  FAcceptTimeout = Server.RuntimeOptions().DCCFileTimeout;
  FBlockSize = BlockSizeFor(Server.RuntimeOptions().DCCBufSize, NoAck);
  Caption = "DCC SEND " + FFileName + " (" + FNick + ")";
}

TDccSend::~TDccSend() {
  // Expires the weak pointers that methods further up the stack hold, so they return without
  // touching members once this object is gone.
  FAlive.reset();
  FinishDccSend();
}

int TDccSend::Percent() const {
  if (FFileSize <= 0) return 100;
  return int(std::min<int64_t>(100, FSent * 100 / FFileSize));
}

bool TDccSend::Start() {
  TServerWindow* server = Server();
  FFile = std::fopen(FPath.c_str(), "rb");
  if (FFile) std::setvbuf(FFile, FFileBuffer.data(), _IOFBF, FFileBuffer.size());
  struct stat st;
  // fopen can open a folder for reading, so the type is checked on the open file. errno is set
  // after fclose, which may change it, for the message below.
  if (FFile && (::fstat(fileno(FFile), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(FFile);
    FFile = nullptr;
    errno = EISDIR;
  } else if (FFile) {
    FFileSize = int64_t(st.st_size);
    // Tells an empty file from one that could not be opened: both have size 0 and 0 bytes sent,
    // but only the first may count as completed.
    FOpened = true;
  }
  if (!FFile) {
    // A file that cannot be read is a failed send, not an empty one.
    Fail(FPath + ": " + std::strerror(errno));
    return false;
  }
  FLink = MakeDccLink(LinkEvents());
  try {
    // Listening comes before the offer because the offer's text carries the port.
    FPort = FLink->Listen();
  } catch (const std::exception& e) {
    Fail(std::string("DCC:") + e.what());
    return false;
  }
  if (server) PeerIp = AddrToLongIp(server->FLocalAddr);
  Changed();
  const bool fillSpaces = server ? server->RuntimeOptions().FillSpaces : true;
  const std::string text = FileOfferText(FNoAck, FIsBio, OfferedFileName(FFileName, fillSpaces),
                                         server ? server->FLocalAddr : 0, FPort, FFileSize);
  if (server) server->SendRaw("PRIVMSG " + FNick + " :\x01" + text + "\x01");
  return true;
}

void TDccSend::Fail(const std::string& Text) {
  DisplayInServer(TypeTag(mtError) + Text, true);
  FinishDccSend();
  CloseWindow();
}

void TDccSend::LinkConnect() {
  // Set before anything else: it stops the accept timeout and makes a late resume request have no
  // effect.
  FAccepted = true;
  if (FDone) return;
  PeerIp = FLink->PeerAddress();
  PeerPort = FLink->PeerPort();
  Status = "Connected";
  Changed();
  // An empty file would get no acknowledgement to end on, so it finishes here, with sent,
  // acknowledged and size all 0, as completed.
  if (FFileSize > 0) {
    SendDccBlock();
  } else {
    FinishDccSend();
  }
}

void TDccSend::SendDccBlock() {
  // FSending keeps a nested call from reading the file while an outer one is between its read and
  // its count.
  if (FSending || FDone || !FFile || !FLink) return;
  FSending = true;
  std::weak_ptr<int> alive = FAlive;
  if (!FStarted) {
    FStarted = true;
    FStartTick = DccTick();
  }
  // Bytes taken in this call. FSent is raised only after the loop, so the true file position
  // meanwhile is FSent + batch.
  int64_t batch = 0;
  bool whole = true;
  do {
    const size_t got = std::fread(FBuffer, 1, size_t(FBlockSize), FFile);
    if (got == 0) {
      FEof = true;
      break;
    }
    int sent = 0;
    try {
      sent = FLink->Send(FBuffer, int(got));
    } catch (const std::exception& e) {
      if (alive.expired()) return;
      FSending = false;
      DisplayInServer((TypeTag(mtError) + "[TRANSFER]") + e.what(), true);
      FinishDccSend();
      if (!alive.expired()) CloseWindow();
      return;
    }
    batch += sent;
    // If FSent is 2048 and the socket takes 600 of 1024 bytes, batch is 600 and the file goes back
    // to 2648, where the next call reads on.
    whole = size_t(sent) == got;
    if (!whole) {
      // The rest is read again when the socket takes data.
      fseeko(FFile, FSent + batch, SEEK_SET);
    }
  } while (FNoAck && whole && !FEof);
  FSent += batch;
  // No counts come back here, so FAcked follows FSent to keep the rate meaningful.
  if (FNoAck) {
    FAcked = FSent;
    UpdateStatus();
  }
  FSending = false;
  Changed();
  // TSEND is complete once the last byte went out; the receiver closes.
}

void TDccSend::LinkWrite() {
  // With acknowledgements a block goes per acknowledgement; the socket's
  // readiness matters only when a block it refused left nothing in flight.
  if (FNoAck || (FAccepted && FSent == FAcked && FSent < FFileSize)) SendDccBlock();
}

// Collects acknowledgements and sends the next block when at most one block is unacknowledged, so
// up to two are in flight. With blocks of 1024 and FSent at 4096, a count of 3072 releases a
// block, while 2048 does not.
void TDccSend::LinkRead() {
  if (FDone || !FLink || FNoAck) {
    // TSEND receivers send nothing that counts; what comes is drained.
    char drain[1024];
    try {
      while (FLink && FLink->Receive(drain, sizeof drain) > 0) {
      }
    } catch (const std::exception&) {
    }
    return;
  }
  std::weak_ptr<int> alive = FAlive;
  unsigned char buf[1024];
  BeginSlice();
  while (FLink && !FDone) {
    int n;
    try {
      n = FLink->Receive(reinterpret_cast<char*>(buf), sizeof buf);
    } catch (const std::exception& e) {
      DisplayInServer(TypeTag(mtError) + e.what(), true);
      return;
    }
    if (n <= 0) break;
    const bool drained = n < int(sizeof buf);  // the socket had no more
    // Acknowledgements may come split anywhere: only whole ones count.
    bool any = false;
    for (int i = 0; i < n; ++i) {
      // FAckHave outlives the read: 6 bytes give one count and leave 2 for the next read. When
      // several counts arrive together, the last one stands.
      FAckBytes[FAckHave++] = buf[i];
      if (FAckHave == 4) {
        FAckHave = 0;
        FAcked = int64_t(WidenAck(GetAck(FAckBytes), uint64_t(FSent)));
        any = true;
      }
    }
    if (!any) {
      if (drained && !AwaitAnswer()) break;
      continue;
    }
    // The second condition covers a file that became shorter after Start: all that could be read
    // is acknowledged, so the transfer ends, but as failed because FSent is below FFileSize.
    if (FAcked >= FFileSize || (FEof && FAcked >= FSent)) {
      UpdateStatus(true);
      // The sender closes after the final acknowledgement: some receivers
      // never close a finished transfer.
      FinishDccSend();
      if (!alive.expired()) CloseWindow();
      return;
    }
    // The next block goes before the read that finds the socket empty.
    if (FSent < FFileSize && FSent - FAcked <= FBlockSize) SendDccBlock();
    if (alive.expired()) return;
    // What comes after a read that found the socket empty raises the next
    // notification, unless a fast peer's answer is taken here.
    if (drained && !AwaitAnswer()) break;
  }
  if (!FDone) UpdateStatus();
  Changed();
}

void TDccSend::LinkClose() {
  std::weak_ptr<int> alive = FAlive;
  // The last acknowledgements may arrive together with the close, and without them a complete
  // transfer would be reported as failed.
  LinkRead();
  if (alive.expired()) return;
  // Remembered because a transfer that was already finished, possibly by the LinkRead above, has
  // its window closed elsewhere.
  const bool finished = FDone;
  FinishDccSend();
  if (!finished && !alive.expired()) CloseWindow();
}

void TDccSend::UpdateStatus(bool Final) {
  const uint64_t now = DccTick();
  // The figures are shown a few times a second: not worth a text per block.
  if (!Final && now - FStatusTick < DccStatusIntervalMs) return;
  FStatusTick = now;
  // At least 1 ms, so a transfer that ends within one tick does not divide by zero.
  const uint64_t elapsed = std::max<uint64_t>(1, now - FStartTick);
  // Bytes skipped by a resume do not count: from base 1000000 to 1500000 in 2000 ms gives 250000
  // bytes per second.
  FRate = int64_t(double(FAcked - FResumeBase) / (double(elapsed) * 0.001));
  if (FRate > 0) TimeRemaining = SecondsToHMS((FFileSize - FSent) / FRate);
}

// Position may equal the file size but not exceed it. The file and counters are moved before the
// ACCEPT goes out, since the receiver connects on that answer.
void TDccSend::AcceptDccResume(int64_t Position) {
  if (!FFile || Position < 0 || Position > FFileSize || fseeko(FFile, Position, SEEK_SET) != 0) {
    DisplayInServer(TypeTag(mtError) + "Error finding resume position in file.", true);
    FinishDccSend();
    return;
  }
  FResumeBase = FSent = FAcked = Position;
  Changed();
  if (TServerWindow* s = Server())
    s->SendRaw("PRIVMSG " + FNick + " :\x01" +
               AcceptText(OfferedFileName(FFileName, s->RuntimeOptions().FillSpaces), FPort, Position) +
               "\x01");
}

void TDccSend::CheckAcceptTimeOut(uint64_t Now) {
  if (FAccepted || FDone || Closing()) return;
  // Whole seconds since construction: with a timeout of 30, 29999 ms counts as 29 and waits, 30000
  // ms closes the window.
  if (int64_t((Now - FCreateTick) / 1000) >= FAcceptTimeout) CloseWindow();
}

void TDccSend::FinishDccSend() {
  if (FFile) {
    std::fclose(FFile);
    FFile = nullptr;
  }
  if (FDone) return;
  // Set before the link closes and the event fires, so a nested call from either returns above and
  // the end is reported once.
  FDone = true;
  if (FLink) {
    // Moving the link out empties FLink, which ends the loops that test it.
    std::unique_ptr<TDccLink> link = std::move(FLink);
    link->Close();
  }
  if (FStarted) UpdateStatus(true);
  // With TSEND the receiver's close after the last byte is the only word.
  FCompleted = FOpened && FSent == FFileSize && (FNoAck || FAcked == FSent);
  TCommandVariables vars{{"filename", FFileName},
                         {"-filename", FFileName},
                         {"filesize", std::to_string(FFileSize)},
                         {"rate", std::to_string(FRate)}};
  if (!FCompleted) {
    vars.SetString("sent", std::to_string(FSent));
    vars.SetString("ack", std::to_string(FAcked));
    vars.SetString("percent", std::to_string(FFileSize > 0 ? FSent * 100 / FFileSize : 0));
  }
  // The event's result decides whether the closing line is shown; with the server window gone it
  // is shown by default.
  bool show = true;
  if (TServerWindow* s = Server())
    show = MessageRouter().FireServerEvent(*s, FCompleted ? "ON DCCSENT" : "ON DCCSENDFAIL", FNick, PeerIp,
                                           "", vars, FFileName);
  if (show)
    DisplayInServer(TypeTag(mtNote) + "DCC Send of " + FFileName + " to " + FNick + " " +
                        (FCompleted ? "completed successfully" : "failed!"),
                    true);
  Status = "Closed";
  Changed();
}

void FindDccSendByPort(TServerWindow& Server, const std::string& Nick, const std::string& Name, int Port,
                       int64_t Position) {
  (void)Name;  // the port names the transfer; receivers send their own name
  for (TDccTransfer* t : TDccTransfer::All()) {
    auto* send = dynamic_cast<TDccSend*>(t);
    if (!send || send->ServerHandle() != Server.Handle() || send->Port() != Port || send->Done()) continue;
    if (!SameNick(send->Nick(), Nick)) continue;
    // A send whose peer has already connected ignores the request but still counts as found, so no
    // error is shown.
    if (!send->Accepted()) send->AcceptDccResume(Position);
    return;
  }
  Server.DisplayMessage(TypeTag(mtError) + "No resume server window found running on port " +
                        std::to_string(Port));
}

void CheckDccSendTimeOuts() {
  const uint64_t now = DccTick();
  // A copy, because closing a window can change the list during the loop. Each pointer is looked
  // up in the current list before use, as an earlier step may have destroyed its transfer.
  const std::vector<TDccTransfer*> all = TDccTransfer::All();
  for (TDccTransfer* t : all) {
    const auto& live = TDccTransfer::All();
    if (std::find(live.begin(), live.end(), t) == live.end()) continue;
    if (auto* send = dynamic_cast<TDccSend*>(t)) send->CheckAcceptTimeOut(now);
  }
}

}  // namespace vemba
