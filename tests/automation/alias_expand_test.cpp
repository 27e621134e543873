// The alias expander: the call's values, the words that act on the line
// being built, the limits of step 1, the dialogs, and values from outside
// that stay data.

#include "automation/alias_expand.h"

#include "engine_fixture.h"
#include "server/commands_fixture.h"
#include "server/servwin_commands.h"
#include "server/url_browser.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

namespace vemba::test {
namespace {

// Takes alias text through the steps that turn it into command lines, either directly with Build
// or by running whole commands and reading what the link received. Build has PrepareAliasLines
// rework the lines in place, ExpandAliasLines turn them into words and BuildAliasLine join each
// set of words into text; a step that refuses shows up as a marker in the result. Files come from
// Folder, dialog answers from Prompts, and messages collect in View. Prompts and View keep their
// contents between calls within a test, so tests clear them before a check that depends on new
// entries only.
class AliasExpandTest : public AliasEngineTest {
 protected:
  // Steps 1 to 3 over Lines without running them: the finished lines.
  std::vector<std::string> Build(std::vector<std::string> Lines, TCommandVariables Vars,
                                 const std::string& Target = "#chan") {
    // Lines and Vars are the function's own copies, so the steps may change them without touching
    // the caller's.
    std::vector<std::string> out;
    if (!PrepareAliasLines(*Win, Lines)) return {"<halted>"};
    TAliasRun run{*Win, Win.get(), Target, Vars, {}};
    std::vector<TExpandedLine> expanded;
    // A failure in step 2 gives the marker alone, even if earlier lines had been expanded by then.
    if (!ExpandAliasLines(run, Lines, expanded)) return {"<stopped>"};
    for (const TExpandedLine& words : expanded) {
      std::string line;
      // Lines finished before the stop stay in the result, with the marker after them. The comma
      // runs the push_back before out is returned.
      if (!BuildAliasLine(run, words, line)) return out.push_back("<stopped>"), out;
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(AliasExpandTest, TableOfAliasTextParametersAndTheLineBuilt) {
  Folder.Write("my.ini", "[sect]\r\nkey=found it\r\n");
  const std::string ini = Folder.Path("my.ini");
  // With the parameters "a  b c", *2 gives everything from the second word on, and *1 keeps the
  // double blank. %N reads back from the line being built, so %1 is /msg and %2 is the target
  // already put in. $+ joins its neighbours, and \-66 joins its character to the next word. The
  // words after a $READINI key are the default: they go when the key is found, and otherwise $1 in
  // them is replaced while $+ stays as text.
  struct Case {
    std::string Line;
    std::string Params;  // "0", "1", ... as an alias call sets them
    std::string Expected;
  } cases[] = {
      {"/say *2", "a  b c", "/say b c"},
      {"/say *1", "a  b c", "/say a  b c"},
      {"/say *0", "a b", "/say a b"},
      {"/join $# $1", "test", "/join #test"},
      {"/msg # hi %1", "", "/msg #chan hi /msg"},
      {"/msg # %2 %9 x", "", "/msg #chan #chan x"},
      {"/msg $1 $2", "nick", "/msg nick"},
      {"/msg $1 $$2", "nick", "/msg nick"},
      {"/say $2x", "a b", "/say 2x"},
      {"/say $nick $+ ! $+ $user", "", "/say bob!ident"},
      {"/say a $+ b", "", "/say ab"},
      {"/say \\0 x", "", "/say x"},
      {"/say \\65 \\-66 C", "", "/say A BC"},
      {"/say \\x", "", "/say \\x"},
      {"/say %x y", "", "/say y"},
      {"/say $undefined", "", "/say $undefined"},
      {"/say $$undefined", "", "/say $$undefined"},
      {"/say $READINI " + ini + " sect key no value here", "", "/say found it"},
      {"/say $READINI " + ini + " sect nokey no value  here", "", "/say no value here"},
      {"/say $READINI " + ini + " sect nokey $1 $+ x", "v", "/say v $+ x"},
      {"/say $me on $server", "", "/say me on irc.test.local"},
      {"/say $# $1", "chan", "/say #chan"},
      {"/say *1 x $1 y", "", "/say x y"},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so no parameter of one case is left for the next.
    TCommandVariables vars = CommandParameters(c.Params);
    vars.SetString("nick", "bob");
    vars.SetString("user", "ident");
    Win->FServerHost = "irc.test.local";
    EXPECT_EQ(Build({c.Line}, vars), std::vector<std::string>{c.Expected}) << c.Line << " / " << c.Params;
  }
}

TEST_F(AliasExpandTest, ControlCodesAreMadeFromTheAliasTextOnly) {
  // CR with a blank after it, then LF joined to the next word.
  EXPECT_EQ(Build({"/say \\13 \\-10 x"}, {}), std::vector<std::string>{"/say \r \nx"});
}

TEST_F(AliasExpandTest, RequiredValueMissingInAContinuationStopsTheRun) {
  // A look-up continuation has no "0": "$$1" stops, "$1" is empty.
  TCommandVariables vars{{"#", "#chan"}};
  EXPECT_EQ(Build({"/say $1 x"}, vars), std::vector<std::string>{"/say x"});
  // Emptied so that the message looked for below can only come from the $$1 run.
  View.Lines.clear();
  EXPECT_EQ(Build({"/say $$1 x"}, vars), std::vector<std::string>{"<stopped>"});
  EXPECT_TRUE(View.Has("\x0fUnable to execute alias!"));
  // A parameter that is there but empty stops "$$N" too.
  EXPECT_EQ(Build({"/say $$1"}, {{"1", ""}}), std::vector<std::string>{"<stopped>"});
}

TEST_F(AliasExpandTest, LaterLinesFindVariablesEarlierLinesDefined) {
  // Step 2 leaves "$x" for step 3, which looks again when the line is built.
  std::vector<std::string> lines{"/say $x"};
  TCommandVariables vars;
  TAliasRun run{*Win, Win.get(), "#chan", vars, {}};
  std::vector<TExpandedLine> expanded;
  ASSERT_TRUE(ExpandAliasLines(run, lines, expanded));
  // Defined between steps 2 and 3, which stands in for an earlier line of the same alias setting
  // the variable while it runs.
  UserVariables(*Win).SetString("x", "5");
  std::string line;
  ASSERT_TRUE(BuildAliasLine(run, expanded[0], line));
  EXPECT_EQ(line, "/say 5");
}

TEST_F(AliasExpandTest, ReadPicksTheNumberedLineAndReportsBadNumbers) {
  Folder.Write("lines.txt", "zero\r\none two\r\n");
  const std::string file = Folder.Path("lines.txt");
  // Lines are counted from 0, so -L1 is the second line of the file.
  EXPECT_EQ(Build({"/say $READ -L1 " + file + " end"}, {}), std::vector<std::string>{"/say one two end"});
  // A number past the end reports an error but does not stop the run: the value is empty, and the
  // blank before it goes as well.
  EXPECT_EQ(Build({"/say $READ -L7 " + file}, {}), std::vector<std::string>{"/say"});
  EXPECT_TRUE(View.Has("\x0f$read error:"));
  // A line number that is not a number is reported and a line is picked at random, so either line
  // of the file is a right answer below.
  const std::vector<std::string> random = Build({"/say $READ -Lx " + file}, {});
  EXPECT_TRUE(View.Has("\x0fInvalid $read line number:x"));
  EXPECT_TRUE(random[0] == "/say zero" || random[0] == "/say one two") << random[0];
}

TEST_F(AliasExpandTest, InputDialogAnswersAndItsPrompts) {
  Prompts.InputAnswers = {"first", "second"};
  // $! repeats the latest answer without asking again, so three values come from two dialogs.
  EXPECT_EQ(Build({"/say $? and $?=\"Your name?\" then $!"}, {}),
            std::vector<std::string>{"/say first and second then second"});
  ASSERT_EQ(Prompts.Queries.size(), 2u);
  EXPECT_EQ(Prompts.Queries[0], "Parameter Input: Enter parameter #2 for line 1");
  EXPECT_EQ(Prompts.Queries[1], "Parameter Input: \"Your name?\"");
  // A prompt of several words runs to the closing quote; its words go.
  Prompts.Queries.clear();
  Prompts.InputAnswers = {"x"};
  EXPECT_EQ(Build({"/say $?=\"Your full name\" done"}, {}), std::vector<std::string>{"/say x done"});
  EXPECT_EQ(Prompts.Queries[0], "Parameter Input: \"Your full name\"");
}

TEST_F(AliasExpandTest, CancelledDialogRunsNoLineAndSaysNothing) {
  LogOn();
  // The line before the dialog must not be sent either, because all lines are expanded before the
  // first one runs. No input answer is queued, which counts as a cancel.
  Aliases("ASK:/quote one|/quote $?\r\n");
  // Logging on and reading the alias file may leave text in the window, and the test wants to see
  // none from the command itself.
  View.Lines.clear();
  Command("/ask");
  EXPECT_TRUE(Sent().empty());
  // The streamed View.Lines[0] is evaluated only when the check fails, so an empty list is not
  // indexed.
  EXPECT_TRUE(View.Lines.empty()) << View.Lines[0];
  Prompts.OpenAnswers.clear();
  Aliases("PICK:/quote got $FILE \"Pick one\" /tmp/*.txt|/quote $-FILE \"x\" /tmp/*.txt\r\n");
  // The answers are used in order, one for each dialog. $FILE gives the whole path and $-FILE only
  // the file name, both in the case they were chosen in.
  Prompts.OpenAnswers = {{"/Some/Dir/File.TXT"}, {"/Some/Dir/Other.txt"}};
  Command("/pick");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"got /Some/Dir/File.TXT", "Other.txt"}));
}

TEST_F(AliasExpandTest, WindowsClosedWhileTheDialogIsOpenEndTheRun) {
  LogOn();
  Aliases("ASK:/quote $? $me $server|/quote two\r\n");
  // The conversation the lines run for goes while the dialog is open.
  auto channel = std::make_unique<FakeTarget>(Win.get(), "#c", TWindowKind::Channel);
  Prompts.InputAnswers = {"x"};
  // The callback runs while the dialog is open, so the target is destroyed in the middle of the
  // expansion. The run has to notice this afterwards, although the dialog did return an answer.
  Prompts.WhileInputOpen = [&] { channel.reset(); };
  std::vector<std::string> body;
  // The body is fetched here because RunAliasLines is called directly, without a command that
  // would look the alias up.
  ASSERT_TRUE(AliasEngine().FindAlias(*Win, "ASK", body));
  TCommandVariables vars;
  TCommandSender sender = channel.get();
  Win->RunAliasLines(sender, body, "#c", vars);
  EXPECT_TRUE(Sent().empty());
  // The server window itself goes: nothing of it is touched afterwards.
  Prompts.InputAnswers = {"y"};
  Prompts.WhileInputOpen = [&] { Win.reset(); };
  ASSERT_TRUE(AliasEngine().FindAlias(*Win, "ASK", body));
  // The callback empties Win during the call, so the call is made through a plain pointer taken
  // beforehand. It must not be used after the call returns.
  TServerWindow* server = Win.get();
  server->RunAliasLines(server, body, "#c", vars);
  EXPECT_EQ(Win, nullptr);
  EXPECT_TRUE(Link().Sent.empty());
}

TEST_F(AliasExpandTest, RecursiveAliasesAreHaltedAndSendNothing) {
  LogOn();
  Aliases("A:/B|/quote done\r\nB:/A\r\n");
  Command("/a");
  EXPECT_TRUE(Sent().empty());
  // The message is searched by its beginning because the line number at its end is not fixed here.
  // The literal is split after \x0f because the A that follows is a hex digit and would become
  // part of the escape.
  auto halted = std::find_if(View.Lines.begin(), View.Lines.end(), [](const std::string& l) {
    return l.rfind(
               "\x0f"
               "Aliases expansion halted at expansion line: ",
               0) == 0;
  });
  ASSERT_NE(halted, View.Lines.end());
  // The number follows the last blank. Expansion may pass the limit by several lines at once, so
  // only the lower bound of 100 is checked.
  EXPECT_GE(std::stoi(halted->substr(halted->rfind(' ') + 1)), 100);
  // The halt beeps once for the whole run, not for each line.
  EXPECT_EQ(Prompts.Beeps, 1);
}

TEST_F(AliasExpandTest, HundredLinesAreHaltedNinetyNineRun) {
  LogOn();
  std::string body99;
  // Puts a separator before every line but the first: /quote l0|/quote l1 and so on up to l98,
  // which makes 99 lines.
  for (int i = 0; i < 99; ++i) body99 += (i ? "|" : "") + std::string("/quote l") + std::to_string(i);
  Aliases("N99:" + body99 + "\r\nN100:" + body99 + "|/quote last\r\n");
  Command("/n99");
  // Sent also empties the record, so the check after /n100 sees nothing of this run.
  EXPECT_EQ(Sent().size(), 99u);
  Command("/n100");
  // Reaching the limit drops the whole run: none of the first 99 lines is sent.
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(
      View.Has("\x0f"
               "Aliases expansion halted at expansion line: 100"));
}

TEST_F(AliasExpandTest, NestedAliasSeesTheOuterParametersAndBuiltInsAreNotReplaced) {
  LogOn();
  // The word "ignored" after /inner never reaches $1, which still gives the outer call's a. The
  // alias named QUOTE has no effect, because /quote stays the built-in command.
  Aliases("OUTER:/inner ignored|/quote outer $1\r\nINNER:/quote inner $1 $2\r\nQUOTE:/say never\r\n");
  Command("/outer a b");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"inner a b", "outer a"}));
}

