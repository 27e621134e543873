#pragma once
// What the DCC transfers hand to the other DCC units (the chat windows, the
// extension map, the file sender window). Each entry may be empty: a chat
// offer is then refused with a line, the folder is the default one, no
// program runs and the file sender is not offered.

#include <functional>
#include <string>

namespace vemba {

class TServerWindow;

struct TDccHandOver {
  // An accepted chat offer: the sender's "nick!user@host" and the
  // "<address> <port>" of the offer (the calling side).
  std::function<void(TServerWindow& Server, const std::string& FullAddress, const std::string& Args)>
      OpenChat;
  // /DCC CHAT: the offering side for "nick!user@host".
  std::function<void(TServerWindow& Server, const std::string& NickMask)> OfferChat;
  // The folder the extension map gives for Name's extension, Default when
  // it maps none.
  std::function<std::string(const std::string& Default, const std::string& Name)> Directory;
  // The program the extension map runs on a received Target; empty: none.
  std::function<std::string(const std::string& Target)> MappedProgram;
  // An accepted video offer from Nick: "<address> <port>".
  std::function<void(TServerWindow& Server, const std::string& Nick, const std::string& Args)> OpenVideo;
  // /DCC SEND without a path: the file sender window.
  std::function<void(TServerWindow& Server, const std::string& Nick)> OpenFileSender;
  // A bio page received whole into Target: the viewer of Dir's pages.
  std::function<void(const std::string& Dir, const std::string& Target)> ShowBio;
};
TDccHandOver& DccHandOver();

}  // namespace vemba
