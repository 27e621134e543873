/*
 * Reads and writes a bio page as two component streams laid end to end, a TMemo named BioMemo and
 * then a TImage named Photo. Reading goes from LoadBioFile to ReadBioPage, where a TReader moves
 * one position through the bytes and hands each root property to a callback that fills a working
 * copy of the page. Malformed input throws TBadBio, which ReadBioPage turns into false and a
 * reason. WriteBioPage builds the same order of components through TWriter, and SaveBioFile puts
 * the result on disk.
 */
#include "services/bio.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace vemba {
namespace {

// The position of each name is its type byte in the stream, from vaNull at 0 to vaDouble at 21, so
// inserting or reordering names changes what is read and written.
enum TValueType : uint8_t {
  vaNull = 0,
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,
  vaCurrency,
  vaDate,
  vaWString,
  vaInt64,
  vaUTF8String,
  vaDouble
};

constexpr size_t MaxFileSize = 16u << 20;
constexpr int MaxDepth = 16;
// Applies to each loop by itself, not to the file as a whole.
constexpr size_t MaxItems = 100000;

// Thrown from any depth of the reader and caught only in ReadBioPage, where Why becomes the
// caller's Error.
struct TBadBio {
  std::string Why;
};

// A value as far as the two components need it.
struct TValue {
  // For floating-point values and sets this is all that is kept; their bytes are read and dropped.
  // True and false also differ only here.
  uint8_t Type = vaNull;
  int64_t Int = 0;
  std::string Text;  // strings, identifiers, binary data
  std::vector<TValue> Items;
};

// Keeps a reference to the bytes, so the string must outlive the reader. P moves only after Need
// has confirmed that enough bytes remain.
class TReader {
 public:
  explicit TReader(const std::string& Bytes) : B(Bytes) {}
  size_t Left() const { return B.size() - P; }
  bool AtEnd() const { return P >= B.size(); }

  uint8_t Byte() {
    Need(1);
    return static_cast<uint8_t>(B[P++]);
  }
  std::string Bytes(size_t Count) {
    Need(Count);
    std::string s = B.substr(P, Count);
    P += Count;
    return s;
  }
  // Reads Count bytes, 1 to 8, lowest first, as a signed number. The single byte 0xFE gives 254;
  // its bit 7 is set, so bits 8 to 63 are filled and the result is -2. With 8 bytes the fill is
  // skipped, because a shift by 64 is undefined.
  int64_t Little(int Count) {
    Need(size_t(Count));
    uint64_t v = 0;
    for (int i = 0; i < Count; ++i) v |= uint64_t(uint8_t(B[P + size_t(i)])) << (8 * i);
    P += size_t(Count);
    // Sign-extend from Count bytes.
    if (Count < 8 && (v >> (8 * Count - 1)) & 1) v |= ~uint64_t(0) << (8 * Count);
    return static_cast<int64_t>(v);
  }
  std::string ShortString() { return Bytes(Byte()); }
  // The length is compared with what is left after its own four bytes. One of 2^31 or more reads
  // as negative and is refused too.
  size_t Length32() {
    const int64_t n = Little(4);
    if (n < 0 || uint64_t(n) > Left()) throw TBadBio{"a length past the end of the file"};
    return size_t(n);
  }

