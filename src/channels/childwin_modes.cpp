// Channel modes: the server's mode syntax (as its 005 announced), the changes of
// a MODE line, the mode text of the caption, the reply 324.

#include "channels/childwin.h"

#include "foundation/utils.h"
#include "server/servwin.h"

namespace vemba {

// --- Mode syntax ------------------------------------------------------------------

bool TChannelModeSyntax::TakesParameter(char Letter, bool Plus) const {
  auto in = [Letter](const std::string& s) { return s.find(Letter) != std::string::npos; };
  // Letters in these three sets take a parameter whether set or cleared, those in SetParam only
  // when set. ProcessMode relies on the answer to skip parameters of modes it does not handle; a
  // wrong one would give the next letter a parameter that is not its own.
  if (in(PrefixModes) || in(ListModes) || in(AlwaysParam)) return true;
  return Plus && in(SetParam);
}

// Letter and symbol are paired by position: with PrefixModes "ov" and PrefixChars "@+", 'o' gives
// '@' and 'v' gives '+'. The result 0 means that the letter is no member mode, and ProcessMode
// tests for it.
char TChannelModeSyntax::PrefixOf(char Letter) const {
  size_t i = PrefixModes.find(Letter);
  return i == std::string::npos || i >= PrefixChars.size() ? 0 : PrefixChars[i];
}

// The announced symbols come first and the missing ones of the usual five follow, so "@+" gives
// "@+~&%". Prefixes are thus recognised even if the server did not announce them.
std::string TChannelModeSyntax::AllPrefixChars() const {
  std::string all = PrefixChars;
  for (char c : std::string_view("~&@%+"))
    if (all.find(c) == std::string::npos) all += c;
  return all;
}

// --- Mode text ------------------------------------------------------------------------

std::string ComposeModeString(const TChannelModes& Modes, bool WithMinus) {
  // The order of this table is the order of the letters in the text. With n, t, k and l set, key
  // "abc" and limit "25" the result is "+ntkl abc 25"; key before limit matches k before l, which
  // is how ParseModeString reads them back.
  const std::pair<char, bool> flags[] = {{'m', Modes.M}, {'i', Modes.I}, {'n', Modes.N}, {'t', Modes.T},
                                         {'s', Modes.S}, {'k', Modes.K}, {'l', Modes.L}, {'p', Modes.P}};
  std::string set, clear;
  for (auto [letter, on] : flags) (on ? set : clear) += letter;
  std::string text;
  if (!set.empty()) text = "+" + set;
  if (WithMinus && !clear.empty()) text += "-" + clear;
  if (!Modes.Key.empty()) text += " " + Modes.Key;
  if (!Modes.Limit.empty()) text += " " + Modes.Limit;
  return text;
}

std::string TMessageWindow::ComposeModeString(bool WithMinus) const {
  // The values are matched to the fields by position, so a change in the order of TChannelModes
  // must be repeated here.
  return vemba::ComposeModeString(
      TChannelModes{FModeM, FModeI, FModeN, FModeT, FModeS, FModeK, FModeL, FModeP, FKey, FLimit}, WithMinus);
}

// The first word holds the letters, and the same cursor then hands out the parameters: in "+ntk
// abc" the k takes "abc". Without Reset, modes that the text does not mention keep their state. A
// letter sets its flag only after a '+'.
void TMessageWindow::ParseModeString(const std::string& ModeText, bool Reset) {
  if (Reset) {
    FModeS = FModeT = FModeI = FModeM = FModeN = FModeK = FModeP = FModeL = false;
    FKey.clear();
    FLimit.clear();
  }
  const char* cursor = ModeText.c_str();
  std::string letters = NextToken(cursor, WordDelims);
  bool plus = false;
  for (char c : letters) {
    switch (c) {
      case '+':
        plus = true;
        break;
      case '-':
        plus = false;
        break;
      case 'p':
        FModeP = plus;
        break;
      case 's':
        FModeS = plus;
        break;
      case 't':
        FModeT = plus;
        break;
      case 'n':
        FModeN = plus;
        break;
      case 'm':
        FModeM = plus;
        break;
      case 'i':
        FModeI = plus;
        break;
      case 'k':
        FModeK = plus;
        FKey = plus ? NextToken(cursor, WordDelims) : std::string();
        break;
      case 'l':
        FModeL = plus;
        FLimit = plus ? NextToken(cursor, WordDelims) : std::string();
        break;
      default:
        break;
    }
  }
}

void TMessageWindow::SetChannelModes(const std::string& ModeText) {
  ParseModeString(ModeText, true);
  UpdateCaption();
}

// --- Member prefixes --------------------------------------------------------------------

namespace {

// Sets or clears Symbol in the leading prefix run of Item, the run kept in
// the server's rank order; returns false when nothing changed.
bool SetLeadingSymbol(std::string& Item, char Symbol, bool On, const std::string& Prefixes,
                      const std::string& Rank) {
  // An item made up of prefix symbols alone counts as one whole run.
  size_t lead = Item.find_first_not_of(Prefixes);
  if (lead == std::string::npos) lead = Item.size();
  std::string run = Item.substr(0, lead);
  bool has = run.find(Symbol) != std::string::npos;
  // With false the callers leave the row alone, and ApplyOp also fires no event for an operator
  // status that was already there.
  if (has == On) return false;
  if (On)
    run += Symbol;
  else
    run.erase(run.find(Symbol), 1);
  // The run is rebuilt in rank order, with symbols outside Rank behind. Giving '@' to "+bob" under
  // rank "@+" makes the run "+@", which is reordered to "@+", so the item becomes "@+bob".
  std::string ordered;
  for (char c : Rank)
    if (run.find(c) != std::string::npos) ordered += c;
  for (char c : run)
    if (Rank.find(c) == std::string::npos) ordered += c;
  Item = ordered + Item.substr(lead);
  return true;
}

std::string RankOf(const TChannelModeSyntax& S) {
  // "@" leads every run, as the names list has always shown operators.
  std::string rank = S.PrefixChars;
  // Only a missing '@' is put in front. A server that announces "~&@%+" keeps that order, with '~'
  // before '@'.
  if (rank.find('@') == std::string::npos) rank.insert(rank.begin(), '@');
  return rank;
}

}  // namespace

void TMessageWindow::ApplyMemberPrefix(char Symbol, bool Plus, const std::string& Nick) {
  int i = FindNick(Nick);
  if (i < 0) return;
  const TChannelModeSyntax& syntax = ModeSyntaxOf(*FServerWindow);
  std::string item = NamesList.Item(i).Text;
  if (SetLeadingSymbol(item, Symbol, Plus, syntax.AllPrefixChars(), RankOf(syntax))) {
    // The prefix is part of the text the rows are sorted by, so the change must go through
    // Replace, which may move the row.
    NamesList.Replace(i, item);
  }
}

void TMessageWindow::ApplyVoice(bool Plus, const std::string& Nick) {
  int i = FindNick(Nick);
  if (i < 0) return;
  const TChannelModeSyntax& syntax = ModeSyntaxOf(*FServerWindow);
  std::string item = NamesList.Item(i).Text;
  // Voice is the trailing "+"; a names reply may give it in front, and
  // such an entry is rewritten with it behind.
  const bool leading = SetLeadingSymbol(item, '+', false, syntax.AllPrefixChars(), RankOf(syntax));
  const bool trailing = !item.empty() && item.back() == '+';
  bool changed = leading;
  if (Plus && !trailing) {
    item += '+';
    changed = true;
  } else if (!Plus && trailing) {
    item.pop_back();
    changed = true;
  }
  if (changed) {
    NamesList.Replace(i, item);
  }
}

void TMessageWindow::ApplyOp(bool Plus, const std::string& Victim, const std::string& Setter,
                             const std::string& Address, bool ByServer) {
  int i = FindNick(Victim);
  if (i < 0) return;
  const TNameItem& entry = NamesList.Item(i);
  // Address and text are copied because Replace rewrites the entry that the reference points to,
  // while the events below need the address and the old text.
  const std::string victimAddress = entry.Address ? *entry.Address : "*@*";
  const std::string before = entry.Text;
  const TChannelModeSyntax& syntax = ModeSyntaxOf(*FServerWindow);
  std::string item = before;
  if (!SetLeadingSymbol(item, '@', Plus, syntax.AllPrefixChars(), RankOf(syntax))) return;
  NamesList.Replace(i, item);
  const bool own = Victim == OwnNick();
  if (!Plus) {
    if (!own) {
      if (ByServer)
        FireEvent("ON SERVERDEOP", Victim, victimAddress, "", {}, "");
      else
        ProtectUser(Setter + "!" + Address, Victim + "!*@*", TProtectKind::Deop);
      return;
    }
    // State and controls are brought up to date before the event, so whatever it runs already
    // finds the window without operator status.
    FOwnOp = false;
    EnableOpControls(false);
    if (ByServer)
      FireEvent("ON SERVERDEOPED", "*", "*@*", "", {}, "");
    else
      FireEvent("ON DEOPED", Setter, Address, Victim, {}, "");
    return;
  }
  std::vector<std::string> extra{"opnick=" + before};
  if (!own) {
    if (ByServer)
      FireEvent("ON SERVEROP", Victim, victimAddress, "",
                {"opnick=" + Victim, "opserver=" + FServerWindow->FServerName}, "");
    else
      FireEvent("ON OP", Setter, Address, Victim, extra, "");
    return;
  }
  FOwnOp = true;
  EnableOpControls(true);
  if (ByServer)
    FireEvent("ON SERVEROPED", "*", "*@*", "", extra, "");
  else
    FireEvent("ON OPED", Setter, Address, Victim, extra, "");
}

void TMessageWindow::ProcessMode(const std::string& Nick, const std::string& Address,
                                 const std::string& ModeText) {
  if (!IsChannel()) return;
  // A setter whose nick equals its address counts as a server, which selects the SERVER variants
  // of the events.
  const bool byServer = Nick == Address;
  std::string text = ModeText;
  TrimLeftSet(text, TCharSet{' ', ':'});
  const char* cursor = text.c_str();
  const std::string letters = NextToken(cursor, WordDelims);
  // All letters share this cursor, so each must take exactly the parameters that belong to it, in
  // order.
  auto param = [&cursor]() {
    std::string p = NextToken(cursor, WordDelims);
    if (!p.empty() && p[0] == ':') p.erase(0, 1);
    return p;
  };
  const std::string oldMode = FModeText, oldKey = FKey, oldLimit = FLimit;
  const TChannelModeSyntax& syntax = ModeSyntaxOf(*FServerWindow);
  // Letters before any sign count as set. Only the channel flags, key, limit and voice mark the
  // line as changed; operator changes fire their own events in ApplyOp.
  bool plus = true, changed = false;
  for (char c : letters) {
    switch (c) {
      case '+':
        plus = true;
        break;
      case '-':
        plus = false;
        break;
      case 'n':
        FModeN = plus;
        changed = true;
        break;
      case 'p':
        FModeP = plus;
        changed = true;
        break;
      case 's':
        FModeS = plus;
        changed = true;
        break;
      case 't':
        FModeT = plus;
        changed = true;
        break;
      case 'm':
        FModeM = plus;
        changed = true;
        break;
      case 'i':
        FModeI = plus;
        changed = true;
        break;
      case 'k': {
        // The key is taken for a minus as well, though its value is then dropped. In "-ko abc bob"
        // this leaves "bob" for the o.
        std::string key = param();
        FKey = plus ? key : std::string();
        FModeK = plus;
        changed = true;
        break;
      }
      case 'l':
        // Clearing the limit takes no parameter, so in "-lo bob" the word belongs to the o.
        FLimit = plus ? param() : std::string();
        FModeL = plus;
        changed = true;
        break;
      case 'v':
        changed = true;
        ApplyVoice(plus, param());
        break;
      case 'o':
        ApplyOp(plus, param(), Nick, Address, byServer);
        break;
      case 'b': {
        // The mask is read for a removed ban too, to keep later parameters in step; only a new ban
        // reaches ProtectUser.
        std::string mask = param();
        if (plus) ProtectUser(Nick + "!" + Address, mask, TProtectKind::Ban);
        break;
      }
      default:
        if (char symbol = syntax.PrefixOf(c))
          ApplyMemberPrefix(symbol, plus, param());
        else if (syntax.TakesParameter(c, plus))
          param();
        break;
    }
  }
  if (changed && Nick != OwnNick() && !Nick.empty()) {
    std::vector<std::string> extra{"key=" + FKey,         "lastkey=" + oldKey,
                                   "lastmode=" + oldMode, "lastlimit=" + oldLimit,
                                   "limit=" + FLimit,     "mode=" + ComposeModeString(false)};
    FireEvent(byServer ? "ON SERVERMODE" : "ON MODE", Nick, Address, "", extra, "");
  }
  UpdateCaption();
}

}  // namespace vemba
