#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "NetioTestSupport.h"
#include "netio/Frame.h"
#include "netio/IOService.h"

namespace {

using namespace netio_test;

// A listener on 127.0.0.1 whose sink echoes every frame on its own path.
struct EchoServer {
  RecordingSink sink{[](IOHandle* handle, int event, const char* data, int length) {
    if (event == IO_EVENT_READ_OK) handle->Send(data, length, 0);
    if (event == IO_EVENT_READ2_OK) handle->Send(data, length);
  }};
  IOListener* listener = nullptr;
  int port = 0;

  EchoServer() {
    InsideCall inside;
    listener = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, &sink);
    if (listener) port = std::stoi(listener->GetInfo(IO_INFO_LOCAL_PORT));
  }
  ~EchoServer() {
    if (listener) listener->Release();
  }
};

// Opens a client connection to port and waits for its first event.
IOHandle* Open(RecordingSink& sink, int port, int type = IO_SERVICE_TCP) {
  {
    InsideCall inside;
    CreateClientIOService(type, "", 0, "127.0.0.1", port, &sink, 0, 1, 1, 0);
  }
  if (!sink.WaitUntil([](const std::vector<Event>& e) { return !e.empty(); })) return nullptr;
  const Event first = sink.Events().front();
  return first.event == IO_EVENT_CLIENT_OPEN_OK ? first.handle : nullptr;
}

TEST(Frame, HeaderRoundTrip) {
  unsigned char bytes[netio::kFrameHeaderSize];
  netio::EncodeFrameHeader(0x01020304u, 2, bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 5), std::string("\x01\x02\x03\x04\x02", 5));
  const netio::FrameHeader header = netio::DecodeFrameHeader(bytes);
  EXPECT_EQ(header.length, 0x01020304u);
  EXPECT_EQ(header.kind, 2);
}

TEST(Netio, MessagesOfEverySizeComeBackWholeAndInOrderOnBothPaths) {
  EchoServer server;
  ASSERT_NE(server.listener, nullptr);
  RecordingSink client;
  IOHandle* handle = Open(client, server.port);
  ASSERT_NE(handle, nullptr);

  const std::size_t sizes[] = {0, 1, 5, 4096, 65535, 65536, 65541, 300000, 1 << 20};
  std::vector<std::pair<int, std::string>> sent;
  unsigned seed = 0;
  for (std::size_t size : sizes) {
    for (int path : {1, 2}) {
      std::string payload = Pattern(size, ++seed);
      InsideCall inside;
      ASSERT_EQ(path == 1 ? handle->Send(payload.data(), static_cast<int>(payload.size()), 1)
                          : handle->Send(payload.data(), static_cast<int>(payload.size())),
                0);
      sent.emplace_back(path == 1 ? IO_EVENT_READ_OK : IO_EVENT_READ2_OK, std::move(payload));
    }
  }
  ASSERT_TRUE(client.WaitUntil([&](const std::vector<Event>& events) {
    return RecordingSink::Count(events, IO_EVENT_READ_OK) + RecordingSink::Count(events, IO_EVENT_READ2_OK) >=
           sent.size();
  }));
  std::vector<std::pair<int, std::string>> received, written;
  for (const Event& e : client.Events()) {
    if (e.event == IO_EVENT_READ_OK || e.event == IO_EVENT_READ2_OK) received.emplace_back(e.event, e.data);
    if (e.event == IO_EVENT_WRITE_OK) written.emplace_back(e.event, e.data);
  }
  ASSERT_EQ(received.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(received[i].first, sent[i].first);
    EXPECT_TRUE(received[i].second == sent[i].second) << received[i].second.size() << " bytes";
  }
  // One write event per flagged send, with its payload, in order.
  ASSERT_EQ(written.size(), sent.size() / 2);
  for (std::size_t i = 0; i < written.size(); ++i) EXPECT_TRUE(written[i].second == sent[2 * i].second);

  client.Close(handle);
  // The echo side sees the close; this side hears nothing more.
  ASSERT_TRUE(server.sink.WaitForEvent(IO_EVENT_CLOSED));
  EXPECT_EQ(RecordingSink::Count(client.Events(), IO_EVENT_CLOSED), 0u);
  EXPECT_EQ(client.Violations(), 0);
  EXPECT_EQ(server.sink.Violations(), 0);
}