  // Reads the type byte and then exactly the bytes of that type. List items recurse with Depth +
  // 1, and a depth of 17 throws, which bounds the stack a file can use.
  TValue Value(int Depth) {
    if (Depth > MaxDepth) throw TBadBio{"values nested too deep"};
    TValue v;
    v.Type = Byte();
    switch (v.Type) {
      case vaNull:
      case vaNil:
      case vaFalse:
      case vaTrue:
        break;
      case vaInt8:
        v.Int = Little(1);
        break;
      case vaInt16:
        v.Int = Little(2);
        break;
      case vaInt32:
        v.Int = Little(4);
        break;
      case vaInt64:
        v.Int = Little(8);
        break;
      // The number is not needed, but its bytes must be passed over or the next property name
      // would be read from the middle of it.
      case vaSingle:
        Bytes(4);
        break;
      case vaExtended:
        Bytes(10);
        break;
      case vaCurrency:
      case vaDate:
      case vaDouble:
        Bytes(8);
        break;
      case vaString:
      case vaIdent:
        v.Text = ShortString();
        break;
      case vaLString:
      case vaUTF8String:
      case vaBinary:
        v.Text = Bytes(Length32());
        break;
      case vaWString: {
        const int64_t chars = Little(4);
        // Counts two-byte units, so it is compared with half of what is left; this also keeps the
        // doubling below in range.
        if (chars < 0 || uint64_t(chars) > Left() / 2) throw TBadBio{"a length past the end of the file"};
        const std::string raw = Bytes(size_t(chars) * 2);
        v.Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.data()), qsizetype(chars))
                     .toUtf8()
                     .toStdString();
        break;
      }
      case vaSet:
        // A set is a run of short strings closed by an empty one; the members are dropped.
        for (size_t n = 0;; ++n) {
          if (n > MaxItems) throw TBadBio{"too many set members"};
          std::string member = ShortString();
          if (member.empty()) break;
        }
        break;
      case vaList:
        for (size_t n = 0;; ++n) {
          if (n > MaxItems) throw TBadBio{"too many list items"};
          Need(1);
          // Looks at the byte without taking it: zero closes the list, anything else is the type
          // byte that the nested Value call must read itself.
          if (uint8_t(B[P]) == vaNull) {
            ++P;
            break;
          }
          v.Items.push_back(Value(Depth + 1));
        }
        break;
      case vaCollection:
        for (size_t n = 0;; ++n) {
          if (n > MaxItems) throw TBadBio{"too many collection items"};
          Need(1);
          const uint8_t t = uint8_t(B[P]);
          if (t == vaNull) {
            ++P;
            break;
          }
          if (t == vaInt8 || t == vaInt16 || t == vaInt32) Value(Depth + 1);
          Properties(Depth + 1, nullptr);
        }
        break;
      default:
        throw TBadBio{"an unknown value type " + std::to_string(v.Type)};
    }
    return v;
  }

  // Name, value pairs up to the empty name.
  void Properties(int Depth, const std::function<void(const std::string&, TValue&)>* Each) {
    for (size_t n = 0;; ++n) {
      if (n > MaxItems) throw TBadBio{"too many properties"};
      const std::string name = ShortString();
      if (name.empty()) return;
      // Read even when nobody listens, since only decoding the value shows where the next name
      // starts.
      TValue v = Value(Depth);
      if (Each) (*Each)(name, v);
    }
  }

  // One component: its header, properties and (skipped) children.
  void Component(int Depth, std::string& Class, std::string& Name,
                 const std::function<void(const std::string&, TValue&)>* Each) {
    if (Depth > MaxDepth) throw TBadBio{"components nested too deep"};
    Need(1);
    // A first byte from 0xF0 up is a prefix with flags, not the length of the class name. 0xF2,
    // for instance, has flag 2 set, so an integer value comes before the class name.
    if ((uint8_t(B[P]) & 0xF0) == 0xF0) {
      const uint8_t flags = Byte() & 0x0F;
      if (flags & 2) {  // a child's position
        const TValue pos = Value(Depth);
        if (pos.Type != vaInt8 && pos.Type != vaInt16 && pos.Type != vaInt32)
          throw TBadBio{"a bad child position"};
      }
    }
    Class = ShortString();
    Name = ShortString();
    Properties(Depth, Each);
    for (size_t n = 0;; ++n) {
      if (n > MaxItems) throw TBadBio{"too many child components"};
      Need(1);
      // Zero closes the children. Any other byte belongs to the next child and stays unread for
      // the nested call.
      if (uint8_t(B[P]) == 0) {
        ++P;
        return;
      }
      std::string c, m;
      // Children get no callback, so a nested property called "Left" or "Width" cannot change the
      // page.
      Component(Depth + 1, c, m, nullptr);
    }
  }

 private:
  void Need(size_t Count) const {
    // Compared with Left() rather than by adding Count to P, as that sum could wrap for a huge
    // Count.
    if (Count > Left()) throw TBadBio{"the file ends inside a component"};
  }
  const std::string& B;
  size_t P = 0;
};

