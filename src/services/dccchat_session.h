#pragma once
// One DCC chat session over a TDccChatLink, bound to its conversation
// window of kind 3. Widget-free: the window may have no form.

#include "services/dccchat_link.h"

#include <cstddef>
#include <memory>
#include <string>

namespace vemba {

class TMessageWindow;
class TServerWindow;

class TDccChatSession : public std::enable_shared_from_this<TDccChatSession> {
 public:
  // Received text waiting for its LF, and one read.
  static constexpr size_t LineBufferSize = 4096;
  static constexpr int ReadSize = 2048;
  // A line is handled in a work area of this size; a shown line is at most
  // MaxShownLine characters.
  static constexpr size_t WorkAreaSize = 1024;
  static constexpr size_t MaxShownLine = 512;
  // Reads per notification before the loop runs again.
  static constexpr int MaxReadsPerEvent = 64;

  TDccChatSession(TMessageWindow& Window, bool Offerer);
  ~TDccChatSession();
  TDccChatSession(const TDccChatSession&) = delete;
  TDccChatSession& operator=(const TDccChatSession&) = delete;

  // Offerer: listens and sends the offer; accepting side: connects to
  // "<address> <port>". False when the session could not start (the error
  // is shown in the status view).
  bool Start(const std::string& Args);
  // A typed line to the partner (CR LF appended), while the session is open.
  void Send(const std::string& Line);
  // CloseDccChat: ends the session; the window stays.
  void Close();
  // Received bytes, as a read hands them over (public for tests).
  void DataReceived(const char* Data, size_t Count);
  const std::string& LineBuffer() const { return FLineBuffer; }

 private:
  void Opened();
  void ReadAll();
  void Flush();
  void Disconnected();
  void TimedOut();
  void Failed(const std::string& Error);
  // DCCDataIn: works off the complete lines of the buffer.
  void DataIn();
  void HandleLine(std::string Line);
  bool WindowAlive() const;

  TMessageWindow& W;
  TServerWindow& S;
  bool FOfferer;
  std::unique_ptr<TDccChatLink> FLink;
  std::string FLineBuffer;
  // After a line that filled the buffer: the rest of it up to its LF is dropped.
  bool FSkipping = false;
  std::string FOut;
};

}  // namespace vemba
