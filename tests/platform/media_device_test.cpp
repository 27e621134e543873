// The media device as the program opens it: the engine module is loaded on
// the first open, not before, and a device plays a file to its end on a
// private sound server; a file that is not media fails.

#include "platform/media_device.h"

#include "support/pulse_session.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <link.h>

#include <string>

namespace vemba::test {
namespace {

bool Loaded(const char* Library) {
  struct TSearch {
    const char* Name;
    bool Found = false;
  } search{Library};
  dl_iterate_phdr(
      [](dl_phdr_info* Info, size_t, void* Data) {
        auto* s = static_cast<TSearch*>(Data);
        if (Info->dlpi_name && std::string(Info->dlpi_name).find(s->Name) != std::string::npos)
          s->Found = true;
        return 0;
      },
      &search);
  return search.Found;
}

TEST(MediaDevice, TheFirstOpenLoadsTheEngineAndADevicePlaysToTheEnd) {
  EXPECT_FALSE(Loaded(MediaEngineModule));
  EXPECT_FALSE(Loaded("libQt6Multimedia"));
  ASSERT_TRUE(StartPrivatePulseAudio());
  QTemporaryDir dir;
  const std::string wav = dir.path().toStdString() + "/ding.wav";
  ASSERT_TRUE(WriteSilentWav(wav, 300));

  std::unique_ptr<TMediaDevice> device = OpenMediaDevice();
  ASSERT_NE(device, nullptr) << MediaEngineError();
  EXPECT_TRUE(Loaded(MediaEngineModule));
  EXPECT_TRUE(Loaded("libQt6Multimedia"));
  EXPECT_EQ(device->State(), TMediaDevice::TState::Stopped);
  EXPECT_EQ(device->Status(), TMediaDevice::TStatus::NoMedia);
  device->SetVolume(0.25f);
  EXPECT_NEAR(device->Volume(), 0.25f, 0.001);

  std::vector<TMediaDevice::TStatus> seen;
  device->OnStatusChanged = [&](TMediaDevice::TStatus S) { seen.push_back(S); };
  device->SetFile(QString::fromStdString(wav));
  device->Play();
  EXPECT_TRUE(WaitUntil([&] { return device->State() == TMediaDevice::TState::Playing; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return device->Status() == TMediaDevice::TStatus::EndOfMedia; }, 10000));
  EXPECT_FALSE(device->Failed());
  EXPECT_EQ(device->Tracks(), 1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), TMediaDevice::TStatus::EndOfMedia);

  // A second device comes from the engine already loaded.
  std::unique_ptr<TMediaDevice> other = OpenMediaDevice();
  ASSERT_NE(other, nullptr);
  const std::string text = dir.path().toStdString() + "/not-media.wav";
  WriteFileBytes(text, "this is no sound");
  bool failed = false;
  other->OnError = [&] { failed = true; };
  other->SetFile(QString::fromStdString(text));
  other->Play();
  EXPECT_TRUE(WaitUntil([&] { return failed || other->Failed(); }, 10000));
}

}  // namespace
}  // namespace vemba::test