bool SameText(const std::string& A, const char* B) {
  return QString::fromStdString(A).compare(B, Qt::CaseInsensitive) == 0;
}

bool IsInteger(const TValue& V) {
  return V.Type == vaInt8 || V.Type == vaInt16 || V.Type == vaInt32 || V.Type == vaInt64;
}

// Clamps in 64 bits and narrows afterwards. Narrowed first, 2^32 + 5 would turn into 5 instead of
// High.
int Clamp(int64_t V, int Low, int High) { return int(std::clamp<int64_t>(V, Low, High)); }

// --- Writing ---------------------------------------------------------------------

class TWriter {
 public:
  std::string Out;
  void Byte(uint8_t B) { Out += char(B); }
  // Lowest byte first, the counterpart of TReader::Little: -2 in one byte is written as 0xFE and
  // reads back as -2.
  void Little(int64_t V, int Count) {
    for (int i = 0; i < Count; ++i) Out += char(uint8_t(uint64_t(V) >> (8 * i)));
  }
  // The length is a single byte, so longer text is cut to 255 bytes; StringValue takes another
  // type before that happens.
  void ShortString(const std::string& S) {
    const std::string cut = S.substr(0, 255);
    Byte(uint8_t(cut.size()));
    Out += cut;
  }
  void Name(const std::string& N) { ShortString(N); }
  // Picks the smallest type that holds the value: 100 takes one byte, 300 becomes vaInt16 with the
  // bytes 2C 01. Nothing wider than 32 bits is written, which is enough for the int-sized page
  // fields.
  void Int(const std::string& N, int64_t V) {
    Name(N);
    if (V >= -128 && V <= 127) {
      Byte(vaInt8);
      Little(V, 1);
    } else if (V >= -32768 && V <= 32767) {
      Byte(vaInt16);
      Little(V, 2);
    } else {
      Byte(vaInt32);
      Little(V, 4);
    }
  }
  void Ident(const std::string& N, const std::string& V) {
    Name(N);
    Byte(vaIdent);
    ShortString(V);
  }
  void StringValue(const std::string& V) {
    if (V.size() <= 255) {
      Byte(vaString);
      ShortString(V);
    } else {
      Byte(vaLString);
      Little(int64_t(V.size()), 4);
      Out += V;
    }
  }
  void String(const std::string& N, const std::string& V) {
    Name(N);
    StringValue(V);
  }
  void Bool(const std::string& N, bool V) {
    Name(N);
    Byte(V ? vaTrue : vaFalse);
  }
};

}  // namespace

std::vector<std::string> BioTemplateLines() {
  return {"Real Name:", "Age:", "Location:", "Occupation:", "About Me:"};
}

