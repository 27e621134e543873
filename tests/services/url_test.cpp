// Web addresses: splitting, page kinds, the MOTD address, link extraction,
// and the catcher's list with its settings.

#include "services/url.h"

#include "platform/profile.h"
#include "support/settings_folder.h"
#include "support/test_support.h"
#include "textview/txtscrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vemba::test {
namespace {

struct ParseCase {
  std::string Url;
  int Result;
  std::string Scheme, Host, Path, Name, Ext;
};

TEST(ParseUrlTest, SplitsAddressesAsTheTableSays) {
  // Result is 1 for http, 2 for ftp and 0 for anything else, even when the parts were split. A
  // last segment without a dot gets a slash but still counts as the name, so "dir" gives "dir/"
  // with path "/". With several dots the last one starts the extension. The scheme comes back in
  // lower case, the port stays with the host, a double slash shrinks to one, and text after a
  // blank is dropped.
  const std::vector<ParseCase> cases = {
      {"http://host", 1, "http", "host", "/", "", ""},
      {"http://host/a/b.htm", 1, "http", "host", "/a/", "b", ".htm"},
      {"http://host/dir", 1, "http", "host", "/", "dir/", ""},
      {"http://host/file.tar.gz", 1, "http", "host", "/", "file.tar", ".gz"},
      {"HTTP://host:81//x/y.txt more", 1, "http", "host:81", "/x/", "y", ".txt"},
      {"ftp://h/f", 2, "ftp", "h", "/", "f/", ""},
      {"gopher://h/", 0, "gopher", "h", "/", "", ""},
      {"no address", 0, "<empty>", "", "", "", ""},
      {"http://host/a/..", 1, "http", "host", "/a/", ".", "."},
  };
  for (const ParseCase& c : cases) {
    std::string scheme, host, path, name, ext;
    EXPECT_EQ(ParseUrl(c.Url, scheme, host, path, name, ext), c.Result) << c.Url;
    EXPECT_EQ(scheme, c.Scheme) << c.Url;
    EXPECT_EQ(host, c.Host) << c.Url;
    EXPECT_EQ(path, c.Path) << c.Url;
    EXPECT_EQ(name, c.Name) << c.Url;
    EXPECT_EQ(ext, c.Ext) << c.Url;
  }
}

TEST(ParseUrlTest, PageKindsByExtension) {
  // Kinds are matched by case: ".wav" is 2 but ".WAV" falls to 1, as ".txt" does. An empty
  // extension counts as a page.
  const std::vector<std::pair<std::string, int>> kinds = {
      {"", 0},     {".htm", 0}, {".html", 0}, {".htmx", 0}, {".shtml", 0}, {".motd", 0},
      {".HTM", 1}, {".txt", 1}, {".mid", 2},  {".wav", 2},  {".WAV", 1}};
  for (const auto& [ext, kind] : kinds) {
    EXPECT_EQ(GetUrlFileKind(ext), kind) << ext;
    EXPECT_EQ(IsPageExtension(ext), kind == 0) << ext;
  }
}

TEST(ParseUrlTest, ChannelMotdAddressFromTheTopic) {
  std::string url = "old";
  MakeChannelMotdUrl("see http://host/chat/index.htm today", "#abc", url);
  EXPECT_EQ(url, "http://host/chat/#abc.motd");
  MakeChannelMotdUrl("no web address HTTP://x/", "#abc", url);
  EXPECT_EQ(url, "");
}

// Page is taken by value, so literals can be passed and ExtractLinks works on a local copy. Each
// entry returned has the form description:address.
std::vector<std::string> LinksOf(const std::string& Url, std::string Page, std::string* Text = nullptr) {
  TStringList links;
  std::string text = ExtractLinks(Url, Page, links);
  if (Text) *Text = text;
  return links.ToVector();
}

TEST(ExtractLinksTest, MakesRelativeLinksAbsoluteAndListsThem) {
  ScriptedPrompts prompts;
  const std::string url = "http://host/dir/page.htm";
  EXPECT_EQ(LinksOf(url, "<a href=\"/new.htm\">What's new</a>"),
            (std::vector<std::string>{"What's new:http://host/new.htm"}));
  EXPECT_EQ(LinksOf(url, "<A HREF=b.htm>B</A>"), (std::vector<std::string>{"B:http://host/dir/b.htm"}));
  // A link with nothing between its tags is left out, while one holding only blanks and tabs is
  // listed with a placeholder description.
  EXPECT_EQ(LinksOf(url, "<a href=\"b.htm\"></a>"), std::vector<std::string>{});
  // A repeated relative link is listed once, but a repeated absolute one is listed twice.
  EXPECT_EQ(LinksOf(url, "<a href=\"b.htm\">B</a><a href=\"b.htm\">B</a>"),
            (std::vector<std::string>{"B:http://host/dir/b.htm"}));
  EXPECT_EQ(LinksOf(url, "<a href=\"http://x/\">X</a><a href=\"http://x/\">X</a>"),
            (std::vector<std::string>{"X:http://x/", "X:http://x/"}));
  // A colon in the description turns into a dash, so the first colon in the entry still separates
  // description from address.
  EXPECT_EQ(LinksOf(url, "<a href=\"t.htm\">Time: 10</a>"),
            (std::vector<std::string>{"Time- 10:http://host/dir/t.htm"}));
  EXPECT_EQ(LinksOf(url, "<a href=\"t.htm\">  \t </a>"),
            (std::vector<std::string>{"<No Description>:http://host/dir/t.htm"}));
  EXPECT_TRUE(prompts.Boxes.empty());
}

TEST(ExtractLinksTest, LineEndsAndHeadingsBecomeBlanks) {
  ScriptedPrompts prompts;
  std::string text;
  // The br, /p and /h1 tags each become ten blanks; the opening p and the b vanish without a
  // trace. The carriage return and line feed become one blank each, which gives the two between f
  // and g.
  LinksOf("http://h/", "a<br>b</p>c</h1>d<p align=x>e<b>f\r\ng", &text);
  const std::string ten(10, ' ');
  // The ten blanks appended to the page end the text too.
  EXPECT_EQ(text, ten + "a" + ten + "b" + ten + "c" + ten + "def  g" + ten);
}

TEST(ExtractLinksTest, RefusesMissingAndTooLargePages) {
  ScriptedPrompts prompts;
  std::string empty;
  TStringList links;
  EXPECT_EQ(ExtractLinks("http://h/", empty, links), "");
  // A page of exactly the maximum size is already refused: the box appears, and the returned text
  // is still as long as the page.
  std::string big(MaxHtmlStreamSize, 'x');
  EXPECT_EQ(ExtractLinks("http://h/", big, links).size(), MaxHtmlStreamSize);
  ASSERT_EQ(prompts.Boxes.size(), 2u);
  EXPECT_EQ(prompts.Boxes[0].Text, "Invalid HTML Stream");
  EXPECT_EQ(prompts.Boxes[1].Text, "HTML Stream is limited in this version... this URL is too large");
}

TEST(ExtractLinksTest, AnUnclosedTagEndsTheScan) {
  ScriptedPrompts prompts;
  std::string text;
  EXPECT_TRUE(LinksOf("http://h/", "abc<a href=\"x", &text).empty());
  // The text before the open tag is kept, but the usual ten closing blanks are missing because the
  // scan stops at the tag.
  EXPECT_EQ(text, std::string(10, ' ') + "abc");
}

TEST(UrlCatcherModelTest, CatchesTheFirstWebAndFtpAddressOnce) {
  TUrlCatcherModel m;
  m.CatchUrls("see http://h1/x, and http://h2/y");
  EXPECT_EQ(m.Urls.ToVector(), (std::vector<std::string>{"*http://h1/x,"}));
  m.CatchUrls("both ftp://f/g and HTTP://H1/X, here");
  EXPECT_EQ(m.Urls.ToVector(), (std::vector<std::string>{"*http://h1/x,", "*ftp://f/g"}));
  // Takes the star off the entry, so the next catches are compared with an unmarked address.
  m.Urls.SetString(1, "ftp://f/g");
  m.CatchUrls("again FTP://F/G");  // the search is case-sensitive: "FTP://" is no address
  // This one is found as an address, and the count stays at 2 because the comparison with the list
  // ignores case and the missing star.
  m.CatchUrls("again ftp://F/G");
  EXPECT_EQ(m.Urls.Count(), 2);
}

TEST(UrlCatcherModelTest, PurgedMarksAndLongAddressesAfterASave) {
  TSettingsFolder folder;
  const std::string file = "DIVODEVE.INI";
  TUrlCatcherModel m;
  const std::string longUrl = "http://host/" + std::string(90, 'a');
  m.Urls.Add("*http://never/");
  m.Urls.Add("http://opened/");
  m.Urls.Add(longUrl);
  m.EnableCatcher = true;
  m.BrowserName = "/usr/bin/b";
  m.SaveUrlList(file);
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("URLOptions", "urlEnabled", ""), "true");
  EXPECT_EQ(ini.ReadString("URLOptions", "urlPurge", ""), "true");
  // Of three entries the starred one is purged on saving, which leaves two.
  EXPECT_EQ(ini.ReadString("URLList", "urlCount", ""), "2");

