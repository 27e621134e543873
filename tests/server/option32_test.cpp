/*
 * Checks how an options record is loaded from and saved to a profile file, and the helpers for
 * option lists, edit height and font strings. Tables tie section and key names to record fields,
 * so the default and round-trip tests can loop over them instead of naming each field. File tests
 * work on a profile in a temporary folder and drop the profile cache between writing and reading,
 * so that values come from the disk. The remaining tests build their records and lists in memory.
 */
#include "server/option32.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace vemba;

namespace {

using R = OptionsRecord;

// Every option key of a profile with its field, as the profile file names them.
struct BoolKey {
  const char* Section;
  const char* Key;
  // A pointer to member, so one row serves any record: o.*k.Field reads or writes that option in
  // o.
  bool R::*Field;
};
struct IntKey {
  const char* Section;
  const char* Key;
  int32_t R::*Field;
};
struct TextKey {
  const char* Section;
  const char* Key;
  std::string R::*Field;
};

// An option is covered by the default and round-trip loops only if it has a row here. The row
// number also decides the round-trip value: every third row is stored as false, the others as
// true.
const BoolKey Bools[] = {
    {"General", "AutoMinNewMsgs", &R::AutoMinNewMsgs},
    {"General", "DedicatedMsgWins", &R::DedicatedMsgWins},
    {"General", "NoMsgInterrupts", &R::NoMsgInterrupts},
    {"General", "Reconnect", &R::Reconnect},
    {"General", "BeepNotice", &R::BeepNotice},
    {"OPS", "UseOpPanel", &R::UseOpPanel},
    {"OPS", "KickConfirm", &R::KickConfirm},
    {"OPS", "KickPrompt", &R::KickPrompt},
    {"OPS", "DeopOnBan", &R::DeopOnBan},
    {"DCC", "AutoAcceptDcc", &R::AutoAcceptDcc},
    {"DCC", "AutoAcceptDccChat", &R::AutoAcceptDccChat},
    {"DCC", "AutoMinDccWin", &R::AutoMinDccWin},
    {"DCC", "AutoCloseDccWin", &R::AutoCloseDccWin},
    {"DCC", "LogDCCTrans", &R::LogDCCTrans},
    {"DCC", "UseDCCDragnDrop", &R::UseDCCDragnDrop},
    {"DCC", "LogDCCChats", &R::LogDCCChats},
    {"DCC", "UseLFN", &R::UseLFN},
    {"DCC", "FillSpaces", &R::FillSpaces},
    {"Advanced", "FloodControl", &R::FloodControl},
    {"Advanced", "CTCPControl", &R::CTCPControl},
    {"Sound", "Enabled", &R::SoundEnabled},
    {"Sound", "NoSoundOverlap", &R::NoSoundOverlap},
    {"Sound", "SndFilenotfound", &R::SndFilenotfound},
    {"Sound", "SndShowBlanks", &R::SndShowBlanks},
    {"highlight", "hlEnabled", &R::hlEnabled},
    {"highlight", "hlbeep", &R::hlbeep},
    {"notify", "noEnabled", &R::noEnabled},
    {"notify", "NotifyRedir", &R::NotifyRedir},
    {"ignore", "igEnabled", &R::igEnabled},
    {"AutoOp", "opEnabled", &R::opEnabled},
    {"Protect", "prEnabled", &R::prEnabled},
    {"Protect", "UseBanProtect", &R::UseBanProtect},
    {"General", "LogChannels", &R::LogChannels},
    {"General", "LogPrivMsg", &R::LogPrivMsg},
    {"General", "LogServerMsg", &R::LogServerMsg},
    {"General", "EnhEvents", &R::EnhEvents},
    {"General", "HidePingPong", &R::HidePingPong},
    {"General", "AutoJoin", &R::AutoJoin},
    {"General", "AutoReJoin", &R::AutoReJoin},
    {"General", "HideOwnNick", &R::HideOwnNick},
    {"General", "AutoTile", &R::AutoTile},
    {"General", "BeepOnInactive", &R::BeepOnInactive},
    {"General", "AutoWhoisOnMsg", &R::AutoWhoisOnMsg},
    {"General", "HideJoinParts", &R::HideJoinParts},
    {"General", "MultiLine", &R::MultiLine},
    {"General", "WideNickList", &R::WideNickList},
    {"General", "LeftNickList", &R::LeftNickList},
    {"General", "WindowTags", &R::WindowTags},
    {"General", "AutoWrap", &R::AutoWrap},
    {"General", "Usetimestamps", &R::Usetimestamps},
};

// The round trip stores 251 to 261 here, counting on from the 50 rows above. These values must lie
// within the limits that saving and loading apply, as 253 does for ScrollBufSz; a new row in
// either table shifts them.
const IntKey Ints[] = {
    {"General", "PrivNoticeDest", &R::PrivNoticeDest},
    {"General", "ConnectTimeout", &R::ConnectTimeout},
    {"General", "ScrollBufSz", &R::ScrollBufSz},
    {"OPS", "BanMethod", &R::BanMethod},
    {"DCC", "DCCBufSize", &R::DCCBufSize},
    {"DCC", "DCCChatTimeout", &R::DCCChatTimeout},
    {"DCC", "DCCFileTimeout", &R::DCCFileTimeout},
    {"Advanced", "FloodDelay", &R::FloodDelay},
    {"Advanced", "FloodLimit", &R::FloodLimit},
    {"Advanced", "CTCPFloodRate", &R::CTCPFloodRate},
    {"General", "EditHeightAdj", &R::EditHeightAdj},
};

const TextKey Texts[] = {
    {"OPS", "DefaultKickMsg", &R::DefaultKickMsg}, {"DCC", "DCCGetPath", &R::DCCGetPath},
    {"DCC", "DCCSendPath", &R::DCCSendPath},       {"DCC", "BioGetPath", &R::BioGetPath},
    {"CTCP", "CTCPFinger", &R::CTCPFinger},        {"CTCP", "CTCPUserInfo", &R::CTCPUserInfo},
    {"Fonts", "ServerFont", &R::ServerFont},       {"Fonts", "ChannelFont", &R::ChannelFont},
    {"Fonts", "MessageFont", &R::MessageFont},     {"Fonts", "DccChatFont", &R::DccChatFont},
    {"Sound", "SoundPath", &R::SoundPath},         {"General", "LogDir", &R::LogDir},
    {"General", "LogOffMsg", &R::LogOffMsg},
};

struct ListKey {
  const char* Section;
  // Starts the list's key names: "ig" leads to "igCount" for the number of entries and "ig1",
  // "ig2" and so on for the entries.
  const char* Prefix;
  TOptionList R::*List;
};
const ListKey Lists[] = {
    {"highlight", "hl", &R::HighlightList}, {"notify", "no", &R::NotifyList},
    {"ignore", "ig", &R::IgnoreList},       {"AutoOp", "op", &R::AutoOpList},
    {"Protect", "pr", &R::ProtectList},
};

// Reads one key straight through the profile routines, so a test sees the stored text and not what
// LoadOptions makes of it. The odd default tells an absent key from one that is present but empty.
std::string Value(const std::string& File, const char* Section, const std::string& Key) {
  std::string v;
  GetPrivateProfileString(Section, Key, "\x01missing", v, 1024, File);
  return v;
}

class OptionsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the path is set up here; the file does not exist until Write or SaveOptions creates it.
    ResetProfileCache();
    Dir = QDir(Tmp.path()).filePath("profile.ini").toStdString();
  }
  void Write(const std::string& Text) {
    ResetProfileCache();
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is complete before the test goes on.
    std::ofstream(Dir) << Text;
  }
  QTemporaryDir Tmp;
  std::string Dir;
};

}  // namespace

