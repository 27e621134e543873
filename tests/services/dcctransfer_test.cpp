// Sends and receives between two of our own connections over loopback.

#include "services/dcc_pair.h"

#include "platform/programs.h"
#include "services/dcc_handover.h"
#include "services/dcc_wire.h"
#include "support/peer_process.h"

#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

namespace vemba::test {
namespace {

using DccTransfer = DccPairTest;

// Sends files between two connections, A as al and B as bob, and checks the bytes on disk, the
// lines in both views and the relayed protocol text. A typed command or CreateDccSend starts a
// transfer, RunUntil turns the loop until NoTransfers holds, and the results are read after that.
// Some tests replace one side: protocol lines are put into a link by hand, a plain socket on a
// thread plays the receiver, or a front end picks the target. The last group also records the
// events that completion and failure raise.
TEST_F(DccTransfer, SendWithAcknowledgementsAndTSendArriveByteIdentical) {
  for (bool tsend : {false, true}) {
    const std::string name = tsend ? "t.bin" : "s.bin";
    // The 17 extra bytes make the size no multiple of a power-of-two buffer, so the last block is
    // a short one.
    const std::string bytes = RandomBytes(3 * 1048576 + 17, tsend ? 2 : 1);
    WriteFile(Path(name), bytes);
    std::string cmd = std::string(tsend ? "/DCC TSEND" : "/DCC SEND") + " bob " + Path(name);
    A->ExecuteCommand(nullptr, cmd);
    ASSERT_TRUE(RunUntil([&] { return NoTransfers(); })) << tsend;
    EXPECT_EQ(ReadFile(B->RuntimeOptions().DCCGetPath + "/" + name), bytes) << tsend;
    EXPECT_TRUE(Shown(ViewA, "DCC Send of " + name + " to bob completed successfully"));
    EXPECT_TRUE(Shown(ViewB, "DCC get of " + B->RuntimeOptions().DCCGetPath + "/" + name +
                                 " from al completed successfully"));
  }
  // The offer, and the notice after it.
  ASSERT_GE(Relayed.size(), 2u);
  // The address travels as one decimal number: 127 * 16777216 + 1 = 2130706433 is 127.0.0.1.
  EXPECT_EQ(Relayed[0].rfind("PRIVMSG bob :\x01"
                             "DCC SEND s.bin 2130706433 ",
                             0),
            0u)
      << Relayed[0];
  EXPECT_EQ(Relayed[1], "NOTICE bob :DCC SEND s.bin (127.0.0.1)");
}

TEST_F(DccTransfer, ReceiverResumesAPartialFile) {
  const std::string bytes = RandomBytes(2 * 1048576 + 5, 3);
  WriteFile(Path("r.bin"), bytes);
  // The partial file is a true prefix, 700000 of 2097157 bytes, so the comparison at the end holds
  // only if the remaining 1397157 bytes are joined on at exactly that place.
  WriteFile(B->RuntimeOptions().DCCGetPath + "/r.bin", bytes.substr(0, 700000));
  FrontEnd.Answer = 4;  // IDRETRY: resume
  std::string cmd = "/DCC SEND bob " + Path("r.bin");
  A->ExecuteCommand(nullptr, cmd);
  ASSERT_TRUE(RunUntil([&] { return NoTransfers(); }));
  EXPECT_EQ(ReadFile(B->RuntimeOptions().DCCGetPath + "/r.bin"), bytes);
  bool resume = false, accept = false;
  for (const auto& l : Relayed) {
    // The closing \x01 right after the number makes 700000 the last field of the message, not the
    // start of a longer number.
    resume |= l.find(
                  "\x01"
                  "DCC RESUME r.bin ") != std::string::npos &&
              l.find(" 700000\x01") != std::string::npos;
    accept |= l.find(
                  "\x01"
                  "DCC ACCEPT r.bin ") != std::string::npos &&
              l.find(" 700000\x01") != std::string::npos;
  }
  EXPECT_TRUE(resume);
  EXPECT_TRUE(accept);
  EXPECT_TRUE(Shown(ViewA, "DCC Send of r.bin to bob completed successfully"));
}

TEST_F(DccTransfer, ResumeAndAcceptOnlyFromTheTransfersNickAndPosition) {
  const std::string bytes = RandomBytes(100000, 4);
  WriteFile(Path("p.bin"), bytes);
  // Created directly rather than by command, since the test needs the object for its port and its
  // count of bytes sent.
  TDccSend* send = CreateDccSend(*A, "bob", Path("p.bin"), false, false);
  ASSERT_NE(send, nullptr);
  const std::string port = std::to_string(send->Port());
  // Another nick's RESUME for the port is not taken.
  LinkOf(*A).Inbound +=
      ":eve!u@h PRIVMSG al :\x01"
      "DCC RESUME p.bin " +
      port + " 10\x01\r\n";
  // OnRead makes the connection take the line just appended, and the timer handler is called by
  // hand so the outcome can be checked without waiting for a tick.
  LinkOf(*A).Events.OnRead();
  A->DCCTimerTimer();
  EXPECT_TRUE(Shown(ViewA, "No resume server window found running on port " + port));
  EXPECT_EQ(send->Sent(), 0);
  // The receive waits for ACCEPT at 3000 only.
  WriteFile(B->RuntimeOptions().DCCGetPath + "/q.bin", bytes.substr(0, 3000));
  FrontEnd.Answer = 4;
  LinkOf(*B).Inbound +=
      ":al!u@h PRIVMSG bob :\x01"
      "DCC SEND q.bin 2130706433 " +
      port + " 100000\x01\r\n";
  LinkOf(*B).Events.OnRead();
  B->DCCTimerTimer();
  // The right nick and port but position 0, while the receive holds 3000 bytes: the line is
  // ignored and the receive goes on waiting.
  LinkOf(*B).Inbound +=
      ":al!u@h PRIVMSG bob :\x01"
      "DCC ACCEPT q.bin " +
      port + " 0\x01\r\n";
  LinkOf(*B).Events.OnRead();
  B->DCCTimerTimer();
  EXPECT_TRUE(Shown(ViewB, "Ignoring DCC ACCEPT from al at 0"));
  // Now the position is right but the nick is not, so no waiting receive matches.
  LinkOf(*B).Inbound +=
      ":eve!u@h PRIVMSG bob :\x01"
      "DCC ACCEPT q.bin " +
      port + " 3000\x01\r\n";
  LinkOf(*B).Events.OnRead();
  B->DCCTimerTimer();
  EXPECT_TRUE(Shown(ViewB, "No resume server window found"));
  for (TDccTransfer* t : TDccTransfer::All()) {
    // The list holds sends as well, and A's send is still in it; the cast picks out the receives,
    // none of which may have begun to connect.
    auto* g = dynamic_cast<TDccGet*>(t);
    if (g) {
      EXPECT_FALSE(g->Connecting());
    }
  }
}

TEST_F(DccTransfer, PastFourGibibytesOnlyTheTailTravels) {
  // The size is 4298113024 and the partial file 4293918720 bytes, 1 MiB short of 2^32. The resumed
  // part is 4 MiB long and crosses the 32-bit limit, so a position or count cut to 32 bits would
  // show.
  const int64_t size = (int64_t(4) << 30) + 3 * 1048576;
  const int64_t partial = (int64_t(4) << 30) - 1048576;
  const std::string tail = RandomBytes(3 * 1048576, 5);
  {
    const int fd = ::open(Path("big.bin").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Writing only at 4 GiB leaves a hole before it that reads as zeros, so the source need not be
    // filled with real data.
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), int64_t(4) << 30), ssize_t(tail.size()));
    ::close(fd);
    // truncate creates no file, so the -1 confirms that B starts without one.
    ASSERT_EQ(::truncate((B->RuntimeOptions().DCCGetPath + "/big.bin").c_str(), 0), -1);  // not there yet
    const int part = ::open((B->RuntimeOptions().DCCGetPath + "/big.bin").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(part, 0);
    // Growing the file this way fills it with zeros, which match the hole in the source.
    ASSERT_EQ(::ftruncate(part, partial), 0);
    ::close(part);
  }
  FrontEnd.Answer = 4;
  std::string cmd = "/DCC SEND bob " + Path("big.bin");
  A->ExecuteCommand(nullptr, cmd);
  ASSERT_TRUE(RunUntil([&] { return NoTransfers(); }));
  struct stat st;
  ASSERT_EQ(::stat((B->RuntimeOptions().DCCGetPath + "/big.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  std::string got(tail.size() + 1048576, '\0');
  const int fd = ::open((B->RuntimeOptions().DCCGetPath + "/big.bin").c_str(), O_RDONLY);
  // Reading from the resume position gives just what travelled: 1 MiB of zeros from the source's
  // hole, then the 3 MiB tail.
  ASSERT_EQ(::pread(fd, got.data(), got.size(), partial), ssize_t(got.size()));
  ::close(fd);
  EXPECT_EQ(got.substr(0, 1048576), std::string(1048576, '\0'));
  // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of binary.
  EXPECT_TRUE(got.substr(1048576) == tail);
  EXPECT_TRUE(Shown(ViewA, "DCC Send of big.bin to bob completed successfully"));
  bool resumeAt = false;
  for (const auto& l : Relayed)
    resumeAt |= l.find(" " + std::to_string(partial) + "\x01") != std::string::npos;
  EXPECT_TRUE(resumeAt);
}

TEST_F(DccTransfer, AFileThatCannotBeReadIsAFailedSend) {
  std::string cmd = "/DCC SEND bob " + Path("nothing.bin");
  A->ExecuteCommand(nullptr, cmd);
  EXPECT_TRUE(Shown(ViewA, Path("nothing.bin") + " not found! DCC Send to bob cancelled."));
  // A folder opens but gives no file: no offer goes out.
  ASSERT_EQ(::mkdir(Path("adir").c_str(), 0700), 0);
  // The failed start gives the caller a null pointer, and this message names only the last
  // component, where the one for a missing file shows the whole path.
  EXPECT_EQ(CreateDccSend(*A, "bob", Path("adir"), false, false), nullptr);
  EXPECT_TRUE(Shown(ViewA, "DCC Send of adir to bob failed!"));
  EXPECT_EQ(LinkOf(*A).Sent.find("DCC SEND"), std::string::npos);
}

TEST_F(DccTransfer, AnOfferNobodyTakesTimesOutAsFailed) {
  WriteFile(Path("w.bin"), "12345");
  // With a limit of zero seconds the offer is overdue at once, and the check is called directly
  // rather than waited for.
  A->SetRuntimeOption(&OptionsRecord::DCCFileTimeout, 0);
  ASSERT_NE(CreateDccSend(*A, "nobody", Path("w.bin"), false, false), nullptr);
  CheckDccSendTimeOuts();
  // The message loop gets a turn before the list of transfers is checked, so that work posted by
  // the timeout can finish.
  ProcessMessages();
  EXPECT_TRUE(NoTransfers());
  EXPECT_TRUE(Shown(ViewA, "DCC Send of w.bin to nobody failed!"));
}

TEST_F(DccTransfer, AFastReceiverIsServedInPlaceAndTheLoopStillHasItsTurns) {
  // A receiver on a thread of its own acknowledges each read, at once or
  // after a pause longer than an answer worth waiting for in place.
  const struct {
    int pauseMs;
    bool inPlace;
  } cases[] = {{0, true}, {3, false}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.pauseMs);
    // The slow case is kept small: 64 KiB in blocks of 1024 is 64 answers, about 0.2 s of pauses
    // at 3 ms each.
    const std::string bytes = RandomBytes(t.inPlace ? 8 * 1048576 : 64 * 1024, 9);
    WriteFile(Path("fast.bin"), bytes);
    A->SetRuntimeOption(&OptionsRecord::DCCBufSize, 1024);
    // The test never deletes this object; the transfer leaves the list by itself when it ends, and
    // NoTransfers waits for that.
    auto* send = new TDccSend(*A, "bob", Path("fast.bin"), false, false);
    ASSERT_TRUE(send->Start());
    std::string got;
    // The port is copied in the capture, on the test's thread, so the receiver never touches the
    // transfer object. The string got is written only by the receiver until the join, and read
    // here only after it.
    std::thread receiver([&, port = send->Port()] {
      const int fd = ConnectToLoopback(port);
      char buf[65536];
      while (got.size() < bytes.size()) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
        if (t.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(t.pauseMs));
        unsigned char ack[4];
        // The acknowledgement carries the total received so far, not the size of the last read.
        PutAck(got.size(), ack);
        if (::send(fd, ack, 4, MSG_NOSIGNAL) != 4) break;
      }
      // Having all bytes, the receiver keeps its end open and reads on until the sender closes, so
      // the sender can still take the last acknowledgement.
      while (::recv(fd, buf, sizeof buf, 0) > 0) {
      }
      ::close(fd);
    });
    // The loop's own turns while the transfer runs.
    int64_t turns = 0, inPlace = 0, longest = 0, last = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      ++turns;
      const int64_t now = DccMicros();
      if (last) longest = std::max(longest, now - last);
      last = now;
      // The counter is sampled while the transfer is alive, because the object is gone by the time
      // the checks run.
      for (TDccTransfer* x : TDccTransfer::All()) inPlace = std::max(inPlace, x->InPlaceAnswers());
    });
    // A zero interval fires on each turn of the loop.
    tick.start(0);
    // No relay: the offer is this receiver's alone.
    const bool ended = WaitUntil([&] { return NoTransfers(); }, 60000);
    tick.stop();
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the process.
    receiver.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(got == bytes);
    EXPECT_TRUE(Shown(ViewA, "DCC Send of fast.bin to bob completed successfully"));
    if (t.inPlace) {
      EXPECT_GT(inPlace, 0);
      // Each stay in place is bounded (8 ms): the whole transfer in place
      // would hold the loop for a good part of a second.
      EXPECT_LT(longest, 60000) << turns << " turns";
    } else {
      EXPECT_EQ(inPlace, 0);
    }
  }
}

}  // namespace
}  // namespace vemba::test

