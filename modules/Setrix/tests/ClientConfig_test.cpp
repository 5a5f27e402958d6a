#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>

#include "SetrixTestSupport.h"
#include "hubrix/MessageIds.h"

namespace setrix::test {
namespace {
using palvo::util::SecretBox;

constexpr const char* kGrammarDoc =
    "<cfg>"
    "<controllers><controller modulename='A'/><controller modulename='B'/></controllers>"
    "<log><level>0</level></log>"
    "<a><b x='1'>first</b><c/><b x='2'>second</b></a>"
    "<mixed>lead<k/>tail</mixed>"
    "</cfg>";

TEST_F(SetrixTest, ReadPathGrammar) {
  Ship(kGrammarDoc);
  ASSERT_TRUE(Start());
  struct Case {
    const char* path;
    const char* attribute;  // null: an "int" 0, the element's text
    int length;
    const char* value;  // "<untouched>": nothing found
  };
  const Case cases[] = {
      {"a/b", nullptr, 5, "first"},
      {"a/b|1", nullptr, 6, "second"},
      {"a/b|1", "x", 1, "2"},
      {"a//b|1", "x", 1, "2"},
      {"/a/b/", nullptr, 5, "first"},
      {"a/b|x", nullptr, 5, "first"},  // not a number: index 0
      {"a/b", "", 5, "first"},         // an empty attribute name means the text
      {"a/b", "y", 0, ""},             // element found, attribute missing: cleared buffer
      {"a/c", nullptr, 0, ""},
      {"mixed", nullptr, 4, "lead"},  // the first text child
      {"log/level", nullptr, 1, "0"},
      {"controllers/controller|1", "modulename", 1, "B"},
      {"a/b|2", nullptr, 0, "<untouched>"},  // out of range: not found
      {"a/b|-1", nullptr, 0, "<untouched>"},
      {"controllers/controller|5", "modulename", 0, "<untouched>"},
      {"nothere/b", nullptr, 0, "<untouched>"},
      {"a/c/b", nullptr, 0, "<untouched>"},
  };
  for (const Case& c : cases) {
    std::string value;
    EXPECT_EQ(Get(c.path, c.attribute, &value), c.length)
        << c.path << " " << (c.attribute ? c.attribute : "(null)");
    EXPECT_EQ(value, c.value) << c.path << " " << (c.attribute ? c.attribute : "(null)");
  }

  struct CountCase {
    const char* path;
    int count;
  };
  for (const CountCase& c : {CountCase{"controllers/controller", 2}, CountCase{"a/b", 2},
                             CountCase{"a/b|7", 2}, CountCase{"a/c", 1}, CountCase{"a/zz", 0},
                             CountCase{"nothere/b", 0}, CountCase{"a|3/b", 0}, CountCase{"", 0}}) {
    EXPECT_EQ(Count(c.path), c.count) << c.path;
  }
}

TEST_F(SetrixTest, ShortBufferGetsTheStartAndTheFullLength) {
  Ship(kGrammarDoc);
  ASSERT_TRUE(Start());
  std::string value;
  EXPECT_EQ(Get("a/b|1", nullptr, &value, 4), 6);
  EXPECT_EQ(value, "sec");
}

TEST_F(SetrixTest, WriteUsesTheSameIndexAndCreatesWhatIsMissing) {
  Ship(kGrammarDoc);
  ASSERT_TRUE(Start());

  // Indexed steps count children of the step's name only, as reads do.
  EXPECT_EQ(Set("a/b|1", "x", "9"), 1);
  EXPECT_EQ(Value("a/b|1", "x"), "9");
  EXPECT_EQ(Value("a/b", "x"), "1");
  EXPECT_EQ(Set("a/b|5", nullptr, "third"), 1);  // past the end: one new b
  EXPECT_EQ(Count("a/b"), 3);
  EXPECT_EQ(Value("a/b|2"), "third");

  // Missing elements are created; removing the leaf leaves the parent.
  EXPECT_EQ(Set("new/leaf", nullptr, "v"), 1);
  EXPECT_EQ(Value("new/leaf"), "v");
  EXPECT_EQ(Remove("new/leaf", nullptr), 1);
  EXPECT_EQ(Value("new/leaf"), "<untouched>");
  EXPECT_EQ(Count("new"), 1);

  // A second text replaces the first; the element never holds two.
  EXPECT_EQ(Set("log/level", nullptr, "1"), 1);
  EXPECT_EQ(Set("log/level", nullptr, "7"), 1);
  EXPECT_NE(ReadFile(Working()).find("<level>7</level>"), std::string::npos);

  // Attribute removal (beside values holding quotes and ">"), and removals
  // of what is not there.
  EXPECT_EQ(Set("a/b", "w", "it's > \"x='1'\""), 1);
  EXPECT_EQ(Set("a/b", "z", "z"), 1);
  EXPECT_EQ(Remove("a/b", "x"), 1);
  EXPECT_EQ(Value("a/b", "x"), "");
  EXPECT_EQ(Value("a/b", "w"), "it's > \"x='1'\"");
  EXPECT_EQ(Value("a/b", "z"), "z");
  EXPECT_EQ(Value("a/b"), "first");
  EXPECT_EQ(Remove("a/b", "x"), 1);
  EXPECT_EQ(Remove("nothere/at/all", nullptr), 1);
  EXPECT_EQ(Count("nothere"), 0);

  // Element removal keeps its siblings and their order.
  EXPECT_EQ(Remove("a/b|1", nullptr), 1);
  EXPECT_EQ(Value("a/b|1"), "third");
  EXPECT_EQ(Count("a/c"), 1);

  // Every change is in the file: a restart reads the same document.
  const std::string before = ReadFile(Working());
  ASSERT_TRUE(Start());
  EXPECT_EQ(Value("a/b|1"), "third");
  EXPECT_EQ(Value("mixed"), "lead");
  EXPECT_EQ(ReadFile(Working()), before);
}

// People edit the working copy: a change writes it back indented, one
// element a line, whether it came indented or on one line; a text mixed with
// elements is kept as it stands. The write is atomic: nothing else is left.
// Both layouts read as the same document: a container has no text.
TEST_F(SetrixTest, ChangedFileIsWrittenIndentedOneElementALine) {
  const char* const shipped[] = {
      "<cfg>\n  <log>\n    <level>0</level>\n  </log>\n  <mixed>lead<k/>tail</mixed>\n  <e/>\n</cfg>\n",
      "<cfg><log><level>0</level></log><mixed>lead<k/>tail</mixed><e></e></cfg>",
  };
  for (const char* text : shipped) {
    SCOPED_TRACE(text);
    fs::remove(Working());
    fs::remove(Backup());
    Ship(text);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Value("log"), "");
    EXPECT_EQ(Set("log/level", nullptr, "7"), 1);
    EXPECT_EQ(
        ReadFile(Working()),
        "<cfg>\n  <log>\n    <level>7</level>\n  </log>\n  <mixed>lead<k/>tail</mixed>\n  <e/>\n</cfg>\n");
    EXPECT_EQ(Value("mixed"), "lead");
    ASSERT_TRUE(Start());  // again, from the indented file
    EXPECT_EQ(Value("log"), "");
    EXPECT_EQ(Value("log/level"), "7");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(DataDir())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"quarvplatform.cfg", "quarvplatform.cfg.bak"}));
  }
}

