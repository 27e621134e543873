#pragma once
// One DCC send: listens on a port the system chooses, offers the file to a
// nick through the server, streams it in blocks paced by the receiver's
// acknowledgements (TSEND: as fast as the socket takes them), answers a
// RESUME, and reports the end with ON DCCSENT or ON DCCSENDFAIL.

#include "services/dcctransfer.h"

#include <cstdio>

namespace vemba {

class TDccSend final : public TDccTransfer {
 public:
  TDccSend(TServerWindow& Server, const std::string& Nick, const std::string& Path, bool IsBio, bool NoAck);
  ~TDccSend() override;

  // Opens the file, listens and sends the offer. False when the file could
  // not be opened or nothing could listen: the failure is reported and the
  // session closes.
  bool Start();
  void AcceptDccResume(int64_t Position);
  void SendDccBlock();
  void Finish() override { FinishDccSend(); }
  void FinishDccSend();
  // Closes an offer nobody took within the server's DCCFileTimeout.
  void CheckAcceptTimeOut(uint64_t Now);

  const std::string& Nick() const { return FNick; }
  const std::string& FileName() const { return FFileName; }
  int Port() const { return FPort; }
  bool Accepted() const { return FAccepted; }
  bool NoAck() const { return FNoAck; }
  int BlockSize() const { return FBlockSize; }
  int64_t FileSize() const { return FFileSize; }
  int64_t Sent() const { return FSent; }
  int64_t Acked() const { return FAcked; }
  int64_t Rate() const { return FRate; }
  int Percent() const;
  std::string PeerIp = "n/a", TimeRemaining = "0:00:00";
  int PeerPort = 0;
  bool Completed() const { return FCompleted; }

  // The block size for the DCCBufSize option: 0 gives 1024, TSEND always
  // 4096, never more than 8192.
  static int BlockSizeFor(int32_t Option, bool NoAck);

 private:
  void LinkConnect() override;
  void LinkRead() override;
  void LinkWrite() override;
  void LinkClose() override;
  void UpdateStatus(bool Final = false);
  void Fail(const std::string& Text);

  std::string FNick, FPath, FFileName;
  bool FIsBio, FNoAck;
  std::FILE* FFile = nullptr;
  // The stream's own buffer (the C library sizes one it allocates itself by
  // the file system's block, whatever setvbuf asks for); outlives FFile.
  std::vector<char> FFileBuffer = std::vector<char>(DccFileBufferSize);
  int FPort = 0;
  int FBlockSize = 1024;
  int64_t FFileSize = 0, FSent = 0, FAcked = 0, FResumeBase = 0, FRate = 0;
  uint64_t FCreateTick, FStartTick = 0, FStatusTick = 0;
  int FAcceptTimeout = 30;
  bool FOpened = false, FAccepted = false, FSending = false, FEof = false, FStarted = false,
       FCompleted = false;
  unsigned char FAckBytes[4] = {};
  int FAckHave = 0;  // acknowledgement bytes gathered so far
  char FBuffer[8192];
};

// Routes a received DCC RESUME: the first send of Server on Port, offered
// to Nick, whose peer has not connected yet, answers it.
void FindDccSendByPort(TServerWindow& Server, const std::string& Nick, const std::string& Name, int Port,
                       int64_t Position);
// The main window's 10-second tick: every send's acceptance time-out.
void CheckDccSendTimeOuts();

}  // namespace vemba