  TUrlCatcherModel back;
  back.LoadUrlList(file);
  EXPECT_TRUE(back.EnableCatcher);
  EXPECT_EQ(back.BrowserName, "/usr/bin/b");
  // The long address has 12 + 90 = 102 characters and comes back cut to its first 79.
  EXPECT_EQ(back.Urls.ToVector(), (std::vector<std::string>{"http://opened/", longUrl.substr(0, 79)}));

  // With purging off the starred entry survives the save, so the two loaded entries and the new
  // one make three.
  back.EnablePurge = false;
  back.Urls.Add("*http://kept/");
  back.SaveUrlList(file);
  TUrlCatcherModel third;
  third.LoadUrlList(file);
  EXPECT_FALSE(third.EnablePurge);
  EXPECT_EQ(third.Urls.Count(), 3);
}

TEST(UrlCatcherModelTest, BrowserKindFromTheFileName) {
  EXPECT_EQ(BrowserKindOf("c:\\programs\\iexplore.exe"), "Microsoft Internet Explorer");
  EXPECT_EQ(BrowserKindOf("/usr/bin/netscape"), "Netscape Navigator");
  EXPECT_EQ(BrowserKindOf("mosaic.exe"), "NCSA Mosaic");
  EXPECT_EQ(BrowserKindOf("/usr/bin/firefox"), "Custom");
  EXPECT_EQ(BrowserKindOf("x.exe"), "");
}

