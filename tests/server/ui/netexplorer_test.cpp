/*
 * Drives the network explorer offscreen against a servers.ini in a temporary settings folder, then
 * checks both what its lists show and what reaches the file. Edits go in through the same handlers
 * and widgets a user would reach. Modal dialogs are answered by a handler armed before the click
 * that opens them, because that click returns only after the dialog has closed. Results are read
 * back after ResetProfileCache, as raw text where the written form matters and through the server
 * list readers where the meaning does.
 */
#include "server/ui/netexplorer.h"

#include "platform/profile.h"
#include "server/connect.h"
#include "server/ui/connect.h"
#include "server/ui/netexplorer_properties.h"
#include "support/modal_answer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>

namespace vemba {
namespace {

// Covers three ways of giving ports: after a space, not at all, and as a list after a colon. They
// show as 7000, 6667 and 6667,7000, so the bare host gets its port on reading.
const char* const ServersIni =
    "[NETWORKS]\ncount=2\n1=EFnet\n2=DALnet\n"
    "[EFnet]\ncount=2\n1=irc.host.domain 7000\n2=irc.bare.net\n"
    "[DALnet]\ncount=1\n1=irc.dal.net:6667,7000\n";

std::vector<std::string> Networks(const TNetworkExplorer& E) {
  std::vector<std::string> names;
  for (int i = 0; i < E.NetworkList->count(); ++i)
    names.push_back(E.NetworkList->item(i)->text().toStdString());
  return names;
}

// Joins the host and port columns with a bar, so an empty port list stays visible: "irc.new.net|".
std::vector<std::string> Shown(const TNetworkExplorer& E) {
  std::vector<std::string> rows;
  for (int i = 0; i < E.ServerList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = E.ServerList->topLevelItem(i);
    rows.push_back(item->text(0).toStdString() + "|" + item->text(1).toStdString());
  }
  return rows;
}

// The properties dialog, answered with a host and ports (OK) as it opens.
void AnswerProperties(const std::string& Host, const std::string& Ports, std::string* ShownHost = nullptr,
                      std::string* ShownPorts = nullptr) {
  // Captures by copy because the dialog opens after this function has returned and the argument
  // strings may be gone. ShownHost and ShownPorts are copied only as pointers, so their targets
  // must outlive the dialog.
  test::AnswerModal<TPropertiesDialog>([=](TPropertiesDialog& d) {
    // Read before the fields are overwritten, so the caller gets what the dialog was opened with.
    if (ShownHost) *ShownHost = d.Edit1->text().toStdString();
    if (ShownPorts) *ShownPorts = d.Edit2->text().toStdString();
    d.Edit1->setText(QString::fromStdString(Host));
    d.Edit2->setText(QString::fromStdString(Ports));
    d.OKBtn->click();
  });
}

class NetworkExplorerTest : public ::testing::Test {
 protected:
  test::TSettingsFolder Folder;
  test::ScriptedPrompts Prompts;
  // The file is written before a test body builds its explorer, which reads it.
  void SetUp() override { Folder.Write("servers.ini", ServersIni); }
  // The rename replacement outlives the test that sets it, so it is cleared here too, even when an
  // ASSERT has ended that test early.
  void TearDown() override { SetRenameFunctionForTests(nullptr); }
};

TEST_F(NetworkExplorerTest, ShowsTheNetworksAndTheServersOfTheSelectedOne) {
  TNetworkExplorer e;
  e.show();
  EXPECT_EQ(e.windowTitle(), "Network Explorer");
  EXPECT_EQ(Networks(e), (std::vector<std::string>{"EFnet", "DALnet"}));
  EXPECT_EQ(e.NetworkList->currentRow(), 0);
  EXPECT_TRUE(e.FCanSave);
  EXPECT_EQ(Shown(e), (std::vector<std::string>{"irc.host.domain|7000", "irc.bare.net|6667"}));
  e.NetworkList->setCurrentRow(1);
  EXPECT_EQ(Shown(e), (std::vector<std::string>{"irc.dal.net|6667,7000"}));
  // The hint of the list under the mouse shows in the status panel.
  e.ShowHint(e.ServerList);
  EXPECT_EQ(e.StatusPanel->text(), "Right click this pane to add/remove servers  ");

  // Leaving a network writes its servers in the file's own form.
  e.NetworkList->setCurrentRow(0);
  ResetProfileCache();
  EXPECT_NE(Folder.Read("servers.ini").find("1=irc.host.domain:7000\n2=irc.bare.net:6667\n"),
            std::string::npos)
      << Folder.Read("servers.ini");
  e.resize(560, 320);
  e.grab().save(QString(VEMBA32_BINARY_DIR) + "/server_list_editor.png");
}

TEST_F(NetworkExplorerTest, AddsRenamesReordersAndDeletesNetworksAndServers) {
  {
    TNetworkExplorer e;
    e.show();
    // A server added with an empty port list, one edited, and the order changed.
    AnswerProperties("irc.new.net", "");
    e.NewServerClick();
    std::string host, ports;
    e.ServerList->setCurrentItem(e.ServerList->topLevelItem(1));
    AnswerProperties("irc.bare.net", "6668", &host, &ports);
    e.ServerPropertiesClick();
    // The file gives this host no port, yet the dialog opens with 6667, the value filled in on
    // reading.
    EXPECT_EQ(host + " " + ports, "irc.bare.net 6667");
    e.ServerList->setCurrentItem(e.ServerList->topLevelItem(2));  // irc.new.net
    // Moves the current server to row 0 and shifts the others down: new.net goes from row 2 to row
    // 0, host.domain to 1 and bare.net to 2.
    e.ServerListDragDrop(0);
    EXPECT_EQ(Shown(e),
              (std::vector<std::string>{"irc.new.net|", "irc.host.domain|7000", "irc.bare.net|6668"}));
    e.ServerListDragDrop(-1);  // nothing under the drop point
    EXPECT_EQ(Shown(e).size(), 3u);
    e.ServerList->setCurrentItem(e.ServerList->topLevelItem(1));
    e.DeleteEntry1Click();
    EXPECT_EQ(Shown(e), (std::vector<std::string>{"irc.new.net|", "irc.bare.net|6668"}));

    // A new network, renamed in place, with a server of its own.
    e.NewNetworkClick();
    ASSERT_EQ(Networks(e), (std::vector<std::string>{"EFnet", "DALnet", "New"}));
    e.NetworkList->currentItem()->setText("Libera");
    AnswerProperties("irc.libera.net", "6697");
    e.NewServerClick();
    // A rename to a name that is taken, or one the file cannot hold, goes back.
    e.NetworkList->currentItem()->setText("efnet");
    e.NetworkList->currentItem()->setText("Bad]name");
    EXPECT_EQ(e.NetworkList->currentItem()->text(), "Libera");
    EXPECT_EQ(Prompts.Beeps, 2);
    // DALnet renamed without its servers being shown keeps them.
    e.NetworkList->item(1)->setText("DALnet2");
    // Libera dragged onto EFnet goes before it.
    e.NetworkListDragDrop(0);
    EXPECT_EQ(Networks(e), (std::vector<std::string>{"Libera", "EFnet", "DALnet2"}));
    e.Button1->click();
  }
  // The explorer is destroyed by now, so the values below come from the settings and not from its
  // widgets.
  ResetProfileCache();
  EXPECT_EQ(ReadServerListNetworks(), (std::vector<std::string>{"Libera", "EFnet", "DALnet2"}));
  EXPECT_EQ(ReadServerListEntries("Libera"), (std::vector<TServerListEntry>{{"irc.libera.net", "6697"}}));
  // The server added with no ports reads back as 6667, though the file keeps its empty list. The
  // default belongs to reading and is not written for it.
  EXPECT_EQ(ReadServerListEntries("EFnet"),
            (std::vector<TServerListEntry>{{"irc.new.net", "6667"}, {"irc.bare.net", "6668"}}));
  EXPECT_EQ(ReadServerListEntries("DALnet2"), (std::vector<TServerListEntry>{{"irc.dal.net", "6667,7000"}}));
  const std::string file = Folder.Read("servers.ini");
  EXPECT_NE(file.find("1=irc.new.net:\n"), std::string::npos) << "an empty port list is written as such";
  EXPECT_EQ(file.find("[DALnet]"), std::string::npos) << "the renamed network's old section goes";
  EXPECT_NE(Folder.Read("servers.bak").find("[DALnet]\n"), std::string::npos) << "the previous good copy";

  // Deleting a network erases its section and renumbers the names from 1.
  {
    TNetworkExplorer e;
    e.show();
    e.NetworkList->setCurrentRow(1);
    e.DeleteNetwork1Click();
    EXPECT_EQ(Networks(e), (std::vector<std::string>{"Libera", "DALnet2"}));
    ResetProfileCache();
    const std::string now = Folder.Read("servers.ini");
    EXPECT_EQ(now.find("[EFnet]"), std::string::npos) << now;
    // Position 0 means the names section also stays at the top of the file. With EFnet gone from
    // the middle, DALnet2 moves up from 3 to 2 and leaves no gap.
    EXPECT_EQ(now.find("[NETWORKS]\ncount=2\n1=Libera\n2=DALnet2\n"), 0u) << now;
  }
}

TEST_F(NetworkExplorerTest, AFailedWriteLosesNothing) {
  TNetworkExplorer e;
  e.show();
  // EFnet is selected when the explorer opens, so the server goes there, and moving to row 1 then
  // saves it.
  AnswerProperties("irc.kept.net", "7000");
  e.NewServerClick();
  e.NetworkList->setCurrentRow(1);
  e.DeleteNetwork1Click();  // DALnet
  // Written after the successful saves, which put their own copy in servers.bak. With this marker
  // text in place, a failing save that touched the backup would show.
  Folder.Write("servers.bak", "older copy\n");
  // Saving ends in a rename, so making the rename fail stops the new contents from replacing the
  // old file.
  SetRenameFunctionForTests([](const char*, const char*) {
    errno = EIO;
    return -1;
  });
  // Leaving EFnet for DALnet had written once; now every write fails.
  e.NewNetworkClick();
  e.NetworkList->setCurrentRow(0);
  // An ASSERT, since back() on an empty list is undefined.
  ASSERT_FALSE(Prompts.Boxes.empty());
  EXPECT_EQ(Prompts.Boxes.back().Caption, "Network Explorer");
  EXPECT_NE(Prompts.Boxes.back().Text.find("Unable to"), std::string::npos) << Prompts.Boxes.back().Text;
  const std::string before = Folder.Read("servers.ini");
  e.ServerList->setCurrentItem(e.ServerList->topLevelItem(0));
  e.DeleteEntry1Click();
  // The failure comes back as false while the deletion stays in the explorer. That is why the
  // click on Button1 below can still write EFnet without irc.host.domain.
  EXPECT_FALSE(e.SaveServerList());
  EXPECT_EQ(Folder.Read("servers.ini"), before);
  EXPECT_EQ(Folder.Read("servers.bak"), "older copy\n");
  // Once the disk takes it again, the next write brings every edit.
  SetRenameFunctionForTests(nullptr);
  e.Button1->click();
  ResetProfileCache();
  EXPECT_EQ(ReadServerListNetworks(), (std::vector<std::string>{"EFnet", "New"}));
  EXPECT_EQ(ReadServerListEntries("EFnet"),
            (std::vector<TServerListEntry>{{"irc.bare.net", "6667"}, {"irc.kept.net", "7000"}}));
}

TEST_F(NetworkExplorerTest, TheConnectionDialogsButtonOpensItAndSeesTheChange) {
  TConnectionDialog dialog;
  dialog.show();
  ASSERT_EQ(dialog.NetworkCombo->currentText(), "UNDERNET");
  dialog.NetworkCombo->setEditText("EFnet");
  bool opened = false;
  // Capturing by reference is fine here: the click on EditServersBtn runs the explorer to its end
  // while these locals are alive.
  test::AnswerModal<TNetworkExplorer>([&](TNetworkExplorer& e) {
    opened = e.parent() == &dialog;
    // Armed from inside the explorer's own answer, so the properties dialog nests within the
    // explorer, which nests within the connection dialog.
    AnswerProperties("irc.added.net", "6669");
    e.NewServerClick();
    e.NetworkList->item(1)->setText("DALnet Renamed");
    e.Button1->click();
  });
  dialog.EditServersBtn->click();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(Prompts.Boxes.empty());
  std::vector<std::string> networks, servers;
  for (int i = 0; i < dialog.NetworkCombo->count(); ++i)
    networks.push_back(dialog.NetworkCombo->itemText(i).toStdString());
  // EFnet was only typed into the combo, yet its server list is refreshed with the added server
  // without the network being chosen again.
  for (int i = 0; i < dialog.ConnectionCombo->count(); ++i)
    servers.push_back(dialog.ConnectionCombo->itemText(i).toStdString());
  EXPECT_EQ(networks, (std::vector<std::string>{"EFnet", "DALnet Renamed"}));
  EXPECT_EQ(servers,
            (std::vector<std::string>{"irc.host.domain:7000", "irc.bare.net:6667", "irc.added.net:6669"}));
  EXPECT_EQ(dialog.NetworkCombo->currentText(), "EFnet") << "the text the user sees stays";
}

}  // namespace
}  // namespace vemba
