/*
 * Checks TStringList and two free text helpers by building small lists, changing them and
 * comparing the whole content afterwards. listOf fills a list through Add, ToVector and readFile
 * give back what is in memory and on disk, and Counted shows by its count of live objects who
 * frees the objects attached to lines. Two of the tables run both ways: lines are written out as
 * text and parsed again. Whether a list is sorted decides much of what is expected, since only a
 * sorted list places lines itself, applies Duplicates and refuses Insert, SetString, Exchange and
 * Move.
 */
#include "platform/strings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vemba {
namespace {

TStringList listOf(const std::vector<std::string>& lines) {
  TStringList l;
  for (const auto& s : lines) l.Add(s);
  return l;
}

// Reads in binary mode so that the CR LF pairs a save writes can be compared byte for byte.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Counts live objects so that ownership faults show as a wrong count (and
// as a sanitizer report for a double delete).
struct Counted : TObject {
  // Shared by all Counted objects of the process, so a test that compares it with fixed numbers
  // sets it to 0 first.
  static inline int Live = 0;
  int Id;
  explicit Counted(int id) : Id(id) { ++Live; }
  ~Counted() override { --Live; }
};

// Only A to Z fold. The byte \xC4 matches itself while the ASCII letters after it match in either
// case, but \xE4, its lower case form in Latin-1, is a different byte and finds nothing.
TEST(StringListTest, IndexOfAndNamesIgnoreAsciiCase) {
  TStringList l = listOf({"Alpha", "beta=1", "GAMMA=x=y", "delta", "\xC4rger"});
  struct Case {
    std::string Query;
    int Index;
  };
  for (const Case& c : std::vector<Case>{{"alpha", 0},
                                         {"ALPHA", 0},
                                         {"BETA=1", 1},
                                         {"delta", 3},
                                         {"\xC4RGER", 4},
                                         {"\xE4rger", -1},
                                         {"alph", -1},
                                         {"", -1}})
    EXPECT_EQ(l.IndexOf(c.Query), c.Index) << c.Query;

  EXPECT_EQ(l.IndexOfName("Beta"), 1);
  EXPECT_EQ(l.IndexOfName("gamma"), 2);
  EXPECT_EQ(l.IndexOfName("alpha"), -1) << "a line without '=' has no name";
  EXPECT_EQ(l.Values("gamma"), "x=y") << "the value is everything after the first '='";
  EXPECT_EQ(l.Names(2), "GAMMA");
  EXPECT_EQ(l.Names(0), "");
  EXPECT_EQ(l.Values("missing"), "");
}

TEST(StringListTest, SetValueReplacesAddsAndDeletes) {
  TStringList l = listOf({"a=1", "B=2", "c=3"});
  // The name is found without case, but the line is rewritten with the name as given: "B=2"
  // becomes "b=two;x=y". An empty value deletes the line, and does nothing when there is no such
  // name.
  l.SetValue("b", "two;x=y");
  EXPECT_EQ(l[1], "b=two;x=y");
  l.SetValue("new", "v");
  EXPECT_EQ(l[3], "new=v");
  l.SetValue("A", "");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"b=two;x=y", "c=3", "new=v"}));
  l.SetValue("absent", "");
  EXPECT_EQ(l.Count(), 3);

  // SetString raises on a sorted list, so SetValue has to work another way there: the changed line
  // and the new "a=5" both end up in sorted position.
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Add("m=1");
  sorted.Add("z=1");
  sorted.SetValue("m", "9");
  sorted.SetValue("a", "5");
  EXPECT_EQ(sorted.ToVector(), (std::vector<std::string>{"a=5", "m=9", "z=1"}));
}