// Sends from several threads at once go out in one stream: each sender's
// frames (small ones, many to a write) still come back whole and in its order.
TEST(Netio, FramesFromConcurrentSendersKeepEachSendersOrder) {
  EchoServer server;
  ASSERT_NE(server.listener, nullptr);
  RecordingSink client;
  IOHandle* handle = Open(client, server.port);
  ASSERT_NE(handle, nullptr);

  constexpr int kSenders = 4, kEach = 1500;
  // Sender, number, then filler up to a size that varies from 2 to 2 KiB.
  auto payload = [](int sender, int number) {
    std::string bytes = std::to_string(sender) + ":" + std::to_string(number) + ":";
    bytes.resize(bytes.size() + static_cast<std::size_t>((number * 37) % 2048),
                 static_cast<char>('a' + sender));
    return bytes;
  };
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int i = 0; i < kEach; ++i) {
        const std::string bytes = payload(s, i);
        InsideCall inside;
        if (i % 3 == 0) {
          handle->Send(bytes.data(), static_cast<int>(bytes.size()));
        } else {
          handle->Send(bytes.data(), static_cast<int>(bytes.size()), 0);
        }
      }
    });
  }
  for (std::thread& t : senders) t.join();
  ASSERT_TRUE(client.WaitUntil([&](const std::vector<Event>& events) {
    return RecordingSink::Count(events, IO_EVENT_READ_OK) + RecordingSink::Count(events, IO_EVENT_READ2_OK) >=
           std::size_t{kSenders} * kEach;
  }));
  std::vector<int> next(kSenders, 0);
  for (const Event& e : client.Events()) {
    if (e.event != IO_EVENT_READ_OK && e.event != IO_EVENT_READ2_OK) continue;
    const int s = e.data.empty() ? -1 : e.data[0] - '0';
    ASSERT_TRUE(s >= 0 && s < kSenders) << e.data.substr(0, 16);
    const int i = next[s]++;
    ASSERT_EQ(e.event, i % 3 == 0 ? IO_EVENT_READ2_OK : IO_EVENT_READ_OK);
    ASSERT_TRUE(e.data == payload(s, i)) << "sender " << s << " frame " << i;
  }
  EXPECT_EQ(next, std::vector<int>(kSenders, kEach));
  client.Close(handle);
  EXPECT_EQ(client.Violations(), 0);
}

TEST(Netio, ConnectionTypesReportTheirNetworkType) {
  EchoServer server;
  struct Case {
    int type;
    int network;
  };
  for (Case c : {Case{IO_SERVICE_TCP, ENETWORKTYPE_TCP}, Case{IO_SERVICE_UDX, ENETWORKTYPE_UDX}}) {
    SCOPED_TRACE(c.type);
    RecordingSink client;
    IOHandle* handle = Open(client, server.port, c.type);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetNetworkType(), c.network);
    EXPECT_EQ(handle->GetInfo(IO_INFO_PEER_IP), "127.0.0.1");
    EXPECT_EQ(handle->GetInfo(IO_INFO_PEER_PORT), std::to_string(server.port));
    EXPECT_EQ(handle->GetInfo(7), "");
    // Type 5 carries the same frames.
    const std::string payload = "udx over tcp";
    handle->Send(payload.data(), static_cast<int>(payload.size()), 0);
    ASSERT_TRUE(client.WaitForEvent(IO_EVENT_READ_OK));
    EXPECT_EQ(client.Events().back().data, payload);
    client.Close(handle);
    EXPECT_EQ(client.Violations(), 0);
  }
}

