/*
 * Builds the options dialog from constant tables and moves values between its controls and an
 * OptionsRecord. Each table row ties a control member of the dialog to a record field by pointers
 * to members, so the constructor, AddPage, OptionsToDialog and DialogToOptions loop over the same
 * rows. The constructor creates the table controls first and then the pages that place them. It
 * loads no record, so OptionsToDialog has to run before the controls show a profile's values. OK
 * corrects the number fields, collects a fresh record from the controls and saves it under the
 * dialog's file name.
 */
#include "shell/ui/options_dialog.h"

#include "foundation/utils.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/ui/dialog_buttons.h"
#include "platform/ui/fonts.h"
#include "shell/ui/main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vemba {

namespace {

using D = TOptionsDialog;
using R = OptionsRecord;

// Tags that tell AddPage which table rows belong on a page. They are not tab numbers: the tab
// order comes from the order of the Build calls in the constructor.
enum class TPage {
  General,
  Ops,
  Media,
  Dcc,
  Ctcp,
  Fonts,
  Flood,
  Logs,
  Hilight,
  Notify,
  Ignore,
  AutoOp,
  Protect,
  Misc
};

// One check box and the bool it edits. A new option needs a member in the dialog, a field in the
// record and one row here; creation, placing, loading and saving then follow from the loops. A
// member without a row would stay an uninitialised pointer.
struct TCheckRow {
  TPage Page;
  // A pointer to a member that is itself a pointer: Dialog.*Box is the QCheckBox* slot, which the
  // constructor fills.
  QCheckBox* D::*Box;
  const char* Name;
  // Qt reads an ampersand in a check box caption as the mnemonic mark, as in "Highlight &Own
  // Messages".
  const char* Caption;
  bool R::*Field;
};

// Number fields: what a text that is no whole number gives (not the load
// defaults), and the range that keeps the connection working (for the
// pacing values, the one the connection itself holds them to).
struct TNumberRow {
  TPage Page;
  QLineEdit* D::*Edit;
  const char* Name;
  const char* Caption;
  int32_t R::*Field;
  int32_t Fallback;
  int32_t Min;
  int32_t Max;
};

// A text field, with or without a folder button. PickBtn and PickName go together: both are set
// for a folder and both are null for plain text.
struct TTextRow {
  TPage Page;
  QLineEdit* D::*Edit;
  const char* Name;
  const char* Caption;
  std::string R::*Field;
  size_t MaxLength;          // bytes; 0: no limit
  QPushButton* D::*PickBtn;  // a folder: its pick button
  const char* PickName;
};

// A font sample and the font string it edits. There is no page tag because BuildFontsPage places
// all of these rows itself.
struct TFontRow {
  TFontSamplePanel* D::*Panel;
  const char* Name;
  const char* Caption;
  std::string R::*Field;
};

// A user list, which gets a tab of its own. Title is the tab's text, Caption stands above the
// list, and Prompt is the question asked by Add and Edit.
struct TListRow {
  TPage Page;
  const char* Title;
  TEntryListPanel* D::*Panel;
  // A second pointer to the list inside Panel, so loading and saving can reach it without going
  // through the panel.
  QListWidget* D::*List;
  const char* Name;
  const char* Caption;
  const char* Prompt;
  TOptionList R::*Field;
};

// Row order is screen order: AddPage places the boxes of one page in two columns, left to right
// and then down, in the order they stand here.
constexpr TCheckRow CheckRows[] = {
    {TPage::General, &D::AutoMinNewMsgs, "AutoMinNewMsgs", "Minimize New Message Windows",
     &R::AutoMinNewMsgs},
    {TPage::General, &D::UseDedicatedMsgWins, "UseDedicatedMsgWins", "Use Dedicated Message Windows",
     &R::DedicatedMsgWins},
    {TPage::General, &D::NoMsgInterrupts, "NoMsgInterrupts", "Suppress Message Interrupts",
     &R::NoMsgInterrupts},
    {TPage::General, &D::BeepOnNotices, "BeepOnNotices", "Beep on Private Notices", &R::BeepNotice},
    {TPage::General, &D::BeepOnInactive, "BeepOnInactive", "Beep On Inactive Msgs", &R::BeepOnInactive},
    {TPage::General, &D::AutoReconnect, "AutoReconnect", "Auto reconnect on disconnect", &R::Reconnect},
    {TPage::Ops, &D::PromptForKickMsg, "PromptForKickMsg", "Always Prompt For Kick Message", &R::KickPrompt},
    {TPage::Ops, &D::ConfirmKicks, "ConfirmKicks", "Always Confirm Kicks", &R::KickConfirm},
    {TPage::Ops, &D::UseOpControlPanel, "UseOpControlPanel", "Show Op Control Panel when Ops are granted",
     &R::UseOpPanel},
    {TPage::Ops, &D::DeopOnBan, "DeopOnBan", "Deop User prior to setting Ban", &R::DeopOnBan},
    {TPage::Media, &D::EnableSounds, "EnableSounds", "Enable Sounds", &R::SoundEnabled},
    {TPage::Media, &D::NoSoundOverlap, "NoSoundOverlap", "Ignore if already playing sound",
     &R::NoSoundOverlap},
    {TPage::Media, &D::SndFileNotFound, "SndFileNotFound", "Display error message when media file not found",
     &R::SndFilenotfound},
    {TPage::Media, &D::SndShowBlanks, "SndShowBlanks", "Display media events even if no message is attached",
     &R::SndShowBlanks},
    {TPage::Dcc, &D::AutoAcceptDCCFiles, "AutoAcceptDCCFiles", "Auto Accept Files", &R::AutoAcceptDcc},
    {TPage::Dcc, &D::AutoAcceptDCCChat, "AutoAcceptDCCChat", "Auto Accept Chat", &R::AutoAcceptDccChat},
    {TPage::Dcc, &D::AutoMinDcc, "AutoMinDcc", "Auto Minimize", &R::AutoMinDccWin},
    {TPage::Dcc, &D::AutoCloseDcc, "AutoCloseDcc", "Auto Close", &R::AutoCloseDccWin},
    {TPage::Dcc, &D::KeepDccLog, "KeepDccLog", "Keep Dcc Transaction Log", &R::LogDCCTrans},
    {TPage::Dcc, &D::UseDCCDragNDrop, "UseDCCDragNDrop", "Use Drag-n-Drop as default method",
     &R::UseDCCDragnDrop},
    {TPage::Dcc, &D::UseLFNSupport, "UseLFNSupport", "Use LFN Support", &R::UseLFN},
    {TPage::Dcc, &D::FillSpaces, "FillSpaces", "Fill Spaces", &R::FillSpaces},
    {TPage::Flood, &D::EnableFloodControl, "EnableFloodControl", "Enable Flood Control", &R::FloodControl},
    {TPage::Flood, &D::EnableCTCPControl, "EnableCTCPControl", "Enable CTCP Flood Control", &R::CTCPControl},
    {TPage::Logs, &D::LogChannels, "LogChannels", "Channels", &R::LogChannels},
    {TPage::Logs, &D::LogPrivMsg, "LogPrivMsg", "Private Messages", &R::LogPrivMsg},
    {TPage::Logs, &D::LogServerMsg, "LogServerMsg", "Server Messages", &R::LogServerMsg},
    {TPage::Logs, &D::LogDCCChats, "LogDCCChats", "DCC Chats", &R::LogDCCChats},
    {TPage::Hilight, &D::HiliteOwnMsg, "HiliteOwnMsg", "Highlight &Own Messages", &R::hlEnabled},
    {TPage::Hilight, &D::HiliteBeep, "HiliteBeep", "Beep on Highlighted Message", &R::hlbeep},
    {TPage::Notify, &D::EnableNotify, "EnableNotify", "Enable Notifications", &R::noEnabled},
    {TPage::Notify, &D::NotifyToActiveWin, "NotifyToActiveWin", "Notify To Active Window", &R::NotifyRedir},
    {TPage::Ignore, &D::IgnoreEnabled, "IgnoreEnabled", "Enable Ingore", &R::igEnabled},
    {TPage::AutoOp, &D::EnableAutoOp, "EnableAutoOp", "Enable Auto Ops", &R::opEnabled},
    {TPage::Protect, &D::EnableProtect, "EnableProtect", "Enable Protection", &R::prEnabled},
    {TPage::Protect, &D::EnableBanProtect, "EnableBanProtect", "Enable Ban Protection", &R::UseBanProtect},
    {TPage::Misc, &D::HideServerPingPong, "HideServerPingPong", "Hide Server Ping/Pong", &R::HidePingPong},
    {TPage::Misc, &D::EnhancedEvents, "EnhancedEvents", "Enhanced Events Format", &R::EnhEvents},
    {TPage::Misc, &D::AutoJoin, "AutoJoin", "Auto Join Channel on Invite", &R::AutoJoin},
    {TPage::Misc, &D::AutoRejoin, "AutoRejoin", "Auto Rejoin if Kicked", &R::AutoReJoin},
    {TPage::Misc, &D::HideOwnNick, "HideOwnNick", "Hide Own Nickname in Chat", &R::HideOwnNick},
    {TPage::Misc, &D::AutoTile, "AutoTile", "Auto Tile Windows", &R::AutoTile},
    {TPage::Misc, &D::AutoWhoisOnMsg, "AutoWhoisOnMsg", "Whois On Private Msg", &R::AutoWhoisOnMsg},
    {TPage::Misc, &D::AutoWrap, "AutoWrap", "Auto Rewrap Text", &R::AutoWrap},
    {TPage::Misc, &D::HideJoinsParts, "HideJoinsParts", "Hide Joins/Parts/Quits", &R::HideJoinParts},
    {TPage::Misc, &D::MultiLineEditors, "MultiLineEditors", "Multi Line Editor", &R::MultiLine},
    {TPage::Misc, &D::WideNickList, "WideNickList", "Wide Nickname List", &R::WideNickList},
    {TPage::Misc, &D::UseWindowTags, "UseWindowTags", "Use Window ID Tags", &R::WindowTags},
    {TPage::Misc, &D::LeftNickList, "LeftNickList", "Nickname List on left", &R::LeftNickList},
    {TPage::Misc, &D::UseTimestamps, "UseTimestamps", "Timestamp Activity", &R::Usetimestamps},
};

// The last three values of a row are fallback, minimum and maximum. For the scroll buffer, "abc"
// gives 128, "10" gives 64 and "2000" gives 1024.
constexpr TNumberRow NumberRows[] = {
    {TPage::General, &D::ScrollBufferSize, "ScrollBufferSize", "Scroll Buffer Size (Lines)", &R::ScrollBufSz,
     128, 64, 1024},
    {TPage::General, &D::ConnectTimeout, "ConnectTimeout", "Server Connection Timeout", &R::ConnectTimeout,
     30, 1, 3600},
    {TPage::Dcc, &D::DCCBufferSize, "DCCBufferSize", "Packet Size", &R::DCCBufSize, 1024, 64, 65536},
    {TPage::Dcc, &D::DCCChatTimeOut, "DCCChatTimeOut", "Chat Timeout", &R::DCCChatTimeout, 90, 1, 3600},
    {TPage::Dcc, &D::DccFileTimeOut, "DccFileTimeOut", "File Timeout", &R::DCCFileTimeout, 90, 1, 3600},
    {TPage::Flood, &D::FloodDelayRate, "FloodDelayRate", "Flood Delay Rate (ms)", &R::FloodDelay, 500,
     MinFloodDelay, MaxFloodDelay},
    {TPage::Flood, &D::FloodLimit, "FloodLimit", "Flood Limit", &R::FloodLimit, 2, MinFloodLimit,
     MaxFloodLimit},
    {TPage::Flood, &D::CTCPFloodRate, "CTCPFloodRate", "Accept CTCP from an address no faster than (ms)",
     &R::CTCPFloodRate, 3000, 0, 600000},
    {TPage::Misc, &D::EditHeightAdj, "EditHeightAdj", "Edit Height Adjust", &R::EditHeightAdj, 4, -10, 50},
};

// The number after the field is the length limit in bytes. Folder paths and the sign off message
// have 0 and are not cut.
constexpr TTextRow TextRows[] = {
    {TPage::Ops, &D::DefaultKickMsg, "DefaultKickMsg", "Default Kick Msg", &R::DefaultKickMsg, 80, nullptr,
     nullptr},
    {TPage::Media, &D::SoundPath, "SoundPath", "Default Sound Path", &R::SoundPath, 0, &D::SoundPathBtn,
     "SoundPathBtn"},
    {TPage::Dcc, &D::DefaultDCCGetPath, "DefaultDCCGetPath", "Default Download Path", &R::DCCGetPath, 0,
     &D::DCCGetPathBtn, "DCCGetPathBtn"},
    {TPage::Dcc, &D::DefaultDCCSendPath, "DefaultDCCSendPath", "Default Upload Path", &R::DCCSendPath, 0,
     &D::DCCSendPathBtn, "DCCSendPathBtn"},
    {TPage::Dcc, &D::DefaultBioGetPath, "DefaultBioGetPath", "Default Bio Path", &R::BioGetPath, 0,
     &D::BioGetPathBtn, "BioGetPathBtn"},
    {TPage::Ctcp, &D::CTCPFinger, "CTCPFinger", "Finger", &R::CTCPFinger, 80, nullptr, nullptr},
    {TPage::Ctcp, &D::CTCPUserInfo, "CTCPUserInfo", "User Info", &R::CTCPUserInfo, 80, nullptr, nullptr},
    {TPage::Logs, &D::LogDirectory, "LogDirectory", "Log Directory", &R::LogDir, 0, &D::LogDirectoryBtn,
     "LogDirectoryBtn"},
    {TPage::Misc, &D::LogOffMessage, "LogOffMessage", "Default Sign Off Message", &R::LogOffMsg, 0, nullptr,
     nullptr},
};

// BuildFontsPage lays these out two to a row in this order.
constexpr TFontRow FontRows[] = {
    {&D::DefaultServerFontPanel, "DefaultServerFontPanel", "Server Window", &R::ServerFont},
    {&D::DefaultChannelFontPanel, "DefaultChannelFontPanel", "Channel Window", &R::ChannelFont},
    {&D::DefaultMessageFontPanel, "DefaultMessageFontPanel", "Private Message Windows", &R::MessageFont},
    {&D::DefaultDccChatFontPanel, "DefaultDccChatFontPanel", "DCC Chat Windows", &R::DccChatFont},
};

// The order here is the order of the five list tabs. A page tag may also be used by check box
// rows, which then appear below the list.
constexpr TListRow ListRows[] = {
    {TPage::Hilight, "Hilight", &D::HighlightPanel, &D::HighlightList, "HighlightList",
     "Highlight any messages that contain the following words...",
     "Enter any text you wish to have highlighted. You may enter mulitple words, but they must be in "
     "sequence",
     &R::HighlightList},
    {TPage::Notify, "Notify", &D::NotifyPanel, &D::NotifyList, "NotifyList", "Notify List",
     "Enter nickname of person you wish to be notified of when they join/leave IRC.", &R::NotifyList},
    {TPage::Ignore, "Ignore", &D::IgnorePanel, &D::IgnoreList, "IgnoreList", "Ignore List",
     "Enter nickname or address of person you wish to ignore all messages from", &R::IgnoreList},
    {TPage::AutoOp, "Auto Op", &D::AutoopPanel, &D::AutoopList, "AutoopList", "Auto Op List",
     "Enter nickname or address of person you wish to auto op when they join you on a channel",
     &R::AutoOpList},
    {TPage::Protect, "Protect", &D::ProtectPanel, &D::ProtectList, "ProtectList", "Protect List",
     "Enter nickname of person you wish to protect from deops, kicks and bans", &R::ProtectList},
};

// The position of an item is the number stored in BanMethod, so 2 means "Ident,Server". Reordering
// the items would change what saved profiles mean; new ones belong at the end.
const char* const BanMethodItems[] = {
    "User (nick!user@example.com)",
    "Ident, Port & Server (*!user@example.com)",
    "Ident,Server (*!ident@*server)",
    "Port,Server ( *!*@port.server )",
    "Nick (nick!*@*)",
    "Server (*!*@*server)",
};

// Gives a sample panel a complete font before any record is loaded. It has the same form as the
// stored strings: name, size and style, separated by commas.
constexpr const char* DefaultFontString = "system,9,0000";

// The value a number field gives and, when that is not what it holds, why.
int32_t NumberFieldValue(const TNumberRow& Row, const QString& Text, std::string* Problem) {
  // TypedText turns the control's QString into the program's std::string; DisplayText goes the
  // other way when a control is filled.
  const std::string typed = TypedText(Text.trimmed());
  int32_t v = 0;
  // Text that does not parse gives the fallback, not the nearest bound, as there is no number to
  // clamp. Problem may be null, for a caller that wants only the value.
  if (!StrToIntStrict(typed, v)) {
    if (Problem)
      *Problem = std::string(Row.Caption) + ": \"" + typed + "\" is not a whole number; " +
                 std::to_string(Row.Fallback) + " is used.";
    return Row.Fallback;
  }
  // A number that parses is moved to the nearest bound: a packet size of 70000 becomes 65536, and
  // 10 becomes 64. A value already in range leaves Problem untouched, which CheckNumberFields
  // takes to mean nothing was changed.
  const int32_t used = std::clamp(v, Row.Min, Row.Max);
  if (used != v && Problem)
    *Problem = std::string(Row.Caption) + ": " + std::to_string(v) + " is outside " +
               std::to_string(Row.Min) + " to " + std::to_string(Row.Max) + "; " + std::to_string(used) +
               " is used.";
  return used;
}

// Builds the form that ParseFontString reads back in OptionsToDialog. The limit of 128 bytes
// applies to the whole string, not to the name alone.
std::string FontStringOf(const TFontDesc& Desc) {
  return (Desc.Name + "," + std::to_string(Desc.Size) + "," + FontStyleToString(Desc.Style)).substr(0, 128);
}

// One labelled line: the edit and, for a folder, its pick button.
QWidget* EditLine(QLineEdit* Edit, QPushButton* Pick) {
  // A plain field goes into the form as it is; only a folder needs a widget to hold two controls
  // side by side.
  if (!Pick) return Edit;
  // Created without a parent: the form layout that receives it takes care of that. Adding Edit and
  // Pick to its layout moves them from the dialog into this widget, but the dialog's member
  // pointers stay valid.
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(Edit, 1);
  row->addWidget(Pick);
  return line;
}

}  // namespace