// Works on a copy of Page. Positions, sizes and font settings that the file leaves out therefore
// keep the caller's values, while the lines and the bitmap are replaced in any case.
bool ReadBioPage(const std::string& Bytes, TBioPage& Page, std::string& Error) {
  TBioPage page = Page;
  try {
    if (Bytes.size() > MaxFileSize) throw TBadBio{"the file is too large"};
    TReader r(Bytes);
    // The memo.
    if (r.Bytes(4) != "TPF0") throw TBadBio{"no component signature"};
    std::string cls, name;
    std::vector<std::string> lines;
    std::function<void(const std::string&, TValue&)> memo = [&](const std::string& Prop, TValue& V) {
      if (IsInteger(V)) {
        if (SameText(Prop, "Left"))
          page.MemoLeft = Clamp(V.Int, 0, MaxBioOffset);
        else if (SameText(Prop, "Top"))
          page.MemoTop = Clamp(V.Int, 0, MaxBioOffset);
        else if (SameText(Prop, "Width"))
          page.MemoWidth = Clamp(V.Int, MinBioSize, MaxBioWidth);
        else if (SameText(Prop, "Height"))
          page.MemoHeight = Clamp(V.Int, MinBioSize, MaxBioHeight);
        else if (SameText(Prop, "Font.Height")) {
          // Pixels at 96 dots per inch; negative for the character height.
          // Bounded first, so that no height from the file overflows.
          const int64_t pixels = std::clamp<int64_t>(V.Int, -96 * MaxBioFont, 96 * MaxBioFont);
          // Turns pixels into points, rounding down: -11 becomes 11 * 72 / 96 = 8.
          page.FontSize = Clamp((pixels < 0 ? -pixels : pixels) * 72 / 96, MinBioFont, MaxBioFont);
        } else if (SameText(Prop, "Font.Size"))
          page.FontSize = Clamp(V.Int, MinBioFont, MaxBioFont);
      } else if (SameText(Prop, "Font.Name") && !V.Text.empty()) {
        page.FontName = V.Text.substr(0, 80);
      } else if (SameText(Prop, "Lines.Strings")) {
        if (V.Type != vaList) throw TBadBio{"Lines.Strings is no list"};
        for (const TValue& item : V.Items) {
          if (item.Type != vaString && item.Type != vaLString && item.Type != vaWString &&
              item.Type != vaUTF8String)
            throw TBadBio{"a memo line is no string"};
          // Lines past MaxBioLines are dropped without an error, though they are still decoded and
          // type-checked.
          if (lines.size() < MaxBioLines) lines.push_back(item.Text);
        }
      }
    };
    // The callback runs before class and name are known to be right; a wrong component is refused
    // afterwards and the working copy is thrown away. The reader then stands at the second
    // signature, with no gap allowed between the components.
    r.Component(0, cls, name, &memo);
    if (!SameText(cls, "TMemo") || !SameText(name, "BioMemo"))
      throw TBadBio{"the first component is no TMemo BioMemo"};
    page.Lines = std::move(lines);
    // The photo.
    if (r.Bytes(4) != "TPF0") throw TBadBio{"no second component signature"};
    std::string bitmap;
    std::function<void(const std::string&, TValue&)> photo = [&](const std::string& Prop, TValue& V) {
      if (IsInteger(V)) {
        if (SameText(Prop, "Left"))
          page.PhotoLeft = Clamp(V.Int, 0, MaxBioOffset);
        else if (SameText(Prop, "Top"))
          page.PhotoTop = Clamp(V.Int, 0, MaxBioOffset);
        else if (SameText(Prop, "Width"))
          page.PhotoWidth = Clamp(V.Int, MinBioSize, MaxBioWidth);
        else if (SameText(Prop, "Height"))
          page.PhotoHeight = Clamp(V.Int, MinBioSize, MaxBioHeight);
      } else if (SameText(Prop, "Picture.Data")) {
        if (V.Type != vaBinary) throw TBadBio{"Picture.Data is no binary value"};
        // The binary value has a layout of its own: a class name as a short string, a four-byte
        // size, then that many bytes. A second reader bounds them by the value itself and not by
        // the file.
        TReader data(V.Text);
        const std::string graphic = data.ShortString();
        if (graphic != "TBitmap") return;  // other graphic classes are not shown
        const int64_t size = data.Little(4);
        if (size < 0 || uint64_t(size) > data.Left()) throw TBadBio{"the bitmap's size is past its data"};
        bitmap = data.Bytes(size_t(size));
      }
    };
    r.Component(0, cls, name, &photo);
    if (!SameText(cls, "TImage") || !SameText(name, "Photo"))
      throw TBadBio{"the second component is no TImage Photo"};
    page.Bitmap = std::move(bitmap);
  } catch (const TBadBio& bad) {
    Error = bad.Why;
    return false;
  }
  // The only place where the caller's page changes, reached once both components have passed.
  // Bytes after the second one are not looked at.
  Page = std::move(page);
  return true;
}

