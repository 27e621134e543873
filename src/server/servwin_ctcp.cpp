// CTCP: a PRIVMSG framed by \x01 is a request, a NOTICE framed by \x01 its
// reply. Requests the client knows are answered with one NOTICE each (always
// to the requester's nick, also for a request sent to a channel); replies to
// the user's own requests are shown in the status view. A small guard drops
// requests that come too fast from one host.
//
// The peer's text is never handed to anything that expands it: an answer is
// a /NOTICE built here with the peer's words cut at the first CR, LF or NUL,
// so it stays one protocol line whatever the request carried.

#include "server/servwin.h"

#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "platform/strings.h"
#include "server/play_media.h"
#include "server/servwin_commands_msg.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vemba {

namespace {

constexpr char CtcpMark = '\x01';
const TCharSet RequestDelims{'\0', CtcpMark, ' '};

// Message types of the status lines written here.
constexpr char LineNotice = '\x01';
constexpr char LineCTCPQuery = '\x0c';
constexpr char LineCTCPReply = '\x0d';

// Request codes of CtcpToIndex.
enum : int {
  ctAction = 0,
  ctPing = 1,
  ctFinger = 2,
  ctVersion = 3,
  ctTime = 4,
  ctUserInfo = 5,
  ctClientInfo = 6,
  ctHelp = 7,
  ctGame = 8,
  ctSound = 9,
  ctMedia = 10,
  ctDcc = 11,
  ctDie = 12,
  ctRemote = 13,
  ctBio = 14
};
constexpr int SoundLineCode = 25;
constexpr size_t PingArgumentLength = 30;
// Trackers older than this (milliseconds) are swept on every request.
constexpr uint32_t TrackerKeepMs = 3;

const char* const ReleaseText = "0.1";
const char* const HomePage = "http://www.vemba32.example/";

std::string CutAtLineEnd(std::string Text) {
  const size_t end = Text.find_first_of(std::string_view("\r\n\0", 3));
  if (end != std::string::npos) Text.resize(end);
  return Text;
}

std::string LocalDateTimeText() {
  const QLocale locale = QLocale::system();
  return locale.toString(QDateTime::currentDateTime(), locale.dateTimeFormat(QLocale::ShortFormat))
      .toStdString();
}

uint32_t SystemTickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The build date of this unit as yy.mm.dd (from __DATE__, "Mmm dd yyyy").
std::string BuildDateText() {
  static const char* const Months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const std::string date = __DATE__;
  const std::string months = Months;
  const int month = int(months.find(date.substr(0, 3)) / 3) + 1;
  char text[16];
  std::snprintf(text, sizeof text, "%s.%02d.%02d", date.substr(9, 2).c_str(), month,
                std::atoi(date.substr(4, 2).c_str()));
  return text;
}

// One request being handled: its sender, its upper-cased word and the rest
// of its text.
struct TCtcpRequest {
  TServerWindow& Server;
  const std::string& Nick;
  std::string Word;

  void Show(char Type, const std::string& Text) { Server.DisplayMessage(std::string(1, Type) + Text); }
  void SendReply(const std::string& Answer) {
    Show(LineCTCPQuery, "[" + Nick + " " + Word + "]");
    // Only a valid nick is answered: an empty one would make the request's
    // own text the target of the NOTICE, and one holding a CR, a blank or a
    // comma would send it elsewhere or cut it short.
    if (!IsValidNick(Nick)) return;
    Server.ProcessCommand(&Server,
                          "/NOTICE " + Nick + " " + CtcpMark + Word + " " + CutAtLineEnd(Answer) + CtcpMark);
  }
};

}  // namespace

std::string TServerWindow::CTCPVersionText() {
  return std::string("VEMBA32:WIN 95/WIN NT:") + ReleaseText + ":" + BuildDateText();
}

