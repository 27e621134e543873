#pragma once
// The notify window as the server windows see it: one branch per network
// with the nicks of the notify list that are on IRC there. The window is
// built above the server and installed here; by default nothing is shown.

#include <string>
#include <vector>

namespace vemba {

class TNotifyDisplay {
 public:
  virtual ~TNotifyDisplay() = default;
  // The network's branch, added when it is missing, takes Lines as well.
  virtual void AddNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) {
    (void)Network, (void)Lines;
  }
  // An existing branch's nicks become Lines.
  virtual void UpdateNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) {
    (void)Network, (void)Lines;
  }
  virtual void RemoveNetwork(const std::string& Network) { (void)Network; }
};

void SetNotifyDisplay(TNotifyDisplay* Display);  // null: the default
TNotifyDisplay& NotifyDisplay();

}  // namespace vemba
