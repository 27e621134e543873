/*
 * Builds and reads the text and byte forms that DCC peers exchange, keeping no state between
 * calls. Received arguments are cut into words at blanks, and numbers go through a digits-only
 * check, so signs, hex and trailing letters never count as a value. The offer check gives only a
 * yes or no; the splitting and parsing functions do their own reading and put 0 or an empty string
 * where a word is missing. The remaining functions compose outgoing texts and convert
 * acknowledgement counts.
 */
#include "services/dcc_wire.h"

#include "foundation/ircutil.h"

#include <vector>

namespace vemba {
namespace {

// Words at blanks; a first word that starts with a double quote runs to
// the next one.
std::vector<std::string> OfferWords(const std::string& Args, bool QuotedFirst) {
  // Quotes stay on the word, so "a b.txt" 5000 10 gives three words, the first still quoted;
  // Unquoted takes them off.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < Args.size()) {
    while (i < Args.size() && Args[i] == ' ') ++i;
    if (i >= Args.size()) break;
    size_t end;
    if (QuotedFirst && words.empty() && Args[i] == '"') {
      end = Args.find('"', i + 1);
      // Without a closing quote the name takes all that is left, so no port or address word
      // follows it.
      end = end == std::string::npos ? Args.size() : end + 1;
    } else {
      end = Args.find(' ', i);
      if (end == std::string::npos) end = Args.size();
    }
    words.push_back(Args.substr(i, end - i));
    i = end;
  }
  return words;
}

// An empty word is not a number, which is how a missing word fails the checks.
bool AllDigits(const std::string& W) {
  if (W.empty()) return false;
  for (char c : W)
    if (c < '0' || c > '9') return false;
  return true;
}

bool AcceptableAddress(const std::string& W) { return AllDigits(W) && W.size() >= 5 && W.size() <= 10; }

// A value above Max becomes 0 instead of being clamped: with Max 65535, port 70000 reads as 0.
int64_t DecimalOrZero(const std::string& W, int64_t Max) {
  if (!AllDigits(W) || W.size() > 19) return 0;
  const int64_t v = std::stoll(W);
  return v > Max ? 0 : v;
}

std::string Unquoted(const std::string& W) {
  if (W.size() >= 2 && W.front() == '"' && W.back() == '"') return W.substr(1, W.size() - 2);
  return W;
}

}  // namespace

bool AcceptableDccPort(const std::string& Word) {
  // The length limit comes before stoi, so the largest value converted is 99999. The comparison is
  // by value, so 00019 is refused like 19.
  if (!AllDigits(Word) || Word.size() > 5) return false;
  const int port = std::stoi(Word);
  return port > 0 && port < 65536 && port != 19 && port != 139 && port != 150;
}

bool CheckDccChatOffer(int Kind, const std::string& Args) {
  const std::vector<std::string> w = OfferWords(Args, Kind == dkSend || Kind == dkTSend);
  // A missing word reads as empty and so fails the digit check, with no separate count of words.
  auto word = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
  switch (Kind) {
    case dkResume:
    case dkAccept:
      return AcceptableDccPort(word(1));
    case dkVideo:
      return AcceptableAddress(word(0)) && AcceptableDccPort(word(1));
    default:
      // Here a name or a chat word comes first, which moves address and port one place on from the
      // video form.
      return AcceptableAddress(word(1)) && AcceptableDccPort(word(2));
  }
}

bool SplitFileOffer(const std::string& Args, TDccFileOffer& Offer) {
  size_t i = Args.find_first_not_of(' ');
  // Only empty or blank arguments fail, and Offer is then left untouched.
  if (i == std::string::npos) return false;
  size_t end;
  if (Args[i] == '"') {
    end = Args.find('"', i + 1);
    if (end == std::string::npos) end = Args.size();
    Offer.Name = Args.substr(i + 1, end - i - 1);
    // Steps over the closing quote so that it does not become part of Rest; an unclosed quote
    // leaves end at the size and Rest empty.
    if (end < Args.size()) ++end;
  } else {
    end = Args.find(' ', i);
    if (end == std::string::npos) end = Args.size();
    Offer.Name = Args.substr(i, end - i);
  }
  const size_t rest = Args.find_first_not_of(' ', end);
  Offer.Rest = rest == std::string::npos ? std::string() : Args.substr(rest);
  return true;
}