TEST_F(OptionsFile, AMissingFileGivesEveryDefault) {
  OptionsRecord o;
  // Changed beforehand, so the test fails if loading merely leaves fields alone when the file is
  // missing.
  o.DedicatedMsgWins = false;
  o.FloodLimit = 99;
  LoadOptions(Dir, o);
  // An untouched record is the yardstick: the defaults of loading and those of the record itself
  // must agree.
  OptionsRecord d;
  for (const BoolKey& k : Bools) EXPECT_EQ(o.*k.Field, d.*k.Field) << k.Key;
  for (const IntKey& k : Ints) EXPECT_EQ(o.*k.Field, d.*k.Field) << k.Key;
  EXPECT_EQ(o.ServerFont, "system,9,0000");
  EXPECT_EQ(o.DefaultKickMsg, "");
  // Folder options default to the program's folder, without its separator.
  for (auto f : {&R::DCCGetPath, &R::DCCSendPath, &R::BioGetPath, &R::SoundPath, &R::LogDir})
    EXPECT_EQ(o.*f, DefaultOptionFolder());
  EXPECT_NE(DefaultOptionFolder().back(), '/');
  for (const ListKey& l : Lists) {
    // A list without entries still has to exist, and the next line dereferences it.
    ASSERT_TRUE(o.*l.List);
    EXPECT_EQ((o.*l.List)->Count(), 0);
  }
}

