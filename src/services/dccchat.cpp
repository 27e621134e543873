// DCC chat sessions bound to conversation windows of kind 3.

#include "services/dccchat.h"

namespace vemba {

TMessageWindow* CreateDccChatWindow(TServerWindow&, const std::string&, bool, const std::string&) {
  return nullptr;
}

TMessageWindow* StartDccChat(TServerWindow& Server, const std::string& Nick) {
  return CreateDccChatWindow(Server, Nick, true, "");
}

void CloseDccChat(TMessageWindow&) {}

void InstallDccChat() {}

}  // namespace vemba
