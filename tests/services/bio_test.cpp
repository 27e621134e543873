// Bio files: what we write reads back, a stream as the class library
// writes it (with properties we do not use) reads, and damaged files of
// every kind are refused without touching the page.

#include "services/bio.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace vemba::test {
namespace {

// A component stream built by hand, byte by byte.
struct Stream {
  // The bytes so far. The builder methods append here and return the stream itself, so that calls
  // can be chained in file order.
  std::string B;
  Stream& Raw(const std::string& S) {
    B += S;
    return *this;
  }
  Stream& Byte(int V) {
    B += char(V);
    return *this;
  }
  // One length byte, then the text. A text over 255 bytes would wrap the length, so longer ones
  // are written with Int32 and Raw.
  Stream& Short(const std::string& S) {
    B += char(S.size());
    B += S;
    return *this;
  }
  // Low byte first: 300 becomes 2C 01 00 00. The casts to unsigned keep the shifts well defined
  // for negative values.
  Stream& Int32(int64_t V) {
    for (int i = 0; i < 4; ++i) B += char(uint8_t(uint64_t(V) >> (8 * i)));
    return *this;
  }
  Stream& Prop(const std::string& Name) { return Short(Name); }
  Stream& Int8(const std::string& Name, int V) { return Prop(Name).Byte(2).Byte(V); }
  // The low byte comes first, so 520 is stored as 08 02. Int8 would not hold it, as a signed byte
  // ends at 127.
  Stream& Int16(const std::string& Name, int V) {
    return Prop(Name).Byte(3).Byte(V & 0xff).Byte((V >> 8) & 0xff);
  }
  // Identifiers and strings have the same layout and differ only in the type byte, 7 against 6.
  Stream& Ident(const std::string& Name, const std::string& V) { return Prop(Name).Byte(7).Short(V); }
  Stream& Str(const std::string& Name, const std::string& V) { return Prop(Name).Byte(6).Short(V); }
};

// The memo and photo as the class library's writer stores them, with
// properties of every value kind the reader must step over.
std::string LibraryStyleBio(const std::string& PictureClass = "TBitmap",
                            const std::string& Bitmap = "BMxyz") {
  Stream s;
  s.Raw("TPF0").Short("TMemo").Short("BioMemo");
  s.Int8("Left", 116).Int8("Top", 4).Int16("Width", 520).Int16("Height", 300);
  s.Ident("Font.Charset", "DEFAULT_CHARSET").Ident("Font.Color", "clWindowText");
  // The negative height is stored in one byte, F3, so the reader has to extend the sign to get -13
  // back.
  s.Prop("Font.Height").Byte(2).Byte(uint8_t(-13));
  s.Str("Font.Name", "Times New Roman");
  // A set has no count: its names follow one another until an empty one ends it.
  s.Prop("Font.Style").Byte(11).Short("fsBold").Short("");
  // Type 1 opens a list whose values each bring their own type byte; the zero byte after the long
  // string closes it.
  s.Prop("Lines.Strings").Byte(1).Byte(6).Short("Real Name: Ann");
  // A wide string and a long string among the lines.
  s.Byte(18).Int32(3).Raw(std::string("A\0g\0e\0", 6));
  // With 300 characters this string needs the four-byte length, which a short string's single byte
  // cannot give.
  s.Byte(12).Int32(300).Raw(std::string(300, 'L'));
  s.Byte(0);
  s.Prop("ParentFont").Byte(8);
  s.Prop("ReadOnly").Byte(9);
  // The next three values have fixed sizes of 8, 10 and 8 bytes and no length field. Stepping over
  // one by a wrong size would make the reader take data for the next property name.
  s.Prop("Tag").Byte(19).Raw(std::string(8, '\0'));
  s.Prop("Ratio").Byte(5).Raw(std::string(10, '\0'));
  s.Prop("Weight").Byte(21).Raw(std::string(8, '\0'));
  s.Prop("Items").Byte(14).Byte(2).Byte(0).Short("Caption").Byte(6).Short("x").Byte(0).Byte(0);
  s.Ident("OnClick", "BioMemoClick");
  // The first zero ends the memo's properties, the second its empty list of children.
  s.Byte(0).Byte(0);
  // The photo starts with a signature of its own, and three more bytes stand before its class
  // name. The memo has none, so the reader must cope with both forms.
  s.Raw("TPF0").Byte(0xF2).Byte(2).Byte(1).Short("TImage").Short("Photo");
  s.Int8("Left", 5).Int8("Top", 5).Int8("Width", 100).Int8("Height", 125);
  Stream data;
  // Two lengths are nested here. The inner one counts the bitmap, the outer one also covers the
  // class name and the inner length: for the defaults 8 + 4 + 5 = 17 bytes. The damage test below
  // spoils each of them separately.
  data.Short(PictureClass).Int32(int64_t(Bitmap.size())).Raw(Bitmap);
  s.Prop("Picture.Data").Byte(10).Int32(int64_t(data.B.size())).Raw(data.B);
  s.Prop("Stretch").Byte(9);
  s.Byte(0).Byte(0);
  return s.B;
}

TEST(BioFile, WhatWeWriteReadsBack) {
  TBioPage page;
  // The lines cover an empty one, which must not be lost or end the list, one of 400 bytes that is
  // too long for a one-byte length, and bytes outside ASCII.
  page.Lines = {"Real Name: Bob", "", std::string(400, 'x'), "About Me: \xe9t\xe9"};
  page.MemoWidth = 480;
  page.MemoHeight = 250;
  page.FontName = "Courier New";
  page.FontSize = 11;
  page.Bitmap = "BM" + std::string(1000, '\x7f');
  const std::string bytes = WriteBioPage(page);
  EXPECT_EQ(bytes.substr(0, 4), "TPF0");
  TBioPage back;
  std::string error;
  ASSERT_TRUE(ReadBioPage(bytes, back, error)) << error;
  EXPECT_EQ(back.Lines, page.Lines);
  EXPECT_EQ(back.MemoWidth, 480);
  EXPECT_EQ(back.MemoHeight, 250);
  EXPECT_EQ(back.FontName, "Courier New");
  EXPECT_EQ(back.FontSize, 11);
  EXPECT_EQ(back.Bitmap, page.Bitmap);
  // Without a photo there is no picture data at all.
  page.Bitmap.clear();
  // The page read into still holds the photo of the first round, so an empty bitmap afterwards
  // shows that reading replaces old contents.
  ASSERT_TRUE(ReadBioPage(WriteBioPage(page), back, error));
  EXPECT_TRUE(back.Bitmap.empty());
  EXPECT_EQ(WriteBioPage(page).find("Picture.Data"), std::string::npos);
}

TEST(BioFile, AStreamAsTheClassLibraryWritesItReads) {
  TBioPage page;
  std::string error;
  ASSERT_TRUE(ReadBioPage(LibraryStyleBio(), page, error)) << error;
  // The wide string's length of 3 counts characters, not its six bytes, and it comes back as the
  // plain line "Age".
  EXPECT_EQ(page.Lines, (std::vector<std::string>{"Real Name: Ann", "Age", std::string(300, 'L')}));
  EXPECT_EQ(page.MemoLeft, 116);
  EXPECT_EQ(page.MemoTop, 4);
  EXPECT_EQ(page.MemoWidth, 520);
  EXPECT_EQ(page.MemoHeight, 300);
  EXPECT_EQ(page.FontName, "Times New Roman");
  // 13 * 72 / 96 is 9.75, and the fraction is dropped.
  EXPECT_EQ(page.FontSize, 9);  // 13 pixels at 96 dots per inch
  EXPECT_EQ(page.Bitmap, "BMxyz");
}

TEST(BioFile, AFontHeightOfAnySizeGivesAFontSizeInRange) {
  // The length byte 0x0b, the name, type 2 and the value -13, just as LibraryStyleBio writes them.
  // The literal is split after \x0b because the F of "Font" would otherwise be read as another hex
  // digit.
  const std::string shortHeight = std::string(
                                      "\x0b"
                                      "Font.Height\x02") +
                                  char(uint8_t(-13));
  const std::string bio = LibraryStyleBio();
  const size_t at = bio.find(shortHeight);
  ASSERT_NE(at, std::string::npos);
  // INT64_MIN has no positive counterpart in 64 bits, so a plain negation would overflow before
  // the range check. The height -16 is the ordinary case, 16 * 72 / 96 = 12, and zero is raised to
  // the smallest size.
  const struct {
    int64_t Height;
    int FontSize;
  } cases[] = {{INT64_MIN, MaxBioFont}, {INT64_MAX, MaxBioFont}, {-16, 12}, {0, MinBioFont}};
  for (const auto& c : cases) {
    // The same property with type 0x13 and an eight-byte value, low byte first, takes the place of
    // the one-byte form.
    std::string wide =
        "\x0b"
        "Font.Height\x13";
    for (int i = 0; i < 8; ++i) wide += char(uint8_t(uint64_t(c.Height) >> (8 * i)));
    TBioPage page;
    std::string error;
    // The replacement works on a fresh copy, so the position found once holds for every case.
    ASSERT_TRUE(ReadBioPage(std::string(bio).replace(at, shortHeight.size(), wide), page, error)) << error;
    EXPECT_EQ(page.FontSize, c.FontSize) << c.Height;
  }
}

TEST(BioFile, OnlyABitmapPhotoIsKept) {
  TBioPage page;
  std::string error;
  // A photo of another class is no error: the read succeeds, the picture is left out and the
  // memo's three lines are kept.
  ASSERT_TRUE(ReadBioPage(LibraryStyleBio("TJPEGImage", "\xff\xd8jpeg"), page, error)) << error;
  EXPECT_TRUE(page.Bitmap.empty());
  EXPECT_EQ(page.Lines.size(), 3u);
}

// Out-of-range sizes do not make a file damaged. The read succeeds, with the height of 5 raised to
// the lower limit and the other values brought down to their upper ones.
TEST(BioFile, SizesFromTheFileAreClamped) {
  TBioPage page;
  page.MemoWidth = 30000;
  page.MemoHeight = 5;
  page.MemoLeft = 32000;
  page.FontSize = 500;
  TBioPage back;
  std::string error;
  ASSERT_TRUE(ReadBioPage(WriteBioPage(page), back, error));
  EXPECT_EQ(back.MemoWidth, MaxBioWidth);
  EXPECT_EQ(back.MemoHeight, MinBioSize);
  EXPECT_EQ(back.MemoLeft, MaxBioOffset);
  EXPECT_EQ(back.FontSize, MaxBioFont);
}

TEST(BioFile, DamagedFilesAreRefusedAndChangeNothing) {
  const std::string good = LibraryStyleBio();
  // A valid start up to the property name "Lines", then 100 list openers with no end. A reader
  // that calls itself for each list needs a depth limit, or a small file could use up its stack.
  std::string deep = "TPF0";
  deep += char(5) + std::string("TMemo") + char(7) + std::string("BioMemo") + char(5) + std::string("Lines");
  for (int i = 0; i < 100; ++i) deep += char(1);  // lists in lists
  std::string hugeLength = good;
  // Adding 12, the length of the name, lands on the type byte, and the four length bytes follow
  // it. Setting the lower three to FF FF 7F claims 8388607 bytes, far more than the file holds.
  const size_t binary = hugeLength.find("Picture.Data") + 12;
  hugeLength[binary + 1] = char(0xff), hugeLength[binary + 2] = char(0xff),
                      hugeLength[binary + 3] = char(0x7f);
  std::string badBitmapSize = WriteBioPage([] {
    TBioPage p;
    p.Bitmap = "BMabc";
    return p;
  }());
  // The position just after the class name is the low byte of the bitmap's size. It goes from 5 to
  // 64 while the outer length stays right, so only a check of the inner size against its own data
  // can catch it.
  const size_t size = badBitmapSize.find("TBitmap") + 7;
  badBitmapSize[size] = char(0x40);
  struct Case {
    std::string Name, Bytes;
  } cases[] = {
      {"empty", ""},
      {"no signature", "TPF1" + good.substr(4)},
      {"second signature",
       good.substr(0, good.find("TPF0", 4)) + "XXXX" + good.substr(good.find("TPF0", 4) + 4)},
      {"wrong class",
       [&] {
         std::string b = good;
         // The new name has the same length as the old one, so the length byte before it still
         // fits and only the check of the class can fail.
         b.replace(b.find("TMemo"), 5, "TEdit");
         return b;
       }()},
      {"wrong photo name",
       [&] {
         std::string b = good;
         b.replace(b.find("Photo"), 5, "Image");
         return b;
       }()},
      {"unknown value type",
       [&] {
         std::string b = good;
         // Adding 10, the length of the name, lands on the type byte, which becomes a type the
         // reader does not know.
         b[b.find("ParentFont") + 10] = char(99);
         return b;
       }()},
      {"nested too deep", deep},
      {"binary past the end", hugeLength},
      {"bitmap size past its data", badBitmapSize},
      {"lines not a list",
       [&] {
         std::string b = good;
         // The type byte after the 13-letter name changes from list to one-byte integer.
         b[b.find("Lines.Strings") + 13] = char(2);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    TBioPage page;
    page.Lines = {"untouched"};
    std::string error;
    EXPECT_FALSE(ReadBioPage(c.Bytes, page, error)) << c.Name;
    EXPECT_FALSE(error.empty()) << c.Name;
    // Some of these files break only in the photo, after the memo has been read whole, so the page
    // may be filled only once the entire stream has passed.
    EXPECT_EQ(page.Lines, std::vector<std::string>{"untouched"}) << c.Name;
  }
  // Every cut of a good file is refused.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TBioPage page;
    std::string error;
    EXPECT_FALSE(ReadBioPage(good.substr(0, cut), page, error)) << cut;
  }
}

TEST(BioFile, FilesAreWrittenWholeAndReadBack) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/user.bio";
  TBioPage page;
  page.Lines = BioTemplateLines();
  std::string error;
  ASSERT_TRUE(SaveBioFile(path, page, error)) << error;
  TBioPage back;
  ASSERT_TRUE(LoadBioFile(path, back, error)) << error;
  EXPECT_EQ(back.Lines,
            (std::vector<std::string>{"Real Name:", "Age:", "Location:", "Occupation:", "About Me:"}));
  // Saving does not create missing folders: it reports failure, and so does loading a file that
  // does not exist.
  EXPECT_FALSE(SaveBioFile(dir.path().toStdString() + "/no/such/folder.bio", page, error));
  EXPECT_FALSE(LoadBioFile(dir.path().toStdString() + "/missing.bio", back, error));
}

}  // namespace
}  // namespace vemba::test
