/*
 * Implements the string list and the text helpers beside it. Lines are kept in FItems as records
 * of text, object and number, so the three travel together when lines are sorted or moved. Changes
 * to lines and objects end in changed(), which calls OnChange at once or, while an update is open,
 * leaves a note for EndUpdate. Find's binary search relies on a sorted list staying in the order
 * compare() gives, which is why calls that place or rewrite a line at a chosen index refuse sorted
 * lists. The loading and copying methods rebuild the list through Add or AddObject, so sorting and
 * the duplicates policy apply to them too.
 */
#include "platform/strings.h"

#include "platform/profile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace vemba {
namespace {

// Bytes compare as unsigned, so 8-bit characters sort after ASCII whatever the sign of char. When
// one text is the beginning of the other, the shorter comes first: "ab" before "abc".
int compareBytes(const std::string& A, const std::string& B, bool Fold) {
  size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(Fold ? AsciiLower(A[i]) : A[i]);
    unsigned char b = static_cast<unsigned char>(Fold ? AsciiLower(B[i]) : B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -1 : 1;
}

bool needsCommaQuotes(const std::string& S) {
  for (char c : S) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || c == '"' || c == ',') return true;
  }
  return false;
}

// NUL is left out on purpose: SetCommaText steps over it in a branch of its own.
bool isCommaBlank(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

// Closes an update also when an Add raises (dupError).
struct UpdateScope {
  TStringList& List;
  explicit UpdateScope(TStringList& L) : List(L) { List.BeginUpdate(); }
  ~UpdateScope() { List.EndUpdate(); }
};

}  // namespace

int CompareText(const std::string& A, const std::string& B) { return compareBytes(A, B, true); }
bool SameText(const std::string& A, const std::string& B) { return compareBytes(A, B, true) == 0; }

// The result points into the caller's bytes, so it is valid only as long as they are.
std::string_view StripOneCR(std::string_view Line) {
  if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
  return Line;
}