TDccEndpoint ParseEndpoint(const std::string& Rest) {
  const std::vector<std::string> w = OfferWords(Rest, false);
  TDccEndpoint e;
  e.Address = w.empty() ? std::string() : LongIpToIp(w[0]);
  e.Port = w.size() > 1 ? int(DecimalOrZero(w[1], 65535)) : 0;
  e.Size = w.size() > 2 ? DecimalOrZero(w[2], int64_t(1) << 62) : 0;
  return e;
}

TDccResume ParseResume(const std::string& Args) {
  const std::vector<std::string> w = OfferWords(Args, true);
  TDccResume r;
  if (!w.empty()) r.Name = Unquoted(w[0]);
  if (w.size() > 1) r.Port = int(DecimalOrZero(w[1], 65535));
  if (w.size() > 2) r.Position = DecimalOrZero(w[2], int64_t(1) << 62);
  return r;
}

// Name is set even when the result is false. A path ending in a slash, such as "dir/", leaves an
// empty name and is refused. Characters are compared as unsigned, since bytes from 0x80 up could
// otherwise be negative and count as control characters.
bool SafePeerFileName(const std::string& Offered, std::string& Name, std::string& Reason) {
  const size_t slash = Offered.find_last_of("/\\");
  Name = slash == std::string::npos ? Offered : Offered.substr(slash + 1);
  Reason.clear();
  if (Name.empty())
    Reason = "an empty file name";
  else if (Name == "." || Name == "..")
    Reason = "the file name \"" + Name + "\"";
  else if (Name[0] == '-')
    Reason = "a file name starting with \"-\"";
  else
    for (unsigned char c : Name)
      if (c < 0x20 || c == 0x7f) {
        Reason = "control characters in the file name";
        break;
      }
  return Reason.empty();
}

std::string OfferedFileName(const std::string& FileName, bool FillSpaces) {
  if (FileName.find(' ') == std::string::npos) return FileName;
  if (!FillSpaces) return "\"" + FileName + "\"";
  std::string s = FileName;
  for (char& c : s)
    if (c == ' ') c = '_';
  return s;
}

std::string FileOfferText(bool NoAck, bool Bio, const std::string& Name, uint32_t Addr, int Port,
                          int64_t Size) {
  // Bio takes precedence over NoAck.
  const std::string word = Bio ? "BIO SEND " : NoAck ? "DCC TSEND " : "DCC SEND ";
  return word + Name + " " + AddrToLongIp(Addr) + " " + std::to_string(Port) + " " + std::to_string(Size);
}

std::string ResumeText(const std::string& Name, int Port, int64_t Position) {
  return "DCC RESUME " + Name + " " + std::to_string(Port) + " " + std::to_string(Position);
}

std::string AcceptText(const std::string& Name, int Port, int64_t Position) {
  return "DCC ACCEPT " + Name + " " + std::to_string(Port) + " " + std::to_string(Position);
}

void PutAck(uint64_t Count, unsigned char Out[4]) {
  const uint32_t v = uint32_t(Count);
  Out[0] = uint8_t(v >> 24), Out[1] = uint8_t(v >> 16), Out[2] = uint8_t(v >> 8), Out[3] = uint8_t(v);
}

uint32_t GetAck(const unsigned char In[4]) {
  // Each byte is widened before the shift, so a top byte of 0x80 or more does not reach the sign
  // bit of an int.
  return uint32_t(In[0]) << 24 | uint32_t(In[1]) << 16 | uint32_t(In[2]) << 8 | uint32_t(In[3]);
}

uint64_t WidenAck(uint32_t Ack, uint64_t Sent) {
  // The count below Sent whose low 32 bits are Ack.
  const uint64_t back = uint32_t(uint32_t(Sent) - Ack);
  // With Sent 4294967306 (2^32 + 10) and Ack 4294967290, back is 16 and the result 4294967290.
  // With Sent 100 and Ack 200, back exceeds Sent, so Ack is returned as it came, above Sent.
  return back > Sent ? Ack : Sent - back;
}

}  // namespace vemba