TEST(Netio, OpenToAClosedPortGivesOneOpenFailedAndNothingElse) {
  ClosedPort closed;
  RecordingSink client;
  {
    InsideCall inside;
    EXPECT_EQ(CreateClientIOService(IO_SERVICE_TCP, "", 0, "127.0.0.1", closed.port(), &client, 0, 1, 1, 0),
              0);
  }
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_OPEN_FAILED));
  EXPECT_EQ(client.Numbers(), std::vector<int>{IO_EVENT_OPEN_FAILED});
  EXPECT_EQ(client.Violations(), 0);
}

TEST(Netio, OpensThatCannotStartStillEndWithOpenFailed) {
  struct Case {
    int type;
    const char* ip;
    int port;
  };
  for (Case c : {Case{IO_SERVICE_TCP, "", 80}, Case{IO_SERVICE_TCP, "127.0.0.1", 0},
                 Case{IO_SERVICE_UDX, "127.0.0.1", 70000}, Case{42, "127.0.0.1", 80},
                 Case{IO_SERVICE_TCP, "localhost", ClosedPort().port()}}) {
    SCOPED_TRACE(c.ip);
    RecordingSink client;
    {
      InsideCall inside;
      CreateClientIOService(c.type, "", 0, c.ip, c.port, &client, 0, 1, 1, 0);
    }
    ASSERT_TRUE(client.WaitForEvent(IO_EVENT_OPEN_FAILED));
    EXPECT_EQ(client.Numbers(), std::vector<int>{IO_EVENT_OPEN_FAILED});
    EXPECT_EQ(client.Violations(), 0);
  }
  EXPECT_EQ(CreateClientIOService(IO_SERVICE_TCP, "", 0, "127.0.0.1", 80, nullptr, 0, 1, 1, 0), -1);
}

TEST(Netio, PeerCloseGivesOneClosedEventAfterTheData) {
  RawServer server([](int fd) { RawServer::WriteAll(fd, Frame("last words", 1)); });
  RecordingSink client;
  ASSERT_NE(Open(client, server.port()), nullptr);
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_CLOSED));
  EXPECT_EQ(client.Numbers(), (std::vector<int>{IO_EVENT_CLIENT_OPEN_OK, IO_EVENT_READ_OK, IO_EVENT_CLOSED}));
  EXPECT_EQ(client.Events()[1].data, "last words");
  EXPECT_EQ(client.Violations(), 0);
}

TEST(Netio, CloseSendsWhatIsQueuedThenReportsClosed) {
  std::string received;
  RawServer server([&](int fd) { received = RawServer::ReadAll(fd); });
  const std::string big = Pattern(1 << 20, 7);
  // The owner's sends and close, then a send after the close, all inside the
  // open's callback: the handle may go as soon as a close made outside the
  // connection's callbacks has returned, so only there may it still be used.
  std::atomic<int> queued{0}, afterClose{0};
  std::atomic<bool> canSendAfterClose{true};
  RecordingSink client([&](IOHandle* handle, int event, const char*, int) {
    if (event != IO_EVENT_CLIENT_OPEN_OK) return;
    queued = (handle->Send(big.data(), static_cast<int>(big.size()), 0) == 0) + (handle->Send("", 0, 0) == 0);
    handle->Close(std::function<void()>());
    // Closed: sends are refused.
    afterClose = handle->Send("x", 1, 0);
    canSendAfterClose = handle->CanSend();
  });
  ASSERT_NE(Open(client, server.port()), nullptr);
  server.Wait();
  EXPECT_EQ(queued, 2);
  EXPECT_EQ(afterClose, -1);
  EXPECT_FALSE(canSendAfterClose);
  EXPECT_TRUE(received == Frame(big, 1) + Frame("", 1)) << received.size();
  // This side's close is not reported to this side.
  EXPECT_EQ(client.Numbers(), std::vector<int>{IO_EVENT_CLIENT_OPEN_OK});
  EXPECT_EQ(client.Violations(), 0);
}