// Each row adds the same four lines, the last of them "mango" after "Mango". Ignoring keeps the
// line that came first, accepting puts the new one ahead of its equal, and raising leaves the list
// as it was.
TEST(StringListTest, SortedListKeepsOrderAndAppliesDuplicates) {
  struct Case {
    TDuplicates Dup;
    std::vector<std::string> Expect;
    bool Throws;
  };
  for (const Case& c : std::vector<Case>{
           {dupIgnore, {"apple", "Mango", "zebra"}, false},
           {dupAccept, {"apple", "mango", "Mango", "zebra"}, false},
           {dupError, {"apple", "Mango", "zebra"}, true},
       }) {
    TStringList l;
    l.SetSorted(true);
    l.Duplicates = c.Dup;
    l.Add("zebra");
    l.Add("Mango");
    l.Add("apple");
    bool threw = false;
    try {
      l.Add("mango");
    } catch (const EStringListError& e) {
      threw = true;
      EXPECT_STREQ(e.what(), "Duplicate string");
    }
    EXPECT_EQ(threw, c.Throws);
    EXPECT_EQ(l.ToVector(), c.Expect) << int(c.Dup);
    int index = -1;
    EXPECT_TRUE(l.Find("MANGO", index));
    EXPECT_EQ(index, 1) << "Find gives the first of equal lines";
    // A failed Find still sets index to the place for insertion: "banana" belongs after "apple" at
    // 1, and "zz" after the last line, which is Count.
    EXPECT_FALSE(l.Find("banana", index));
    EXPECT_EQ(index, 1) << "where banana would go";
    EXPECT_FALSE(l.Find("zz", index));
    EXPECT_EQ(index, l.Count());
  }
}

TEST(StringListTest, UnsortedListAcceptsDuplicatesAndSortedRefusesPlacedEdits) {
  TStringList l;
  l.Duplicates = dupError;  // only a sorted list applies it
  l.Add("x");
  EXPECT_NO_THROW(l.Add("X"));
  EXPECT_EQ(l.Count(), 2);

  // The list holds two lines, so the indexes below are all within range and the exceptions come
  // from the sorting alone.
  l.SetSorted(true);
  EXPECT_THROW(l.Insert(0, "a"), EStringListError);
  EXPECT_THROW(l.SetString(0, "a"), EStringListError);
  EXPECT_THROW(l.Exchange(0, 1), EStringListError);
  EXPECT_THROW(l.Move(0, 1), EStringListError);
}

TEST(StringListTest, OutOfRangeIndexesRaise) {
  TStringList l = listOf({"a"});
  try {
    (void)l[1];
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
  EXPECT_THROW(l.Delete(-1), EStringListError);
  EXPECT_THROW(l.Objects(5), EStringListError);
  // Insert takes an index up to Count, where it appends. With one line, 1 is therefore allowed
  // here although reading l[1] raises, and 2 is refused.
  EXPECT_THROW(l.Insert(2, "x"), EStringListError);
  EXPECT_NO_THROW(l.Insert(1, "end"));
}

TEST(StringListTest, InsertDeleteExchangeMove) {
  TStringList l = listOf({"a", "b", "c", "d"});
  l.Insert(0, "first");
  l.Delete(2);  // "b"
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"first", "a", "c", "d"}));
  l.Exchange(0, 3);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"d", "a", "c", "first"}));
  // The target index counts after the line has been taken out: removing "d" leaves a, c, first,
  // and position 2 of that lies between "c" and "first".
  l.Move(0, 2);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"a", "c", "d", "first"}));
  l.Move(3, 0);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"first", "a", "c", "d"}));
}

// "_x" comes first because letters are compared in lower case: '_' is 0x5F, below 'a' at 0x61 but
// above 'A' at 0x41. Equal lines keep their order, so "b" stays ahead of "B".
TEST(StringListTest, SortIsCaseInsensitiveAndStable) {
  TStringList l = listOf({"b", "B", "a", "_x", "A"});
  l.Sort();
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"_x", "a", "A", "b", "B"}));
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("B"), 4);
  EXPECT_EQ(l.IndexOf("b"), 3);
}

// CR LF is one break, and a CR or LF alone is one as well, so "a\r\r\nb" has two breaks and an
// empty line between them. A break at the end closes the last line and does not start another.
TEST(StringListTest, TextSplitsEveryLineBreakKind) {
  struct Case {
    std::string In;
    std::vector<std::string> Lines;
  };
  for (const Case& c : std::vector<Case>{
           {"", {}},
           {"a", {"a"}},
           {"a\r\nb\r\n", {"a", "b"}},
           {"a\nb", {"a", "b"}},
           {"a\rb\r", {"a", "b"}},
           {"a\n\r\nb", {"a", "", "b"}},
           {"a\r\r\nb", {"a", "", "b"}},
           {"\n", {""}},
           {"x\n\n", {"x", ""}},
       }) {
    TStringList l;
    l.SetText(c.In);
    EXPECT_EQ(l.ToVector(), c.Lines) << testing::PrintToString(c.In);
    TStringList again;
    // Text ends every line with CR LF, the last one too. That keeps a list of one empty line,
    // "\r\n", apart from an empty list, "".
    again.SetText(l.Text());
    EXPECT_EQ(again.ToVector(), c.Lines) << "Text reads back as the same lines";
  }
  EXPECT_EQ(listOf({"a", "", "b"}).Text(), "a\r\n\r\nb\r\n");
}