namespace vemba::test {
namespace {

// Takes the place of the message router and keeps each server event in order. Both connections
// report to the same object, so a test tells the sides apart by event name and nick.
class RecordingRouter final : public TMessageRouter {
 public:
  struct Event {
    std::string Name, Nick, Text;
    TCommandVariables Vars;
  };
  std::vector<Event> Events;
  bool FireServerEvent(TServerWindow&, const std::string& EventName, const std::string& Nick,
                       const std::string&, const std::string&, const TCommandVariables& ExtraVars,
                       const std::string& Text) override {
    Events.push_back({EventName, Nick, Text, ExtraVars});
    return true;
  }
  // Gives the first event of that name, or null. The pointer leads into the vector and is void
  // once another event is added or the list is cleared.
  const Event* Find(const std::string& Name) const {
    for (const Event& e : Events)
      if (e.Name == Name) return &e;
    return nullptr;
  }
};

class DccTransferEvents : public DccPairTest {
 protected:
  void SetUp() override {
    DccPairTest::SetUp();
    SetMessageRouter(&Router);
  }
  // The base fixture goes down first, with the router still in place, so events raised while
  // transfers and connections close reach a live object. The router, the program mapping and the
  // starter are process-wide, and all are reset before the fixture's members go.
  void TearDown() override {
    DccPairTest::TearDown();
    SetMessageRouter(nullptr);
    DccHandOver().MappedProgram = nullptr;
    SetProgramStarterForTests(nullptr);
  }
  RecordingRouter Router;
};

TEST_F(DccTransferEvents, CompletionRaisesEventsAndRunsTheMappedProgramWithAnArgumentList) {
  std::vector<TProgramStart> started;
  SetProgramStarterForTests([&](const TProgramStart& What) {
    started.push_back(What);
    return 33;
  });
  DccHandOver().MappedProgram = [](const std::string& Target) {
    return Target.size() > 4 && Target.substr(Target.size() - 4) == ".txt" ? std::string("viewer")
                                                                           : std::string();
  };
  // The blank and the semicolon would split the name if a shell ever saw the command line.
  WriteFile(Path("a b;rm.txt"), RandomBytes(5000, 6));
  std::string cmd = "/DCC SEND bob " + Path("a b;rm.txt");
  A->ExecuteCommand(nullptr, cmd);
  ASSERT_TRUE(RunUntil([&] { return NoTransfers(); }));
  // Offered as a_b;rm.txt (blanks filled), stored under that name.
  const std::string target = B->RuntimeOptions().DCCGetPath + "/a_b;rm.txt";
  const auto* done = Router.Find("ON DCCDONE");
  ASSERT_NE(done, nullptr);
  // Each side's event carries the other side's nick: al for the receiver, bob for the sender.
  EXPECT_EQ(done->Nick, "al");
  EXPECT_EQ(done->Text, target);
  EXPECT_EQ(*done->Vars.Value("filesize"), "5000");
  EXPECT_EQ(*done->Vars.Value("filename"), "a_b;rm.txt");
  const auto* sent = Router.Find("ON DCCSENT");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->Nick, "bob");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].Program, "viewer");
  // The whole path arrives as one argument, semicolon included.
  EXPECT_EQ(started[0].Arguments, std::vector<std::string>{target});
}