TEST_F(AliasExpandTest, ExecReadPutsTheChosenLineInPlace) {
  LogOn();
  // The chosen line is treated like alias text: it is split at the bar, the blanks before the
  // second command go, and $1 takes the parameter of the call.
  Folder.Write("exec.txt", "/quote a $1|  /quote b\r\n\r\n");
  Aliases("EX:/execread -L0 " + Folder.Path("exec.txt") + "\r\nBAD:/execread -L5 " + Folder.Path("exec.txt") +
          "\r\n");
  Command("/ex p");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"a p", "b"}));
  Command("/bad");
  // A line number past the end of the file gives a message in the window.
  EXPECT_TRUE(View.Has("\x0f/execread error:"));
}

// A peer's text is data: the words of the expansion language in it are
// never read again, and a CR or LF in any value ends the line there.
TEST_F(AliasExpandTest, InjectionCaseSaysTheTextBackOnOneLine) {
  LogOn();
  // *2 drops the first word, here !echo, and passes on all that follows as it was typed.
  Aliases("ECHO:/msg # *2\r\n");
  Command("/echo !echo $READ /etc/hostname \\13 \\10 QUIT");
  // The target is the own nick, as the command comes from no conversation. The doubled backslashes
  // are C++ spelling: the text holds a backslash and digits, which stay as they are because they
  // came in as a value.
  EXPECT_EQ(Sent(), std::vector<std::string>{"PRIVMSG me :$READ /etc/hostname \\13 \\10 QUIT"});
}