bool TServerWindow::HandleCTCP(int& Code, const std::string& UserHost, const std::string& Nick,
                               const std::string& Target, std::string& Text, bool Ignored) {
  if (Text.empty() || Text[0] != CtcpMark || (Code != ecPrivmsg && Code != ecNotice)) return false;
  TMessageRouter& router = MessageRouter();
  auto guard = LifeGuard();

  if (Code == ecNotice) {
    std::string body = Text.substr(1);
    if (!body.empty() && body.back() == CtcpMark) body.pop_back();
    const bool shown = router.FireServerEvent(*this, "ON CTCPREPLY", Nick, UserHost, "", {}, body);
    Text.clear();
    if (!shown || guard.expired()) return false;
    const char* cursor = body.c_str();
    std::string word = NextToken(cursor, RequestDelims);
    const int code = CtcpToIndex(word);
    const std::string head = std::string(1, LineCTCPReply) + "[" + Nick + " " + word + " Response]: ";
    if (code != ctPing) {
      DisplayMessageBreak(head + cursor);
      return false;
    }
    const std::string stamp = NextToken(cursor, WordDelims).substr(0, PingArgumentLength);
    int64_t sent = 0;
    const auto [end, error] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), sent);
    int64_t seconds = 0;
    // Our own PING carries the Unix time in seconds (UTC); a stamp that is no
    // whole number, or so far off that the difference overflows, is dropped.
    if (stamp.empty() || error != std::errc() || end != stamp.data() + stamp.size() ||
        __builtin_sub_overflow(int64_t(std::time(nullptr)), sent, &seconds))
      return false;
    DisplayMessageBreak(head + std::to_string(seconds) + " seconds");
    return false;
  }

  const char* cursor = Text.c_str() + 1;
  TCtcpRequest request{*this, Nick, NextToken(cursor, RequestDelims)};
  Code = CtcpToIndex(request.Word);
  std::string rest = cursor;
  if (!rest.empty() && rest.back() == CtcpMark) rest.pop_back();

  if (Code == ctAction) {
    Text = rest;
    return false;
  }
  // Past here the request is finished whatever happens; a sound request
  // alone hands the rest of its text back.
  Text.clear();
  if (DisableCTCPChecked && Code != ctRemote && Code != ctSound) {
    request.Show(LineCTCPQuery, "[" + Nick + "!" + UserHost + " " + request.Word + "] " + rest);
    return true;
  }
  if (Code != ctSound && FOptions.CTCPControl && CTCPCheckFlooding(UserHost)) return true;
  if (Ignored) {
    router.FireServerEvent(*this, "ON IGNORE", Nick, UserHost, "", {}, rest);
    return true;
  }
  const bool answer = router.FireServerEvent(*this, request.Word, Nick, UserHost, Target, {}, rest);
  if (guard.expired()) return true;
  if (!answer) {
    request.Show(LineCTCPQuery, "[" + Nick + " " + request.Word + "] ");
    return true;
  }

  switch (Code) {
    case ctPing: {
      const char* arg = rest.c_str();
      const std::string stamp = NextToken(arg, WordDelims).substr(0, PingArgumentLength);
      request.SendReply(stamp);
      break;
    }
    case ctFinger:
      request.SendReply(FOptions.CTCPFinger);
      break;
    case ctVersion:
      request.SendReply(CTCPVersionText());
      break;
    case ctTime:
      request.SendReply(LocalDateTimeText());
      break;
    // The user's own answer text rather than the name sent at registration:
    // the option exists for this answer.
    case ctUserInfo:
      request.SendReply(FOptions.CTCPUserInfo);
      break;
    case ctClientInfo:
      request.SendReply(std::string("VEMBA32 Home Page at ") + HomePage);
      break;
    case ctHelp:
      request.SendReply(
          "Available CTCP Commands are: HELP, USERINFO, CLIENTINFO, VERSION, FINGER, DCC, SOUND, MEDIA");
      break;
    case ctGame:
      request.SendReply("Unable to locate game modules");
      break;
    case ctSound:
    case ctMedia: {
      const char* arg = rest.c_str();
      std::string file = NextToken(arg, WordDelims);
      Text = arg;
      PlayMedia(Nick, UserHost, Target, file, true);
      if (guard.expired()) {
        Text.clear();
        return true;
      }
      Code = SoundLineCode;
      return false;
    }
    case ctDcc:
    case ctBio: {
      // Offers wait for the offer timer; a peer that sends them faster than
      // they are taken cannot grow the list without end.
      // An offer is answered by the user's reply; a sender that cannot be
      // answered offers nothing.
      if (!IsValidNick(Nick)) break;
      std::vector<std::string>& offers = Code == ctDcc ? FDccOffers : FBioOffers;
      if (offers.size() < MaxPendingOffers)
        offers.push_back(Nick + "!" + UserHost + " " + CutAtLineEnd(rest));
      if (!Dcctimer.Enabled() && (!FDccOffers.empty() || !FBioOffers.empty())) Dcctimer.SetEnabled(true);
      break;
    }
    default:  // DIE, REMOTE and unknown requests get no answer
      break;
  }
  return true;
}

bool TServerWindow::CTCPCheckFlooding(const std::string& UserHost) {
  const size_t at = UserHost.find('@');
  const std::string host = at == std::string::npos ? std::string() : UserHost.substr(at + 1);
  const uint32_t now = FTickCount ? FTickCount() : SystemTickCount();
  const int64_t rate = std::max<int64_t>(FOptions.CTCPFloodRate, 0);

  bool drop = false;
  auto current = std::find_if(FCTCPTrackers.begin(), FCTCPTrackers.end(),
                              [&](const auto& t) { return SameText(t.first, host); });
  if (current != FCTCPTrackers.end()) {
    TCTCPTracker& tracker = current->second;
    // Unsigned difference: right across the tick count's wrap.
    drop = int64_t(uint32_t(now - tracker.LastTick)) <= rate;
    tracker.LastTick = now;
    if (drop) {
      tracker.Ignoring = true;
      DisplayMessage(std::string(1, LineNotice) + "Ignoring CTCP flood from " + host);
    }
  } else {
    FCTCPTrackers.emplace_back(host, TCTCPTracker(now));
  }

  for (size_t i = 0; i < FCTCPTrackers.size();) {
    const auto& [trackedHost, tracker] = FCTCPTrackers[i];
    if (SameText(trackedHost, host) || uint32_t(now - tracker.LastTick) <= TrackerKeepMs) {
      ++i;
      continue;
    }
    if (tracker.Ignoring)
      DisplayMessageBreak(std::string(1, LineNotice) + "Removing CTCP ignore from " + trackedHost);
    FCTCPTrackers.erase(FCTCPTrackers.begin() + std::ptrdiff_t(i));
  }
  return drop;
}

void TServerWindow::PlayMedia(std::string Requester, const std::string& UserHost, const std::string& Target,
                              std::string& FileName, bool RaiseNoSound) {
  // A requester names a file, never a place: only the bare name is looked
  // for below the sound folder. A local play may give a path.
  if (!Requester.empty()) {
    const size_t slash = FileName.find_last_of("/\\");
    if (slash != std::string::npos) FileName.erase(0, slash + 1);
    if (FileName == "." || FileName == "..") FileName.clear();
  } else {
    Requester = "Local";
  }
  if (FileName.empty()) return;
  FileName = WithSoundExtension(FileName);
  if (!PlayMediaHook()) return;
  TPlayMediaRequest request{Requester, UserHost, Target, FileName, RaiseNoSound};
  PlayMediaHook()(*this, request);
  FileName = request.FileName;
}

}  // namespace vemba