TEST_F(OptionsFile, EveryFieldAndListSurvivesARoundTrip) {
  OptionsRecord a;
  LoadOptions(Dir, a);
  // Runs on through both loops, so the numbers differ from each other and a value stored under a
  // neighbour's key would show.
  int n = 0;
  for (const BoolKey& k : Bools) a.*k.Field = (++n % 3) != 0;
  for (const IntKey& k : Ints) a.*k.Field = 200 + (++n);
  for (const TextKey& k : Texts) a.*k.Field = std::string(k.Key) + " value";
  for (const ListKey& l : Lists) {
    // A new list is put in place of the loaded one; its middle entry is empty to check that saving
    // closes the gap.
    a.*l.List = std::make_shared<TStringList>();
    (a.*l.List)->Add(std::string(l.Prefix) + "-one");
    (a.*l.List)->Add("");
    (a.*l.List)->Add(std::string(l.Prefix) + "-two");
  }
  SaveOptions(Dir, a);
  // Without this the checks below could be answered from memory and would not prove what was
  // written.
  ResetProfileCache();

  for (const BoolKey& k : Bools) EXPECT_EQ(Value(Dir, k.Section, k.Key), a.*k.Field ? "1" : "0") << k.Key;
  for (const IntKey& k : Ints) EXPECT_EQ(Value(Dir, k.Section, k.Key), std::to_string(a.*k.Field)) << k.Key;
  for (const TextKey& k : Texts) EXPECT_EQ(Value(Dir, k.Section, k.Key), a.*k.Field) << k.Key;
  for (const ListKey& l : Lists) {
    // Empty entries are left out and the rest renumbered.
    EXPECT_EQ(Value(Dir, l.Section, std::string(l.Prefix) + "Count"), "2");
    EXPECT_EQ(Value(Dir, l.Section, std::string(l.Prefix) + "1"), std::string(l.Prefix) + "-one");
    EXPECT_EQ(Value(Dir, l.Section, std::string(l.Prefix) + "2"), std::string(l.Prefix) + "-two");
  }

  // A second, fresh record shows that loading alone restores the values, lists included.
  OptionsRecord b;
  LoadOptions(Dir, b);
  for (const BoolKey& k : Bools) EXPECT_EQ(b.*k.Field, a.*k.Field) << k.Key;
  for (const IntKey& k : Ints) EXPECT_EQ(b.*k.Field, a.*k.Field) << k.Key;
  for (const TextKey& k : Texts) EXPECT_EQ(b.*k.Field, a.*k.Field) << k.Key;
  for (const ListKey& l : Lists) {
    ASSERT_EQ((b.*l.List)->Count(), 2);
    EXPECT_EQ((*(b.*l.List))[1], std::string(l.Prefix) + "-two");
  }
}

