// The channel, operator and list commands of the interpreter: KICK, KILL,
// TOPIC, LIST with its filter, the mass commands (BAN, MASSBAN, UNBAN,
// MASSOP, MASSDEOP, MASSKICK) handed to the channel window's operator
// actions, and the option-list commands IGNORE, PROTECT, AUTOOP and NOTIFY.

#include "foundation/addrmask.h"
#include "foundation/utils.h"
#include "platform/strings.h"
#include "server/servwin_commands.h"

#include <memory>

namespace vemba {

void TServerWindow::LookupHostCommand(const std::string& Nick, const std::string& Continuation) {
  if (Nick.empty()) return;
  FPendingLookups.emplace_back(AsciiLowerCase(Nick),
                               std::make_unique<TDeferredCommands>(Continuation, CommandTargetName(this)));
  SendRaw("WHOIS " + Nick);
}

namespace commands {

void Kick(TCommandCall& Call) {
  const std::string channel = Call.NextTarget();
  const std::string nick = Call.NextWord();
  Call.Append("KICK " + channel + " " + nick + " :");
  Call.AppendRest();
}

void Kill(TCommandCall& Call) {
  const std::string nick = Call.NextWord();
  Call.Append("KILL " + nick + " :");
  Call.AppendRest();
}

void Topic(TCommandCall& Call) {
  if (!Call.RestEmpty()) {
    const std::string channel = Call.NextTarget();
    Call.Append("TOPIC " + channel + " :");
    Call.AppendRest();
  } else if (auto* w = dynamic_cast<TChannelOperations*>(Call.Window)) {
    w->ShowTopic();
  }
}

// The filter words stay here: the channel list panel applies them to the
// replies, and the server sees only LIST.
void List(TCommandCall& Call) {
  TServerWindow& s = Call.Server;
  s.FListMinMembers = -1;
  s.FListMaxMembers = -1;
  for (std::string word = Call.NextWord(); !word.empty(); word = Call.NextWord()) {
    word = AsciiUpperCase(word);
    if (word == "-MIN" || word == "-MAX") {
      int32_t n = -1;
      if (!StrToIntStrict(Call.NextWord(), n)) n = -1;
      (word == "-MIN" ? s.FListMinMembers : s.FListMaxMembers) = n;
    } else {
      s.FListChannelMask = word;
    }
  }
  Call.Append(SameText(s.FNetworkName, "UNDERNET") ? "LIST >0" : "LIST");
}

namespace {

// The mask type word of BAN, MASSBAN and UNBAN: -1 (the window's ban
// method) when missing or not a number.
int MaskTypeWord(const std::string& Word) {
  if (Word.empty()) return -1;
  const int32_t n = LeadingNumber(Word);
  if (n == 0) return Word == "0" ? 0 : -1;
  return n;
}

}  // namespace

void MassMode(TCommandCall& Call) {
  const std::string channel = Call.NextTarget();
  TFoundWindow found = Call.Server.FindTargetWindow(channel);
  if (!found) {
    Call.ShowErrorBreak("Unable to validate names for " + channel);
    return;
  }
  auto* w = dynamic_cast<TChannelOperations*>(found.Window);
  if (!w) return;
  const std::string& word = Call.Word;
  const bool presentOnly = word == "MASSOP" || word == "MASSDEOP" || word == "MASSKICK";
  const std::vector<std::string> entries = w->LookupNicks(Call.NextWord(), presentOnly);
  if (word == "BAN" || word == "MASSBAN" || word == "UNBAN")
    w->BanNicks(entries, MaskTypeWord(Call.NextWord()), word == "UNBAN");
  else if (word == "MASSOP")
    w->SetOpStatus(entries, '+');
  else if (word == "MASSDEOP")
    w->SetOpStatus(entries, '-');
  else
    w->KickNicks(entries);
}

namespace {

struct TListCommand {
  const char* Word;  // the command, and the list's name in the reports
  TOptionList OptionsRecord::*List;
  bool OptionsRecord::*Switch;
};

constexpr TListCommand ListCommands[] = {
    {"IGNORE", &OptionsRecord::IgnoreList, &OptionsRecord::igEnabled},
    {"PROTECT", &OptionsRecord::ProtectList, &OptionsRecord::prEnabled},
    {"AUTOOP", &OptionsRecord::AutoOpList, &OptionsRecord::opEnabled},
    {"NOTIFY", &OptionsRecord::NotifyList, &OptionsRecord::noEnabled},
};

void ChangeList(TCommandCall& Call, const TListCommand& Row, const std::string& Text) {
  TServerWindow& s = Call.Server;
  TOptionList held = s.OptionList(Row.List);  // the reports may run other commands
  bool changed = false;
  ChangeOptionList([&s](const std::string& Line) { s.DisplayMessage(Line); }, AsciiLowerCase(Row.Word), Text,
                   changed, *held);
  if (changed) s.SetRuntimeOption(Row.Switch, true);
}

const TListCommand& ListCommandOf(const std::string& Word) {
  for (const TListCommand& row : ListCommands)
    if (Word == row.Word) return row;
  return ListCommands[0];
}

}  // namespace

void MaskList(TCommandCall& Call) {
  const TListCommand& row = ListCommandOf(Call.Word);
  std::string flag;
  std::string word = Call.NextWord();
  if (SameText(word, "-d")) {
    flag = word.substr(0, 8);
    word = Call.NextWord();
  }
  if (word.empty()) return;
  const std::string rest = Call.Rest();
  if (rest.empty()) {
    ChangeList(Call, row, flag + " " + word);
    return;
  }
  if (!IsFullAddress(word)) {
    // A bare nick: the command runs again with the address once the WHOIS
    // reply is in.
    Call.Server.LookupHostCommand(
        word, "/" + AsciiLowerCase(row.Word) + " " + flag + " $nick $+ ! $+ $ident $+ @ $+ $address " + rest);
    return;
  }
  int32_t type = -1;
  if (!StrToIntStrict(rest, type)) type = -1;
  if (type < 0 || type > 5) {
    Call.ShowErrorBreak("Invalid mask mode : " + rest);
    return;
  }
  ChangeList(Call, row, flag + " " + MakeAddressMask(TBanMethod(type), word));
}

void Notify(TCommandCall& Call) {
  const std::string rest = Call.Rest();
  if (!rest.empty()) ChangeList(Call, ListCommandOf("NOTIFY"), rest);
  // Every listed nick that is on IRC is reported again, by a check now;
  // "No one ... is on IRC" stays the first check's line.
  TServerWindow& server = Call.Server;
  server.FNotifyOnline.clear();
  server.FNotifyReported = false;
  server.NotificationTimer1Timer();
  server.FNotifyReported = true;
}

}  // namespace commands

}  // namespace vemba
