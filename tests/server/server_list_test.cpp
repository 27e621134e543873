/*
 * Checks the file of networks and their servers: splitting an entry into host and ports, reading
 * the lists, adding a server and rewriting sections. Tests of the file work in a settings folder
 * of their own and compare its exact text, because the layout and the keys left behind matter as
 * much as the values read. Writes go through a temporary step that ends in a rename and keep the
 * previous contents as a backup, so a failed write must leave both files alone.
 */
#include "server/server_list.h"

#include "platform/profile.h"
#include "support/settings_folder.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vemba {
namespace {

// A run of blanks and colons counts as one separator, so "a.net : :7000" gives port 7000. The
// colon is written even when there are no ports, and no default port is filled in at this level.
TEST(ServerListEntry, SplitsAtTheFirstBlankOrColonAndIsWrittenBackWithOne) {
  struct Case {
    const char* Entry;
    const char* Host;
    const char* Ports;
    const char* Written;
  } cases[] = {
      {"irc.host.domain 7000", "irc.host.domain", "7000", "irc.host.domain:7000"},
      {"irc.host.domain", "irc.host.domain", "", "irc.host.domain:"},
      {"a.net:6667,7000", "a.net", "6667,7000", "a.net:6667,7000"},
      {"a.net : :7000", "a.net", "7000", "a.net:7000"},
      {"a.net:", "a.net", "", "a.net:"},
      {"", "", "", ":"},
  };
  for (const Case& c : cases) {
    const TServerListEntry e = SplitServerListEntry(c.Entry);
    EXPECT_EQ(e.Host, c.Host) << c.Entry;
    EXPECT_EQ(e.Ports, c.Ports) << c.Entry;
    EXPECT_EQ(ServerListEntryText(e), c.Written) << c.Entry;
  }
}

TEST(ServerList, ReadsNamesAndEntriesSkippingEmptyOnesAndDefaultsThePort) {
  test::TSettingsFolder folder;
  // Section and key names differ in case from what is asked for, and each list has an empty second
  // entry that must not end the reading.
  folder.Write("SERVERS.INI",
               "[NETWORKS]\nCount=3\n1=EFnet\n2=\n3=DALnet\n"
               "[efnet]\ncount=3\n1=irc.host.domain 7000\n2=\n3=irc.bare.net\n");
  EXPECT_EQ(ReadServerListNetworks(), (std::vector<std::string>{"EFnet", "DALnet"}));
  EXPECT_EQ(ReadServerListEntries("EFnet"),
            (std::vector<TServerListEntry>{{"irc.host.domain", "7000"}, {"irc.bare.net", "6667"}}));
  // A network that is listed but has no section gives an empty list.
  EXPECT_TRUE(ReadServerListEntries("DALnet").empty());
  EXPECT_EQ(ServerListFile(), folder.Path("SERVERS.INI")) << "the file is used in the case it has";
}

TEST(ServerList, AddServerToNetworkAddsWhatIsMissingOnceAndKeepsABackup) {
  test::TSettingsFolder folder;
  ASSERT_TRUE(AddServerToNetwork("EFnet", "irc.one.net:6667"));
  // Starting without a file, one call creates both the network list and the network's section.
  EXPECT_EQ(folder.Read("servers.ini"),
            "[NETWORKS]\ncount=1\n1=EFnet\n\n[EFnet]\ncount=1\n1=irc.one.net:6667\n");
  const std::string first = folder.Read("servers.ini");
  // The same host again (in another case), and the network in another case.
  const TBackupSave again = AddServerToNetwork("efnet", "IRC.ONE.NET:7000");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again.Unchanged);
  ASSERT_TRUE(AddServerToNetwork("IRCnet", "irc.two.net:6667"));
  EXPECT_EQ(ReadServerListNetworks(), (std::vector<std::string>{"EFnet", "IRCnet"}));
  EXPECT_EQ(ReadServerListEntries("IRCnet"), (std::vector<TServerListEntry>{{"irc.two.net", "6667"}}));
  // The backup holds the contents from just before IRCnet was added.
  EXPECT_EQ(folder.Read("servers.bak"), first) << "the previous good copy";
  // Names a section cannot hold are refused and change nothing.
  const std::string now = folder.Read("servers.ini");
  // An empty name, a closing bracket or a line break would damage the section header, and an empty
  // entry names no host.
  for (auto [network, entry] :
       {std::pair{"", "a.net:6667"}, {"Bad]net", "a.net:6667"}, {"EFnet", ""}, {"Line\nbreak", "a.net"}}) {
    EXPECT_FALSE(AddServerToNetwork(network, entry)) << network << " " << entry;
  }
  EXPECT_EQ(folder.Read("servers.ini"), now);
}

TEST(ServerList, AFailedRewriteLeavesTheFileAndItsBackupAsTheyWere) {
  test::TSettingsFolder folder;
  folder.Write("servers.ini", "[NETWORKS]\ncount=1\n1=EFnet\n");
  folder.Write("servers.bak", "old backup\n");
  // Makes the final rename fail as on a full disk, without needing one.
  SetRenameFunctionForTests([](const char*, const char*) {
    errno = ENOSPC;
    return -1;
  });
  TServerListChange change;
  change.WriteNetworks = change.RewriteNetworks = true;
  change.Networks = {"Other"};
  const TBackupSave saved = WriteServerList(change);
  // The replacement applies to later renames too, so it is taken out before the checks and the
  // second attempt.
  SetRenameFunctionForTests(nullptr);
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.Error.find("Unable to"), std::string::npos) << saved.Error;
  EXPECT_EQ(folder.Read("servers.ini"), "[NETWORKS]\ncount=1\n1=EFnet\n");
  EXPECT_EQ(folder.Read("servers.bak"), "old backup\n");
  // The same change goes through once the disk takes it.
  ASSERT_TRUE(WriteServerList(change));
  EXPECT_EQ(ReadServerListNetworks(), std::vector<std::string>{"Other"});
  // Only a successful write replaces the old backup, here with the contents it superseded.
  EXPECT_EQ(folder.Read("servers.bak"), "[NETWORKS]\ncount=1\n1=EFnet\n");
}

TEST(ServerList, WriteKeepsKeysPastTheCountUnlessTheSectionIsRewritten) {
  test::TSettingsFolder folder;
  folder.Write("servers.ini", "[NETWORKS]\ncount=3\n1=A\n2=B\n3=C\n[A]\ncount=2\n1=x.net:1\n2=y.net:2\n");
  TServerListChange change;
  // Without a rewrite only the count and the listed keys are set; 2=B and 3=C stay in the file but
  // lie past the count of 1.
  change.WriteNetworks = true;
  change.Networks = {"A"};
  change.Servers = {{"A", {{"z.net", ""}}}};
  ASSERT_TRUE(WriteServerList(change));
  EXPECT_EQ(folder.Read("servers.ini"),
            "[NETWORKS]\ncount=1\n1=A\n2=B\n3=C\n[A]\ncount=1\n1=z.net:\n2=y.net:2\n");
  // Now the section is built anew, which drops the keys past the count.
  change.RewriteNetworks = true;
  // Matches section [A] without regard to case.
  change.Erase = {"a"};
  // Leaves no servers to be written, so the erased section is not created again.
  change.Servers.clear();
  ASSERT_TRUE(WriteServerList(change));
  EXPECT_EQ(folder.Read("servers.ini"), "[NETWORKS]\ncount=1\n1=A\n");
}

}  // namespace
}  // namespace vemba