TEST_F(OptionsFile, NumbersBooleansAndLimitsAsStored) {
  // Covers the number forms and faulty values side by side: hexadecimal with "0x", "0X" and "$", a
  // negative number, trailing letters, plain words, and texts longer than their fields.
  Write(
      "[General]\nReconnect=7\nBeepNotice=0\nConnectTimeout=0x1F\nPrivNoticeDest=abc\nScrollBufSz=100\n"
      "EditHeightAdj=-3\nLogOffMsg=  spaced  \n"
      "[Advanced]\nFloodControl=-1\nFloodDelay=0X10\nFloodLimit=12x\nCTCPControl=yes\n"
      "[DCC]\nFillSpaces=0\nDCCGetPath=\nDCCBufSize=$401\n"
      "[OPS]\nDefaultKickMsg=" +
      std::string(100, 'k') +
      "\n"
      "[Fonts]\nServerFont=" +
      std::string(140, 'f') +
      "\n"
      "[ignore]\nigCount=zz\nig1=a\n"
      "[notify]\nnoCount=3\nno1=bob\nno2=\nno3=" +
      std::string(90, 'n') + "\n");
  OptionsRecord o;
  LoadOptions(Dir, o);
  EXPECT_TRUE(o.Reconnect);  // any non-zero number is true
  EXPECT_FALSE(o.BeepNotice);
  EXPECT_TRUE(o.FloodControl);
  EXPECT_FALSE(o.CTCPControl);  // not a number: the default
  // 0x1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(o.ConnectTimeout, 31);
  EXPECT_EQ(o.FloodDelay, 16);
  // "12x" is not read as 12: a number with anything behind it counts as no number and gives the
  // default.
  EXPECT_EQ(o.FloodLimit, 4);
  EXPECT_EQ(o.PrivNoticeDest, 0);
  // $401 is 4 * 256 + 1 = 1025.
  EXPECT_EQ(o.DCCBufSize, 1025);  // "$401" is the class library's, "0x" the profile's form
  // The stored 100 is below the smallest scroll-back that loading accepts.
  EXPECT_EQ(o.ScrollBufSz, 128);
  EXPECT_EQ(o.EditHeightAdj, -3);
  EXPECT_FALSE(o.FillSpaces);
  // An empty folder is treated like a missing one.
  EXPECT_EQ(o.DCCGetPath, DefaultOptionFolder());
  // Texts are cut to the length of their field: 100 characters become 80 here, and 140 become 128
  // for the font.
  EXPECT_EQ(o.DefaultKickMsg, std::string(80, 'k'));
  EXPECT_EQ(o.ServerFont, std::string(128, 'f'));
  // A count that is no number means no entries, although ig1 is there.
  EXPECT_EQ(o.IgnoreList->Count(), 0);
  // Three are counted but no2 is empty, so no3 moves up to index 1.
  ASSERT_EQ(o.NotifyList->Count(), 2);
  EXPECT_EQ((*o.NotifyList)[0], "bob");
  EXPECT_EQ((*o.NotifyList)[1], std::string(79, 'n'));  // the profile routines' 79 characters
}