// --- Small components ---------------------------------------------------------------

TFontSamplePanel::TFontSamplePanel(const QString& Caption, QWidget* Parent) : QLabel(Caption, Parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAlignment(Qt::AlignCenter);
  setMinimumHeight(40);
  setCursor(Qt::PointingHandCursor);
  // FDesc has to be filled before SetDesc draws with it. It also means Desc gives a usable font
  // when no record was ever loaded.
  ParseFontString(DefaultFontString, FDesc);
  SetDesc(FDesc);
}

// The description is stored as given and the widget font is derived from it. Reading the font back
// from the widget instead could return a substituted face and change the stored string.
void TFontSamplePanel::SetDesc(const TFontDesc& Desc) {
  FDesc = Desc;
  setFont(StyledFont(QApplication::font(), FDesc.Name, FDesc.Size, FDesc.Style));
}

// The choice starts with the current font and carries the answer back. Cancel returns before
// SetDesc, so the panel keeps what it had.
void TFontSamplePanel::ChooseFont() {
  TFontChoice choice{FDesc.Name, FDesc.Size, FDesc.Style};
  if (!Prompts().ChooseFont(choice)) return;
  SetDesc({choice.Family, choice.PointSize, choice.Style});
}

// Acts on release rather than press, and only while the pointer is still over the panel, so a user
// can drag off it to abandon the click.
void TFontSamplePanel::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
    GuardedCall([this] { ChooseFont(); });
  QLabel::mouseReleaseEvent(Event);
}