std::string WriteBioPage(const TBioPage& Page) {
  TWriter w;
  w.Out = "TPF0";
  w.ShortString("TMemo");
  w.ShortString("BioMemo");
  w.Int("Left", Page.MemoLeft);
  w.Int("Top", Page.MemoTop);
  w.Int("Width", Page.MemoWidth);
  w.Int("Height", Page.MemoHeight);
  w.Ident("Font.Charset", "DEFAULT_CHARSET");
  w.Ident("Font.Color", "clWindowText");
  // Rounds the pixel height up so that the reader's rounding down returns the same size: 8 points
  // give (768 + 71) / 72 = 11, written as -11 and read back as 8. A plain division would give 10,
  // which reads back as 7.
  w.Int("Font.Height", -(int64_t(Page.FontSize) * 96 + 71) / 72);
  w.String("Font.Name", Page.FontName);
  w.Name("Font.Style");
  w.Byte(vaSet);
  // An empty member name right away, which makes an empty set.
  w.Byte(0);
  w.Name("Lines.Strings");
  w.Byte(vaList);
  for (const std::string& line : Page.Lines) w.StringValue(line);
  // Closes the list; without it the next property name would be read as another item.
  w.Byte(vaNull);
  w.Bool("ParentFont", false);
  w.Ident("ScrollBars", "ssVertical");
  w.Int("TabOrder", 0);
  w.Byte(0);  // end of properties
  w.Byte(0);  // no children
  w.Out += "TPF0";
  w.ShortString("TImage");
  w.ShortString("Photo");
  w.Int("Left", Page.PhotoLeft);
  w.Int("Top", Page.PhotoTop);
  w.Int("Width", Page.PhotoWidth);
  w.Int("Height", Page.PhotoHeight);
  // Left out without a photo, which reads back as an empty Bitmap.
  if (!Page.Bitmap.empty()) {
    TWriter data;
    data.ShortString("TBitmap");
    data.Little(int64_t(Page.Bitmap.size()), 4);
    data.Out += Page.Bitmap;
    w.Name("Picture.Data");
    w.Byte(vaBinary);
    // The outer length covers the inner header too: 8 bytes for the class name and 4 for the size,
    // so a bitmap of 100 bytes is stored with 112 here and 100 inside.
    w.Little(int64_t(data.Out.size()), 4);
    w.Out += data.Out;
  }
  w.Bool("Stretch", true);
  w.Byte(0);
  w.Byte(0);
  return w.Out;
}

bool LoadBioFile(const std::string& Path, TBioPage& Page, std::string& Error) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) {
    Error = "cannot open " + Path;
    return false;
  }
  std::string bytes;
  char buffer[65536];
  // The last read usually comes up short and fails, yet its bytes count; gcount() lets them
  // through, and the next round ends the loop with zero.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, size_t(in.gcount()));
    // Checked after each block, so an oversized file is given up at most one buffer past the
    // limit.
    if (bytes.size() > MaxFileSize) {
      Error = "the file is too large";
      return false;
    }
  }
  return ReadBioPage(bytes, Page, Error);
}

bool SaveBioFile(const std::string& Path, const TBioPage& Page, std::string& Error) {
  const std::string temp = Path + ".tmp";
  {
    // The inner block closes the stream before the rename. The old file stays in place until the
    // new one is complete, and a failed write removes only the temporary file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::string bytes = WriteBioPage(Page);
    // The flush brings out errors that buffering would hide until the stream closes, when the
    // rename could no longer be held back.
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) {
      Error = "cannot write " + Path;
      out.close();
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), Path.c_str()) != 0) {
    Error = "cannot write " + Path;
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace vemba