std::vector<std::string> SplitTextLines(const std::string& Bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < Bytes.size()) {
    // Without a further LF, find gives npos and min turns that into the end of the bytes. For
    // "a\r\nb" the first pass takes "a\r", stripped to "a", and the second takes "b".
    const size_t end = std::min(Bytes.find('\n', start), Bytes.size());
    lines.emplace_back(StripOneCR(std::string_view(Bytes).substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// --- Life ----------------------------------------------------------------------

TStringList::TStringList(const TStringList& Other)
    : Duplicates(Other.Duplicates),
      FItems(Other.FItems),
      FSorted(Other.FSorted),
      FCaseSensitive(Other.FCaseSensitive) {}

TStringList& TStringList::operator=(const TStringList& Other) {
  if (this != &Other) Assign(Other);
  return *this;
}

TStringList::TStringList(TStringList&& Other) noexcept
    : OwnsObjects(Other.OwnsObjects),
      Duplicates(Other.Duplicates),
      FItems(std::move(Other.FItems)),
      FSorted(Other.FSorted),
      FCaseSensitive(Other.FCaseSensitive) {
  // Other may still have OwnsObjects set; with no items left, its destructor cannot delete the
  // objects that moved here.
  Other.FItems.clear();
}

// Objects this list owned are deleted before the new lines arrive. OnChange and the update count
// stay those of this list, and no notification is sent.
TStringList& TStringList::operator=(TStringList&& Other) noexcept {
  if (this != &Other) {
    if (OwnsObjects)
      for (Item& it : FItems) delete it.Object;
    FItems = std::move(Other.FItems);
    Other.FItems.clear();
    OwnsObjects = Other.OwnsObjects;
    Duplicates = Other.Duplicates;
    FSorted = Other.FSorted;
    FCaseSensitive = Other.FCaseSensitive;
  }
  return *this;
}

TStringList::~TStringList() {
  if (OwnsObjects)
    for (Item& it : FItems) delete it.Object;
}

// --- Helpers -------------------------------------------------------------------

int TStringList::compare(const std::string& A, const std::string& B) const {
  return compareBytes(A, B, !FCaseSensitive);
}

void TStringList::checkIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TStringList::checkUnsorted() const {
  if (FSorted) throw EStringListError("Operation not allowed on sorted string list");
}

void TStringList::releaseObject(TObject* Object) {
  if (OwnsObjects) delete Object;
}

void TStringList::changed() {
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (OnChange) OnChange();
}

// Updates nest, and only the outermost end notifies. An EndUpdate without a matching BeginUpdate
// is ignored. The note is cleared before OnChange runs, so a handler that opens its own update
// starts afresh.
void TStringList::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate) {
    FChangedInUpdate = false;
    if (OnChange) OnChange();
  }
}

// Index must lie between 0 and Count(); the callers check it or take it from Find.
void TStringList::insertItem(int Index, Item It) {
  FItems.insert(FItems.begin() + Index, std::move(It));
  changed();
}

// --- Lines -----------------------------------------------------------------------

const std::string& TStringList::Strings(int Index) const {
  checkIndex(Index);
  return FItems[static_cast<size_t>(Index)].S;
}

void TStringList::SetString(int Index, const std::string& S) {
  checkUnsorted();
  checkIndex(Index);
  FItems[static_cast<size_t>(Index)].S = S;
  changed();
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const std::string& S, TObject* Object) {
  int index = Count();
  if (FSorted) {
    // Find sets index to the sorted place even when it returns false: adding "b" to "a", "c"
    // leaves 1 there. With dupAccept an equal line goes in before those already present.
    if (Find(S, index)) {
      if (Duplicates == dupIgnore) {
        // The new object is not taken: an owning list frees it, so it does
        // not leak.
        if (Object != FItems[static_cast<size_t>(index)].Object) releaseObject(Object);
        return index;
      }
      if (Duplicates == dupError) {
        releaseObject(Object);
        throw EStringListError("Duplicate string");
      }
    }
  }
  insertItem(index, Item{S, Object, 0});
  return index;
}

void TStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const std::string& S, TObject* Object) {
  checkUnsorted();
  // Index may equal Count(), which appends.
  if (Index < 0 || Index > Count())
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  insertItem(Index, Item{S, Object, 0});
}

void TStringList::Delete(int Index) {
  checkIndex(Index);
  TObject* obj = FItems[static_cast<size_t>(Index)].Object;
  FItems.erase(FItems.begin() + Index);
  // The object goes after its line is erased, so the list no longer holds the pointer while the
  // destructor runs.
  releaseObject(obj);
  changed();
}

void TStringList::Clear() {
  // An already empty list sends no notification, so SetText and SetCommaText set the change note
  // themselves.
  if (FItems.empty()) return;
  std::vector<Item> old;
  old.swap(FItems);
  if (OwnsObjects)
    for (Item& it : old) delete it.Object;
  changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  checkUnsorted();
  checkIndex(Index1);
  checkIndex(Index2);
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
  changed();
}

// NewIndex is the line's place after the move, counted with the line already taken out: Move(0, 2)
// on a, b, c, d gives b, c, a, d.
void TStringList::Move(int CurIndex, int NewIndex) {
  checkUnsorted();
  checkIndex(CurIndex);
  checkIndex(NewIndex);
  if (CurIndex == NewIndex) return;
  Item it = std::move(FItems[static_cast<size_t>(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(it));
  changed();
}

// --- Objects and data ---------------------------------------------------------------

TObject* TStringList::Objects(int Index) const {
  checkIndex(Index);
  return FItems[static_cast<size_t>(Index)].Object;
}

void TStringList::SetObject(int Index, TObject* Object) {
  checkIndex(Index);
  TObject*& slot = FItems[static_cast<size_t>(Index)].Object;
  // Setting the same object again must stop here, or an owning list would delete the object it is
  // about to keep.
  if (slot == Object) return;
  TObject* old = slot;
  slot = Object;
  releaseObject(old);
  changed();
}

int TStringList::IndexOfObject(const TObject* Object) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Object == Object) return static_cast<int>(i);
  return -1;
}