// The position of a caption in Items becomes the button's number and so the value stored in the
// record; reordering the captions changes the meaning of saved values.
TRadioGroup::TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent)
    : QWidget(Parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new QGroupBox(Caption, this);
  auto* column = new QVBoxLayout(box);
  for (const QString& item : Items) {
    // All buttons share box as parent, which is what makes Qt treat them as one exclusive group,
    // separate from any other TRadioGroup on the dialog.
    auto* b = new QRadioButton(item, box);
    FButtons.append(b);
    column->addWidget(b);
  }
  outer->addWidget(box);
}

// The result is -1 until a button is checked. DialogToOptions turns that into 0 before storing it.
int TRadioGroup::ItemIndex() const {
  for (int i = 0; i < FButtons.size(); ++i)
    if (FButtons[i]->isChecked()) return i;
  return -1;
}

// Checking the matching button is what moves the selection, since Qt clears its siblings in the
// exclusive group. In a new group, an Index that matches no button leaves all of them off.
void TRadioGroup::SetItemIndex(int Index) {
  for (int i = 0; i < FButtons.size(); ++i) FButtons[i]->setChecked(i == Index);
}

TEntryListPanel::TEntryListPanel(const QString& Caption, const std::string& Prompt, QWidget* Parent)
    : QWidget(Parent), FPrompt(Prompt) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new QLabel(Caption, this));
  auto* row = new QHBoxLayout;
  List = new QListWidget(this);
  row->addWidget(List, 1);
  auto* buttons = new QVBoxLayout;
  AddBtn = new QPushButton(QStringLiteral("Add"), this);
  EditBtn = new QPushButton(QStringLiteral("Edit"), this);
  RemoveBtn = new QPushButton(QStringLiteral("Remove"), this);
  AddBtn->setObjectName(QStringLiteral("AddBtn"));
  EditBtn->setObjectName(QStringLiteral("EditBtn"));
  RemoveBtn->setObjectName(QStringLiteral("RemoveBtn"));
  for (QPushButton* b : {AddBtn, EditBtn, RemoveBtn}) {
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press one
    // of these instead of the dialog's default button.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  row->addLayout(buttons);
  column->addLayout(row);
  connect(AddBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { AddBtnClick(); }); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { EditBtnClick(); }); });
  connect(RemoveBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { RemoveBtnClick(); }); });
}