TEST(Netio, BrokenFramesCloseTheConnection) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string oversize(5, '\0');
  netio::EncodeFrameHeader(netio::kMaxFramePayload + 1, 1, reinterpret_cast<unsigned char*>(oversize.data()));
  std::string badKind = Frame("abc", 3);
  for (const Case& c : {Case{"over 16 MiB", oversize}, Case{"kind 3", badKind}}) {
    SCOPED_TRACE(c.name);
    RawServer server([&](int fd) {
      RawServer::WriteAll(fd, Frame("fine", 2) + c.bytes);
      RawServer::ReadAll(fd);
    });
    RecordingSink client;
    ASSERT_NE(Open(client, server.port()), nullptr);
    ASSERT_TRUE(client.WaitForEvent(IO_EVENT_CLOSED));
    EXPECT_EQ(client.Numbers(),
              (std::vector<int>{IO_EVENT_CLIENT_OPEN_OK, IO_EVENT_READ2_OK, IO_EVENT_CLOSED}));
  }
}

TEST(Netio, FrameOfExactly16MiBIsDelivered) {
  const std::string payload = Pattern(netio::kMaxFramePayload, 3);
  RawServer server([&](int fd) {
    RawServer::WriteAll(fd, Frame(payload, 1));
    RawServer::ReadAll(fd);
  });
  RecordingSink client;
  IOHandle* handle = Open(client, server.port());
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_READ_OK));
  EXPECT_TRUE(client.Events()[1].data == payload);
  // Nothing larger goes out either.
  std::string tooBig(netio::kMaxFramePayload + 1, 'x');
  EXPECT_EQ(handle->Send(tooBig.data(), static_cast<int>(tooBig.size()), 0), -1);
  EXPECT_EQ(handle->Send(nullptr, 3, 0), -1);
  client.Close(handle);
}

TEST(Netio, RawModeCarriesBytesUntilFramingIsSwitchedOn) {
  // An HTTP proxy's answer with the tunnel's first frame right behind it.
  const std::string answer = "HTTP/1.0 200 Connection established\r\n\r\n";
  std::string request;
  RawServer server([&](int fd) {
    request = RawServer::ReadAll(fd, 10);
    RawServer::WriteAll(fd, answer + Frame("first", 1) + Frame("sec", 2).substr(0, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    RawServer::WriteAll(fd, Frame("sec", 2).substr(3));
    request += RawServer::ReadAll(fd);
  });
  std::string head;
  RecordingSink client([&](IOHandle* handle, int event, const char* data, int length) {
    if (event == IO_EVENT_CLIENT_OPEN_OK) {
      handle->SetRawMode();
      handle->Send("CONNECT x ", 10, 0);
    } else if (event == IO_EVENT_READ_OK && head.empty()) {
      head.assign(data, static_cast<std::size_t>(length));
      const auto end = head.find("\r\n\r\n") + 4;
      handle->StartFraming(data + end, length - static_cast<int>(end));
      head.resize(end);
      handle->Send("framed", 6, 0);
    }
  });
  IOHandle* handle = Open(client, server.port());
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_READ2_OK));
  EXPECT_EQ(head, answer);
  const std::vector<Event> events = client.Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2].event, IO_EVENT_READ_OK);
  EXPECT_EQ(events[2].data, "first");
  EXPECT_EQ(events[3].data, "sec");
  client.Close(handle);
  server.Wait();
  EXPECT_EQ(request, "CONNECT x " + Frame("framed", 1));
}

// A UDP socket on a free 127.0.0.1 port; -1 when none could be bound.
int LoopbackUdpSocket(sockaddr_in& address) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return fd;
}

TEST(Netio, DatagramsKeepTheirBoundaries) {
  sockaddr_in address{};
  const int fd = LoopbackUdpSocket(address);
  ASSERT_GE(fd, 0);
  std::thread echo([fd] {
    char buffer[70000];
    for (int i = 0; i < 3; ++i) {
      sockaddr_in from{};
      socklen_t fromSize = sizeof from;
      const ssize_t n =
          ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
      if (n < 0) return;
      ::sendto(fd, buffer, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
    }
  });
  RecordingSink client;
  IOHandle* handle = Open(client, ntohs(address.sin_port), IO_SERVICE_DATAGRAM);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->GetNetworkType(), ENETWORKTYPE_UDP);
  const std::string payloads[] = {"one", Pattern(1200, 1), "three"};
  for (const std::string& p : payloads) handle->Send(p.data(), static_cast<int>(p.size()), 0);
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_READ_OK, 3));
  echo.join();
  ::close(fd);
  std::vector<std::string> got;
  for (const Event& e : client.Events()) {
    if (e.event == IO_EVENT_READ_OK) got.push_back(e.data);
  }
  EXPECT_EQ(got, (std::vector<std::string>{payloads[0], payloads[1], payloads[2]}));
  client.Close(handle);
  EXPECT_EQ(client.Violations(), 0);
}