intptr_t TStringList::Data(int Index) const {
  checkIndex(Index);
  return FItems[static_cast<size_t>(Index)].Data;
}

void TStringList::SetData(int Index, intptr_t Value) {
  checkIndex(Index);
  FItems[static_cast<size_t>(Index)].Data = Value;
}

// --- Searching ----------------------------------------------------------------------

int TStringList::IndexOf(const std::string& S) const {
  if (FSorted) {
    int index;
    return Find(S, index) ? index : -1;
  }
  for (size_t i = 0; i < FItems.size(); ++i)
    if (compare(FItems[i].S, S) == 0) return static_cast<int>(i);
  return -1;
}

// IndexOf and Find call each other, but on opposite values of FSorted, so the calls cannot go
// round in circles.
bool TStringList::Find(const std::string& S, int& Index) const {
  if (!FSorted) {
    Index = IndexOf(S);
    if (Index >= 0) return true;
    Index = Count();
    return false;
  }
  // Lower bound: with duplicates the first equal line is found.
  size_t lo = 0, hi = FItems.size();
  // Looking for "b" in a, b, b, c: mid 2 is equal, so hi becomes 2; mid 1 is equal, so hi becomes
  // 1; mid 0 is less, so lo becomes 1. The result is 1, the first "b".
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (compare(FItems[mid].S, S) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = static_cast<int>(lo);
  return lo < FItems.size() && compare(FItems[lo].S, S) == 0;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // The order depends on the case rule, so the binary search would miss lines if the old order
  // stayed.
  if (FSorted) Sort();
}

// Turning sorting off leaves the lines in their present order. Turning it on keeps equal lines,
// whatever Duplicates says.
void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  if (Value) {
    FSorted = false;  // Sort() works on the list as it stands
    Sort();
  }
  FSorted = Value;
}

// The stable sort keeps equal lines in their earlier order, which matters when they differ only in
// case or in their objects.
void TStringList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const Item& a, const Item& b) { return compare(a.S, b.S) < 0; });
  changed();
}

// --- name=value lines ------------------------------------------------------------------