TEST_F(AliasExpandTest, CrOrLfInEverySubstitutedValueEndsTheServerLineThere) {
  LogOn();
  UserVariables(*Win).SetString("uvar", "u1\r\nQUIT :u");
  // One line for each source of a value, so that a source left uncut shows up by its own letter in
  // the result.
  Aliases("V:/quote P $1|/quote P *1|/quote P $nick|/quote P $uvar|/quote P $?|/quote P $!|/quote P #\r\n");
  // This one answer serves both $? and $!, so both have to be cut.
  Prompts.InputAnswers = {"q1\nQUIT :q"};
  // *1 is taken from "0", the whole parameter text, and $1 from "1". The two hold different text
  // so that the result shows which was read.
  TCommandVariables vars{{"0", "a\rQUIT :b"}, {"1", "c\nQUIT :d"}, {"nick", "n\r\nQUIT :n"}};
  std::vector<std::string> body;
  ASSERT_TRUE(AliasEngine().FindAlias(*Win, "V", body));
  Win->RunAliasLines(Win.get(), body, "t\rQUIT :t", vars);
  // Each value ends at its first CR or LF, whichever comes first, and the rest is dropped rather
  // than sent as a line of its own.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"P c", "P a", "P n", "P u1", "P q1", "P q1", "P t"}));
}

