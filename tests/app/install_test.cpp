// The assembled program: after InstallProgram every word of the command
// table runs its own command, and every seam the server and the channel
// windows reach upwards is filled, so none of their stand-ins is ever met.

#include "app/install.h"

#include "foundation/ircutil.h"
#include "server/dcc_sender.h"
#include "server/servwin_commands.h"
#include "server/url_browser.h"
#include "services/dcc_handover.h"
#include "shell/ui/main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace vemba::test {
namespace {

using ::testing::IsEmpty;

TEST(InstallProgram, EveryCommandWordHasItsHandlerAndEverySeamIsFilled) {
  auto main = std::make_unique<TMainForm>();
  InstallProgram(*main);

  std::vector<std::string> unhandled;
  for (const TKeywordRec& rec : CommandTable)
    if (!CommandHasHandler(std::string(rec.Name))) unhandled.emplace_back(rec.Name);
  EXPECT_THAT(unhandled, IsEmpty()) << "words that would only take the fallback";

  EXPECT_TRUE(UrlBrowserInstalled()) << "a clicked web address";
  EXPECT_TRUE(DccSenderInstalled()) << "the DCC file sender of the menus";
  const TDccHandOver& dcc = DccHandOver();
  EXPECT_TRUE(dcc.OpenChat) << "an accepted DCC chat";
  EXPECT_TRUE(dcc.OfferChat) << "/DCC CHAT";
  EXPECT_TRUE(dcc.OpenFileSender) << "/DCC SEND without a file";
  EXPECT_TRUE(dcc.OpenVideo) << "an accepted video chat";
  EXPECT_TRUE(dcc.Directory) << "the extension map's folder";
  EXPECT_TRUE(dcc.MappedProgram) << "the extension map's program";
  EXPECT_TRUE(dcc.ShowBio) << "a received bio page";
}

}  // namespace
}  // namespace vemba::test