TEST_F(OptionsFile, DamagedNumbersGiveTheDefaultsAndTheRestStillLoads) {
  // Puts the extremes of a 32-bit number where sizes, times and counts are expected, with good
  // values between them that must still load.
  Write(
      "[General]\nEditHeightAdj=2147483647\nConnectTimeout=2147483647\nReconnect=1\n"
      "ScrollBufSz=2147483647\n"
      "[DCC]\nDCCBufSize=2147483647\nDCCFileTimeout=-1\nDCCChatTimeout=45\n"
      "[Advanced]\nCTCPFloodRate=-5\n"
      "[Fonts]\nServerFont=Arial,2147483647,1000\nChannelFont=Arial,0,0000\nMessageFont=Arial,12,0010\n"
      "DccChatFont=Arial,-2147483648,0000\n"
      "[ignore]\nigCount=2147483647\nig1=bob\nig7=carol\nig99999999999=far\nig0=zero\nig01=padded\n"
      "[highlight]\nhlCount=-2147483648\nhl1=x\n"
      "[notify]\nnoCount=2\nno1=dave\nno3=beyond\n");
  OptionsRecord o;
  LoadOptions(Dir, o);  // used to loop 2^31 times over the ignore list
  // An adjustment out of range falls back to the default 2 and is not cut to the nearest limit;
  // the timeouts and sizes below are likewise replaced.
  EXPECT_EQ(o.EditHeightAdj, 2);
  EXPECT_EQ(o.ConnectTimeout, 30);
  EXPECT_EQ(o.ScrollBufSz, 128);
  EXPECT_EQ(o.DCCBufSize, 1024);
  EXPECT_EQ(o.DCCFileTimeout, 30);
  EXPECT_EQ(o.CTCPFloodRate, 2000);
  // A valid value is kept although other keys of its section are damaged.
  EXPECT_EQ(o.DCCChatTimeout, 45);
  EXPECT_TRUE(o.Reconnect);
  // Entries are taken from the keys present, so the gap from ig2 to ig6 does no harm. Keys with
  // number 0, a leading zero or a number beyond the count are left out.
  EXPECT_EQ(o.IgnoreList->ToVector(), (std::vector<std::string>{"bob", "carol"}));
  // A negative count gives an empty list even though hl1 exists.
  EXPECT_EQ(o.HighlightList->Count(), 0);
  // no3 lies past the count of 2, and the missing no2 is skipped.
  EXPECT_EQ(o.NotifyList->ToVector(), (std::vector<std::string>{"dave"}));

  struct Font {
    const std::string* Text;
    int Size;
    TFontStyles Style;
  };
  // Sizes that are zero, negative or huge become 9 while 12 is kept. A bad size does not spoil the
  // style: "1000" still gives bold and "0010" underline.
  for (const Font& f : {Font{&o.ServerFont, 9, fsBold}, Font{&o.ChannelFont, 9, 0},
                        Font{&o.MessageFont, 12, fsUnderline}, Font{&o.DccChatFont, 9, 0}}) {
    TFontDesc d;
    ParseFontString(*f.Text, d);
    EXPECT_EQ(d.Name, "Arial") << *f.Text;
    EXPECT_EQ(d.Size, f.Size) << *f.Text;
    EXPECT_EQ(d.Style, f.Style) << *f.Text;
  }
}

TEST(OptionLists, EditHeightOfAnyRecordStaysInRange) {
  OptionsRecord o;
  for (int32_t adj : {INT32_MAX, INT32_MIN}) {
    o.EditHeightAdj = adj;
    const int h = SetEditHeight(&o, 16, 20, 1);
    // The adjustment is limited before it is added; 26 plus INT32_MAX would overflow an int.
    EXPECT_EQ(h, 16 + 4 + 6 + (adj > 0 ? MaxEditHeightAdj : MinEditHeightAdj)) << adj;
  }
}

TEST_F(OptionsFile, ScrollBackIsClampedOnSaving) {
  struct Case {
    int32_t Stored;
    const char* Written;
    int32_t Loaded;
  };
  // Saving limits a value to 64 to 1024, except that 0 is written as 128; loading then raises
  // anything below 128. So 10 is stored as "64" and 70 as "70", and both come back as 128.
  const Case cases[] = {
      {0, "128", 128}, {5000, "1024", 1024}, {70, "70", 128}, {129, "129", 129}, {10, "64", 128}};
  for (const Case& c : cases) {
    OptionsRecord o;
    o.ScrollBufSz = c.Stored;
    SaveOptions(Dir, o);
    ResetProfileCache();
    EXPECT_EQ(Value(Dir, "General", "ScrollBufSz"), c.Written);
    OptionsRecord back;
    LoadOptions(Dir, back);
    EXPECT_EQ(back.ScrollBufSz, c.Loaded);
  }
}

TEST_F(OptionsFile, ListBooleansSurviveTheirSectionBeingRewritten) {
  // The list and two switches share this section. If saving cleared it for the list after writing
  // the switches, they would be lost.
  Write("[Protect]\nprCount=1\npr1=old\nprEnabled=1\nUseBanProtect=1\nstray=keep?\n");
  OptionsRecord o;
  LoadOptions(Dir, o);
  EXPECT_TRUE(o.prEnabled && o.UseBanProtect);
  SaveOptions(Dir, o);
  ResetProfileCache();
  EXPECT_EQ(Value(Dir, "Protect", "prEnabled"), "1");
  EXPECT_EQ(Value(Dir, "Protect", "UseBanProtect"), "1");
  EXPECT_EQ(Value(Dir, "Protect", "pr1"), "old");
}