// A datagram connection left to choose its own port gets one that TCP has
// free too: peers dial the address learnt through it (STUN) over TCP, at the
// same port number. Most of the system's ports are held by TCP sockets here,
// as a busy machine's connections and TIME-WAITs hold them.
TEST(Netio, DatagramPortLeftToTheLibraryIsFreeForTcp) {
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlim_t wanted = std::min<rlim_t>(files.rlim_max, 20000);
  if (files.rlim_cur < wanted) {
    files.rlim_cur = wanted;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  const int held = static_cast<int>(std::min<rlim_t>(files.rlim_cur > 400 ? files.rlim_cur - 400 : 0, 12000));
  std::vector<int> tcp;
  for (int i = 0; i < held; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) break;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
      ::close(fd);
      break;
    }
    tcp.push_back(fd);
  }
  sockaddr_in address{};
  const int udp = LoopbackUdpSocket(address);
  ASSERT_GE(udp, 0);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    RecordingSink client;
    IOHandle* handle = Open(client, ntohs(address.sin_port), IO_SERVICE_DATAGRAM);
    ASSERT_NE(handle, nullptr);
    const int port = std::stoi(handle->GetInfo(IO_INFO_LOCAL_PORT));
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in same{};
    same.sin_family = AF_INET;
    same.sin_port = htons(static_cast<std::uint16_t>(port));
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&same), sizeof same), 0) << port;
    EXPECT_EQ(::listen(listener, 1), 0) << port;
    ::close(listener);
    client.Close(handle);
  }
  ::close(udp);
  for (const int fd : tcp) ::close(fd);
}

TEST(Netio, AcceptedConnectionsTalkToTheListenerSinkUntilAttached) {
  RecordingSink attached;
  RecordingSink listenerSink([&](IOHandle* handle, int event, const char*, int) {
    if (event == IO_EVENT_ACCEPT) handle->Attach(&attached, nullptr);
  });
  IOListener* listener = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, &listenerSink);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listenerSink.Listener(), listener);
  RecordingSink client;
  IOHandle* handle = Open(client, std::stoi(listener->GetInfo(IO_INFO_LOCAL_PORT)));
  ASSERT_NE(handle, nullptr);
  handle->Send("hello", 5, 0);
  ASSERT_TRUE(attached.WaitForEvent(IO_EVENT_READ_OK));
  EXPECT_EQ(attached.Events()[0].data, "hello");
  EXPECT_EQ(listenerSink.Numbers(), std::vector<int>{IO_EVENT_ACCEPT});
  IOHandle* accepted = listenerSink.Events()[0].handle;
  EXPECT_EQ(accepted->GetInfo(IO_INFO_PEER_PORT), handle->GetInfo(IO_INFO_LOCAL_PORT));
  client.Close(handle);
  ASSERT_TRUE(attached.WaitForEvent(IO_EVENT_CLOSED));
  listener->Release();
  EXPECT_EQ(client.Violations() + attached.Violations() + listenerSink.Violations(), 0);
}