// A blank, a tab, a comma or a quote makes a line quoted, and quotes inside it are doubled. An
// empty line needs no quotes between others, but alone it is written as "" in quotes, since an
// empty text stands for a list without lines.
TEST(StringListTest, CommaTextQuotingRules) {
  struct Case {
    std::vector<std::string> Lines;
    std::string Comma;
  };
  for (const Case& c : std::vector<Case>{
           {{"a", "b"}, "a,b"},
           {{"two words", "x"}, "\"two words\",x"},
           {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
           {{"a,b"}, "\"a,b\""},
           {{""}, "\"\""},
           {{"a", "", "b"}, "a,,b"},
           {{"tab\there"}, "\"tab\there\""},
           {{}, ""},
       }) {
    TStringList l = listOf(c.Lines);
    EXPECT_EQ(l.CommaText(), c.Comma);
    TStringList back;
    back.SetCommaText(c.Comma);
    EXPECT_EQ(back.ToVector(), c.Lines) << c.Comma;
  }

  // Texts that CommaText would not write itself. Runs of blanks count as one separator, a comma at
  // the end adds no empty line, a missing closing quote ends with the text, and whatever follows a
  // closing quote directly starts a new line.
  struct Parse {
    std::string Comma;
    std::vector<std::string> Lines;
  };
  for (const Parse& p : std::vector<Parse>{
           {"a b  c", {"a", "b", "c"}},
           {"  a , b ,", {"a", "b"}},
           {"\"open", {"open"}},
           {"\"q\"rest,z", {"q", "rest", "z"}},
           {std::string("a\0b", 3), {"a", "b"}},
       }) {
    TStringList l;
    l.SetCommaText(p.Comma);
    EXPECT_EQ(l.ToVector(), p.Lines) << testing::PrintToString(p.Comma);
  }
}

TEST(StringListTest, ObjectsAreNotOwnedUnlessAsked) {
  Counted::Live = 0;
  {
    // This object lives on the stack, so a list that deleted it would be freeing memory it must
    // not touch. Delete and Clear both have to leave the count at 1.
    Counted kept(1);
    TStringList borrowed;
    borrowed.AddObject("k", &kept);
    borrowed.Delete(0);
    borrowed.AddObject("k", &kept);
    borrowed.Clear();
    EXPECT_EQ(Counted::Live, 1);
  }
  EXPECT_EQ(Counted::Live, 0);

  {
    TStringList owner;
    owner.OwnsObjects = true;
    owner.AddObject("a", new Counted(1));
    owner.AddObject("b", new Counted(2));
    owner.AddObject("c", new Counted(3));
    EXPECT_EQ(owner.ObjectAs<Counted>(1)->Id, 2);
    owner.Delete(0);
    EXPECT_EQ(Counted::Live, 2);
    // Replacing frees the object that was there: number 2 goes as number 4 comes, so two are still
    // alive, 4 and 3.
    owner.SetObject(0, new Counted(4));
    EXPECT_EQ(Counted::Live, 2);

    // A copy borrows the pointers; an owning destination takes none, so no
    // object is deleted twice.
    TStringList copy(owner);
    TStringList owningCopy;
    owningCopy.OwnsObjects = true;
    owningCopy.Assign(owner);
    EXPECT_EQ(copy.ObjectAs<Counted>(0)->Id, 4);
    EXPECT_EQ(owningCopy.Objects(0), nullptr);
    EXPECT_EQ(owner.IndexOfObject(copy.Objects(1)), 1);
  }
  EXPECT_EQ(Counted::Live, 0);

  {
    TStringList sorted;
    sorted.OwnsObjects = true;
    sorted.SetSorted(true);
    sorted.AddObject("a", new Counted(1));
    sorted.AddObject("A", new Counted(2));  // ignored: its object is freed
    sorted.Duplicates = dupError;
    // The list owns the object from the moment of the call, even when the line is refused with an
    // exception. Only number 1 is left, and the caller has nothing to free.
    EXPECT_THROW(sorted.AddObject("a", new Counted(3)), EStringListError);
    EXPECT_EQ(Counted::Live, 1);
  }
  EXPECT_EQ(Counted::Live, 0);
}

TEST(StringListTest, ObjectsAndDataTravelWithTheirLines) {
  Counted one(1), two(2);
  TStringList l;
  l.AddObject("one", &one);
  l.AddObject("two", &two);
  l.SetData(0, 11);
  l.SetData(1, 22);
  // The order is now two, one, and Sort turns it back. Object and data have to move with the text
  // both times, or the ids and numbers below would belong to the wrong line.
  l.Exchange(0, 1);
  EXPECT_EQ(l.ObjectAs<Counted>(0)->Id, 2);
  EXPECT_EQ(l.Data(0), 22);
  l.Sort();
  EXPECT_EQ(l.ObjectAs<Counted>(0)->Id, 1);
  EXPECT_EQ(l.Data(0), 11);

  TStringList copy;
  copy.Add("keep");
  copy.AddStrings(l);
  EXPECT_EQ(copy.ToVector(), (std::vector<std::string>{"keep", "one", "two"}));
  EXPECT_EQ(copy.Objects(2), &two);
  EXPECT_EQ(copy.Data(2), 22);
  copy.Assign(l);
  EXPECT_EQ(copy.Count(), 2);
  // The lines to add are those present at the start, so two become four; a loop that followed the
  // growing count would not end.
  copy.AddStrings(copy);  // a list added to itself doubles once
  EXPECT_EQ(copy.Count(), 4);
}

// SetText replaces the content with three lines yet reports once, and the two edits between
// BeginUpdate and EndUpdate are held back and reported together at the end.
TEST(StringListTest, OnChangeFiresOncePerUpdate) {
  TStringList l;
  int changes = 0;
  l.OnChange = [&] { ++changes; };
  l.Add("a");
  EXPECT_EQ(changes, 1);
  l.SetText("x\ny\nz");
  EXPECT_EQ(changes, 2);
  l.BeginUpdate();
  l.Add("1");
  l.Delete(0);
  l.EndUpdate();
  EXPECT_EQ(changes, 3);
}

TEST(StringListTest, FilesRoundTripThroughAReplace) {
  QTemporaryDir dir;
  std::string path = dir.path().toStdString() + "/list.txt";
  EXPECT_THROW(TStringList().LoadFromFile(path), EFOpenError);

  TStringList l = listOf({"one", "two=2", ""});
  l.SaveToFile(path);
  EXPECT_EQ(readFile(path), "one\r\ntwo=2\r\n\r\n");
  ::chmod(path.c_str(), 0640);
  // The mode 0640 was set by hand, unlike the common 0644 of new files, so that a save that
  // replaces the file without carrying the mode over is noticed.
  l.Add("more");
  l.SaveToFile(path);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "a rewrite keeps the file's mode";

  TStringList back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.ToVector(), (std::vector<std::string>{"one", "two=2", "", "more"}));

  try {
    l.SaveToFile(dir.path().toStdString() + "/no/such/folder/x.txt");
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create file "), std::string::npos);
  }
}

TEST(StripOneCRTest, OneTrailingCROnlyIsRemoved) {
  EXPECT_EQ(std::string(StripOneCR("abc\r")), "abc");
  EXPECT_EQ(std::string(StripOneCR("abc\r\r")), "abc\r");
  EXPECT_EQ(std::string(StripOneCR("abc")), "abc");
  EXPECT_EQ(std::string(StripOneCR("\r")), "");
  EXPECT_EQ(std::string(StripOneCR("")), "");
}

// Only LF ends a line here, unlike SetText, where a lone CR does too. One CR before the LF or at
// the end of the bytes is dropped, so "\r" is one empty line while no bytes at all give no line.
TEST(SplitTextLinesTest, LfAndCrLfEndLinesAndALastLineCounts) {
  struct Case {
    std::string Bytes;
    std::vector<std::string> Lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"a\r\n\r\n\nb", {"a", "", "", "b"}},
      {"\n", {""}},
      {"mid\rdle\r\n", {"mid\rdle"}},  // a CR inside a line stays
      {"last\r", {"last"}},            // as does none at the very end
      {"\r", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.Bytes), c.Lines) << testing::PrintToString(c.Bytes);
}

}  // namespace
}  // namespace vemba