// The text goes to the end of the list as typed: it is neither trimmed nor compared with the
// entries already there. Only the control changes; the profile is written on OK.
void TEntryListPanel::AddBtnClick() {
  std::string text;
  if (!Prompts().InputQuery("Add to List", FPrompt, text)) return;
  // Confirming an empty text is refused with a beep, while Cancel has already returned silently
  // above.
  if (text.empty()) {
    Prompts().Beep();
    return;
  }
  List->addItem(DisplayText(text));
}

void TEntryListPanel::EditBtnClick() {
  QListWidgetItem* item = List->currentItem();
  // Qt keeps the current item and the selection apart, so an item can be current without being
  // highlighted. Both are required, so that an edit never hits a line the user does not see as
  // chosen.
  if (!item || !item->isSelected()) return;
  std::string text = TypedText(item->text());
  if (!Prompts().InputQuery("Add to List", FPrompt, text)) return;
  if (text.empty()) {
    Prompts().Beep();
    return;
  }
  item->setText(DisplayText(text));
}

// Removes the entry at once, without asking. As with Add and Edit, leaving the dialog without OK
// keeps the profile as it was.
void TEntryListPanel::RemoveBtnClick() {
  QListWidgetItem* item = List->currentItem();
  if (!item || !item->isSelected()) return;
  // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
  delete item;
}