TEST_F(SetrixTest, RefusedChangesLeaveDocumentAndFileAlone) {
  Ship(kGrammarDoc);
  ASSERT_TRUE(Start());
  const std::string before = ReadFile(Working());
  struct Case {
    const char* path;
    const char* attribute;
    const char* value;
  };
  const Case cases[] = {
      {"a b/c", nullptr, "v"},  // not an element name: the file would not parse again
      {"a/1b", nullptr, "v"},   {"a/b|-1", nullptr, "v"},  {"", nullptr, "v"},
      {"a/b", "bad attr", "v"}, {"a/b", nullptr, nullptr},  // a text cannot be null
  };
  for (const Case& c : cases) EXPECT_EQ(Set(c.path, c.attribute, c.value), 0) << c.path;
  EXPECT_EQ(Remove("", nullptr), 0);
  // The bus drops a list that is not UTF-8; a direct call is refused too.
  EXPECT_EQ(m_config->SetProperty("a/b", nullptr, "\xC3("), 0);
  EXPECT_EQ(ReadFile(Working()), before);
  EXPECT_EQ(Value("a/b"), "first");
  EXPECT_NE(Log().find("The value is NULL!"), std::string::npos);
}

// The whole table of the configuration messages on a shipped file with every key.
constexpr const char* kFullDoc =
    "<quarvplatform>"
    "<controllers><controller modulename='sonvex'/><controller modulename='OPTREL'/>"
    "<controller modulename='Unknown'/></controllers>"
    "<C2SProxy><ipv4 value='10.1.1.1'/><tcpport value=' -12abc'/></C2SProxy>"
    "<http><ip>10.1.1.1</ip>"
    "<register>http://10.1.1.1:8080/reg.jsp</register>"
    "<modifypwd>https://old.example?from=x:y/z</modifypwd>"
    "<forgetpass>no-host-here</forgetpass>"
    "<homepage>http://bare#top:1</homepage></http>"
    "<stun><ipv4 value='10.1.1.1'/></stun>"
    "<Proxy><type>abc</type><http><ip>10.9.9.9</ip><port>3128</port><username>u</username>"
    "<pwd>plainpw</pwd></http></Proxy>"
    "</quarvplatform>";