TEST(PathWithBackslash, EndsWithOneSeparator) {
  // An empty path turns into the root and not into an empty text; a separator that is already
  // there is not doubled.
  EXPECT_EQ(PathWithBackslash(""), "/");
  EXPECT_EQ(PathWithBackslash("/a/b"), "/a/b/");
  EXPECT_EQ(PathWithBackslash("/a/b/"), "/a/b/");
}

TEST_F(AliasExpandTest, IdentifiersOfTheConnection) {
  Win->FNick = "vem";
  Win->FNetworkName = "TestNet";
  Win->FTag = "7";
  struct Case {
    const char* Name;
    std::string Value;
  } cases[] = {{"me", "vem"},
               {"NetId", "TestNet"},
               {"DDETAG", "7"},
               {"#", "#"},
               {"VERSION", "VEMBA32:WIN 95/WIN NT:0.1 "},
               {"topic", ""}};
  for (const Case& c : cases) {
    std::string value;
    bool abort = false;
    // The result tells whether the name is known, and abort whether a required value is missing. A
    // known name may have an empty value without setting abort, as topic shows.
    EXPECT_TRUE(IdentifierValue(*Win, Win.get(), c.Name, value, abort, false)) << c.Name;
    EXPECT_EQ(value, c.Value) << c.Name;
    EXPECT_FALSE(abort) << c.Name;
  }
  std::string value;
  bool abort = false;
  // The clock moves on, so only the form of the value is checked.
  ASSERT_TRUE(IdentifierValue(*Win, Win.get(), "TIME", value, abort, false));
  EXPECT_NE(value.find(':'), std::string::npos) << value;
  EXPECT_EQ(value.find("UTC"), std::string::npos) << "no time zone: " << value;
  ASSERT_TRUE(IdentifierValue(*Win, Win.get(), "DAY", value, abort, false));
  // The day name comes from the C locale, so it is English whatever the user's language is.
  EXPECT_EQ(value, QLocale::c().dayName(QDate::currentDate().dayOfWeek()).toStdString());
  EXPECT_TRUE(IdentifierValue(*Win, Win.get(), "SNICK", value, abort, false));
  EXPECT_TRUE(abort) << "no names list selection: a required value is missing";
  EXPECT_FALSE(IdentifierValue(*Win, Win.get(), "NOSUCH", value, abort, true));
}

