#pragma once
// The program's DDE service "VEMBA": other programs on the desktop read the
// state of its connections and windows and send it command lines. The
// answers are worked out here from the windows the main window lists; the
// bus side is the platform's.

#include "platform/ui/dde_bus.h"

#include <optional>
#include <string>
#include <vector>

namespace vemba {

class TServerWindow;
class TMessageWindow;

// The topics, in the order of their names' table.
enum class TDdeTopic : int {
  Channels,
  Command,
  Connected,
  ExeName,
  ListTags,
  LocalPort,
  Members,
  NickName,
  Profile,
  ServerPort,
  TagInfo,
  Variable,
  Version,
};

// A window as the service's searches see it: a server window, a
// conversation window, or (both null) any other.
struct TDdeWindow {
  TServerWindow* Server = nullptr;
  TMessageWindow* Conversation = nullptr;
};

class TDdeWindowSource {
 public:
  virtual ~TDdeWindowSource() = default;
  // The frame's windows from the last to the first, then the torn-off
  // windows from the last to the first.
  virtual std::vector<TDdeWindow> SearchOrder() const = 0;
  // The current window, whatever its kind.
  virtual TDdeWindow Current() const = 0;
};

class TDdeServer final : public TDdeServiceHandler {
 public:
  static constexpr int MaxAdviseLinks = 100;
  static constexpr size_t MaxIdLength = 25;
  static constexpr size_t MaxMemberLength = 45;

  TDdeServer(const TDdeWindowSource& Windows, std::string ExeName);

  bool Connect(const std::string& Topic) override;
  std::vector<std::pair<std::string, std::string>> WildConnect(const std::string& Service,
                                                               const std::string& Topic) override;
  bool Request(const std::string& Topic, const std::string& Item, std::string& Data) override;
  bool Poke(const std::string& Topic, const std::string& Item, const std::string& Data) override;
  bool AdviseStart(const std::string& Topic, const std::string& Item) override;
  bool AdviseStop(const std::string& Topic, const std::string& Item) override;

  int AdviseLinks() const { return FAdviseLinks; }
  static std::optional<TDdeTopic> FindTopic(const std::string& Name);

 private:
  TDdeWindow WindowById(const std::string& Id) const;
  TServerWindow* ServerById(const std::string& Id) const;
  std::string Channels(TServerWindow& Server) const;
  std::string ListTags() const;
  std::string Members(TServerWindow& Server, const std::string& Name) const;
  std::string TagInfo(TServerWindow& Server, const std::string& Name, bool Named) const;

  const TDdeWindowSource& FWindows;
  std::string FExeName;
  int FAdviseLinks = 0;
};

}  // namespace vemba
