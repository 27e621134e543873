#pragma once
// The class library's string list: lines of 8-bit text, each with an
// optional object and an integer beside it, with the rules the settings and
// protocol code rely on: case-insensitive (ASCII) look-ups, an optional
// sorted mode with binary search and a duplicates policy, "name=value"
// lines, CR LF text and the comma text of the class library.
//
// Objects: a line may carry a TObject*. The list does not own the objects
// unless OwnsObjects is set, in which case it deletes an object when its
// line is deleted, the list is cleared or destroyed, or the object is
// replaced. Copies (Assign, AddStrings, the copy constructor) carry object
// pointers only into lists that do not own their objects, so one object is
// never owned twice. Many callers of the class library kept a small number
// beside a line instead of an object: that is Data(i), an integer of its own.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vemba {

// ASCII-only case folding: other bytes (8-bit text from peers, UTF-8) stay
// as they are.
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string AsciiLowerCase(std::string S) {
  for (char& c : S) c = AsciiLower(c);
  return S;
}
inline std::string AsciiUpperCase(std::string S) {
  for (char& c : S) c = AsciiUpper(c);
  return S;
}

// The root of the objects a string list may carry.
class TObject {
 public:
  virtual ~TObject() = default;
};

// The class library's stream exceptions (file open and create failures).
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// "List index out of bounds (%d)", "Duplicate string",
// "Operation not allowed on sorted string list".
class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// ASCII case-insensitive three-way comparison (<0, 0, >0), as the list uses.
int CompareText(const std::string& A, const std::string& B);
bool SameText(const std::string& A, const std::string& B);

// Removes one trailing CR, if there is one: the end of a line read up to
// its LF from the wire or a file. A string drops it by
// `Line.resize(StripOneCR(Line).size())`.
std::string_view StripOneCR(std::string_view Line);

// The lines of a text file's bytes as the alias and script files are read:
// LF or CR LF ends a line (a CR that ends the bytes is dropped too), a CR
// elsewhere stays in its line, and a last line without an end counts.
std::vector<std::string> SplitTextLines(const std::string& Bytes);

class TStringList {
 public:
  TStringList() = default;
  // A copy carries strings, data, object pointers and the sorting state; it
  // never owns the objects (OwnsObjects is false in the copy).
  TStringList(const TStringList& Other);
  // As Assign: this list keeps its own Sorted, Duplicates and OwnsObjects.
  TStringList& operator=(const TStringList& Other);
  TStringList(TStringList&& Other) noexcept;
  TStringList& operator=(TStringList&& Other) noexcept;
  ~TStringList();

  // --- Lines ---------------------------------------------------------------
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  const std::string& Strings(int Index) const;
  const std::string& operator[](int Index) const { return Strings(Index); }
  // Not allowed on a sorted list (the order would break).
  void SetString(int Index, const std::string& S);

  // Returns the index of the new line; in a sorted list the sorted place,
  // or with dupIgnore the index of the line already there.
  int Add(const std::string& S);
  int AddObject(const std::string& S, TObject* Object);
  // Not allowed on a sorted list.
  void Insert(int Index, const std::string& S);
  void InsertObject(int Index, const std::string& S, TObject* Object);
  void Delete(int Index);
  void Clear();
  // Exchange and Move are not allowed on a sorted list.
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);

  // --- Objects and data ------------------------------------------------------
  TObject* Objects(int Index) const;
  // Replaces the object of a line (an owned old object is deleted).
  void SetObject(int Index, TObject* Object);
  template <typename T>
  T* ObjectAs(int Index) const {
    return dynamic_cast<T*>(Objects(Index));
  }
  // Index of the first line carrying Object, or -1.
  int IndexOfObject(const TObject* Object) const;
  intptr_t Data(int Index) const;
  void SetData(int Index, intptr_t Value);
  bool OwnsObjects = false;

  // --- Searching -------------------------------------------------------------
  // Index of the first line equal to S (case rule below), or -1; a sorted
  // list searches with Find.
  int IndexOf(const std::string& S) const;
  // Binary search in a sorted list (a linear one otherwise). True when S is
  // there; Index is then its (first) index, else where S would be inserted.
  bool Find(const std::string& S, int& Index) const;
  // False (the default): ASCII letters compare without regard to case.
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  bool Sorted() const { return FSorted; }
  // Setting Sorted sorts the list.
  void SetSorted(bool Value);
  // Applies to Add in a sorted list only, as in the class library.
  TDuplicates Duplicates = dupIgnore;
  void Sort();

  // --- name=value lines --------------------------------------------------------
  // The text before the first '=' of line Index ("" when it has none).
  std::string Names(int Index) const;
  // The text after the first '=' of line Index ("" when it has none).
  std::string ValueFromIndex(int Index) const;
  // Index of the first line whose name is Name (no regard to case), or -1;
  // lines without '=' have no name.
  int IndexOfName(const std::string& Name) const;
  std::string Values(const std::string& Name) const;
  // Replaces the line of Name, or adds "Name=Value"; an empty Value deletes
  // the line.
  void SetValue(const std::string& Name, const std::string& Value);

  // --- Whole text ----------------------------------------------------------------
  // Every line followed by CR LF.
  std::string Text() const;
  // Splits at CR LF, CR and LF; a final line break adds no empty line.
  void SetText(const std::string& Value);
  // Lines separated by ','; a line holding a blank, a control character,
  // ',' or '"' is quoted with '"' (inner quotes doubled); a single empty
  // line is "".
  std::string CommaText() const;
  // Items separated by ',' or blanks; '"' quotes an item (a doubled quote is
  // one quote character); an empty item between two commas is kept.
  void SetCommaText(const std::string& Value);

  // --- Files ----------------------------------------------------------------------
  // EFOpenError "Cannot open file %s" when the file cannot be read.
  void LoadFromFile(const std::string& FileName);
  // Writes Text through a temporary file in the same folder and a rename;
  // EFCreateError "Cannot create file %s" when that fails (the old file is
  // then left as it was). An existing file keeps its mode.
  void SaveToFile(const std::string& FileName) const;

  // --- Copies ----------------------------------------------------------------------
  // Replaces this list's lines by Source's (objects as the class comment says).
  void Assign(const TStringList& Source);
  void AddStrings(const TStringList& Source);

  // --- Change notification -----------------------------------------------------------
  // Called after every change, unless an update is open (then once at EndUpdate).
  std::function<void()> OnChange;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  // Iteration over the lines.
  std::vector<std::string> ToVector() const;

 private:
  struct Item {
    std::string S;
    TObject* Object = nullptr;
    intptr_t Data = 0;
  };
  std::vector<Item> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  int FUpdateCount = 0;
  bool FChangedInUpdate = false;

  int compare(const std::string& A, const std::string& B) const;
  void checkIndex(int Index) const;
  void checkUnsorted() const;
  void insertItem(int Index, Item It);
  void releaseObject(TObject* Object);
  void changed();
  void copyFrom(const TStringList& Source, bool Append);
};

}  // namespace vemba
