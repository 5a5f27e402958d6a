#include <gtest/gtest.h>

#include <string>

#include "palvo/AttributeMask.h"
#include "palvo/Log.h"

namespace {

using palvo::log::MaskSecrets;

struct MaskCase {
  std::string text;
  std::string masked;
};

// Each secret below is "s3cr3t" or holds it, so that the loop can also check
// that no fragment of it survives.
TEST(MaskSecrets, Table) {
  const MaskCase cases[] = {
      // XML attributes, both quotes, assorted names.
      {R"(<user id="7" password="s3cr3t" name="bob"/>)", R"(<user id="7" password="******" name="bob"/>)"},
      {"<user sPassword='s3cr3t'/>", "<user sPassword='******'/>"},
      {R"(<login sPwd="s3cr3t" sPass="s3cr3t x"/>)", R"(<login sPwd="******" sPass="******"/>)"},
      {R"(<k sSecret = "s3cr3t"/>)", R"(<k sSecret = "******"/>)"},
      {R"(<item sippwd="s3cr3t" sipuser="1001"/>)", R"(<item sippwd="******" sipuser="1001"/>)"},
      {R"(<a PASSWORD="s3cr3t">)", R"(<a PASSWORD="******">)"},
      // key=value and key: value.
      {"user=bob&pwd=s3cr3t&x=1", "user=bob&pwd=******&x=1"},
      {"login pass=s3cr3t ok", "login pass=****** ok"},
      {"proxy_password: s3cr3t", "proxy_password: ******"},
      {"passwd=s3cr3t", "passwd=******"},
      {"pwd=", "pwd="},
      // JSON, with escapes inside the value.
      {R"({"user":"bob","password":"s3cr3t"})", R"({"user":"bob","password":"******"})"},
      {R"({"sPwd" : "s3\"cr3t", "n": 1})", R"({"sPwd" : "******", "n": 1})"},
      {R"({"pwd":123s3cr3t,"n":1})", R"({"pwd":******)"},  // an unquoted value runs to a blank
      // Element text.
      {"<password>s3cr3t</password><user>bob</user>", "<password>******</password><user>bob</user>"},
      {"<sPass attr=\"1\">s3cr3t</sPass>", "<sPass attr=\"1\">******</sPass>"},
      // Proxy authorisation header: the whole value up to the line end.
      {"CONNECT h:443 HTTP/1.1\r\nProxy-Authorization: Basic czNjcjN0OnMzY3IzdA==\r\nHost: h\r\n",
       "CONNECT h:443 HTTP/1.1\r\nProxy-Authorization: ******\r\nHost: h\r\n"},
      {"proxy-authorization:Basic s3cr3t", "proxy-authorization:******"},
      {"Authorization: Digest s3cr3t, realm=x", "Authorization: ******"},
      // Password in a URL.
      {"http://bob:s3cr3t@proxy:8080/x", "http://bob:******@proxy:8080/x"},
      {"http://proxy:8080/x", "http://proxy:8080/x"},
      // Unterminated quotes mask to the end.
      {R"(<u password="s3cr3t)", R"(<u password="******)"},
      // Nothing secret: unchanged.
      {"FILE = a.cpp LINE = 5 user=bob time=12:30 <name>x</name>",
       "FILE = a.cpp LINE = 5 user=bob time=12:30 <name>x</name>"},
      {"", ""},
      // Already masked text stays as it is.
      {R"(password="******")", R"(password="******")"},
  };
  for (const auto& c : cases) {
    const std::string masked = MaskSecrets(c.text);
    EXPECT_EQ(masked, c.masked) << c.text;
    EXPECT_EQ(masked.find("s3cr3t"), std::string::npos) << c.text;
    EXPECT_EQ(masked.find("cr3t"), std::string::npos) << c.text;
    EXPECT_EQ(MaskSecrets(masked), masked) << c.text;
  }
}

TEST(MaskSecrets, LongTextStaysLinear) {
  std::string text(1 << 20, '>');
  text += "password=s3cr3t";
  EXPECT_EQ(MaskSecrets(text).substr(text.size() - 15), "password=******");
}

TEST(MaskAttribute, Table) {
  const MaskCase cases[] = {
      {R"(<x recpath="/r" rtmpurl="rtmp://h/live/key" recfps="5"/>)",
       R"(<x recpath="/r" rtmpurl="***" recfps="5"/>)"},
      {"<x RtmpUrl = 'rtmp://h/key'/>", "<x RtmpUrl = '***'/>"},
      // Unparsed texts: a missing closing quote masks to the end.
      {R"(<x rtmpurl="rtmp://h/key)", R"(<x rtmpurl="***)"},
      {R"(<x rtmpurl="a" rtmpurl='b')", R"(<x rtmpurl="***" rtmpurl='***')"},
      {"<x rtmpurl=rtmp://h/key recfps=5>", "<x rtmpurl=*** recfps=5>"},
      // Another name ending in it, no value: unchanged.
      {R"(<x myrtmpurl="rtmp://h/key"/>)", R"(<x myrtmpurl="rtmp://h/key"/>)"},
      {"rtmpurl", "rtmpurl"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(palvo::log::MaskAttribute(c.text, "rtmpurl", "***"), c.masked) << c.text;
}

}  // namespace