TEST_F(SetrixTest, ModuleTypes) {
  Ship(kFullDoc);
  ASSERT_TRUE(Start());
  struct Case {
    int type;
    int answer;
  };
  for (const Case& c :
       {Case{4, 1}, Case{3, 1}, Case{2, 0}, Case{1, 0}, Case{9, 0}, Case{0, 0}, Case{10, 0}, Case{-1, 0}}) {
    ParamXml params;
    params.AddInt(c.type);
    EXPECT_EQ(Call(msg::kHasController, params.ToString()), c.answer) << c.type;
  }
}

TEST_F(SetrixTest, GettersAndSettersOfTheTable) {
  Ship(kFullDoc);
  ASSERT_TRUE(Start());
  ParamXml none;

  // Getters on the shipped values.
  int length = 0;
  EXPECT_EQ(GetInto(msg::kGetServerAddress, &length), "10.1.1.1");
  EXPECT_EQ(length, 8);
  EXPECT_EQ(Call(msg::kGetServerPort, ""), -12);  // "%d": blanks and sign, digits up to the rest
  EXPECT_EQ(GetInto(msg::kGetRegisterUserUrl), "http://10.1.1.1:8080/reg.jsp");
  EXPECT_EQ(GetInto(msg::kGetModifyPasswordUrl), "https://old.example?from=x:y/z");
  EXPECT_EQ(GetInto(msg::kGetForgetPasswordUrl), "no-host-here");
  EXPECT_EQ(GetInto(msg::kGetUserHomepageUrl), "http://bare#top:1");
  EXPECT_EQ(GetInto(msg::kGetProxyHttpIp), "10.9.9.9");
  EXPECT_EQ(Call(msg::kGetProxyHttpPort, ""), 3128);
  EXPECT_EQ(GetInto(msg::kGetProxyHttpUserName), "u");
  EXPECT_EQ(GetInto(msg::kGetProxyHttpPwd), "plainpw");  // stored in clear: read as it stands
  EXPECT_EQ(Call(msg::kGetProxyType, ""), 0);            // no digits

  // Setters, each read back through its getter and found in the file.
  struct Setter {
    int setId;
    bool number;
    const char* text;
    int value;
    const char* inFile;
  };
  const Setter setters[] = {
      {msg::kSetServerPort, true, nullptr, 4321, "<tcpport value='4321'"},
      {msg::kSetProxyHttpIp, false, "127.0.0.2", 0, "<ip>127.0.0.2</ip>"},
      {msg::kSetProxyHttpPort, true, nullptr, 8888, "<port>8888</port>"},
      {msg::kSetProxyHttpUserName, false, "alice & bob", 0, "<username>alice &amp; bob</username>"},
      {msg::kSetProxyType, true, nullptr, 1, "<type>1</type>"},
  };
  for (const Setter& s : setters) {
    ParamXml params;
    if (s.number) {
      params.AddInt(s.value);
    } else {
      params.AddString(s.text);
    }
    EXPECT_EQ(Call(s.setId, params.ToString()), 1) << s.setId;
    EXPECT_NE(ReadFile(Working()).find(s.inFile), std::string::npos) << s.inFile;
  }
  EXPECT_EQ(Call(msg::kGetServerPort, ""), 4321);
  EXPECT_EQ(GetInto(msg::kGetProxyHttpIp), "127.0.0.2");
  EXPECT_EQ(Call(msg::kGetProxyHttpPort, ""), 8888);
  EXPECT_EQ(GetInto(msg::kGetProxyHttpUserName), "alice & bob");
  EXPECT_EQ(Call(msg::kGetProxyType, ""), 1);

  // The server address moves every server entry and the host of each link.
  ParamXml address;
  address.AddString("10.2.2.2");
  EXPECT_EQ(Call(msg::kSetServerAddress, address.ToString()), 1);
  EXPECT_EQ(GetInto(msg::kGetServerAddress), "10.2.2.2");
  EXPECT_EQ(Value("http/ip"), "10.2.2.2");
  EXPECT_EQ(Value("stun/ipv4", "value"), "10.2.2.2");
  EXPECT_EQ(GetInto(msg::kGetRegisterUserUrl), "http://10.2.2.2:8080/reg.jsp");
  // The host ends at the first ":", "/", "?" or "#", whatever follows.
  EXPECT_EQ(GetInto(msg::kGetModifyPasswordUrl), "https://10.2.2.2?from=x:y/z");
  EXPECT_EQ(GetInto(msg::kGetForgetPasswordUrl), "no-host-here");  // no host part: unchanged
  EXPECT_EQ(GetInto(msg::kGetUserHomepageUrl), "http://10.2.2.2#top:1");

  // ... and survives a restart while the shipped copy stays the same.
  ASSERT_TRUE(Start());
  EXPECT_EQ(GetInto(msg::kGetServerAddress), "10.2.2.2");
  EXPECT_EQ(GetInto(msg::kGetRegisterUserUrl), "http://10.2.2.2:8080/reg.jsp");
}