TEST(Netio, ConnectThroughAListenerLeavesFromTheListeningPort) {
  RecordingSink sinkA, sinkB;
  IOListener* a = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, &sinkA);
  IOListener* b = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, &sinkB);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const std::string portA = a->GetInfo(IO_INFO_LOCAL_PORT);
  RecordingSink client;
  {
    InsideCall inside;
    ASSERT_NE(a->Connect("127.0.0.1", std::stoi(b->GetInfo(IO_INFO_LOCAL_PORT)), &client), nullptr);
  }
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_CLIENT_OPEN_OK));
  IOHandle* handle = client.Events()[0].handle;
  EXPECT_EQ(handle->GetInfo(IO_INFO_LOCAL_PORT), portA);
  ASSERT_TRUE(sinkB.WaitForEvent(IO_EVENT_ACCEPT));
  EXPECT_EQ(sinkB.Events()[0].handle->GetInfo(IO_INFO_PEER_PORT), portA);
  client.Close(handle);
  ASSERT_TRUE(sinkB.WaitForEvent(IO_EVENT_CLOSED));
  a->Release();
  b->Release();
  EXPECT_EQ(client.Violations() + sinkA.Violations() + sinkB.Violations(), 0);
}

TEST(Netio, ReleaseSilencesTheListenerSinkAndClosesUnattachedConnections) {
  RecordingSink listenerSink;
  IOListener* listener = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, &listenerSink);
  ASSERT_NE(listener, nullptr);
  const int port = std::stoi(listener->GetInfo(IO_INFO_LOCAL_PORT));
  RecordingSink client;
  IOHandle* handle = Open(client, port);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(listenerSink.WaitForEvent(IO_EVENT_ACCEPT));
  listener->Release();
  const std::size_t heard = listenerSink.Events().size();
  // The accepted side was closed by the release (its closed event reaches
  // nobody); the client learns of it.
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_CLOSED));
  EXPECT_EQ(listenerSink.Events().size(), heard);
  // Nobody listens there any more.
  RecordingSink late;
  {
    InsideCall inside;
    CreateClientIOService(IO_SERVICE_TCP, "", 0, "127.0.0.1", port, &late, 0, 1, 1, 0);
  }
  ASSERT_TRUE(late.WaitUntil([](const std::vector<Event>& e) { return !e.empty(); }));
  EXPECT_EQ(late.Numbers()[0], IO_EVENT_OPEN_FAILED);
}

// A sink may release listeners from inside its callback, also one whose
// I/O thread is the one running that callback (a control connection that
// stops listening, as the stand-in does). More listeners than I/O threads,
// so one of them shares the connection's thread.
TEST(Netio, ASinkReleasesListenersFromItsCallback) {
  RecordingSink listenerSink;
  std::vector<IOListener*> listeners;
  for (int i = 0; i < 8; ++i) {
    listeners.push_back(CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, &listenerSink));
    ASSERT_NE(listeners.back(), nullptr);
  }
  const int port = std::stoi(listeners[0]->GetInfo(IO_INFO_LOCAL_PORT));
  std::promise<void> released;
  RecordingSink client([&](IOHandle*, int event, const char*, int) {
    if (event != IO_EVENT_CLIENT_OPEN_OK) return;
    for (IOListener* listener : listeners) listener->Release();
    released.set_value();
  });
  {
    InsideCall inside;
    CreateClientIOService(IO_SERVICE_TCP, "", 0, "127.0.0.1", port, &client, 0, 1, 1, 0);
  }
  ASSERT_EQ(released.get_future().wait_for(kPatience), std::future_status::ready);
  // Nobody listens on the first port any more.
  RecordingSink late;
  {
    InsideCall inside;
    CreateClientIOService(IO_SERVICE_TCP, "", 0, "127.0.0.1", port, &late, 0, 1, 1, 0);
  }
  ASSERT_TRUE(late.WaitUntil([](const std::vector<Event>& e) { return !e.empty(); }));
  EXPECT_EQ(late.Numbers()[0], IO_EVENT_OPEN_FAILED);
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_CLOSED));
}