TEST_F(OptionsFile, TheProfileIsWrittenForItsOwnerOnly) {
  Write("[User]\nPassword=scrambled\n");
  // Starts from a file others may read, so the save has to narrow the rights of an existing file
  // whatever the umask is.
  chmod(Dir.c_str(), 0644);
  OptionsRecord o;
  LoadOptions(Dir, o);
  SaveOptions(Dir, o);
  struct stat st {};
  ASSERT_EQ(stat(Dir.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A key that is no option has to survive the save.
  EXPECT_EQ(Value(Dir, "User", "Password"), "scrambled");
}

TEST_F(OptionsFile, AnEmptyNameMeansTheProgramsProfile) {
  std::string name = OptionsFileName("");
  EXPECT_EQ(name, ProgramFolder() + "VEMBA32.INI");
  EXPECT_EQ(OptionsFileName("x.ini"), "x.ini");
}

TEST_F(OptionsFile, FreeOptionListsLetsGoOfTheSharedLists) {
  OptionsRecord a;
  LoadOptions(Dir, a);
  OptionsRecord copy = a;
  // Copying a record copies the pointers and not the lists, so an entry added through the copy is
  // visible in the original.
  copy.IgnoreList->Add("shared");
  EXPECT_EQ(a.IgnoreList->Count(), 1);
  // Only this record lets go of its lists; the copy still holds them and keeps its entry.
  FreeOptionLists(a);
  EXPECT_FALSE(a.IgnoreList);
  EXPECT_EQ(copy.IgnoreList->Count(), 1);
}

// --- List routines ---------------------------------------------------------------

TEST(OptionLists, ChangeOptionListAddsRemovesAndReports) {
  TStringList list;
  list.Add("alice");
  std::vector<std::string> shown;
  auto display = [&](const std::string& l) { shown.push_back(l); };
  bool changed = false;
  // Words are handled from left to right, and "-d" switches from adding to removing for the rest.
  // So bob is added first and removed last, and ALICE removes alice because case is ignored.
  ChangeOptionList(display, "IGNORE", "bob -d ALICE carol bob", changed, list);
  EXPECT_TRUE(changed);
  EXPECT_EQ(list.Count(), 0);
  // The code and the name are separate literals because a hex escape takes every hex digit that
  // follows: "\x07bob" would swallow the b.
  EXPECT_EQ(shown, (std::vector<std::string>{"\x07"
                                             "bob has been added to the IGNORE list.",
                                             "\x07"
                                             "ALICE has been removed from the IGNORE list.",
                                             "\x07"
                                             "carol not found in the IGNORE list.",
                                             "\x07"
                                             "bob has been removed from the IGNORE list.",
                                             "\x07-"}));
  shown.clear();
  ChangeOptionList(display, "notify", "-D x", changed, list);
  // The removing mode of the call before does not carry over, and the double blank yields no empty
  // word. After the "not found" line and its closing line, dave's message is the fourth.
  ChangeOptionList(display, "notify", "Bob  dave", changed, list);
  EXPECT_EQ(shown[0], "\x07x not found in the notify list.");
  EXPECT_EQ(shown[3],
            "\x07"
            "dave has been added to the notify list.");
  // Nothing at all for an empty text: not even the flag.
  changed = false;
  shown.clear();
  ChangeOptionList(display, "notify", "", changed, list);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(shown.empty());
  // Positions count from 0: Bob is at 0 and dave at 1.
  EXPECT_EQ(FindOptionListEntry("DAVE", list), 1);
  EXPECT_EQ(FindOptionListEntry("eve", list), -1);
}

TEST(OptionLists, ChangeOptionListAddsThenFindsAlreadyThere) {
  TStringList list;
  std::vector<std::string> shown;
  bool changed = false;
  // The second word differs only in case, so it is reported as present and the list keeps one
  // entry.
  ChangeOptionList([&](const std::string& l) { shown.push_back(l); }, "PROTECT", "x X", changed, list);
  EXPECT_EQ(shown[1], "\x07X already exists in the PROTECT list.");
  EXPECT_EQ(list.Count(), 1);
}

TEST(OptionLists, IsonListTakesTheNicks) {
  TStringList list;
  list.Add("?bob!b@host");
  list.Add("");
  list.Add("carol extra");
  std::string buffer = "ISON ";
  EXPECT_TRUE(BuildIsonList(list, buffer));
  // The leading "?" and everything from "!" or a blank on are dropped, and the empty entry is
  // skipped. Nicks are appended to what the buffer holds, each with a blank behind it.
  EXPECT_EQ(buffer, "ISON bob carol ");
  TStringList empty;
  std::string untouched = "x";
  EXPECT_FALSE(BuildIsonList(empty, untouched));
  EXPECT_EQ(untouched, "x");
  TStringList many;
  // Ten names of 6 characters and ninety of 7, blanks included, would make 690. The text stops at
  // 509, which leaves room for CR LF within IRC's limit of 512 bytes.
  for (int i = 0; i < 100; ++i) many.Add("nick" + std::to_string(i));
  std::string big;
  BuildIsonList(many, big);
  EXPECT_EQ(big.size(), 509u);
}

TEST(OptionLists, HighlightWordsMatchAnywhereWithoutCase) {
  test::ScriptedPrompts prompts;
  OptionsRecord o;
  o.HighlightList = std::make_shared<TStringList>();
  // An empty word must not count as a match, or the line "nothing" below would be highlighted.
  o.HighlightList->Add("");
  o.HighlightList->Add("TEST");
  EXPECT_TRUE(IsHighlightText(o, "a line holding test here"));
  EXPECT_FALSE(IsHighlightText(o, "nothing"));
  EXPECT_TRUE(IsHighlightBuffer(o, "xTeStx"));
  EXPECT_EQ(prompts.Beeps, 0);
  // The beep needs both a match and this switch; the matches before it stayed silent.
  o.hlbeep = true;
  EXPECT_TRUE(IsHighlightText(o, "test"));
  EXPECT_EQ(prompts.Beeps, 1);
  OptionsRecord none;
  EXPECT_FALSE(IsHighlightText(none, "test"));
}

TEST(OptionLists, EditHeightFromFontHeights) {
  OptionsRecord o;
  // The sum is the first height, a quarter of the smaller height, 6 for each unit of the last
  // argument, and the adjustment. For 30, 12 and 2 that is 30 + 3 + 12 + 2 = 47.
  EXPECT_EQ(SetEditHeight(&o, 16, 20, 1), 16 + 4 + 6 + 2);
  EXPECT_EQ(SetEditHeight(&o, 30, 12, 2), 30 + 3 + 12 + 2);
  // Without a record the adjustment is 4 instead of the record's default 2.
  EXPECT_EQ(SetEditHeight(nullptr, 16, 20, 1), 16 + 4 + 6 + 4);
}

TEST(FontStrings, ParseAndFormat) {
  struct Case {
    const char* Text;
    const char* Name;
    int Size;
    TFontStyles Style;
  };
  // The four digits stand for bold, italic, underline and strike-out in that order. A style that
  // is too short or missing gives a plain font.
  const Case cases[] = {{"Arial,10,1010", "Arial", 10, fsBold | fsUnderline},
                        {"system,9,0000", "system", 9, 0},
                        {"Courier New,12,0101", "Courier New", 12, fsItalic | fsStrikeOut},
                        {"Arial,10,1", "Arial", 10, 0},
                        {"Arial,10", "Arial", 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TFontDesc f;
    ParseFontString(c.Text, f);
    EXPECT_EQ(f.Name, c.Name);
    EXPECT_EQ(f.Size, c.Size);
    EXPECT_EQ(f.Style, c.Style);
  }
  TFontDesc keep{"x", 3, fsBold};
  // An empty text leaves the description as it was.
  ParseFontString("", keep);
  EXPECT_EQ(keep.Name, "x");
  TFontDesc bad;
  // A size that is no number raises, unlike one out of range. The name is stored before the size
  // is converted, so it is set even then.
  EXPECT_THROW(ParseFontString("Arial,big,0000", bad), EConvertError);
  EXPECT_EQ(bad.Name, "Arial");
  EXPECT_EQ(FontStyleToString(fsBold | fsStrikeOut), "1001");
  EXPECT_EQ(FontStyleToString(StringToFontStyle("0110")), "0110");
}