class FakeDde final : public TBrowserDde {
 public:
  std::vector<std::string> Asked;
  std::string Answer;
  bool Answers = true;
  bool Request(const std::string& Service, const std::string& Topic, const std::string& Item,
               std::string& Reply) override {
    Asked.push_back(Service + "|" + Topic + "|" + Item);
    // Reply is filled even when the request is reported as failed, so a caller that ignored the
    // return value would show up in the test.
    Reply = Answer;
    return Answers;
  }
};

TEST(UrlCatcherModelTest, TheBrowserOverDde) {
  ScriptedPrompts prompts;
  FakeDde dde;
  SetBrowserDde(&dde);
  TUrlCatcherModel m;
  m.OpenUrlInBrowser("http://host/");
  ASSERT_EQ(dde.Asked.size(), 1u);
  EXPECT_EQ(dde.Asked[0], "NETSCAPE|WWW_OpenURL|http://host/,,0xFFFFFFFF,0x4,,,");
  dde.Answer = "\"http://host/\",\"Example page\"";
  std::string value;
  // Mode 0 gives the address, 1 the title, and 2 both joined by " - ", all from the same quoted
  // reply.
  for (int mode : {0, 1, 2}) {
    m.GetBrowserUrl(mode, value);
    EXPECT_EQ(value, mode == 0 ? "http://host/" : mode == 1 ? "Example page" : "http://host/ - Example page");
  }
  EXPECT_EQ(dde.Asked.back(), "NETSCAPE|WWW_GetWindowInfo|0xFFFFFFFF");
  // A failed request empties the value, although the fake still hands over its old answer.
  dde.Answers = false;
  m.GetBrowserUrl(0, value);
  EXPECT_EQ(value, "");
  SetBrowserDde(nullptr);
  m.GetBrowserUrl(0, value);
  EXPECT_EQ(value, "");
  value = "kept";
  // Without a browser name the value is left untouched and the error box appears; it is the only
  // box of the whole test.
  m.BrowserName.clear();
  m.GetBrowserUrl(0, value);
  EXPECT_EQ(value, "kept");
  ASSERT_EQ(prompts.Boxes.size(), 1u);
  EXPECT_EQ(prompts.Boxes[0].Text, "Browser information has not been set up.");
  EXPECT_EQ(prompts.Boxes[0].Caption, "Error");
}

TEST(UrlCatcherModelTest, OnlyListedSchemesReachABrowser) {
  // IsBrowsableUrl is checked against this list, so it is filled first. The scheme may be in
  // either case, but it must open the address, something must follow it, and a line break inside
  // is refused.
  UrlPrefixList = std::make_unique<TUrlPrefixList>();
  for (const std::string& p : DefaultUrlPrefixes()) UrlPrefixList->Add(p);
  EXPECT_TRUE(IsBrowsableUrl("http://host/"));
  EXPECT_TRUE(IsBrowsableUrl("FTP://host/f"));
  EXPECT_FALSE(IsBrowsableUrl("file:///etc/passwd"));
  EXPECT_FALSE(IsBrowsableUrl("-http://host/"));
  EXPECT_FALSE(IsBrowsableUrl("http://"));
  EXPECT_FALSE(IsBrowsableUrl("http://a\nb"));
  std::vector<std::string> opened;
  SetUrlOpener([&](const std::string& Url) {
    opened.push_back(Url);
    return true;
  });
  TUrlCatcherModel m;
  // No program has this name, so the listed address ends up at the opener set above.
  m.BrowserName = "no-such-browser-program";
  m.OpenUrlInBrowser("javascript://x");
  m.OpenUrlInBrowser("http://host/");
  EXPECT_EQ(opened, (std::vector<std::string>{"http://host/"}));
  // The opener holds a reference to the local vector and must be removed before that goes out of
  // scope.
  SetUrlOpener(nullptr);
  UrlPrefixList.reset();
}

}  // namespace
}  // namespace vemba::test
