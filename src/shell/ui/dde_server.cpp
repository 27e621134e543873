/*
 * Answers the requests, commands and link calls that reach the DDE service. FindTopic turns the
 * topic name into an enum value, SplitItem cuts the window id off the front of the item, and
 * WindowById looks that id up among the windows of FWindows. Request then builds its reply as
 * text, while Poke hands a command line to the window found. Nothing about the windows is cached,
 * so each answer reflects the state at the time of the call; the only state that changes here is
 * the count of advise links.
 */
#include "shell/ui/dde_server.h"

#include "automation/alias_expand.h"
#include "channels/childwin.h"
#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "platform/strings.h"
#include "server/servwin.h"

namespace vemba {

namespace {

constexpr const char* ServiceName = "VEMBA";
// These texts travel as ordinary Data with a true result, so a client tells them from real answers
// by their "DDEERR:" prefix.
constexpr const char* InvalidWindowId = "DDEERR: Invalid Window Id";
constexpr const char* NoSuchNick = "DDEERR: No such nick/channel";
constexpr const char* InvalidFunction = "DDEERR: Invalid function for window class";

const TCharSet FieldDelims{','};

// The first field of an item and the cursor behind it.
struct TItemFields {
  std::string Id;
  std::string Rest;  // everything after the first ","
  bool HasRest = false;
};

// "net,#chan,x" gives Id "net" and Rest "#chan,x". Without a comma the whole item is the id. The
// id is cut to MaxIdLength because WindowById cuts the tags to the same length before comparing.
TItemFields SplitItem(const std::string& Item) {
  TItemFields f;
  const size_t comma = Item.find(',');
  f.Id = Item.substr(0, comma).substr(0, TDdeServer::MaxIdLength);
  if (comma != std::string::npos) {
    f.Rest = Item.substr(comma + 1);
    f.HasRest = true;
  }
  return f;
}

// The topics listed here are the ones for which Request refuses an empty item; a new topic that
// needs a window id belongs among them.
bool TakesItem(TDdeTopic Topic) {
  switch (Topic) {
    case TDdeTopic::Channels:
    case TDdeTopic::Connected:
    case TDdeTopic::Members:
    case TDdeTopic::NickName:
    case TDdeTopic::Profile:
    case TDdeTopic::TagInfo:
    case TDdeTopic::Variable:
      return true;
    default:
      return false;
  }
}

std::string Join(const std::vector<std::string>& Fields, char Separator) {
  std::string out;
  for (size_t i = 0; i < Fields.size(); ++i) {
    if (i) out += Separator;
    out += Fields[i];
  }
  return out;
}

}  // namespace

TDdeServer::TDdeServer(const TDdeWindowSource& Windows, std::string ExeName)
    : FWindows(Windows), FExeName(std::move(ExeName)) {}

std::optional<TDdeTopic> TDdeServer::FindTopic(const std::string& Name) {
  std::optional<TDdeTopic> found;
  // The loop runs to the end of the table, so if a name were listed twice the later entry would
  // win.
  for (const TKeywordRec& rec : DdeTopicTable)
    if (SameText(std::string(rec.Name), Name)) found = static_cast<TDdeTopic>(rec.Code);
  return found;
}

bool TDdeServer::Connect(const std::string& Topic) { return FindTopic(Topic).has_value(); }

std::vector<std::pair<std::string, std::string>> TDdeServer::WildConnect(const std::string& Service,
                                                                         const std::string& Topic) {
  // A query without a topic gets a single pair with an empty topic, not one pair for each topic.
  if (Topic.empty() && (Service.empty() || SameText(Service, ServiceName))) return {{ServiceName, ""}};
  // A topic asked for without a service is answered with the table's own spelling of the name.
  // Indexing by the enum value needs the table to stay in the order of TDdeTopic.
  if (Service.empty())
    if (auto topic = FindTopic(Topic))
      return {{ServiceName, std::string(DdeTopicTable[size_t(*topic)].Name)}};
  return {};
}

// Two quote characters or "active" mean the current window, which may be of any kind. Any other id
// is compared with the tags of server windows alone, and the first match in search order wins. An
// unknown id gives a window with both pointers null.
TDdeWindow TDdeServer::WindowById(const std::string& Id) const {
  if (Id == "\"\"" || Id == "active") return FWindows.Current();
  for (const TDdeWindow& w : FWindows.SearchOrder())
    if (w.Server && w.Server->FTag.substr(0, MaxIdLength) == Id) return w;
  return {};
}

// Null also when the id means the current window and that is not a server window, so "active"
// reaches a server here only while its own window is current.
TServerWindow* TDdeServer::ServerById(const std::string& Id) const { return WindowById(Id).Server; }

std::string TDdeServer::Channels(TServerWindow& Server) const {
  std::vector<std::string> targets;
  // Servers are compared by address, so channels of another connection stay out even if the two
  // share a tag.
  for (const TDdeWindow& w : FWindows.SearchOrder())
    if (w.Conversation && &w.Conversation->Server() == &Server &&
        w.Conversation->Kind() == TWindowKind::Channel)
      targets.push_back(w.Conversation->Target());
  return Join(targets, ' ');
}

std::string TDdeServer::ListTags() const {
  std::string out;
  for (const TDdeWindow& w : FWindows.SearchOrder()) {
    if (!out.empty()) out += ',';
    if (w.Server) out += w.Server->FTag;
  }
  return out;
}

// A target that is not found and one found without a window get different error texts. For a
// window that is not a channel the answer is just its target's name.
std::string TDdeServer::Members(TServerWindow& Server, const std::string& Name) const {
  const TFoundWindow found = Server.FindTargetWindow(Name);
  if (!found) return NoSuchNick;
  if (!found.Window) return InvalidFunction;
  auto* conversation = dynamic_cast<TMessageWindow*>(found.Window);
  if (!conversation || conversation->Kind() != TWindowKind::Channel) return found.Window->Target();
  std::vector<std::string> members;
  for (const TNameItem& item : conversation->Names().Items())
    members.push_back(item.Text.substr(0, MaxMemberLength));
  return Join(members, ' ');
}

// Each successful reply has five fields, and the first tells them apart: "0" for the server, "1"
// for a channel, empty for other windows. The last kind leaves its second field empty too and ends
// with the window kind plus one, so kind 1 is sent as 2.
std::string TDdeServer::TagInfo(TServerWindow& Server, const std::string& Name, bool Named) const {
  auto serverInfo = [&Server] {
    return Join({"0", Server.FServerHost, Server.FNick, Server.EncodeUserMode(), Server.FNetworkName}, ',');
  };
  if (!Named) return serverInfo();
  const TFoundWindow found = Server.FindTargetWindow(Name);
  if (!found) return NoSuchNick;
  if (!found.Window) return serverInfo();
  auto* conversation = dynamic_cast<TMessageWindow*>(found.Window);
  if (conversation && conversation->Kind() == TWindowKind::Channel)
    return Join({"1", conversation->Target(), Server.FNick, conversation->FModeText, conversation->FTopic},
                ',');
  return Join({"", "", found.Window->Target(), Server.FNick, std::to_string(int(found.Window->Kind()) + 1)},
              ',');
}

// False means that there is no answer at all, and Data is then left as it was. The first switch
// settles the topics that need no server window; the second runs after the server lookup, and its
// handlers must cope with a null server.
bool TDdeServer::Request(const std::string& TopicName, const std::string& Item, std::string& Data) {
  const std::optional<TDdeTopic> topic = FindTopic(TopicName);
  if (!topic) return false;
  if (TakesItem(*topic) && Item.empty()) return false;
  const TItemFields fields = SplitItem(Item);
  switch (*topic) {
    case TDdeTopic::Command:
    case TDdeTopic::LocalPort:
    case TDdeTopic::ServerPort:
      return false;
    case TDdeTopic::ExeName:
      Data = FExeName;
      return true;
    case TDdeTopic::Version:
      Data = "VembaDDE 1.0";
      return true;
    case TDdeTopic::ListTags:
      Data = ListTags();
      return true;
    case TDdeTopic::Profile: {
      // Looked up with WindowById rather than ServerById, so a current conversation window still
      // leads to its server's profile.
      const TDdeWindow w = WindowById(fields.Id);
      if (w.Server)
        Data = w.Server->FProfileFile;
      else if (w.Conversation)
        Data = w.Conversation->Server().FProfileFile;
      else
        Data = InvalidWindowId;
      return true;
    }
    default:
      break;
  }
  TServerWindow* server = ServerById(fields.Id);
  switch (*topic) {
    case TDdeTopic::Channels:
      Data = server ? Channels(*server) : std::string();
      return true;
    case TDdeTopic::Connected:
      Data = server ? (server->FRegistered ? "1" : "0") : InvalidWindowId;
      return true;
    case TDdeTopic::NickName:
      Data = server ? server->FNick : InvalidWindowId;
      return true;
    case TDdeTopic::Members: {
      const char* cursor = fields.Rest.c_str();
      const std::string name = NextToken(cursor, FieldDelims);
      Data = server ? Members(*server, name) : InvalidWindowId;
      return true;
    }
    case TDdeTopic::TagInfo: {
      // A quoted field may hold commas here.
      const char* cursor = Item.c_str();
      // This call only moves the cursor past the id; the next one reads the name. An empty name
      // asks for the server's own line.
      NextQuotedToken(cursor, FieldDelims);
      const std::string name = NextQuotedToken(cursor, FieldDelims);
      Data = server ? TagInfo(*server, name, !name.empty()) : InvalidWindowId;
      return true;
    }
    case TDdeTopic::Variable: {
      const char* cursor = fields.Rest.c_str();
      const std::string name = NextToken(cursor, FieldDelims);
      std::string value;
      bool abort = false;
      // An unknown server, a missing name, a failed lookup and an empty value all end in the same
      // error text.
      if (server && !name.empty() && IdentifierValue(*server, server, name, value, abort, true) &&
          !value.empty())
        Data = value;
      else
        Data = InvalidWindowId;
      return true;
    }
    default:
      return false;
  }
}

bool TDdeServer::Poke(const std::string& TopicName, const std::string& Item, const std::string& Data) {
  // An unknown topic gives an empty optional, which also differs from Command, so one test refuses
  // both cases.
  if (FindTopic(TopicName) != TDdeTopic::Command) return false;
  const TDdeWindow w = WindowById(SplitItem(Item).Id);
  // One line: whatever follows a line end is not part of it.
  std::string line = Data.substr(0, Data.find_first_of("\r\n"));
  if (w.Conversation) {
    w.Conversation->HandleInput(line, false);
    return true;
  }
  if (w.Server) {
    // A conversation handles the line as its own input; a server window runs it as a command with
    // itself as the window. A window of neither kind refuses the poke.
    w.Server->ExecuteCommand(w.Server, line);
    return true;
  }
  return false;
}

bool TDdeServer::AdviseStart(const std::string& Topic, const std::string& Item) {
  (void)Item;
  // Links are only counted, not stored by topic or item, so the limit of MaxAdviseLinks holds for
  // all of them together.
  if (!FindTopic(Topic) || FAdviseLinks >= MaxAdviseLinks) return false;
  ++FAdviseLinks;
  return true;
}

bool TDdeServer::AdviseStop(const std::string& Topic, const std::string& Item) {
  (void)Item;
  if (!FindTopic(Topic)) return false;
  // A stop without a matching start still succeeds, but must not take the count below zero.
  if (FAdviseLinks > 0) --FAdviseLinks;
  return true;
}

}  // namespace vemba