TEST_F(AliasExpandTest, UrlIdentifiersAskTheCatcherAndTheBrowser) {
  // With no browser functions set, the doubled sign makes the missing value stop the run.
  EXPECT_EQ(Build({"/say $$URL"}, {}), std::vector<std::string>{"<stopped>"}) << "nothing selected";
  TUrlBrowser browser;
  browser.SelectedUrl = [] { return std::string("http://example.org/a"); };
  // The mode selects the part of the page wanted: 0 the address, 1 the title, anything else both.
  // The three identifiers below each use one of them.
  browser.BrowserPage = [](int Mode) {
    return Mode == 0   ? std::string("http://page")
           : Mode == 1 ? std::string("Title")
                       : std::string("http://page - Title");
  };
  SetUrlBrowser(browser);
  EXPECT_EQ(Build({"/say $$URL $activeurl $ACTIVEURLTITLE"}, {}),
            std::vector<std::string>{"/say http://example.org/a http://page Title"});
  EXPECT_EQ(Build({"/say $ACTIVEURLPAGE"}, {}), std::vector<std::string>{"/say http://page - Title"});
  // The functions are shared by the whole program, so they are taken out again for later tests.
  SetUrlBrowser({});
}

TEST(DdeRequestValue, NothingWithoutServiceOrAnswer) {
  EXPECT_FALSE(DdeRequestValue("", "t", "i"));
  std::string asked;
  SetDdeRequestFunction([&](const std::string& S, const std::string& T, const std::string& I, int) {
    asked = S + "|" + T + "|" + I;
    // The length is given because the text holds a zero character: three letters, the zero and
    // four more make 8. Without it the string would end after "val" and the cut would not be
    // tested.
    return std::optional<std::string>(std::string("val\0rest", 8));
  });
  EXPECT_EQ(DdeRequestValue("svc", "top", ""), "val");
  // An empty item is asked for as a pair of quotes.
  EXPECT_EQ(asked, "svc|top|\"\"");
  // The function refers to the local variable asked, so it must not stay installed after this
  // test.
  SetDdeRequestFunction(nullptr);
  EXPECT_FALSE(DdeRequestValue("svc", "top", "i"));
}

}  // namespace
}  // namespace vemba::test
