// Datagrams to the video viewer's link, as a peer may send them: the input
// is a run of datagrams, each a length byte pair (little-endian) and its
// bytes; a datagram whose length's top bit is set comes from another
// address. Besides crashes and sanitizer reports it checks that what the
// peer announced stays capped and that a frame shown holds its picture.

#include "fuzz_session.h"

#include "services/video.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vemba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::EnsureApplication();
  TVideoSession session({});
  // The peer: the discard port of the local host, which answers nothing.
  session.SendVideoLogin("fuzz", "", 9, "127.0.0.1");
  TSockAddrIn peer = session.Peer();
  TSockAddrIn stranger = peer;
  stranger.Addr = WsHtonl(0x7f000002);
  size_t pos = 0;
  while (pos + 2 <= Size && session.SocketValid()) {
    const size_t word = size_t(Data[pos]) | size_t(Data[pos + 1]) << 8;
    pos += 2;
    const size_t length = std::min(word & 0x7FFF, Size - pos);
    session.ReceiveDatagram(Data + pos, length, word & 0x8000 ? stranger : peer);
    pos += length;

    if (session.ReceiveSize() > MaxVideoDatagram || session.HeaderSize() > MaxVideoHeaderSize ||
        session.ImageSize() > session.ReceiveSize())
      std::abort();
    if (const uint8_t* pixels = session.Pixels()) {
      const TVideoPicture& picture = *session.Picture();
      if (picture.BitsPerPixel != 4 && picture.BitsPerPixel != 8) std::abort();
      if (session.Palette().size() != (picture.BitsPerPixel == 4 ? 16u : 256u)) std::abort();
      // Every pixel byte is read, so the sanitizer sees a frame that is short.
      unsigned sum = 0;
      for (size_t i = 0; i < picture.PixelBytes(); ++i) sum += pixels[i];
      if (sum == 0xFFFFFFFFu) std::abort();
    }
  }
  ProcessMessages();
  return 0;
}