std::string TStringList::Names(int Index) const {
  const std::string& s = Strings(Index);
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

// Later '=' signs belong to the value: "a=b=c" gives "b=c".
std::string TStringList::ValueFromIndex(int Index) const {
  const std::string& s = Strings(Index);
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

// Names fold case even when the list is case-sensitive. The search is linear in a sorted list too,
// and comparing eq with the name's length first avoids building a substring for most mismatches.
int TStringList::IndexOfName(const std::string& Name) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    const std::string& s = FItems[i].S;
    size_t eq = s.find('=');
    if (eq != std::string::npos && eq == Name.size() && compareBytes(s.substr(0, eq), Name, true) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// A missing name and a name with nothing after its '=' both give an empty string.
std::string TStringList::Values(const std::string& Name) const {
  int i = IndexOfName(Name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& Name, const std::string& Value) {
  int i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = Name + "=" + Value;
  if (i < 0) {
    Add(line);
  } else if (FSorted) {
    // The new text may belong elsewhere in the order; the object stays with it.
    Item it = FItems[static_cast<size_t>(i)];
    FItems.erase(FItems.begin() + i);
    int at;
    // The old line is already out, so the search runs over lines that are in order; the return
    // value is not needed because at is set either way.
    Find(line, at);
    it.S = line;
    // Inserting the whole item, rather than calling Add, keeps the line's number as well as its
    // object.
    insertItem(at, std::move(it));
  } else {
    SetString(i, line);
  }
}

// --- Whole text ----------------------------------------------------------------------

std::string TStringList::Text() const {
  std::string out;
  for (const Item& it : FItems) {
    out += it.S;
    out += "\r\n";
  }
  return out;
}

// A CR takes a directly following LF with it as one line end, so "a\r\n\nb\r" gives "a", "" and
// "b".
void TStringList::SetText(const std::string& Value) {
  UpdateScope scope(*this);
  Clear();
  size_t i = 0, n = Value.size();
  while (i < n) {
    size_t start = i;
    while (i < n && Value[i] != '\r' && Value[i] != '\n') ++i;
    Add(Value.substr(start, i - start));
    if (i < n && Value[i] == '\r') {
      ++i;
      if (i < n && Value[i] == '\n') ++i;
    } else if (i < n && Value[i] == '\n') {
      ++i;
    }
  }
  // Makes the closing scope notify even when the list was empty and stays empty.
  FChangedInUpdate = true;
}

// The lines a, b c and say "x" become a,"b c","say ""x""".
std::string TStringList::CommaText() const {
  // Unquoted, a single empty line would look the same as an empty list.
  if (FItems.size() == 1 && FItems[0].S.empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i) out += ',';
    const std::string& s = FItems[i].S;
    if (!needsCommaQuotes(s)) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Blanks separate items as commas do, and blanks around a comma add nothing: a, "b,c" d,,e gives
// a, then b,c as one item, then d, an empty item and e.
void TStringList::SetCommaText(const std::string& Value) {
  UpdateScope scope(*this);
  Clear();
  size_t i = 0, n = Value.size();
  while (i < n && isCommaBlank(Value[i])) ++i;
  while (i < n) {
    std::string item;
    if (Value[i] == '"') {
      ++i;
      // Inside quotes, blanks and commas are ordinary text. If the closing quote is missing, the
      // item runs to the end of Value and is still added.
      while (i < n) {
        if (Value[i] == '"') {
          if (i + 1 < n && Value[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;  // the closing quote
          break;
        }
        item += Value[i++];
      }
    } else {
      size_t start = i;
      while (i<n&& static_cast<unsigned char>(Value[i])> ' ' && Value[i] != ',') ++i;
      item = Value.substr(start, i - start);
    }
    Add(item);
    while (i < n && isCommaBlank(Value[i])) ++i;
    if (i < n && Value[i] == ',') {
      ++i;
      while (i < n && isCommaBlank(Value[i])) ++i;
    } else if (i < n && Value[i] == '\0') {
      ++i;  // a NUL separates like a blank; it never loops forever
    }
  }
  FChangedInUpdate = true;
}

// --- Files -----------------------------------------------------------------------------

void TStringList::LoadFromFile(const std::string& FileName) {
  // Binary mode hands the bytes on unchanged, leaving the line ends to SetText.
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file " + FileName);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFOpenError("Cannot open file " + FileName);
  // The list is touched only once the file has been read, so a failure above leaves the old lines
  // in place.
  SetText(bytes);
}

void TStringList::SaveToFile(const std::string& FileName) const {
  if (!WriteFileReplacing(FileName, Text(), false)) throw EFCreateError("Cannot create file " + FileName);
}

// --- Copies ------------------------------------------------------------------------------

void TStringList::copyFrom(const TStringList& Source, bool Append) {
  // Source may be this list: work from a copy of its lines.
  std::vector<Item> items = Source.FItems;
  UpdateScope scope(*this);
  if (!Append) Clear();
  for (Item& it : items) {
    TObject* obj = OwnsObjects ? nullptr : it.Object;
    int before = Count();
    int at = AddObject(it.S, obj);
    // Count grows only if the line really went in. With dupIgnore, at may be a line that was there
    // before, and its number must not be overwritten.
    if (Count() > before) FItems[static_cast<size_t>(at)].Data = it.Data;
  }
}

void TStringList::Assign(const TStringList& Source) {
  // Going on would make an owning list delete its objects in Clear and take its lines back without
  // them.
  if (this == &Source) return;
  copyFrom(Source, false);
}

// Adding an unsorted list to itself doubles its lines, since copyFrom works from a copy.
void TStringList::AddStrings(const TStringList& Source) { copyFrom(Source, true); }

// The texts are copied, so the list may change while a caller walks the result.
std::vector<std::string> TStringList::ToVector() const {
  std::vector<std::string> out;
  out.reserve(FItems.size());
  for (const Item& it : FItems) out.push_back(it.S);
  return out;
}

}  // namespace vemba