TEST_F(DccTransferEvents, AWriteErrorEndsTheReceiveAsFailed) {
  struct ToDevFull final : TDccFrontEnd {
    int ConfirmOffer(const std::string&, std::string& Target) override {
      // On Linux this device opens normally and refuses each write as if the disk were full.
      Target = "/dev/full";
      return 1;
    }
  } full;
  SetDccFrontEnd(&full);
  // With automatic acceptance off the offer goes through ConfirmOffer, which swaps in the failing
  // target.
  B->SetRuntimeOption(&OptionsRecord::AutoAcceptDcc, false);
  // 1 MiB fails in the middle; 1000 bytes fit the file's buffer whole, so
  // the failure comes only when the last bytes are flushed: the receive is
  // failed all the same, and the final count is never acknowledged.
  for (size_t size : {size_t(1048576), size_t(1000)}) {
    SCOPED_TRACE(size);
    ViewA.Lines.clear();
    ViewB.Lines.clear();
    // Find returns the first match, so events left from the 1 MiB pass would satisfy the checks of
    // the 1000-byte pass.
    Router.Events.clear();
    const std::string name = "f" + std::to_string(size) + ".bin";
    WriteFile(Path(name), RandomBytes(size, 7));
    std::string cmd = "/DCC SEND bob " + Path(name);
    A->ExecuteCommand(nullptr, cmd);
    ASSERT_TRUE(RunUntil([&] { return NoTransfers(); }));
    EXPECT_TRUE(Shown(ViewB, "DCC get of /dev/full from al failed!"));
    EXPECT_FALSE(Shown(ViewB, "completed successfully"));
    const auto* fail = Router.Find("ON DCCFAIL");
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(Router.Find("ON DCCDONE"), nullptr);
    EXPECT_NE(fail->Vars.Value("percent"), nullptr);
    // The sender fails too, even when all 1000 bytes have left it, because it lacks the final
    // acknowledgement.
    EXPECT_TRUE(Shown(ViewA, "DCC Send of " + name + " to bob failed!"));
    EXPECT_NE(Router.Find("ON DCCSENDFAIL"), nullptr);
    EXPECT_EQ(Router.Find("ON DCCSENT"), nullptr);
  }
}

}  // namespace
}  // namespace vemba::test