// --- The dialog ---------------------------------------------------------------------

TOptionsDialog* TOptionsDialog::CreateWithFile(QWidget* Owner, const std::string& FileName) {
  return new TOptionsDialog(Owner, FileName);
}

// The steps depend on each other. AddPage dereferences the table controls, so they come first, and
// it adds tabs to PageControl, so that comes before the Build calls. The remaining controls, such
// as DefaultBanMethod, are made by their own page's Build method.
TOptionsDialog::TOptionsDialog(QWidget* Owner, const std::string& FileName)
    : QDialog(Owner), FFileName(FileName) {
  setObjectName(QStringLiteral("OptionsDialog"));
  setWindowTitle(QStringLiteral("Options"));

  // Every control of the tables first; the pages then place them.
  for (const TCheckRow& r : CheckRows) {
    auto* box = new QCheckBox(QString::fromLatin1(r.Caption), this);
    box->setObjectName(QString::fromLatin1(r.Name));
    this->*r.Box = box;
  }
  for (const TNumberRow& r : NumberRows) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(r.Name));
    this->*r.Edit = edit;
  }
  for (const TTextRow& r : TextRows) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(r.Name));
    // QLineEdit counts characters while MaxLength is in bytes, so this only limits typing;
    // DialogToOptions makes the exact cut.
    if (r.MaxLength) edit->setMaxLength(int(r.MaxLength));
    this->*r.Edit = edit;
    if (!r.PickBtn) continue;
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QString::fromLatin1(r.PickName));
    pick->setAutoDefault(false);
    this->*r.PickBtn = pick;
    // The handler runs long after this loop, so it holds its own copies of the caption and the
    // edit pointer instead of a reference to the row.
    const std::string caption = r.Caption;
    connect(pick, &QPushButton::clicked, this, [edit, caption] {
      GuardedCall([&] {
        // The folder a user picks keeps its case: native paths compare with case.
        std::string folder = TypedText(edit->text());
        if (Prompts().SelectFolder(caption, folder)) edit->setText(DisplayText(folder));
      });
    });
  }
  for (const TFontRow& r : FontRows) {
    auto* panel = new TFontSamplePanel(QString::fromLatin1(r.Caption), this);
    panel->setObjectName(QString::fromLatin1(r.Name));
    this->*r.Panel = panel;
  }
  for (const TListRow& r : ListRows) {
    auto* panel = new TEntryListPanel(QString::fromLatin1(r.Caption), r.Prompt, this);
    panel->List->setObjectName(QString::fromLatin1(r.Name));
    this->*r.Panel = panel;
    // Must follow the panel's creation, as it copies the list pointer the panel's constructor has
    // just set.
    this->*r.List = panel->List;
  }

  auto* column = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  column->addWidget(PageControl, 1);
  // The order of these calls is the order of the tabs. BuildListPages adds five of them, between
  // Logs and Misc.
  BuildGeneralPage();
  BuildOpsPage();
  BuildMediaPage();
  BuildDccPage();
  BuildCtcpPage();
  BuildFontsPage();
  BuildFloodPage();
  BuildLogsPage();
  BuildListPages();
  BuildMiscPage();

  // An empty file name is shown as "Default", but FFileName itself stays empty and is passed to
  // SaveOptions that way.
  ProfileNamePanel = new QLabel(FileName.empty() ? QStringLiteral("Default") : DisplayText(FileName), this);
  ProfileNamePanel->setObjectName(QStringLiteral("ProfileNamePanel"));
  ProfileNamePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  column->addWidget(ProfileNamePanel);

  const TDialogButtons buttons = AddDialogButtons(this, column);
  OKBtn = buttons.OK;
  OKBtn->setText(QStringLiteral("Ok"));
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  connect(OKBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { OKBtnClick(); }); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { HelpBtnClick(); }); });
}

