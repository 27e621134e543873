// What the channels code keeps per server window (the own address, the
// server's mode syntax) goes with the window: a later window at the same
// address starts afresh.

#include "channels/childwin.h"
#include "server/servwin.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace vemba::test {
namespace {

TEST(ServerWindowState, AWindowThatGoesTakesItsChannelStateWithIt) {
  TChannelRouter router;
  SetMessageRouter(&router);
  // One block for both windows, so that the second has the first one's address.
  struct TBlock {
    alignas(TServerWindow) unsigned char Bytes[sizeof(TServerWindow)];
  };
  auto block = std::make_unique<TBlock>();

  auto* first = new (block->Bytes) TServerWindow("", nullptr);
  OwnAddressOf(*first) = "me@a.very.long.host.of.the.first.network";
  first->FISupport.PrefixModes = "qaohv";
  first->FISupport.PrefixChars = "~&@%+";
  first->FISupport.HasPrefix = true;
  ASSERT_EQ(ModeSyntaxOf(*first).PrefixChars, "~&@%+");
  first->~TServerWindow();

  auto* second = new (block->Bytes) TServerWindow("", nullptr);
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_EQ(OwnAddressOf(*second), "") << "the own address is learned anew";
  EXPECT_EQ(ModeSyntaxOf(*second).PrefixChars, TChannelModeSyntax{}.PrefixChars)
      << "a server that announces no PREFIX has the default prefixes";
  second->~TServerWindow();
  SetMessageRouter(nullptr);
}

}  // namespace
}  // namespace vemba::test
