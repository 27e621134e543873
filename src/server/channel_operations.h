#pragma once
// What the interpreter's channel and operator commands (TOPIC, the mass
// commands, OPNOTICE) ask of a conversation window beyond TTargetWindow.
// The channels subsystem's window implements it; the server finds it on a
// registered window with a cross-cast, so it never names that window's class.

#include <string>
#include <vector>

namespace vemba {

class TChannelOperations {
 public:
  // Entries are bare nicks, "@" in front for an operator, "!" + user@host
  // behind when the address is known.
  virtual std::vector<std::string> LookupNicks(const std::string& Nicks, bool SkipUnknown) const = 0;
  // '+' ops every entry without "@", '-' deops every entry with it.
  virtual void SetOpStatus(const std::vector<std::string>& Entries, char Sign) = 0;
  virtual void KickNicks(const std::vector<std::string>& Entries) = 0;
  // MaskType outside 0..5 means the BanMethod option.
  virtual void BanNicks(const std::vector<std::string>& Entries, int MaskType, bool Unban) = 0;
  // The text to every operator of the channel (Command PRIVMSG or NOTICE).
  virtual void SendToAllOps(const std::string& Channel, const std::string& Command,
                            const std::string& Text) = 0;
  virtual void ShowTopic() = 0;
  // The window is being closed and takes no more commands.
  virtual bool Closing() const = 0;

 protected:
  ~TChannelOperations() = default;
};

}  // namespace vemba