TEST_F(SetrixTest, PostedChangeRunsOnPoolZero) {
  Ship(kFullDoc);
  ASSERT_TRUE(Start());
  ParamXml params;
  params.AddString("AudioDeviceInfo/DefAudioDeviceInfo").AddString("InDeviceId").AddString("3");
  m_bus->Post(msg::kSetProperty, params.ToString(), false, 0);
  for (int i = 0; i < 500 && Value("AudioDeviceInfo/DefAudioDeviceInfo", "InDeviceId") != "3"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Value("AudioDeviceInfo/DefAudioDeviceInfo", "InDeviceId"), "3");
}

// Refresh of the working copy: a change made through Setrix survives a
// restart until the shipped copy changes in content or the backup goes.
TEST_F(SetrixTest, RefreshRules) {
  const std::string crlf =
      "<quarvplatform>\r\n<C2SProxy><ipv4 value='10.1.1.1'/></C2SProxy>\r\n</quarvplatform>\r\n";
  const std::string lf = "<quarvplatform>\n<C2SProxy><ipv4 value='10.1.1.1'/></C2SProxy>\n</quarvplatform>\n";
  struct Case {
    const char* name;
    std::function<void()> between;
    bool kept;
  };
  const Case cases[] = {
      {"restart only", [] {}, true},
      {"line ends only", [&] { Ship(lf); }, true},
      {"shipped copy removed", [&] { fs::remove(Shipped()); }, true},
      {"backup deleted", [&] { fs::remove(Backup()); }, false},
      {"working copy deleted", [&] { fs::remove(Working()); }, false},
      {"shipped copy changed", [&] { Ship(crlf + "<!-- new -->"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(DataDir());
    fs::create_directories(DataDir());
    Ship(crlf);
    ASSERT_TRUE(Start());
    EXPECT_EQ(ReadFile(Working()), crlf);  // a first start copies byte for byte
    EXPECT_EQ(ReadFile(Backup()), crlf);
    ParamXml address;
    address.AddString("10.2.2.2");
    ASSERT_EQ(Call(msg::kSetServerAddress, address.ToString()), 1);
    Stop();
    c.between();
    ASSERT_TRUE(Start());
    EXPECT_EQ(GetInto(msg::kGetServerAddress), c.kept ? "10.2.2.2" : "10.1.1.1");
    if (!c.kept) {
      EXPECT_EQ(ReadFile(Backup()), ReadFile(Shipped()));
    }
  }
}

TEST_F(SetrixTest, StartFailsWithoutAReadableWorkingCopy) {
  // No shipped copy and no working copy.
  EXPECT_FALSE(Start());
  EXPECT_NE(Log().find("stat(" + Working().string() + ") return -1"), std::string::npos);
  EXPECT_EQ(Count("controllers/controller"), -1);  // no handler registered

  // Not well-formed: refused, and its content stays out of the log.
  Ship("<quarvplatform><Proxy><http><pwd>hunter2</pwd></http></Proxy>");
  EXPECT_FALSE(Start());
  EXPECT_NE(Log().find("parseAtOnce(" + Working().string() + ") raise an exception."), std::string::npos);
  EXPECT_EQ(Log().find("hunter2"), std::string::npos);
  EXPECT_EQ(Count("controllers/controller"), -1);
}

TEST_F(SetrixTest, UnwritableFileAnswersZeroAndLogs) {
  Ship(kFullDoc);
  ASSERT_TRUE(Start());
  // Gone from under the running module (root may write anywhere, so the
  // folder itself goes).
  fs::remove_all(DataDir());
  ParamXml port;
  port.AddInt(2222);
  EXPECT_EQ(Call(msg::kSetServerPort, port.ToString()), 0);
  EXPECT_NE(Log().find("cannot write " + Working().string()), std::string::npos);
  EXPECT_EQ(Call(msg::kGetServerPort, ""), 2222);  // held for this session
  EXPECT_EQ(Set("a/b", nullptr, "v"), 0);
  EXPECT_FALSE(fs::exists(DataDir()));  // nothing left behind
}

TEST_F(SetrixTest, ProxyPasswordIsStoredProtected) {
  Ship(kFullDoc);
  ASSERT_TRUE(Start());
  const std::string secret = "s3cr&t'pw";
  ParamXml params;
  params.AddString(secret);
  EXPECT_EQ(Call(msg::kSetProxyHttpPwd, params.ToString()), 1);

  const std::string file = ReadFile(Working());
  EXPECT_EQ(file.find("s3cr"), std::string::npos);
  EXPECT_NE(file.find(std::string("<pwd>") + std::string(SecretBox::kMarker)), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat((DataDir() / SecretBox::kKeyFileName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);

  // In clear through both getters, with any spelling of the path.
  EXPECT_EQ(GetInto(msg::kGetProxyHttpPwd), secret);
  EXPECT_EQ(Value("Proxy/http/pwd"), secret);
  EXPECT_EQ(Value("/Proxy//http|0/pwd"), secret);
  // The generic setter protects it too.
  EXPECT_EQ(Set("Proxy/http|0/pwd", nullptr, "other"), 1);
  EXPECT_EQ(ReadFile(Working()).find("other"), std::string::npos);
  EXPECT_EQ(GetInto(msg::kGetProxyHttpPwd), "other");
  EXPECT_EQ(Call(msg::kSetProxyHttpPwd, params.ToString()), 1);

  // A new start (a new process) opens it with the key file.
  ASSERT_TRUE(Start());
  EXPECT_EQ(GetInto(msg::kGetProxyHttpPwd), secret);

  // A damaged value reads as empty, never as its protected form.
  const std::string stored =
      file.substr(file.find("<pwd>") + 5, file.find("</pwd>") - file.find("<pwd>") - 5);
  std::string flipped = stored;
  char& middle = flipped[SecretBox::kMarker.size() + 20];
  middle = middle == 'A' ? 'B' : 'A';
  for (const std::string& damaged : {flipped, std::string(SecretBox::kMarker) + "not base64!"}) {
    std::string text = file;
    text.replace(text.find(stored), stored.size(), damaged);
    WriteFile(Working(), text);
    ASSERT_TRUE(Start());
    int length = -1;
    EXPECT_EQ(GetInto(msg::kGetProxyHttpPwd, &length), "") << damaged;
    EXPECT_EQ(length, 0);
    EXPECT_EQ(Value("Proxy/http/pwd"), "");
  }

  // Without the key file nothing opens.
  WriteFile(Working(), file);
  fs::remove(DataDir() / SecretBox::kKeyFileName);
  ASSERT_TRUE(Start());
  EXPECT_EQ(GetInto(msg::kGetProxyHttpPwd), "");

  EXPECT_EQ(Log().find("s3cr"), std::string::npos);
}

TEST_F(SetrixTest, EmptyPasswordNeedsNoKey) {
  Ship(kFullDoc);
  ASSERT_TRUE(Start());
  ParamXml params;
  params.AddString("");
  EXPECT_EQ(Call(msg::kSetProxyHttpPwd, params.ToString()), 1);
  EXPECT_EQ(GetInto(msg::kGetProxyHttpPwd), "");
  EXPECT_FALSE(fs::exists(DataDir() / SecretBox::kKeyFileName));
}

// Readers never see half a change, and two writers never mix in the file.
TEST_F(SetrixTest, ConcurrentReadsAndWrites) {
  Ship("<cfg><v>a</v></cfg>");
  ASSERT_TRUE(Start());
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      std::string v = Value("v");
      if (v.empty() || v.find_first_not_of(v[0]) != std::string::npos) ++torn;
    }
  });
  std::thread writer([&] {
    for (int i = 0; i < 100; ++i)
      Set("v", nullptr, std::string(static_cast<std::size_t>(i + 1), 'b').c_str());
  });
  for (int i = 0; i < 100; ++i) Set("v", nullptr, std::string(static_cast<std::size_t>(i + 1), 'c').c_str());
  writer.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  ASSERT_TRUE(Start());
  const std::string v = Value("v");
  EXPECT_TRUE(v == std::string(100, 'b') || v == std::string(100, 'c')) << v;
}

// The shipped copy of the build: every key the modules read, at loopback.
TEST_F(SetrixTest, ShippedConfigurationHasEveryKey) {
  fs::copy_file(fs::path(std::getenv("PALVO_SOURCE_DIR")) / "data" / kConfigFileName, Shipped());
  ASSERT_TRUE(Start());
  // Each key with every attribute the modules read of it (none: its text).
  struct Key {
    const char* path;
    std::vector<const char*> attributes;
  };
  const Key keys[] = {
      {"controllers/controller", {"modulename"}},
      {"log/level", {}},
      {"C2SProxy/ipv4", {"value"}},
      {"C2SProxy/tcpport", {"value"}},
      {"http/ip", {}},
      {"http/port", {}},
      {"http/addr", {}},
      {"http/register", {}},
      {"http/modifypwd", {}},
      {"http/forgetpass", {}},
      {"http/homepage", {}},
      {"stun/ipv4", {"value"}},
      {"Proxy/type", {}},
      {"Proxy/http/ip", {}},
      {"Proxy/http/port", {}},
      {"Proxy/http/username", {}},
      {"Proxy/http/pwd", {}},
      {"Proxy/http/domain", {}},
      {"VideoSettings/DefaultCam", {"DevIndex"}},
      {"VideoSettings/CaptureParams/Cam",
       {"CamName", "inuse", "Width", "Height", "fps", "bps", "camtype", "comm", "remoteptz"}},
      {"VideoSettings/CaptureParams/Cam/Presets/Preset", {"num", "name"}},
      {"VideoSettings/CaptureParams/Cam/Preprocesses/Preprocess", {"name", "enable"}},
      {"VideoSettings/RecParams", {"recpath", "rtmpurl", "rectype", "recfps", "recbps", "recdisplay"}},
      {"AudioDeviceInfo/DefAudioDeviceInfo", {"InDeviceId", "OutDeviceId"}},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.path);
    EXPECT_GE(Count(k.path), 1);
    if (k.attributes.empty()) {
      std::string value;
      Get(k.path, nullptr, &value);
      EXPECT_NE(value, "<untouched>");
    }
    for (const char* attribute : k.attributes) {
      std::string value;
      Get(k.path, attribute, &value);
      EXPECT_NE(value, "<untouched>") << attribute;
    }
  }
  EXPECT_EQ(GetInto(msg::kGetServerAddress), "127.0.0.1");
  EXPECT_EQ(Value("stun/ipv4", "value"), "127.0.0.1");
  EXPECT_NE(GetInto(msg::kGetRegisterUserUrl).find("//127.0.0.1"), std::string::npos);
  EXPECT_EQ(Call(msg::kGetProxyType, ""), 0);
}

}  // namespace
}  // namespace setrix::test