namespace {

// A page of the dialog: Top, the page's number and text fields, its check
// boxes in two columns, then Bottom.
void AddPage(TOptionsDialog& Dialog, TPage Page, const char* Title, QWidget* Top = nullptr,
             QWidget* Bottom = nullptr) {
  // Has no parent until addTab at the end hands it to the tab widget. The controls, made as
  // children of the dialog, move to the page along with the layouts.
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  if (Top) column->addWidget(Top);
  auto* form = new QFormLayout;
  for (const TNumberRow& r : NumberRows)
    if (r.Page == Page) form->addRow(QString::fromLatin1(r.Caption), Dialog.*r.Edit);
  for (const TTextRow& r : TextRows)
    if (r.Page == Page)
      form->addRow(QString::fromLatin1(r.Caption),
                   EditLine(Dialog.*r.Edit, r.PickBtn ? Dialog.*r.PickBtn : nullptr));
  // A page without number or text rows, such as Fonts, would otherwise keep an empty form. The
  // layout has no owner yet at this point, so it has to be deleted by hand.
  if (form->rowCount() > 0)
    column->addLayout(form);
  else
    delete form;
  auto* checks = new QGridLayout;
  int n = 0;
  for (const TCheckRow& r : CheckRows)
    if (r.Page == Page) {
      // Fills two columns by counting only this page's boxes: n = 0 goes to row 0, column 0; n = 1
      // to row 0, column 1; n = 2 to row 1, column 0.
      checks->addWidget(Dialog.*r.Box, n / 2, n % 2);
      ++n;
    }
  column->addLayout(checks);
  if (Bottom) column->addWidget(Bottom);
  column->addStretch(1);
  Dialog.PageControl->addTab(page, QString::fromLatin1(Title));
}

}  // namespace

