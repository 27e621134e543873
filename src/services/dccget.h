#pragma once
// One DCC receive: creates or extends the target file, connects to the
// sender (after its ACCEPT when resuming), writes what arrives, answers
// with acknowledgements unless the offer was TSEND, and reports the end to
// the server window with ON DCCDONE or ON DCCFAIL.

#include "services/dcctransfer.h"

#include <cstdio>

namespace vemba {

struct TDccGetOffer {
  std::string Nick;
  std::string OfferName;  // as offered ("<nick>'s Bio" for a bio page)
  std::string Target;     // the full path the file goes to
  std::string Args;       // "<address> <port> <size>"
  bool AutoMin = false, IsBio = false, Resume = false, NoAck = false;
};

class TDccGet final : public TDccTransfer {
 public:
  TDccGet(TServerWindow& Server, TDccGetOffer Offer);
  ~TDccGet() override;

  // Opens the file and sends the RESUME or connects. False when the file
  // could not be opened: the error is shown and the session closes.
  bool Start();
  void StartConnect();
  void ResumeAccepted(int64_t Position);
  void Finish() override { FinishDccGet(); }
  void FinishDccGet();

  const TDccGetOffer& Offer() const { return FOffer; }
  int Port() const { return FPort; }
  bool Connecting() const { return FConnecting; }
  int64_t FileSize() const { return FFileSize; }
  int64_t Received() const { return FReceived; }
  int64_t Rate() const { return FRate; }
  int Percent() const;
  std::string SenderIp, TimeRemaining = "0:00:00";
  int SenderPort = 0;

 private:
  void LinkConnect() override;
  void LinkRead() override;
  void LinkWrite() override;
  void LinkClose() override;
  void LinkTimeOut() override;
  void LinkFailed(const std::string& Message) override;
  void UpdateStatus(bool Final);
  void SendAck();
  void FlushAck();
  void WriteFailed();

  TDccGetOffer FOffer;
  std::FILE* FFile = nullptr;
  // The stream's own buffer (the C library sizes one it allocates itself by
  // the file system's block, whatever setvbuf asks for); outlives FFile.
  std::vector<char> FFileBuffer = std::vector<char>(DccFileBufferSize);
  std::string FAddress;
  int FPort = 0;
  int64_t FFileSize = 0, FReceived = 0, FResumePos = 0, FRate = 0;
  uint64_t FStartTick = 0, FStatusTick = 0;
  bool FStarted = false;
  bool FConnecting = false;
  bool FWriteFailed = false;
  std::string FAckPending;  // acknowledgement bytes the socket did not take yet
  std::vector<char> FBuffer = std::vector<char>(65536);
};

// Routes a received DCC ACCEPT: the first receive of Server on Port that
// has not connected yet takes it, only from the nick it is with and only
// at the position it asked for.
void FindDccGetForAccept(TServerWindow& Server, const std::string& Nick, const std::string& Name, int Port,
                         int64_t Position);

}  // namespace vemba
