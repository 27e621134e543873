// PRIVMSG and NOTICE: after the CTCP answers have had their look, a line
// goes to the status view (server notices), to the sender's query window or
// the shared messages window (creating it when needed), to a channel
// window, or wherever the PrivNoticeDest option sends private notices.

#include "server/servwin.h"

#include "foundation/utils.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "textview/line_codes.h"

namespace vemba {

namespace {

const std::string MessagesWindowName =
    "\xAB"
    "Messages"
    "\xBB";
const std::string OpNoticeMark = "-CHANOPS-";

struct TPrivmsgContext {
  TServerWindow& Server;
  TMessageRouter& Router;
  std::string Nick, UserHost, Target, Text;
  int Code;
  QObject* Remembered;

  bool Fire(const std::string& Event, const std::string& Channel = "", const TCommandVariables& Extra = {},
            const std::string* EventText = nullptr) {
    return Router.FireServerEvent(Server, Event, Nick, UserHost, Channel, Extra,
                                  EventText ? *EventText : Text);
  }
  std::string NoticeLine() const { return "\x01[" + Nick + "] : " + Text; }

  // The window a private message opens when the sender has none: a query
  // window, or the shared messages window. Returns its name, or "" when no
  // window is there to take the text; Suppressed tells that the user's
  // ON INCOMING turned the default off, so nothing is to show the text.
  std::string OpenMessageWindow(bool RaiseIncoming, bool& Suppressed) {
    const TWindowMode mode = Router.ActiveChildMaximized()            ? TWindowMode::Maximised
                             : Server.RuntimeOptions().AutoMinNewMsgs ? TWindowMode::Minimised
                                                                      : TWindowMode::Normal;
    const std::string name = Server.RuntimeOptions().DedicatedMsgWins ? Nick : MessagesWindowName;
    if (!Server.RuntimeOptions().DedicatedMsgWins && Router.Find(Server, name).Conversation) return name;
    Suppressed = RaiseIncoming && !Fire("ON INCOMING");
    if (Suppressed) return "";
    const TWindowKind kind =
        Server.RuntimeOptions().DedicatedMsgWins ? TWindowKind::Query : TWindowKind::NonDedicated;
    return Router.NewWindow(Server, name, kind, mode) ? name : "";
  }

  void DeliverToNewWindow(int TextCode, bool RaiseIncoming, bool CheckActive) {
    bool suppressed = false;
    const std::string name = OpenMessageWindow(RaiseIncoming, suppressed);
    if (suppressed) return;
    if (name.empty()) {
      Router.Undelivered(Server, Nick, TextCode, true, Nick, UserHost, Text);
      return;
    }
    Router.ProcessText(Server, name, TextCode, Nick, UserHost, Text);
    if (Server.RuntimeOptions().NoMsgInterrupts) Router.KeepFocus(Server, name, Remembered, CheckActive);
  }

  void OperatorNotice() {
    const char* cursor = Text.c_str() + OpNoticeMark.size();
    SkipDelimiters(cursor, ParamDelims);
    NextToken(cursor, ParamDelims);
    const std::string channel = NextToken(cursor, ParamDelims);
    const std::string rest = cursor;
    if (!Fire("ON OPNOTICE", channel, {{"#", channel}}, &rest)) return;
    if (Router.Find(Server, channel).Conversation)
      Router.ProcessText(Server, channel, ecOpNotice, Nick, UserHost, rest);
    else
      Server.DisplayMessageBreak(NoticeLine());
  }

  void PrivateNotice() {
    switch (Server.RuntimeOptions().PrivNoticeDest) {
      case 0:
        if (Fire("ON NOTICE")) Server.DisplayMessage(NoticeLine());
        break;
      case 1:
        // A sound request arrives here too; the window takes it as a notice.
        if (Router.Find(Server, Nick).Conversation)
          Router.ProcessText(Server, Nick, ecNotice, Nick, UserHost, Text);
        else
          DeliverToNewWindow(ecNotice, false, false);
        break;
      case 2: {
        const TRouteTarget current = Router.WindowKind(Remembered);
        if (current.Conversation) {
          Router.ProcessTextIn(Remembered, Code, Nick, UserHost, Text);
        } else if (Fire("ON NOTICE")) {
          if (current.Server)
            Server.DisplayMessageBreak(NoticeLine());
          else
            Server.DisplayMessage(NoticeLine());
        }
        break;
      }
      default:
        break;
    }
  }

  void ToMe(bool Ignored) {
    if (Ignored) {
      Fire("ON IGNORE");
      return;
    }
    if (Code != 2) {
      const TRouteTarget found = Router.Find(Server, Nick);
      if (found.Conversation) {
        Router.ProcessText(Server, Nick, Code, Nick, UserHost, Text);
        return;
      }
      if (found.Server) {
        if (Fire("ON SNOTICE")) found.Server->DisplayMessageBreak(TypeTag(mtServNotice) + Text);
        return;
      }
    }
    if (Code == ecPrivmsg || Code == ecAction) {
      DeliverToNewWindow(Code, true, true);
      return;
    }
    if (Server.RuntimeOptions().BeepNotice) Prompts().Beep();
    if (Text.compare(0, OpNoticeMark.size(), OpNoticeMark) == 0)
      OperatorNotice();
    else
      PrivateNotice();
  }

  void ToOthers() {
    const TRouteTarget found = Router.Find(Server, Target);
    if (found.Conversation) {
      if (Code == ecNotice)
        Router.ProcessEvent(Server, Target, ecNotice, Nick, UserHost, "-" + Target + "- " + Text);
      else
        Router.ProcessText(Server, Target, Code, Nick, UserHost, Text);
    } else if (found.Server) {
      Server.DisplayMessage(TypeTag(mtError) + " ***INTERNAL***   Unable to locate Destination");
    } else {
      Server.DisplayMessage(("\x01" + Nick + ": -" + Target + "- " + Text).substr(0, 512));
    }
  }
};

}  // namespace

void TServerWindow::HandlePrivmsg(TIrcMessage& Msg) {
  TPrivmsgContext c{*this,
                    MessageRouter(),
                    std::string(Msg.Nick),
                    std::string(Msg.UserHost),
                    "",
                    "",
                    Msg.Command == "NOTICE" ? 2 : 1,
                    nullptr};
  const bool ignored = c.Router.IsIgnoredAddress(*this, c.Nick + "!" + c.UserHost);
  const char* cursor = Msg.Rest;
  c.Target = NextToken(cursor, WordDelims);
  c.Text = cursor;
  c.Text.resize(StripOneCR(c.Text).size());
  if (!c.Text.empty() && c.Text[0] == ':') c.Text.erase(0, 1);
  c.Remembered = c.Router.CurrentWindow();
  if (c.Router.HandleCtcp(*this, c.Code, c.UserHost, ignored, c.Text, c.Target, c.Nick) || c.Text.empty())
    return;
  if (c.Nick == c.UserHost) {
    // A server's own message (no "!" in the prefix).
    if (c.Fire("ON SNOTICE")) DisplayMessage(TypeTag(mtServNotice) + c.Text);
    return;
  }
  if (SameText(c.Target, FNick)) {
    c.ToMe(ignored);
    return;
  }
  if (!ignored) c.ToOthers();
}

}  // namespace vemba
