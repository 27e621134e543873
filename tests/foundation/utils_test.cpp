/*
 * Checks the text scanners, the number conversion, the scrambling of strings and the file
 * routines. The cursor scanners move a pointer through text they leave alone, while the string
 * scanners cut the text in place, so their tables record both the piece returned and what remains.
 * The file tests share a fixture that gives each test its own folder under /tmp. They look at the
 * disk as well as at the error text, because a failed copy or move must leave the existing files
 * as they were.
 */
#include "foundation/utils.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vemba {
namespace {

using namespace std::string_literals;

// The one test of a numeric host, shared by the socket components, the
// address masks, the connection and the USERHOST look-ups.
TEST(IsDigitsAndDots, HoldsForNonEmptyTextOfDigitsAndDotsOnly) {
  // Only the characters count, not the form of an address: "..." and "1234" pass, while one
  // trailing blank is enough to refuse.
  struct Case {
    const char* text;
    bool numeric;
  } cases[] = {
      {"1.2.3.4", true}, {"127.0.0.1", true}, {"1234", true},         {"1", true},
      {"...", true},     {"", false},         {"1.2.3.a", false},     {"1.2.3.4 ", false},
      {"::1", false},    {"-1.2", false},     {"irc.example", false}, {"10.0.0.1 ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDigitsAndDots(c.text), c.numeric) << c.text;
  // The text is a four-character string with the NUL inside it. A check that stopped at the first
  // NUL would see "1.2" and accept it.
  EXPECT_FALSE(IsDigitsAndDots("1.2\0"s)) << "a NUL is no digit";
}

// --- Cursor scanners -------------------------------------------------------------

struct CursorStep {
  std::string Token;
  std::string Rest;  // what the cursor stands on afterwards
};

// Calls one of the two scanners a fixed number of times and records each token with the text left
// over. Calls may exceed the number of tokens, which shows that a cursor at the end stays there
// and yields empty tokens. The cursor points into Text, so Text must not change during the walk.
std::vector<CursorStep> Walk(const std::string& Text, const TCharSet& Delims, int Calls, bool Quoted) {
  std::vector<CursorStep> steps;
  const char* cursor = Text.c_str();
  for (int i = 0; i < Calls; ++i) {
    std::string token = Quoted ? NextQuotedToken(cursor, Delims) : NextToken(cursor, Delims);
    // The cursor becomes a string here, which copies the rest of the text up to the NUL, so the
    // recorded step does not depend on later moves.
    steps.push_back({token, cursor});
    EXPECT_GE(cursor, Text.c_str());
    EXPECT_LE(cursor, Text.c_str() + Text.size()) << "cursor ran past the terminating NUL";
  }
  return steps;
}

struct CursorCase {
  const char* Name;
  std::string Text;
  TCharSet Delims;
  bool Quoted;
  std::vector<CursorStep> Steps;
};

// A token ends at the first delimiter, and then the whole run of delimiters is passed. "  JOIN #a"
// therefore yields an empty token first and leaves "JOIN #a", while "a,,,b" yields "a" and leaves
// "b". A quote matters only as the first character of a token.
TEST(CursorScanners, TokensAndCursorPositions) {
  const std::vector<CursorCase> cases = {
      {"leading blanks give an empty token first",
       "  JOIN #a",
       WordDelims,
       false,
       {{"", "JOIN #a"}, {"JOIN", "#a"}, {"#a", ""}, {"", ""}, {"", ""}}},
      {"only the listed delimiters split", "a b,c", {','}, false, {{"a b", "c"}, {"c", ""}}},
      {"a run of delimiters is passed as one", "a,,,b", {','}, false, {{"a", "b"}, {"b", ""}}},
      {"a set without NUL still stops at the end", "abc", {','}, false, {{"abc", ""}, {"", ""}}},
      {"empty text", "", WordDelims, false, {{"", ""}, {"", ""}}},
      {"quoted token keeps its delimiters", "\"x,y\",z", {','}, true, {{"x,y", "z"}, {"z", ""}}},
      {"missing closing quote ends on NUL", "\"x,y", {','}, true, {{"x,y", ""}, {"", ""}}},
      {"empty quotes", "\"\",a", {','}, true, {{"", "a"}, {"a", ""}}},
      {"unquoted text is a plain token", "ab,\"c\"", {','}, true, {{"ab", "\"c\""}, {"c", ""}}},
      {"quote inside a plain token is ordinary", "a\"b,c", {','}, true, {{"a\"b", "c"}}},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The number of expected steps decides how often the scanner is called, so got and Steps have
    // the same length and share the index below.
    std::vector<CursorStep> got = Walk(c.Text, c.Delims, static_cast<int>(c.Steps.size()), c.Quoted);
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      EXPECT_EQ(got[i].Token, c.Steps[i].Token) << "call " << i;
      EXPECT_EQ(got[i].Rest, c.Steps[i].Rest) << "call " << i;
    }
  }
}

TEST(CursorScanners, SkipDelimitersStopsAtNulEvenWhenNulIsInTheSet) {
  std::string text = " ,  x";
  const char* cursor = text.c_str();
  SkipDelimiters(cursor, {' ', ','});
  EXPECT_STREQ(cursor, "x");
  std::string blanks = "   ";
  cursor = blanks.c_str();
  // With NUL in the set, a loop that tested membership alone would run over the terminator into
  // foreign memory. The second call starts on the terminator and must not move.
  SkipDelimiters(cursor, {'\0', ' '});
  EXPECT_EQ(cursor, blanks.c_str() + 3);
  SkipDelimiters(cursor, {'\0', ' '});
  EXPECT_EQ(cursor, blanks.c_str() + 3);
}

// --- String scanners --------------------------------------------------------------

struct CutCase {
  const char* Name;
  std::string Text;
  TCharSet Delims;
  // Stays empty in the table for TrimLeftSet, which returns no word and is compared by Rest alone.
  std::string Word;
  std::string Rest;
};

// The word ends at the first delimiter and the run after it is dropped, so "PRIVMSG  #a :hi"
// leaves "#a :hi". A leading delimiter gives an empty word, which a caller cannot tell from empty
// text by the word alone. The scanner goes by the length of the string, so a NUL splits only when
// the set contains it.
TEST(StringScanners, CutFirstWord) {
  const std::vector<CutCase> cases = {
      {"word and trimmed rest", "PRIVMSG  #a :hi", WordDelims, "PRIVMSG", "#a :hi"},
      {"last word empties the text", "word", WordDelims, "word", ""},
      {"leading delimiter gives an empty word", " word", WordDelims, "", "word"},
      {"empty text", "", WordDelims, "", ""},
      {"only delimiters", "   ", WordDelims, "", ""},
      {"NUL outside the set is an ordinary character", "a\0b c"s, {' '}, "a\0b"s, "c"},
      {"NUL in the set splits", "a\0\0b"s, WordDelims, "a", "b"},
      {"8-bit characters are ordinary", "\xe9t\xe9 x", WordDelims, "\xe9t\xe9", "x"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The scanner shortens its argument, so it works on a copy of the constant case.
    std::string s = c.Text;
    EXPECT_EQ(CutFirstWord(s, c.Delims), c.Word);
    EXPECT_EQ(s, c.Rest);
  }
}

// Trimming stops at the first character outside the set and leaves the right end alone, so "  a b
// " becomes "a b ".
TEST(StringScanners, TrimLeftSet) {
  const std::vector<CutCase> cases = {
      {"blanks go", "  a b ", WordDelims, "", "a b "},
      {"NUL stays when it is not in the set", "\0 a"s, {' '}, "", "\0 a"s},
      {"NUL goes when it is in the set", "\0 \0a"s, WordDelims, "", "a"},
      {"all delimiters", " \0 "s, WordDelims, "", ""},
      {"nothing to trim", "abc", WordDelims, "", "abc"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string s = c.Text;
    TrimLeftSet(s, c.Delims);
    EXPECT_EQ(s, c.Rest);
  }
}

// --- LeadingNumber and the two small ones ---------------------------------------

TEST(LeadingNumber, RunTimeConversionRules) {
  // Despite the name, the whole text has to be a number: "12abc" and "12 " give 0. Leading blanks
  // are allowed but a tab is not, and '$' starts a hexadecimal number that takes no sign. Values
  // outside 32 bits give 0 instead of wrapping, so "$80000000" does not turn negative. Leading
  // zeros do not count towards the limit.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"42", 42},
      {"  -7", -7},
      {"+5", 5},
      {"$1f", 31},
      {"$1F", 31},
      {"  $ff", 255},
      {"12abc", 0},
      {"12 ", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"+", 0},
      {"$", 0},
      {"-$1f", 0},
      {"$-1", 0},
      {"0x1f", 0},
      {"1 2", 0},
      {"\t5", 0},
      {"5\0"s, 0},
      {"0000000000000000000042", 42},
      {"-0", 0},
      {"99999999999", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", 0},
      {"$FFFFFFFF", 0},
      {"$00000000000000001", 1},
      {"99999999999999999999999999999999", 0},
  };
  // As 0 stands for both a real zero and unusable text, a caller cannot tell the two apart from
  // the result.
  for (const auto& [text, value] : cases) EXPECT_EQ(LeadingNumber(text), value) << '"' << text << '"';
}

TEST(SmallRoutines, MaxAndMinOfTwo) {
  EXPECT_EQ(MaxInt2(3, -4), 3);
  EXPECT_EQ(MaxInt2(-4, 3), 3);
  EXPECT_EQ(MinInt2(3, -4), -4);
  EXPECT_EQ(MinInt2(-4, 3), -4);
  // Comparing by subtraction would overflow with this pair, because the difference does not fit
  // into 32 bits.
  EXPECT_EQ(MaxInt2(INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(MinInt2(7, 7), 7);
}

// --- Scramble ---------------------------------------------------------------------------

TEST(Scramble, RoundTripsEveryByteValue) {
  // All 256 values are in the string, the NUL included, so a routine that stopped at a NUL would
  // fail the size check.
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::string scrambled = ScrambleString(all);
  ASSERT_EQ(scrambled.size(), all.size());
  EXPECT_NE(scrambled, all);
  EXPECT_EQ(UnscrambleString(scrambled), all);
  // Each byte moves up by ScrambleShift and wraps at 256. The cast to unsigned char matters where
  // char is signed, since bytes from 128 up would otherwise compare as negative numbers.
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(static_cast<unsigned char>(scrambled[static_cast<size_t>(c)]), (c + ScrambleShift) % 256);
  EXPECT_EQ(ScrambleString(""), "");
}

// Scrambled text has to survive being stored as a profile value, so no result may be a control
// character, a blank or a quote. This ties down ScrambleShift: 0x20 has to land beyond the
// apostrophe at 0x27, and 0xF4 must not wrap past 0xFF. Modulo 256, only shifts from 8 to 11 do
// both.
TEST(Scramble, TextWithoutControlsNeverBecomesWhatProfileValuesLose) {
  // Every byte a UTF-8 text without control characters can hold.
  for (int c = 0x20; c <= 0xF4; ++c) {
    unsigned char s = static_cast<unsigned char>(ScrambleString(std::string(1, static_cast<char>(c)))[0]);
    EXPECT_GT(s, 0x20) << "character " << c << " scrambles into a control character or a blank";
    EXPECT_NE(s, '"') << c;
    EXPECT_NE(s, '\'') << c;
  }
  std::string utf8 = "\xC3\x8A\xC4\x8D\xD1\x8A\xD1\x8D p\xC3\xA4ss";
  EXPECT_EQ(UnscrambleString(ScrambleString(utf8)), utf8);
}

// --- Files -------------------------------------------------------------------------------

class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char templ[] = "/tmp/vemba_utils_XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    Dir = templ;
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed clean-up here instead of throwing out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
  static void Write(const std::string& P, const std::string& Data) {
    std::ofstream f(P, std::ios::binary);
    f << Data;
  }
  // A file that cannot be opened reads as empty, so where absence matters the tests ask Exists as
  // well.
  static std::string Read(const std::string& P) {
    std::ifstream f(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  static bool Exists(const std::string& P) { return ::access(P.c_str(), F_OK) == 0; }
  static std::string Bytes(size_t N) {
    std::string s(N, '\0');
    // i * 7 alone repeats every 256 bytes, and adding i / 256 makes neighbouring blocks differ.
    // Byte 0 is 0 and byte 8192 is 32, so a buffer copied twice or left out shows up in the
    // comparison.
    for (size_t i = 0; i < N; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
  }
  // Runs F and returns the message of the exception of type E it raises.
  template <class E, class F>
  static std::string MessageOf(F Fn) {
    // The handler for E comes before the one for std::exception, which would otherwise catch it
    // first. An exception of another type returns a marked text, so the comparison fails and shows
    // what was raised.
    try {
      Fn();
    } catch (const E& e) {
      return e.what();
    } catch (const std::exception& e) {
      return std::string("wrong exception: ") + e.what();
    }
    return "no exception";
  }
  std::string Dir;
};

TEST_F(FileOps, CopiesWholeFilesAroundTheBufferSize) {
  // The sizes lie just below, on and just above 8192, where an off-by-one in a copying loop would
  // show. The last one needs three full buffers and a short one, and size 0 must still create the
  // target.
  for (size_t size : {size_t{0}, size_t{1}, size_t{8191}, size_t{8192}, size_t{8193}, size_t{3 * 8192 + 5}}) {
    SCOPED_TRACE(size);
    std::string data = Bytes(size);
    Write(Path("src.bin"), data);
    CopyFileTo(Path("src.bin"), Path("dst.bin"));
    EXPECT_EQ(Read(Path("dst.bin")), data);
    EXPECT_EQ(FileSizeOf(Path("dst.bin")), static_cast<int64_t>(size));
  }
}

TEST_F(FileOps, CopyReplacesAnExistingLongerFile) {
  Write(Path("src"), "short");
  // The old target is longer than the source, so any of its bytes left behind would follow
  // "short".
  Write(Path("dst"), std::string(20000, 'x'));
  CopyFileTo(Path("src"), Path("dst"));
  EXPECT_EQ(Read(Path("dst")), "short");
}

TEST_F(FileOps, ACopyThatFailsOnAFullDiskLeavesTheExistingFileWhole) {
  Write(Path("src"), Bytes(3 * 8192));
  Write(Path("dst"), "the old file");
  ::chmod(Path("dst").c_str(), 0640);
  // Each budget makes the disk run full at another point: at once, within the first buffer, after
  // exactly one buffer, and one byte before the end of the 24576.
  for (long budget : {0L, 100L, 8192L, 3L * 8192 - 1}) {
    test::FullDisk full(budget);
    EXPECT_EQ(MessageOf<EWriteError>([&] { CopyFileTo(Path("src"), Path("dst")); }),
              "Cannot write file " + Path("dst"))
        << budget;
    EXPECT_EQ(Read(Path("dst")), "the old file") << budget;
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Dir))
    names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dst", "src"})) << "no temporary file is left behind";

  // Once the disk has room the copy replaces the file and keeps its mode.
  CopyFileTo(Path("src"), Path("dst"));
  EXPECT_EQ(Read(Path("dst")), Bytes(3 * 8192));
  struct stat st {};
  ASSERT_EQ(::stat(Path("dst").c_str(), &st), 0);
  // The mode comes from the chmod on the old target, so a copy that puts a new file in its place
  // has to carry the mode over.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FileOps, CopyIntoAFolderWithOrWithoutTrailingSlash) {
  std::filesystem::create_directory(Path("dir"));
  Write(Path("a.txt"), "alpha");
  for (const std::string& dest : {Path("dir/"), Path("dir")}) {
    SCOPED_TRACE(dest);
    // Removes the copy from the previous pass, which could otherwise hide a second copy that did
    // nothing.
    std::filesystem::remove(Path("dir/a.txt"));
    CopyFileTo(Path("a.txt"), dest);
    EXPECT_EQ(Read(Path("dir/a.txt")), "alpha");
  }
  EXPECT_EQ(Read(Path("a.txt")), "alpha");
}

// Opening the target for writing would empty the source if both are one file, so this has to be
// noticed beforehand. Comparing paths is not enough: the hard link has a name of its own, and the
// folder itself leads back to the source once the file name is added.
TEST_F(FileOps, CopyOntoItselfRaisesAndKeepsTheSource) {
  std::string data = Bytes(10000);
  Write(Path("self.bin"), data);
  std::filesystem::create_directory(Path("sub"));
  ASSERT_EQ(::link(Path("self.bin").c_str(), Path("hard.bin").c_str()), 0);
  ASSERT_EQ(::symlink(Path("self.bin").c_str(), Path("soft.bin").c_str()), 0);
  const std::vector<std::string> sameFile = {
      Path("self.bin"), Path("sub/../self.bin"), Path("hard.bin"), Path("soft.bin"), Dir, Dir + "/"};
  for (const std::string& dest : sameFile) {
    SCOPED_TRACE(dest);
    std::string msg = MessageOf<EFCreateError>([&] { CopyFileTo(Path("self.bin"), dest); });
    EXPECT_EQ(msg.rfind("Cannot create file ", 0), 0u) << msg;
    EXPECT_EQ(Read(Path("self.bin")), data);
  }
}

TEST_F(FileOps, CopyErrorsCarryTheExactMessages) {
  EXPECT_EQ(MessageOf<EFOpenError>([&] { CopyFileTo(Path("missing"), Path("x")); }),
            "Cannot open file " + Path("missing"));
  std::filesystem::create_directory(Path("dir"));
  // A folder can be opened for reading on Linux, so the routine has to refuse it as a source
  // explicitly.
  EXPECT_EQ(MessageOf<EFOpenError>([&] { CopyFileTo(Path("dir"), Path("x")); }),
            "Cannot open file " + Path("dir"));
  // Both failures above concern the source, and neither may leave an empty target behind.
  EXPECT_FALSE(Exists(Path("x")));
  Write(Path("src"), "data");
  EXPECT_EQ(MessageOf<EFCreateError>([&] { CopyFileTo(Path("src"), Path("nofolder/x")); }),
            "Cannot create file " + Path("nofolder/x"));
}

// Opening a FIFO blocks until the other end is opened too, so a plain open would hang on either
// side of the copy. The refusal uses the ordinary open and create errors, and the FIFO stays in
// place.
TEST_F(FileOps, FifosNeitherHangNorCount) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  Write(Path("src"), "data");
  EXPECT_EQ(MessageOf<EFOpenError>([&] { CopyFileTo(Path("fifo"), Path("x")); }),
            "Cannot open file " + Path("fifo"));
  EXPECT_EQ(MessageOf<EFCreateError>([&] { CopyFileTo(Path("src"), Path("fifo")); }),
            "Cannot create file " + Path("fifo"));
  EXPECT_TRUE(Exists(Path("fifo")));
  EXPECT_FALSE(Exists(Path("x")));
}

TEST_F(FileOps, FailedWriteRaisesAndLeavesNoPartialFile) {
  // /dev/full takes the open and refuses every write with ENOSPC.
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Write(Path("src"), Bytes(20000));
  EXPECT_EQ(MessageOf<EWriteError>([&] { CopyFileTo(Path("src"), "/dev/full"); }),
            "Cannot write file /dev/full");
  EXPECT_TRUE(Exists("/dev/full")) << "a device named as the target must never be removed";
  EXPECT_EQ(Read(Path("src")), Bytes(20000));
}

// A target that is a folder receives the file under its old name, with or without the trailing
// slash, as with CopyFileTo.
TEST_F(FileOps, MoveRenamesAndAppliesTheFolderRule) {
  Write(Path("a.txt"), "alpha");
  MoveFileTo(Path("a.txt"), Path("b.txt"));
  EXPECT_FALSE(Exists(Path("a.txt")));
  EXPECT_EQ(Read(Path("b.txt")), "alpha");
  std::filesystem::create_directory(Path("dir"));
  MoveFileTo(Path("b.txt"), Path("dir"));
  EXPECT_EQ(Read(Path("dir/b.txt")), "alpha");
  MoveFileTo(Path("dir/b.txt"), Path("dir/"));
  EXPECT_EQ(Read(Path("dir/b.txt")), "alpha") << "a move onto itself keeps the file";
}

// The target folder does not exist either, yet the error names the source: a source that is absent
// or read-only is reported before any trouble with the target.
TEST_F(FileOps, MoveOfAMissingOrReadOnlySourceRaisesCantMove) {
  EXPECT_EQ(MessageOf<EFCantMove>([&] { MoveFileTo(Path("missing"), Path("nofolder/x")); }),
            "Cannot move file " + Path("missing"));
  Write(Path("ro"), "keep");
  ::chmod(Path("ro").c_str(), 0444);
  EXPECT_EQ(MessageOf<EFCantMove>([&] { MoveFileTo(Path("ro"), Path("nofolder/x")); }),
            "Cannot move file " + Path("ro"));
  EXPECT_EQ(Read(Path("ro")), "keep");
}

TEST_F(FileOps, MoveThatCannotCopyKeepsItsSource) {
  Write(Path("src"), "precious");
  // With a writable source the same target raises the create error instead, and it names the
  // target.
  EXPECT_EQ(MessageOf<EFCreateError>([&] { MoveFileTo(Path("src"), Path("nofolder/x")); }),
            "Cannot create file " + Path("nofolder/x"));
  EXPECT_EQ(Read(Path("src")), "precious");

  // Across file systems the rename fails with EXDEV and the copy then fails
  // on the full device: the source must survive.
  struct stat dev {
  }, tmp{};
  // The test needs two file systems. On a single one the rename could succeed and put the file in
  // the place of the device.
  if (::stat("/dev/full", &dev) != 0 || ::stat(Dir.c_str(), &tmp) != 0 || dev.st_dev == tmp.st_dev)
    GTEST_SKIP() << "/dev/full is not on another file system here";
  EXPECT_EQ(MessageOf<EWriteError>([&] { MoveFileTo(Path("src"), "/dev/full"); }),
            "Cannot write file /dev/full");
  EXPECT_EQ(Read(Path("src")), "precious");
  EXPECT_TRUE(Exists("/dev/full"));
}

TEST_F(FileOps, MoveAcrossFileSystemsCopiesAndDeletes) {
  struct stat shm {
  }, tmp{};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(Dir.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no writable second file system at /dev/shm";
  char templ[] = "/dev/shm/vemba_move_XXXXXX";
  ASSERT_NE(::mkdtemp(templ), nullptr);
  std::string other = templ;
  // 30000 bytes take more than one buffer, so the copy behind the move is tested over several
  // rounds.
  std::string data = Bytes(30000);
  Write(Path("far.bin"), data);
  MoveFileTo(Path("far.bin"), other + "/");
  EXPECT_EQ(Read(other + "/far.bin"), data);
  EXPECT_FALSE(Exists(Path("far.bin")));
  std::error_code ec;
  // This folder lies outside Dir, so TearDown does not reach it.
  std::filesystem::remove_all(other, ec);
}

TEST_F(FileOps, SizeAndAttributes) {
  Write(Path("f"), "12345");
  Write(Path(".hidden"), "");
  Write(Path("ro"), "x");
  ::chmod(Path("ro").c_str(), 0444);
  std::filesystem::create_directory(Path("d"));

  EXPECT_EQ(FileSizeOf(Path("f")), 5);
  EXPECT_EQ(FileSizeOf(Path(".hidden")), 0);
  // -1 means there is no such file, which keeps it apart from an empty file or a folder, both of
  // which give 0.
  EXPECT_EQ(FileSizeOf(Path("missing")), -1);
  EXPECT_EQ(FileSizeOf(""), -1);
  EXPECT_EQ(FileSizeOf(Path("d")), 0);

  struct AttrCase {
    std::string Name;
    uint16_t Attr;
    bool Has;
  };
  // The answer is true only if all the requested bits are set: the read-only file passes with
  // faReadOnly | faArchive and fails with faReadOnly | faDirectory. A request for 0 is therefore
  // true for an existing file. A leading dot means hidden, except in "." and "..". For a missing
  // file the last row expects true for six attributes at once, so a caller has to establish that
  // the file exists first, for instance through FileSizeOf.
  const std::vector<AttrCase> cases = {
      {Path("f"), faArchive, true},
      {Path("f"), faDirectory, false},
      {Path("f"), faReadOnly, false},
      {Path("f"), faHidden, false},
      {Path("f"), 0, true},
      {Path("ro"), faReadOnly, true},
      {Path("ro"), faReadOnly | faArchive, true},
      {Path("ro"), faReadOnly | faDirectory, false},
      {Path(".hidden"), faHidden | faArchive, true},
      {Path("d"), faDirectory, true},
      {Path("d/"), faDirectory, true},
      {Path("d"), faArchive, false},
      {Path("d/."), faHidden, false},
      {Path("d/.."), faHidden, false},
      {Path("missing"), faDirectory | faReadOnly | faHidden | faArchive | faSysFile | faVolumeID, true},
  };
  for (const AttrCase& c : cases) EXPECT_EQ(FileHasAttr(c.Name, c.Attr), c.Has) << c.Name << " " << c.Attr;
}

}  // namespace
}  // namespace vemba
