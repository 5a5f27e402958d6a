// The video settings store against the real configuration module on a
// temporary configuration: what it loads from each kind of element, the
// elements it writes, a camera whose name holds the XML characters found
// again after a restart, and a value longer than the read buffer cut.

#include "VideoSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "SetrixTestSupport.h"

namespace {

using optrel::CaptureSettings;
using optrel::CVideoSettings;
using optrel::RecParams;

class OptrelSettings : public setrix::test::SetrixTest {
 protected:
  // The store on a configuration whose VideoSettings element is body.
  std::unique_ptr<CVideoSettings> Load(const std::string& body) {
    // The configuration has to be in place before Start. A restart in the tests below calls Start
    // without Ship, so what the store saved is still there to be read.
    Ship("<quarvplatform>" + body + "</quarvplatform>");
    EXPECT_TRUE(Start());
    return Reload();
  }
  // A new store, as at a restart of the module.
  std::unique_ptr<CVideoSettings> Reload() {
    // The new store shares nothing with the one before it and knows only what the configuration
    // module and the documents folder hold.
    return std::make_unique<CVideoSettings>(m_bus.get(), (m_root / "documents").string());
  }
};

TEST_F(OptrelSettings, EdgeCasesOfLoadingAndSaving) {
  CaptureSettings defaults;
  struct Case {
    const char* what;
    std::string body;
    std::function<void(CVideoSettings&)> check;
  };
  const Case cases[] = {
      {"an empty configuration", "",
       [&](CVideoSettings& s) {
         // With no DefaultCam element at all the name is "_" and HasNoDefaultCam is false. It
         // turns true for an element that is there but has no DevIndex, as in the next case.
         EXPECT_EQ(s.DefaultCam(), "_");
         EXPECT_FALSE(s.HasNoDefaultCam());
         const CaptureSettings any = s.GetCaptureSettings("any");
         EXPECT_EQ(any, defaults);
         EXPECT_EQ(any.width, 320);
         EXPECT_EQ(any.height, 240);
         EXPECT_EQ(any.frameRate, 15);
         EXPECT_EQ(any.bitRate, 256);
         EXPECT_EQ(any.inUse, 1);
         // The index is the place of the camera's element among the Cam elements; a camera without
         // one gets the place the next would take, here 0.
         EXPECT_EQ(any.index, 0);
         EXPECT_EQ(any.filters, (std::vector<std::pair<std::string, int>>{{"DeInterLaceSmooth Filter", 1}}));
       }},
      {"a default camera element without its attribute", "<VideoSettings><DefaultCam/></VideoSettings>",
       [](CVideoSettings& s) { EXPECT_TRUE(s.HasNoDefaultCam()); }},
      {"a camera without Width or inuse",
       "<VideoSettings><CaptureParams><Cam CamName='c' Height='480'/></CaptureParams></VideoSettings>",
       [](CVideoSettings& s) {
         const CaptureSettings c = s.GetCaptureSettings("c");
         EXPECT_EQ(c.width, 0) << "a missing number reads as 0, not as the default";
         EXPECT_EQ(c.height, 480);
         EXPECT_EQ(c.inUse, 1) << "a missing inuse reads as in use";
         EXPECT_EQ(s.GetCaptureSettings("new").index, 1) << "the next camera's element";
       }},
      {"presets and filters",
       "<VideoSettings><CaptureParams><Cam CamName='c' inuse='0'><Presets><Preset num='7' name='seven'/>"
       "<Preset num='2' name='door'/><Preset num='2' name='window'/></Presets><Preprocesses>"
       "<Preprocess name='DeInterLaceSmooth Filter' enable='0'/><Preprocess name='Mirror Filter' enable='1'/>"
       "</Preprocesses></Cam></CaptureParams></VideoSettings>",
       [](CVideoSettings& s) {
         const CaptureSettings c = s.GetCaptureSettings("c");
         EXPECT_EQ(c.inUse, 0);
         EXPECT_EQ(c.presets, (std::map<int, std::string>{{2, "window"}}))
             << "7 is no preset; the later 2 wins";
         // Filters keep the order of the document, and its 0 replaces the 1 that the smoothing
         // filter has by default.
         EXPECT_EQ(c.filters, (std::vector<std::pair<std::string, int>>{{"DeInterLaceSmooth Filter", 0},
                                                                        {"Mirror Filter", 1}}));
       }},
      {"cameras on serial ports", "",
       [](CVideoSettings& s) {
         // Port 2 takes one camera with second argument 1: "other" gets it and "d" is turned down.
         // With 0 "d" may share the port, and its settings then name port 2.
         EXPECT_TRUE(s.AssignCamera("other", 1, 2));
         EXPECT_FALSE(s.AssignCamera("d", 1, 2)) << "port 2 has a camera type already";
         EXPECT_TRUE(s.AssignCamera("d", 0, 2));
         EXPECT_FALSE(s.AssignCamera("", 0, 3));
         EXPECT_TRUE(s.IsCommInUse(2));
         // The call with the empty name was refused, so port 3 stays free.
         EXPECT_FALSE(s.IsCommInUse(3));
         EXPECT_FALSE(s.IsCommInUse(0));
         EXPECT_EQ(s.GetCaptureSettings("d").comm, 2);
       }},
      {"recording parameters",
       "<VideoSettings><RecParams recfps='20' rtmpurl='rtmp://host/live'/></VideoSettings>",
       [this](CVideoSettings& s) {
         const RecParams params = s.GetRecParams();
         EXPECT_EQ(params.recFps, 20);
         // Missing recording numbers keep their defaults, 12 and 5 here, unlike a missing camera
         // number, which reads as 0.
         EXPECT_EQ(params.recBps, 12);
         EXPECT_EQ(params.recType, 5);
         EXPECT_EQ(params.rtmpUrl, "rtmp://host/live");
         EXPECT_EQ(params.recPath, (m_root / "documents" / "Records").string());
         EXPECT_TRUE(std::filesystem::is_directory(params.recPath)) << "the default folder is made";
         // The setter writes to the configuration at once. The element is checked first and then a
         // fresh store, which cannot answer from the old one's memory.
         s.SetRecParams("/tmp/rec", "", 5, 10, 12, 1);
         EXPECT_EQ(Value("VideoSettings/RecParams", "recpath"), "/tmp/rec");
         EXPECT_EQ(Value("VideoSettings/RecParams", "recdisplay"), "1");
         EXPECT_EQ(Reload()->GetRecParams().recPath, "/tmp/rec");
       }},
      {"two cameras saved in a row", "",
       [this](CVideoSettings& s) {
         s.SaveCaptureSettings("first", 640, 480, 25, 512, 1);
         // SetInUse on a camera that has no element yet writes a complete one: the defaults, width
         // 320 and the enabled smoothing filter among them, with only inuse changed.
         s.SetInUse("second", 0);
         EXPECT_EQ(Count("VideoSettings/CaptureParams/Cam"), 2);
         // The number behind the bar picks an element by position, so the cameras must stand in
         // the order they were saved.
         EXPECT_EQ(Value("VideoSettings/CaptureParams/Cam|0", "CamName"), "first");
         EXPECT_EQ(Value("VideoSettings/CaptureParams/Cam|0", "Width"), "640");
         EXPECT_EQ(Value("VideoSettings/CaptureParams/Cam|1", "CamName"), "second");
         EXPECT_EQ(Value("VideoSettings/CaptureParams/Cam|1", "inuse"), "0");
         EXPECT_EQ(Value("VideoSettings/CaptureParams/Cam|1", "Width"), "320");
         EXPECT_EQ(Value("VideoSettings/CaptureParams/Cam|1/Preprocesses/Preprocess|0", "enable"), "1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CVideoSettings> store = Load(c.body);
    c.check(*store);
  }
}

TEST_F(OptrelSettings, ACameraNamedWithXmlCharactersKeepsOneElementAcrossRestarts) {
  // The name holds the ampersand, both angle brackets and the double quote, each of which has to
  // be escaped in an attribute.
  const std::string name = "A&B <\"x\">";
  std::unique_ptr<CVideoSettings> store = Load("");
  // The first call creates the camera's element and the following ones must find it by its name.
  // If one compared the escaped form with the plain one, a second element would appear.
  store->SaveCaptureSettings(name, 1280, 720, 30, 1024, 1);
  store->SetPresetName(name, 3, "desk");
  EXPECT_TRUE(store->SetPreprocess(name, "Mirror Filter", 1));
  store->SetRemotePtzAllowed(name, 1);
  store->SetDefaultCam(name, true);

  // The second round reads what SetInUse wrote after the first restart. A name escaped twice on
  // saving would show only there, with &amp; grown to &amp;amp;.
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart);
    // The store was built on the raw pointer of m_bus, so it is released before Start runs again.
    store.reset();
    ASSERT_TRUE(Start());
    store = Reload();
    EXPECT_EQ(store->DefaultCam(), name);
    const CaptureSettings camera = store->GetCaptureSettings(name);
    // Still 0: the element was found. A camera not recognised would get 1, the next free place.
    EXPECT_EQ(camera.index, 0);
    EXPECT_EQ(camera.width, 1280);
    EXPECT_EQ(camera.frameRate, 30);
    EXPECT_EQ(camera.remotePtz, 1);
    EXPECT_EQ(camera.presets, (std::map<int, std::string>{{3, "desk"}}));
    // The filter added by SetPreprocess stands behind the default one, and both survive.
    EXPECT_EQ(camera.filters, (std::vector<std::pair<std::string, int>>{{"DeInterLaceSmooth Filter", 1},
                                                                        {"Mirror Filter", 1}}));
    // Saved again after the restart: still the one element.
    store->SetInUse(name, 1);
    EXPECT_EQ(Count("VideoSettings/CaptureParams/Cam"), 1);
  }
  EXPECT_NE(setrix::test::ReadFile(Working()).find("A&amp;B &lt;&quot;x&quot;&gt;"), std::string::npos)
      << setrix::test::ReadFile(Working());
}

TEST_F(OptrelSettings, AValueLongerThanTheReadBufferIsCut) {
  // The name has 3000 characters and the folder 2001 with its slash. Each is read up to
  // kReadBuffer - 1 characters, one place of the buffer being left for the terminator.
  const std::string longName(3000, 'n');
  const std::string longFolder = "/" + std::string(2000, 'f');
  std::unique_ptr<CVideoSettings> store =
      Load("<VideoSettings><DefaultCam DevIndex='" + longName + "'/><RecParams recpath='" + longFolder +
           "'/></VideoSettings>");
  EXPECT_EQ(store->DefaultCam(), longName.substr(0, CVideoSettings::kReadBuffer - 1));
  EXPECT_EQ(store->GetRecParams().recPath, longFolder.substr(0, CVideoSettings::kReadBuffer - 1));
}

}  // namespace
