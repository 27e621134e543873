// The offer timer's DCC entries and the /DCC command.

#include "services/dcc_commands.h"

#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "platform/prompts.h"
#include "platform/winsock.h"
#include "server/dcc_offers.h"
#include "server/logfile.h"
#include "server/servwin.h"
#include "server/servwin_commands.h"
#include "services/dcc_handover.h"
#include "services/dcc_wire.h"
#include "services/dccget.h"
#include "services/dccsend.h"

#include <sys/stat.h>

namespace vemba {
namespace {

TDccFrontEnd DefaultFrontEnd;
// Never null: SetDccFrontEnd puts the default back when given null. The object is not owned here
// and must stay alive while it is installed.
TDccFrontEnd* CurrentFrontEnd = &DefaultFrontEnd;

bool FileExists(const std::string& Path) {
  struct stat st;
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LowerCase(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return S;
}

// "nick!user@host rest": the address, the nick (at most 45) and the rest.
struct TEntry {
  std::string Address, Nick, Rest;
};
// "ann!a@h SEND x" gives the address "ann!a@h", the nick "ann" and the rest "SEND x". Without a
// "!" find returns npos, and the limit of 45 then cuts the nick from the whole address.
TEntry SplitEntry(const std::string& Line) {
  TEntry e;
  const size_t blank = Line.find(' ');
  e.Address = Line.substr(0, blank);
  e.Nick = e.Address.substr(0, std::min<size_t>(e.Address.find('!'), 45));
  if (blank != std::string::npos) e.Rest = Line.substr(blank + 1);
  return e;
}

// Takes the first word off Rest together with the blanks around it: "  SEND  a b" returns "SEND"
// and leaves "a b". Quotes have no meaning here, so it does not suit file names with blanks.
std::string NextOfferWord(std::string& Rest) {
  const size_t start = Rest.find_first_not_of(' ');
  if (start == std::string::npos) {
    Rest.clear();
    return {};
  }
  const size_t end = Rest.find(' ', start);
  std::string word = Rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const size_t next = end == std::string::npos ? std::string::npos : Rest.find_first_not_of(' ', end);
  Rest = next == std::string::npos ? std::string() : Rest.substr(next);
  return word;
}

// The front end gets the transfer before Start, so a window is already there if starting fails.
TDccGet* OpenGet(TServerWindow& Server, TDccGetOffer Offer) {
  auto* get = new TDccGet(Server, std::move(Offer));
  DccFrontEnd().ShowGet(*get);
  get->Start();  // a failure closes it
  return get;
}

// Splits the offer, settles the local name and folder, asks where needed and opens the transfer.
// An offer that cannot be split is dropped silently, while a refused name is reported in the
// server window.
void IncomingFileOffer(TServerWindow& Server, const TEntry& Entry, int Kind, const std::string& Args) {
  TDccFileOffer offer;
  if (!SplitFileOffer(Args, offer)) return;
  std::string name, reason;
  if (!SafePeerFileName(offer.Name, name, reason)) {
    Server.DisplayMessageBreak(TypeTag(mtError) + "Refusing DCC SEND from " + Entry.Nick + ": " + reason);
    return;
  }
  std::string folder = Server.RuntimeOptions().DCCGetPath;
  // The hook may choose another folder for this file; it runs before the name is qualified, so the
  // existence test below looks in the final place.
  if (DccHandOver().Directory) folder = DccHandOver().Directory(folder, name);
  std::string target = name;
  QualifyFileName(folder, target);
  int result = IDOK;
  // Automatic acceptance covers new files only. When the target exists the user is asked in any
  // case, and the front end may change target, which it gets by reference.
  if (FileExists(target) || !Server.RuntimeOptions().AutoAcceptDcc) {
    const auto guard = Server.LifeGuard();
    result = DccFrontEnd().ConfirmOffer(Entry.Nick, target);
    // The server window can be gone by the time the question is answered; Server must not be
    // touched then.
    if (guard.expired()) return;
  }
  if (result != IDOK && result != IDRETRY) return;
  TDccGetOffer get;
  get.Nick = Entry.Nick;
  get.OfferName = name;
  get.Target = target;
  get.Args = offer.Rest;
  get.AutoMin = Server.RuntimeOptions().AutoMinDccWin;
  // IDRETRY is the answer that continues an existing file; IDOK starts without resuming.
  get.Resume = result == IDRETRY;
  get.NoAck = Kind == dkTSend;
  OpenGet(Server, std::move(get));
}

// Args is a copy because its first word is taken off before the rest goes to the hook. Without an
// installed hook an accepted chat ends in an error line.
void ChatOffer(TServerWindow& Server, const TEntry& Entry, std::string Args) {
  if (!Server.RuntimeOptions().AutoAcceptDccChat) {
    const auto guard = Server.LifeGuard();
    const int answer = Prompts().MessageBox(Entry.Nick + " is requesting a DCC Chat. Accept the request?",
                                            "DCC Chat Request", MB_YESNO | MB_ICONQUESTION);
    if (guard.expired() || answer != IDYES) return;
  }
  NextOfferWord(Args);  // "chat" or "file"
  if (DccHandOver().OpenChat)
    DccHandOver().OpenChat(Server, Entry.Address, Args);
  else
    Server.DisplayMessageBreak(TypeTag(mtError) + "DCC Chat from " + Entry.Nick + " cannot be opened here");
}

void VideoOffer(TServerWindow& Server, const TEntry& Entry, const std::string& Args) {
  // Video shares the automatic acceptance setting of DCC chat. Unlike the chat hook, the video
  // hook gets the nick alone and not the full address.
  if (!Server.RuntimeOptions().AutoAcceptDccChat) {
    const auto guard = Server.LifeGuard();
    const int answer = Prompts().MessageBox(Entry.Nick + " is requesting a Video Chat. Accept the request?",
                                            "DCC Video Chat Request", MB_YESNO | MB_ICONQUESTION);
    if (guard.expired() || answer != IDYES) return;
  }
  if (DccHandOver().OpenVideo)
    DccHandOver().OpenVideo(Server, Entry.Nick, Args);
  else
    Server.DisplayMessageBreak(TypeTag(mtError) + "Video Chat from " + Entry.Nick + " cannot be opened here");
}

// Takes the DCC type off the line and sends the rest to the handler of that kind. The check runs
// before the switch, so an offer it rejects reaches no handler and opens no prompt.
void CarryOut(TServerWindow& Server, const std::string& Line) {
  TEntry entry = SplitEntry(Line);
  std::string rest = entry.Rest;
  std::string word = NextOfferWord(rest);
  const int kind = DccTypeToIndex(word);
  if (!CheckDccChatOffer(kind, rest)) {
    Server.DisplayMessageBreak(
        "\x01"
        "Ignoring DCC Request from " +
        entry.Nick + " (Invalid) - " + rest);
    return;
  }
  switch (kind) {
    case dkSend:
    case dkTSend:
      IncomingFileOffer(Server, entry, kind, rest);
      break;
    // The peer asks to resume a file we are sending, so a send is looked up; ACCEPT below answers
    // our own request and looks up a get.
    case dkResume: {
      const TDccResume r = ParseResume(rest);
      FindDccSendByPort(Server, entry.Nick, r.Name, r.Port, r.Position);
      break;
    }
    case dkAccept: {
      const TDccResume r = ParseResume(rest);
      FindDccGetForAccept(Server, entry.Nick, r.Name, r.Port, r.Position);
      break;
    }
    case dkChat:
      ChatOffer(Server, entry, rest);
      break;
    case dkVideo:
      VideoOffer(Server, entry, rest);
      break;
    default:
      break;  // GET, WHITEBOARD and unknown kinds
  }
}

// Runs one offer with the offers held, and lets the timer go on afterwards
// whatever happened.
template <typename F>
void WithOfferHeld(TServerWindow& Server, bool Bio, F&& Work) {
  // Held before an offer is taken, as Work may wait on a prompt while the timer could bring up the
  // next one.
  Server.HoldOffers();
  const auto guard = Server.LifeGuard();
  std::string line;
  if (Server.TakeOffer(Bio, line)) {
    try {
      Work(line);
    } catch (const std::exception& e) {
      // Work may have outlived the server window, so the error is shown only while the window
      // exists. The same test below keeps the release from touching a window that is gone.
      if (!guard.expired()) Server.DisplayMessageBreak(TypeTag(mtError) + e.what());
    }
  }
  if (guard.expired()) return;
  Server.ReleaseOffers();
}

// Passes the timer's calls on to the free functions. The vemba:: prefix is needed: without it the
// name would find the member itself and recurse without end.
class TOfferHandler final : public TDccOfferHandler {
 public:
  void ProcessDccRequest(TServerWindow& Server) override { vemba::ProcessDccRequest(Server); }
  void ProcessBio(TServerWindow& Server) override { vemba::ProcessBio(Server); }
};
TOfferHandler OfferHandler;

// /DCC SEND, TSEND, GET, CHAT and VIDEO.
void DccCommand(TCommandCall& C) {
  std::string type = C.NextWord();
  const int kind = DccTypeToIndex(type);
  const std::string nick = C.NextTarget();
  const std::string path = C.Rest();
  const size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // Queued before the path is checked, so every refusal of a send below has to clear Outgoing
  // again. For GET this notice is all the command does.
  if (kind == dkSend || kind == dkTSend || kind == dkGet)
    C.Append("NOTICE " + nick + " :DCC " + type + " " + file + " (" + C.Server.FLocalIP + ")");
  if (kind == dkSend || kind == dkTSend) {
    if (path.find("../") != std::string::npos || path.find("..\\") != std::string::npos) {
      C.Outgoing.clear();
      C.ShowErrorBreak(path + " is an unsupported relative path. DCC Send to " + nick + " cancelled.");
      return;
    }
    if (!FileExists(path)) {
      C.Outgoing.clear();
      // No path means the user still has to choose a file; the hook for that is optional, and
      // without it nothing happens.
      if (path.empty()) {
        if (DccHandOver().OpenFileSender) DccHandOver().OpenFileSender(C.Server, nick);
      } else {
        C.ShowErrorBreak(path + " not found! DCC Send to " + nick + " cancelled.");
      }
      return;
    }
    const auto guard = C.Server.LifeGuard();
    CreateDccSend(C.Server, nick, path, false, kind == dkTSend);
    // The server window went away while the send was being opened, so the queued notice is
    // dropped.
    if (guard.expired()) C.Outgoing.clear();
  } else if (kind == dkVideo) {
    // Sent on as a /CTCP command with our address as a number. "VIDEO ann" without a path uses
    // port 85.
    const std::string port = path.empty() ? "85" : path;
    std::uint32_t local = 0;
    WsInetPton(C.Server.FLocalIP, local);
    C.ClearRest();
    C.Server.ProcessCommand(C.Sender, "/CTCP " + nick + " DCC VIDEO " + AddrToLongIp(local) + " " + port);
  } else if (kind == dkChat) {
    // The hook expects a mask: "ann" becomes "ann!*@*", while a target that already has a "!" is
    // kept as it is.
    std::string mask = nick.find('!') == std::string::npos ? nick + "!*@*" : nick;
    mask = mask.substr(0, MaxTargetLength);
    if (DccHandOver().OfferChat)
      DccHandOver().OfferChat(C.Server, mask);
    else
      C.ShowErrorBreak("DCC Chat with " + nick + " cannot be opened here");
  }
}

}  // namespace

// The default question knows only yes and no. It never returns IDRETRY and leaves Target alone, so
// resuming or renaming takes an installed front end.
int TDccFrontEnd::ConfirmOffer(const std::string& Nick, std::string& Target) {
  const int answer =
      Prompts().MessageBox(Nick + " is attempting to transfer the following file...\n" + Target,
                           "Confirm DCC Transaction", MB_YESNO | MB_ICONQUESTION);
  return answer == IDYES ? IDOK : IDCANCEL;
}

void SetDccFrontEnd(TDccFrontEnd* FrontEnd) { CurrentFrontEnd = FrontEnd ? FrontEnd : &DefaultFrontEnd; }
TDccFrontEnd& DccFrontEnd() { return *CurrentFrontEnd; }

void ProcessDccRequest(TServerWindow& Server) {
  WithOfferHeld(Server, false, [&](const std::string& Line) { CarryOut(Server, Line); });
}

void ProcessBio(TServerWindow& Server) {
  WithOfferHeld(Server, true, [&](const std::string& Line) {
    TEntry entry = SplitEntry(Line);
    std::string rest = entry.Rest;
    std::string direction = NextOfferWord(rest);
    // Only direction 0 is carried out. This return, like the others here, leaves just the lambda,
    // and WithOfferHeld still releases the offers.
    if (DccDirectionToIndex(direction) != 0) return;
    TDccFileOffer offer;
    if (!SplitFileOffer(rest, offer)) return;
    std::string name, reason;
    if (!SafePeerFileName(offer.Name, name, reason)) {
      Server.DisplayMessageBreak(TypeTag(mtError) + "Refusing BIO SEND from " + entry.Nick + ": " + reason);
      return;
    }
    if (!Server.RuntimeOptions().AutoAcceptDcc) {
      const auto guard = Server.LifeGuard();
      const int answer = Prompts().MessageBox(entry.Nick + " is delivering a bio form. Accept it?", "Bio",
                                              MB_YESNO | MB_ICONQUESTION);
      if (guard.expired() || answer != IDYES) return;
    }
    std::string target = LowerCase(name);
    // The common name "user.bio" would make pages of different people collide, so the file is
    // named after the first 8 characters of the sender's nick. Other names are kept in lower case.
    if (target == "user.bio")
      target =
          LowerCase(entry.Nick) == "user" ? "user.Bio" : MakeLogFileName(entry.Nick.substr(0, 8)) + ".Bio";
    QualifyFileName(Server.RuntimeOptions().BioGetPath, target);
    TDccGetOffer get;
    get.Nick = entry.Nick;
    get.OfferName = entry.Nick + "'s Bio";
    get.Target = target;
    get.Args = offer.Rest;
    get.AutoMin = Server.RuntimeOptions().AutoMinDccWin;
    get.IsBio = true;
    OpenGet(Server, std::move(get));
  });
}

// Null means that Start failed. The send is shown before it starts, as in OpenGet.
TDccSend* CreateDccSend(TServerWindow& Server, const std::string& Nick, const std::string& Path, bool IsBio,
                        bool NoAck) {
  auto* send = new TDccSend(Server, Nick, Path, IsBio, NoAck);
  DccFrontEnd().ShowSend(*send);
  return send->Start() ? send : nullptr;
}

void InstallDccSubsystem() {
  // Only the address is handed over, which stays valid because OfferHandler lives as long as the
  // program.
  SetDccOfferHandler(&OfferHandler);
  RegisterCommandHandler("DCC", DccCommand);
}

void CloseAllDccTransfers() {
  // A copy, since closing changes the live list. Closing one transfer may also remove others, so
  // each pointer is looked up in the current list before it is used.
  const std::vector<TDccTransfer*> all = TDccTransfer::All();
  for (TDccTransfer* t : all) {
    const auto& live = TDccTransfer::All();
    if (std::find(live.begin(), live.end(), t) != live.end()) t->CloseWindow();
  }
  ProcessMessages();
}

TDccHandOver& DccHandOver() {
  static TDccHandOver h;
  return h;
}

}  // namespace vemba
