#pragma once
// The DCC conventions on the wire: the CTCP texts of offers, resumes and
// their acceptance, the checks every received offer passes, and the rule
// that turns a peer's file name into a plain name inside our folder.

#include <cstdint>
#include <string>

namespace vemba {

// The kinds of DccTypeTable by their codes.
enum TDccKind : int {
  dkSend = 0,
  dkTSend = 1,
  dkGet = 2,
  dkResume = 3,
  dkAccept = 4,
  dkChat = 5,
  dkWhiteboard = 6,
  dkVideo = 7,
};

// A port an offer may name: decimal, above 0, not 19, 139 or 150 (the
// services a forged offer would aim a client at), and below 65536.
bool AcceptableDccPort(const std::string& Word);
// The address and port check of every offer kind. A quoted file name in a
// SEND or TSEND offer counts as one word, blanks and all.
bool CheckDccChatOffer(int Kind, const std::string& Args);

// A SEND, TSEND or BIO SEND offer: the name as offered (quotes removed) and
// the rest, "<address> <port> <size>".
struct TDccFileOffer {
  std::string Name;
  std::string Rest;
};
bool SplitFileOffer(const std::string& Args, TDccFileOffer& Offer);

// The address, port and size of "<address> <port> <size>": the dotted
// address, the port (0 when missing) and the size (0 when missing or no
// number; at most 2^62).
struct TDccEndpoint {
  std::string Address;
  int Port = 0;
  int64_t Size = 0;
};
TDccEndpoint ParseEndpoint(const std::string& Rest);

// A RESUME or ACCEPT: "<name> <port> <position>"; a word that is no number
// counts as 0. The name may be quoted.
struct TDccResume {
  std::string Name;
  int Port = 0;
  int64_t Position = 0;
};
TDccResume ParseResume(const std::string& Args);

// A peer's file name reduced to its last path component (either slash).
// False, with Reason set, for names no file may carry: empty, ".", "..",
// control characters, a leading "-".
bool SafePeerFileName(const std::string& Offered, std::string& Name, std::string& Reason);

// The name an offer of FileName (no folder) carries: with blanks either
// "_" (FillSpaces) or the name in double quotes; both peers read either.
std::string OfferedFileName(const std::string& FileName, bool FillSpaces);

// The CTCP texts (without the \x01 framing).
std::string FileOfferText(bool NoAck, bool Bio, const std::string& Name, uint32_t Addr, int Port,
                          int64_t Size);
std::string ResumeText(const std::string& Name, int Port, int64_t Position);
std::string AcceptText(const std::string& Name, int Port, int64_t Position);

// An acknowledgement: the low 32 bits of the count, most significant first.
void PutAck(uint64_t Count, unsigned char Out[4]);
uint32_t GetAck(const unsigned char In[4]);
// The full 64-bit count that acknowledgement Ack stands for, given that
// the true count lies in (Sent - 2^32, Sent].
uint64_t WidenAck(uint32_t Ack, uint64_t Sent);

}  // namespace vemba