// The three captions stand for the values 0, 1 and 2 of PrivNoticeDest. The group is not in a
// table, so loading and saving handle it by name.
void TOptionsDialog::BuildGeneralPage() {
  PrivateNoticeDest =
      new TRadioGroup(QStringLiteral("Private Notice Destination"),
                      {QStringLiteral("Server/Status Window"), QStringLiteral("Private Message Window"),
                       QStringLiteral("Active Window")},
                      this);
  PrivateNoticeDest->setObjectName(QStringLiteral("PrivateNoticeDest"));
  AddPage(*this, TPage::General, "General", PrivateNoticeDest);
}

// Passes the ban method as Bottom, with null for Top, so it appears under the page's check boxes.
void TOptionsDialog::BuildOpsPage() {
  auto* top = new QWidget;
  auto* row = new QFormLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  DefaultBanMethod = new QComboBox(top);
  DefaultBanMethod->setObjectName(QStringLiteral("DefaultBanMethod"));
  for (const char* item : BanMethodItems) DefaultBanMethod->addItem(QString::fromLatin1(item));
  row->addRow(QStringLiteral("Ban Method"), DefaultBanMethod);
  AddPage(*this, TPage::Ops, "Ops", nullptr, top);
}

void TOptionsDialog::BuildMediaPage() { AddPage(*this, TPage::Media, "Media"); }
void TOptionsDialog::BuildDccPage() { AddPage(*this, TPage::Dcc, "DCC"); }

void TOptionsDialog::BuildCtcpPage() {
  AddPage(*this, TPage::Ctcp, "CTCP", new QLabel(QStringLiteral("Default CTCP Responses")));
}

void TOptionsDialog::BuildFontsPage() {
  auto* top = new QWidget;
  auto* grid = new QGridLayout(top);
  grid->addWidget(new QLabel(QStringLiteral("Click a sample to choose its font"), top), 0, 0, 1, 2);
  // Starts at 2 because the hint label fills both columns of row 0. The four panels get n = 2 to 5
  // and so land in rows 1 and 2.
  int n = 2;
  for (const TFontRow& r : FontRows) {
    grid->addWidget(this->*r.Panel, n / 2, n % 2);
    ++n;
  }
  AddPage(*this, TPage::Fonts, "Fonts", top);
}

void TOptionsDialog::BuildFloodPage() { AddPage(*this, TPage::Flood, "Flood"); }

void TOptionsDialog::BuildLogsPage() {
  AutoResetLogs = new TRadioGroup(
      QStringLiteral("Auto Reset Logs"),
      {QStringLiteral("Never (Manual)"), QStringLiteral("Daily"), QStringLiteral("Monthly")}, this);
  AutoResetLogs->setObjectName(QStringLiteral("AutoResetLogs"));
  // OptionsToDialog never sets this group, so the first choice is checked here to avoid showing it
  // with none.
  AutoResetLogs->SetItemIndex(0);
  AddPage(*this, TPage::Logs, "Logs", new QLabel(QStringLiteral("Auto Log")), AutoResetLogs);
}

void TOptionsDialog::BuildListPages() {
  for (const TListRow& r : ListRows) AddPage(*this, r.Page, r.Title, this->*r.Panel);
}

void TOptionsDialog::BuildMiscPage() { AddPage(*this, TPage::Misc, "Misc"); }

// Corrects all fields before showing anything, so the user gets one message with a line for each
// changed field instead of a box for each.
bool TOptionsDialog::CheckNumberFields() {
  std::string problems;
  for (const TNumberRow& r : NumberRows) {
    QLineEdit* edit = this->*r.Edit;
    std::string problem;
    const int32_t v = NumberFieldValue(r, edit->text(), &problem);
    if (problem.empty()) continue;
    // Only a corrected field is rewritten. The new text then reads back as the value named in the
    // message, so DialogToOptions saves what the user was told.
    edit->setText(QString::number(v));
    problems += (problems.empty() ? "" : "\n") + problem;
  }
  if (problems.empty()) return false;
  Prompts().MessageBox(problems, "Options", MB_OK | MB_ICONWARNING);
  return true;
}