// The process ends (exit: static destructors, the library's threads
// stopped) while its listeners still wait for peers, as a test server that
// gives up does. Each waiting accept holds the connection it accepts into,
// which runs on the next I/O context in turn, so the end drops the handlers
// of every context before any context goes. Many more listeners than I/O
// threads, all started at once, so that some listener waits with a
// connection of each other context.
void EndWhileListenersAccept() {
  constexpr int kListeners = 16;
  // Before the library's first use, so that they outlive its end.
  static RecordingSink sinks[kListeners];
  // Still their sinks' until the end: kept where the leak check finds them.
  static IOListener* listeners[kListeners];
  for (int i = 0; i < kListeners; ++i) {
    listeners[i] = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, &sinks[i]);
    if (listeners[i] == nullptr) std::_Exit(2);
  }
  // Each listener's first accept waits once its sink has its handle.
  for (int i = 0; i < kListeners; ++i) {
    if (sinks[i].Listener() != listeners[i]) std::_Exit(3);
  }
  std::exit(0);
}

TEST(NetioEnd, TheProcessEndsWhileListenersStillAccept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndWhileListenersAccept(), testing::ExitedWithCode(0), "");
}

TEST(Netio, ListeningOnABadOrTakenAddressFails) {
  RecordingSink sink;
  IOListener* first = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, &sink);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CreateServerIOService(IO_SERVICE_LISTEN, "not an address", 0, &sink), nullptr);
  EXPECT_EQ(CreateServerIOService(IO_SERVICE_TCP, "127.0.0.1", 0, &sink), nullptr);
  EXPECT_EQ(CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, nullptr), nullptr);
  first->Release();
}

// Counts what passes and hands it on twice, to show that the sink gets what
// the filter delivers.
class DoublingFilter : public INetFilter {
 public:
  explicit DoublingFilter(std::atomic<int>* seen) : m_seen(seen) {}
  void OnReceive(int event, const char* data, int length, Output& out) override {
    ++*m_seen;
    out.Deliver(event, data, length);
    out.Deliver(event, data, length);
  }

 private:
  std::atomic<int>* m_seen;
};

TEST(Netio, AttachedFilterDecidesWhatTheSinkSees) {
  EchoServer server;
  std::atomic<int> seenByFirst{0}, seenBySecond{0};
  RecordingSink client([&](IOHandle* handle, int event, const char*, int) {
    if (event == IO_EVENT_CLIENT_OPEN_OK) return;
    // Replaced from inside the filter's own delivery: must stay safe.
    if (event == IO_EVENT_READ_OK && seenBySecond == 0)
      handle->Attach(nullptr, new DoublingFilter(&seenBySecond));
  });
  IOHandle* handle = Open(client, server.port);
  ASSERT_NE(handle, nullptr);
  handle->Attach(&client, new DoublingFilter(&seenByFirst));
  handle->Send("a", 1, 0);
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_READ_OK, 1));
  // The second filter now drops everything on the floor (no sink).
  handle->Send("b", 1, 0);
  ASSERT_TRUE(Eventually([&] { return seenBySecond.load() == 1; }));
  EXPECT_EQ(seenByFirst, 1);
  client.Close(handle);
  EXPECT_EQ(RecordingSink::Count(client.Events(), IO_EVENT_READ_OK), 1u);
  EXPECT_EQ(RecordingSink::Count(client.Events(), IO_EVENT_CLOSED), 0u);
}

TEST(Netio, CanSendFollowsTheSendLimit) {
  std::promise<void> limitSeen;
  std::shared_future<void> reading = limitSeen.get_future().share();
  // The peer reads only once the test has seen the limit reached.
  RawServer server([reading](int fd) {
    reading.wait_for(kPatience);
    RawServer::ReadAll(fd);
  });
  RecordingSink client;
  IOHandle* handle = Open(client, server.port());
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(handle->CanSend());
  handle->SetParam(1 << 20);
  // More than the socket buffers take while the peer does not read.
  const std::string block = Pattern(12 << 20, 1);
  handle->Send(block.data(), static_cast<int>(block.size()), 1);
  EXPECT_FALSE(handle->CanSend());
  limitSeen.set_value();
  ASSERT_TRUE(client.WaitForEvent(IO_EVENT_WRITE_OK));
  EXPECT_TRUE(handle->CanSend());
  client.Close(handle);
  EXPECT_EQ(client.Violations(), 0);
}

}  // namespace
