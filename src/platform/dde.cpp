/*
 * Routes DDE transactions to one of two places: a handler registered in this process, looked up
 * first by upper-cased service name, or else the installed transport. A local handler's answer is
 * final, so its refusal does not fall through to the transport. With no handler for the name, the
 * calls return false when there is no transport or the name is empty.
 */
#include "platform/dde.h"

#include <cctype>
#include <map>

namespace vemba {

namespace {

// Not owned: nothing here deletes it, so the installer keeps it alive until it sets another or
// null.
TDdeTransport* Transport = nullptr;

constexpr const char* BusPrefix = "org.vemba32.";

// Built on first use, so a static object in another source file may register a service before this
// file's own statics are set up. The handlers are borrowed.
std::map<std::string, TDdeService*>& LocalServices() {
  static std::map<std::string, TDdeService*> services;
  return services;
}

std::string ServiceKey(const std::string& Service) {
  std::string key = Service;
  for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

TDdeService* LocalService(const std::string& Service) {
  const auto it = LocalServices().find(ServiceKey(Service));
  return it == LocalServices().end() ? nullptr : it->second;
}

}  // namespace

void SetDdeTransport(TDdeTransport* NewTransport) { Transport = NewTransport; }

std::string DdeBusName(const std::string& Service) {
  // A bus name element holds only [A-Za-z0-9_-] and does not begin with a
  // digit; a whole name is at most 255 characters.
  std::string element = Service.substr(0, 200);
  // Works byte by byte and keeps the case: "9 a" becomes "9_a", then gets a leading underscore,
  // giving "org.vemba32._9_a".
  for (char& c : element) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(u < 0x80 && std::isalnum(u)) && c != '_' && c != '-') c = '_';
  }
  if (element.empty() || (element[0] >= '0' && element[0] <= '9')) element.insert(0, "_");
  return BusPrefix + element;
}

void RegisterDdeService(const std::string& Service, TDdeService* Handler) {
  if (Handler)
    LocalServices()[ServiceKey(Service)] = Handler;
  else
    LocalServices().erase(ServiceKey(Service));
}

bool DdeConnect(const std::string& Service, const std::string& Topic, int TimeoutMs) {
  // A local service counts as connected without being asked about the topic.
  if (LocalService(Service)) return true;
  return Transport && !Service.empty() && Transport->Connect(Service, Topic, TimeoutMs);
}

bool DdeRequest(const std::string& Service, const std::string& Topic, const std::string& Item,
                std::string& Value, int TimeoutMs) {
  if (TDdeService* local = LocalService(Service)) return local->Request(Topic, Item, Value);
  return Transport && !Service.empty() && Transport->Request(Service, Topic, Item, Value, TimeoutMs);
}

bool DdePoke(const std::string& Service, const std::string& Topic, const std::string& Item,
             const std::string& Data, int TimeoutMs) {
  if (TDdeService* local = LocalService(Service)) return local->Poke(Topic, Item, Data);
  return Transport && !Service.empty() && Transport->Poke(Service, Topic, Item, Data, TimeoutMs);
}

bool DdeExecute(const std::string& Service, const std::string& Topic, const std::string& Command,
                int TimeoutMs) {
  if (TDdeService* local = LocalService(Service)) return local->Execute(Topic, Command);
  return Transport && !Service.empty() && Transport->Execute(Service, Topic, Command, TimeoutMs);
}

}  // namespace vemba