// CheckNumberFields comes first so that the corrected numbers are on screen and reported before
// they are saved. Its result is not used: a correction does not stop the save. Should SaveOptions
// raise, accept is not reached and the dialog stays open.
void TOptionsDialog::OKBtnClick() {
  CheckNumberFields();
  // A local record, used only for writing the file. The live record is not touched here; its
  // update is left to the caller.
  OptionsRecord saved;
  DialogToOptions(*this, saved);
  SaveOptions(FFileName, saved);
  FreeOptionLists(saved);
  // MainForm can be null, for instance when the dialog is used without a main window; otherwise it
  // is asked to repaint.
  if (MainForm) MainForm->update();
  accept();
}

void TOptionsDialog::HelpBtnClick() { ShowHelpContext(HelpContext); }

// --- Record and controls ------------------------------------------------------------

void OptionsToDialog(TOptionsDialog& Dialog, const OptionsRecord& Options) {
  for (const TCheckRow& r : CheckRows) (Dialog.*r.Box)->setChecked(Options.*r.Field);
  for (const TNumberRow& r : NumberRows) (Dialog.*r.Edit)->setText(QString::number(Options.*r.Field));
  for (const TTextRow& r : TextRows) (Dialog.*r.Edit)->setText(DisplayText(Options.*r.Field));
  // A stored number outside 0 to 2 checks no button in a new dialog, and saving then gives 0.
  Dialog.PrivateNoticeDest->SetItemIndex(Options.PrivNoticeDest);
  // The six items allow 0 to 5. Any other stored number, such as 6, selects nothing, and
  // DialogToOptions then saves 0.
  Dialog.DefaultBanMethod->setCurrentIndex(
      Options.BanMethod >= 0 && Options.BanMethod < Dialog.DefaultBanMethod->count() ? Options.BanMethod
                                                                                     : -1);
  for (const TFontRow& r : FontRows) {
    // Parses into a copy, so a string that raises leaves this panel's font alone. The controls
    // handled above are already filled by then, while the later fonts and the lists are not.
    TFontDesc desc = (Dialog.*r.Panel)->Desc();
    ParseFontString(Options.*r.Field, desc);
    (Dialog.*r.Panel)->SetDesc(desc);
  }
  for (const TListRow& r : ListRows) {
    QListWidget* list = Dialog.*r.List;
    // Clearing first lets the dialog be filled again without doubling the entries.
    list->clear();
    // The record may hold no list at all; a null pointer simply shows as an empty list.
    if (const TOptionList& entries = Options.*r.Field)
      for (int i = 0; i < entries->Count(); ++i) list->addItem(DisplayText((*entries)[i]));
  }
}

void DialogToOptions(const TOptionsDialog& Dialog, OptionsRecord& Options) {
  // The reverse of OptionsToDialog, reading the same tables. The dialog is const: number fields
  // are evaluated again with no problem text, so nothing on screen changes and no message appears.
  for (const TCheckRow& r : CheckRows) Options.*r.Field = (Dialog.*r.Box)->isChecked();
  for (const TNumberRow& r : NumberRows)
    Options.*r.Field = NumberFieldValue(r, (Dialog.*r.Edit)->text(), nullptr);
  for (const TTextRow& r : TextRows) {
    std::string text = TypedText((Dialog.*r.Edit)->text());
    // Counts bytes of the converted text, which can be more than the characters the edit allowed.
    if (r.MaxLength && text.size() > r.MaxLength) text.resize(r.MaxLength);
    Options.*r.Field = text;
  }
  // A stored choice that no item shows gives the first one.
  Options.PrivNoticeDest = std::max(Dialog.PrivateNoticeDest->ItemIndex(), 0);
  // With nothing selected, currentIndex is -1, and max turns that into 0, the first item.
  Options.BanMethod = std::max(Dialog.DefaultBanMethod->currentIndex(), 0);
  for (const TFontRow& r : FontRows) Options.*r.Field = FontStringOf((Dialog.*r.Panel)->Desc());
  for (const TListRow& r : ListRows) {
    TOptionList& field = Options.*r.Field;
    // The field gets a new list instead of having its old one refilled. Another record that shares
    // the old list through its pointer therefore keeps its entries unchanged.
    field.reset();
    field = std::make_shared<TStringList>();
    const QListWidget* list = Dialog.*r.List;
    for (int i = 0; i < list->count(); ++i) field->Add(TypedText(list->item(i)->text()));
  }
}

}  // namespace vemba
