// The alias expander on a logged-on connection: input lines that begin
// with "=" define aliases ("name:line|line"); lines that begin with "!" are
// a peer's text, run through the alias "/msg # *1 $1 $nick" as an event's
// values would be; every other line is run as a command ("/" added). Every
// byte written to the server is a whole protocol line, and the peer's text
// never adds one: each "!" line gives at most one server line.
#include "automation/alias_files.h"
#include "automation/engine.h"
#include "fuzz_session.h"
#include "platform/prompts.h"

using namespace vemba;

namespace {

// Dialogs answer with text that holds a line break and expansion words.
class FuzzPrompts final : public TPrompts {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned Flags) override {
    return DefaultButton(Flags);
  }
  bool InputQuery(const std::string&, const std::string&, std::string& Value) override {
    Value = "answer $READ x \\13\r\nQUIT :x";
    return true;
  }
  bool OpenFileName(const TFileDialogRequest&, std::vector<std::string>&) override { return false; }
  bool SaveFileName(const TFileDialogRequest&, std::string&) override { return false; }
  bool SelectFolder(const std::string&, std::string&) override { return false; }
  void Beep() override {}
};

size_t LineCount(std::string_view Sent) {
  size_t n = 0;
  for (size_t at = 0; (at = Sent.find("\r\n", at)) != std::string_view::npos; at += 2) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static FuzzPrompts prompts;
  SetPrompts(&prompts);
  SetAutomation(&AliasEngine());
  fuzz::Session s;
  if (!s.LogOn()) std::abort();
  // An extension that is not read: the set starts empty and silent.
  s.Win->FAliasFile = "fuzz-aliases.none";
  TAliasList* aliases = GetAliasSet(*s.Win);
  if (!aliases) std::abort();
  s.Link().Sent.clear();

  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  const std::vector<std::string> echo{"/msg # *1 $1 $nick"};
  for (std::string_view line : fuzz::InputLines(input)) {
    if (!s.Win) break;
    if (!line.empty() && line[0] == '=') {
      TAlias alias;
      if (ParseAliasLine(std::string(line.substr(1)), alias) && aliases->size() < 64)
        aliases->push_back(std::move(alias));
    } else if (!line.empty() && line[0] == '!') {
      TCommandVariables vars{{"0", std::string(line.substr(1))},
                             {"1", std::string(line.substr(1))},
                             {"nick", std::string(line.substr(1))}};
      const size_t before = LineCount(s.Link().Sent);
      s.Win->RunAliasLines(nullptr, echo, "#room", vars);
      if (LineCount(s.Link().Sent) > before + 1) std::abort();
    } else {
      std::string command = "/" + std::string(line);
      s.Win->ExecuteCommand(nullptr, command);
    }
  }
  if (s.Win) fuzz::CheckProtocolLines(s.Link().Sent);
  s.Win.reset();
  SetAutomation(nullptr);
  SetPrompts(nullptr);
  return 0;
}
