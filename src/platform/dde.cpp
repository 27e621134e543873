#include "platform/dde.h"

#include <cctype>

namespace vemba {

namespace {

TDdeTransport* Transport = nullptr;

constexpr const char* BusPrefix = "org.vemba32.";

}  // namespace

void SetDdeTransport(TDdeTransport* NewTransport) { Transport = NewTransport; }

std::string DdeBusName(const std::string& Service) {
  // A bus name element holds only [A-Za-z0-9_-] and does not begin with a
  // digit; a whole name is at most 255 characters.
  std::string element = Service.substr(0, 200);
  for (char& c : element) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(u < 0x80 && std::isalnum(u)) && c != '_' && c != '-') c = '_';
  }
  if (element.empty() || (element[0] >= '0' && element[0] <= '9')) element.insert(0, "_");
  return BusPrefix + element;
}

bool DdeRequest(const std::string& Service, const std::string& Topic, const std::string& Item,
                std::string& Value, int TimeoutMs) {
  return Transport && !Service.empty() && Transport->Request(Service, Topic, Item, Value, TimeoutMs);
}

bool DdePoke(const std::string& Service, const std::string& Topic, const std::string& Item,
             const std::string& Data, int TimeoutMs) {
  return Transport && !Service.empty() && Transport->Poke(Service, Topic, Item, Data, TimeoutMs);
}

bool DdeExecute(const std::string& Service, const std::string& Topic, const std::string& Command,
                int TimeoutMs) {
  return Transport && !Service.empty() && Transport->Execute(Service, Topic, Command, TimeoutMs);
}

}  // namespace vemba
