/*
 * Starts a private LibreOffice as a child process and plays a presentation in a window placed
 * inside another program's X11 window. Start acquires everything in a fixed order, from the host
 * window and the private profile through the UNO connection and the document to the running show
 * and its input cover, and the other methods work on the state it leaves. Commands go to the
 * show's controller over UNO, while the picture is read straight from the X server. Because the
 * show acts in its own time, Step compares slide index, slide ends and captured pixels before and
 * after a command to learn when its effect is visible.
 */
#include "LibreOfficeShow.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XSystemChildFactory.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/Frame.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/lang/SystemDependent.hpp>
#include <com/sun/star/presentation/XPresentation2.hpp>
#include <com/sun/star/presentation/XPresentationSupplier.hpp>
#include <com/sun/star/presentation/XSlideShowController.hpp>
#include <com/sun/star/presentation/XSlideShowListener.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <filesystem>
#include <optional>
#include <rtl/ref.hxx>
#include <set>
#include <thread>

#include "office/OfficeRunner.h"
#include "office/Process.h"
#include "palvo/Log.h"

// After LibreOffice's headers: Xlib's macros would rename their members.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using namespace com::sun::star;
using uno::Any;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace palvo::kronel {
namespace {

// LibreOffice takes seconds to start; longer than this it is stuck.
constexpr std::chrono::seconds kOfficeStartLimit{90};
// Told to end, it ends within this or is killed.
constexpr std::chrono::seconds kOfficeEnd{5};
// How often the connection and the show's start are tried again.
constexpr std::chrono::milliseconds kRetry{100};
// The show takes a step in its own time: its picture or slide changes within
// this, or the step showed nothing new.
constexpr std::chrono::milliseconds kStepShown{500};
constexpr std::chrono::milliseconds kStepPoll{10};
// The end of the last slide is told this soon after its picture changed.
constexpr std::chrono::milliseconds kEndNotice{150};
// The first slide is drawn when two captures this far apart are equal.
constexpr std::chrono::milliseconds kFirstSlideSettle{300};

// UNO strings are UTF-16; the bytes given here are taken as UTF-8.
rtl::OUString U(const std::string& s) {
  return rtl::OUString::fromUtf8(rtl::OString(s.data(), static_cast<sal_Int32>(s.size())));
}

// X errors of windows that went away (another client's) are no reason to end.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Direct children only. Start compares two of these sets to find the window LibreOffice added. A
// failed query gives an empty set.
std::set<Window> Children(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::set<Window> out;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) out.insert(children[i]);
    if (children) XFree(children);
  }
  return out;
}

// Climbs from the window through its parents; a window counts as inside itself. Reaching the root
// or failing a query means no. The limit of 64 ends the walk even if windows are moved about
// between the queries.
bool Inside(Display* display, Window window, Window ancestor) {
  for (int depth = 0; window && window != PointerRoot && depth < 64; ++depth) {
    if (window == ancestor) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    window = parent;
  }
  return false;
}

// The show's own news: a slide ended. Called on the bridge's threads.
class SlideEnds : public cppu::WeakImplHelper1<presentation::XSlideShowListener> {
 public:
  // A running total that is not reset: Step remembers the value before a command and looks for a
  // difference.
  int Ended() const { return m_ended; }
  void SAL_CALL paused() override {}
  void SAL_CALL resumed() override {}
  void SAL_CALL slideTransitionStarted() override {}
  void SAL_CALL slideTransitionEnded() override {}
  void SAL_CALL slideAnimationsEnded() override {}
  // Ends from going backwards are not counted, or Step could take one for the end of the show.
  void SAL_CALL slideEnded(sal_Bool reverse) override {
    if (!reverse) ++m_ended;
  }
  void SAL_CALL hyperLinkClicked(const rtl::OUString&) override {}
  void SAL_CALL beginEvent(const Reference<animations::XAnimationNode>&) override {}
  void SAL_CALL endEvent(const Reference<animations::XAnimationNode>&) override {}
  void SAL_CALL repeat(const Reference<animations::XAnimationNode>&, sal_Int32) override {}
  void SAL_CALL disposing(const lang::EventObject&) override {}

 private:
  // Atomic because the bridge's threads add to it while Step reads it from the thread that gives
  // the commands.
  std::atomic<int> m_ended{0};
};

}  // namespace

// Holds what Start acquires, each member empty or zero until its step has succeeded. Start can
// therefore return at any failure and leave the cleaning up to the destructor.
struct LibreOfficeShow::State {
  Display* display = nullptr;
  Window host = 0;
  Window show = 0;   // the system child LibreOffice made
  Window cover = 0;  // input-only, above the show
  // The host's outermost ancestor below the root window; GuardFocus hands the keyboard focus back
  // to it.
  Window topLevel = 0;
  viewer::ShareBlock block;
  std::string folder;  // the private profile's
  std::string pipe;    // the UNO connection's name
  office::Process office;
  Reference<uno::XComponentContext> context;
  Reference<frame::XDesktop2> desktop;
  Reference<frame::XFrame2> frame;
  Reference<lang::XComponent> document;
  Reference<presentation::XPresentation2> presentation;
  Reference<presentation::XSlideShowController> controller;
  rtl::Reference<SlideEnds> ends;
  bool atEnd = false;  // past the last slide: the show's end screen
  // Set when LibreOffice ended or threw during the start, where a fresh one may succeed. A missing
  // display, program or host window leaves it false.
  bool retryable = false;
  // In hundredths of a millimetre, as the first page gives it; 0 if it gives none.
  int slideWidth = 0;
  int slideHeight = 0;

  // The order matters: the show ends before the office is told to terminate, and the process must
  // be gone before its folder is removed, since its profile and temporary files are in there.
  // LibreOffice may already have died, so exceptions from these calls are dropped.
  ~State() {
    try {
      if (presentation.is()) presentation->end();
      if (desktop.is()) desktop->terminate();
    } catch (const uno::Exception&) {
    }
    // Ended in order, it removes its own temporary files; one that hangs is
    // killed.
    office.Wait(kOfficeEnd);
    // A killed LibreOffice leaves its socket file behind, and it lies outside the private folder.
    // For user 1000 and the folder palvo-kronel-Ab12Cd it is
    // /tmp/OSL_PIPE_1000_palvo-kronel-Ab12Cd.
    if (!pipe.empty()) {
      std::error_code ec;
      fs::remove("/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe, ec);
    }
    if (cover && display) XDestroyWindow(display, cover);
    if (display) XCloseDisplay(display);
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
};

LibreOfficeShow::LibreOfficeShow() : m_state(std::make_unique<State>()) {}
LibreOfficeShow::~LibreOfficeShow() = default;

// Zero until Start has found the window.
std::uint64_t LibreOfficeShow::ShowWindow() const { return m_state->show; }

bool LibreOfficeShow::Retryable() const { return m_state->retryable; }

// Returns false with the reason in why, and what was acquired so far stays until this object is
// destroyed; another attempt takes a new object. stillThere is asked in each waiting loop, so a
// host that goes away does not have to wait out the 90 seconds.
bool LibreOfficeShow::Start(const viewer::ShareBlock& block, const std::string& path,
                            const std::function<bool()>& stillThere, std::string& why) {
  State& s = *m_state;
  s.block = block;
  s.host = block.hostWindow;
  if (!s.host) {
    why = "no X11 host window";
    return false;
  }
  s.display = XOpenDisplay(nullptr);
  if (!s.display) {
    why = "no X11 display";
    return false;
  }
  // Xlib's default handler ends the process on an X error. The host window belongs to another
  // program and can vanish at any moment, so this comes before the first request that names it.
  XSetErrorHandler(IgnoreXError);
  XWindowAttributes hostAttributes{};
  if (!XGetWindowAttributes(s.display, s.host, &hostAttributes)) {
    why = "the host window is gone";
    return false;
  }
  // Climbs until the parent is the root: for a host inside a frame window on the root, topLevel
  // becomes the frame. If a query fails, the last window reached is kept.
  for (Window w = s.host; w;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(s.display, w, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    s.topLevel = w;
    if (parent == root) break;
    w = parent;
  }

  const std::string soffice = office::FindProgram("soffice");
  if (soffice.empty()) {
    why = "no soffice";
    return false;
  }
  std::error_code ec;
  // soffice on the search path is often a link. Resolving it leads to the real program folder,
  // where soffice.bin and fundamentalrc are looked for.
  const fs::path program = fs::canonical(soffice, ec).parent_path();
  // The program itself, not its start script: it dies with this process.
  const std::string binary = (program / "soffice.bin").string();
  const char* tmp = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is passed over for /tmp. mkdtemp replaces the X's in place, so
  // pattern then holds the folder's real name.
  std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/palvo-kronel-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    why = "no private folder";
    return false;
  }
  // Noted as soon as the folder exists, so that the failures below remove it too.
  s.folder = pattern;
  const std::string profile = office::MakePrivateProfile(soffice, s.folder);
  if (profile.empty()) {
    why = "no private LibreOffice profile";
    return false;
  }
  // The folder's name is unique, which makes the pipe's name unique: two viewers running at once
  // do not reach each other's LibreOffice.
  s.pipe = fs::path(s.folder).filename().string();
  const std::string& pipe = s.pipe;
  // LibreOffice's own temporary files go into the private folder too: a
  // LibreOffice that has to be killed cannot remove them, the folder can.
  const std::string officeTmp = s.folder + "/tmp";
  fs::create_directory(officeTmp, ec);
  std::string error;
  // The accept option makes LibreOffice listen on the pipe that is connected to below. The gen
  // plugin is its plain X11 backend, which suits embedding in an X11 window whatever toolkit the
  // desktop prefers. Without soffice.bin the start script is used.
  if (!s.office.Start({fs::exists(binary) ? binary : soffice, "--invisible", "--nologo", "--norestore",
                       "--nolockcheck", "--nodefault", profile, "--accept=pipe,name=" + pipe + ";urp;"},
                      {"SAL_USE_VCLPLUGIN=gen", "TMPDIR=" + officeTmp}, {}, &error)) {
    why = "LibreOffice does not start: " + error;
    return false;
  }

  // Names the part under way for the one catch at the end, which then reports, for example,
  // "LibreOffice, loading: " and the exception's message.
  const char* stage = "connecting";
  try {
    ::setenv("URE_BOOTSTRAP", ("vnd.sun.star.pathname:" + (program / "fundamentalrc").string()).c_str(), 1);
    // UNO's runtime in this process, needed before the one in LibreOffice can be reached. It reads
    // URE_BOOTSTRAP, so the variable has to be set first.
    Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
    Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
    const auto deadline = std::chrono::steady_clock::now() + kOfficeStartLimit;
    // NoConnectException only means that LibreOffice is not listening yet, so it is asked again.
    // Other UNO exceptions go to the outer catch.
    while (!s.context.is()) {
      try {
        s.context.set(resolver->resolve(U("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext")),
                      UNO_QUERY_THROW);
      } catch (const connection::NoConnectException&) {
        if (std::chrono::steady_clock::now() > deadline || s.office.Poll() || !stillThere()) {
          why = "no connection to LibreOffice";
          // Worth another attempt only if the process has ended. One that hangs until the limit,
          // or a host that has gone, is not tried again.
          s.retryable = s.office.Poll().has_value();
          return false;
        }
        std::this_thread::sleep_for(kRetry);
      }
    }
    stage = "making the show's window";
    s.desktop = frame::Desktop::create(s.context);
    Reference<awt::XToolkit2> toolkit = awt::Toolkit::create(s.context);
    Reference<awt::XSystemChildFactory> factory(toolkit, UNO_QUERY_THROW);
    // Taken before the child window is made: its X id is found later as the one that was not here.
    const auto before = Children(s.display, s.host);
    Reference<awt::XWindowPeer> peer =
        factory->createSystemChild(Any(static_cast<sal_Int64>(s.host)), uno::Sequence<sal_Int8>(16),
                                   lang::SystemDependent::SYSTEM_XWINDOW);
    if (!peer.is()) {
      why = "no system child window";
      return false;
    }
    Reference<awt::XWindow> window(peer, UNO_QUERY_THROW);
    // The position is relative to the host window, and the cover made at the end uses the same
    // rectangle.
    window->setPosSize(block.x, block.y, block.width, block.height, awt::PosSize::POSSIZE);
    window->setVisible(true);
    s.frame = frame::Frame::create(s.context);
    // The frame gets its window before loading, so that "_self" below puts the document into the
    // host and not into a window of its own.
    s.frame->initialize(window);
    s.frame->setName("palvo_show");
    s.desktop->getFrames()->append(Reference<frame::XFrame>(s.frame, UNO_QUERY_THROW));

    stage = "loading";
    uno::Sequence<beans::PropertyValue> args(2);
    args.getArray()[0].Name = "ReadOnly";
    args.getArray()[0].Value <<= true;
    // A shared presentation never runs code.
    args.getArray()[1].Name = "MacroExecutionMode";
    // Zero is NEVER_EXECUTE. The constants are 16-bit, so the Any is given exactly that type.
    args.getArray()[1].Value <<= static_cast<sal_Int16>(0);
    Reference<frame::XComponentLoader> loader(s.frame, UNO_QUERY_THROW);
    s.document.set(loader->loadComponentFromURL(U(office::FileUrl(path)), "_self", 0, args), UNO_QUERY);
    if (!s.document.is()) {
      why = "the presentation does not load";
      return false;
    }
    Reference<beans::XPropertySet> frameProperties(s.frame, UNO_QUERY);
    Reference<frame::XLayoutManager> layout;
    if (frameProperties.is()) frameProperties->getPropertyValue("LayoutManager") >>= layout;
    // Hides menus and toolbars, which would otherwise take room in the host's window.
    if (layout.is()) layout->setVisible(false);

    Reference<drawing::XDrawPagesSupplier> pages(s.document, UNO_QUERY_THROW);
    // The first page's size stands for the whole presentation.
    Reference<beans::XPropertySet> first(pages->getDrawPages()->getByIndex(0), UNO_QUERY);
    if (first.is()) {
      sal_Int32 w = 0, h = 0;
      first->getPropertyValue("Width") >>= w;
      first->getPropertyValue("Height") >>= h;
      s.slideWidth = w;
      s.slideHeight = h;
    }

    stage = "starting the show";
    Reference<presentation::XPresentationSupplier> supplier(s.document, UNO_QUERY_THROW);
    s.presentation.set(supplier->getPresentation(), UNO_QUERY_THROW);
    Reference<beans::XPropertySet> settings(s.presentation, UNO_QUERY_THROW);
    // Not full screen keeps the show in the frame's window. Not endless makes it stop after the
    // last slide instead of beginning again, which AtEnd and Step rely on.
    settings->setPropertyValue("IsFullScreen", Any(false));
    settings->setPropertyValue("IsEndless", Any(false));
    settings->setPropertyValue("IsAutomatic", Any(false));
    settings->setPropertyValue("IsMouseVisible", Any(false));
    settings->setPropertyValue("IsAlwaysOnTop", Any(false));
    settings->setPropertyValue("StartWithNavigator", Any(false));
    settings->setPropertyValue("AllowAnimations", Any(true));
    settings->setPropertyValue("UsePen", Any(false));
    s.presentation->start();
    const auto shown = std::chrono::steady_clock::now() + kOfficeStartLimit;
    // start() can return before the show exists; until then there is no controller.
    while (!s.controller.is()) {
      s.controller = s.presentation->getController();
      if (s.controller.is()) break;
      if (std::chrono::steady_clock::now() > shown || !stillThere()) {
        why = "the show does not start";
        return false;
      }
      std::this_thread::sleep_for(kRetry);
    }
    // Kept here as well as by the controller, because Step reads the count from it.
    s.ends = new SlideEnds;
    s.controller->addSlideShowListener(Reference<presentation::XSlideShowListener>(s.ends.get()));
    const auto after = Children(s.display, s.host);
    // The set is in ascending order, so if several windows were added the one with the highest id
    // is kept. Until show is set here, CaptureShow returns an empty capture.
    for (Window w : after) {
      if (!before.count(w)) s.show = w;
    }
  } catch (const uno::Exception& e) {
    why = std::string("LibreOffice, ") + stage + ": " + e.Message.toUtf8().getStr();
    s.retryable = true;
    return false;
  }
  if (!s.show) {
    why = "the show's window is not in the host";
    return false;
  }
  // The show takes steps only once its first slide is on screen: until then
  // a step is lost.
  const auto drawn = std::chrono::steady_clock::now() + kOfficeStartLimit;
  // Starts empty, so the first real capture cannot equal it: at least two captures, 300 ms apart,
  // are needed before the show counts as drawn. An empty capture, or one whose bytes are all the
  // same, counts as blank.
  Capture last;
  for (;;) {
    const Capture now = CaptureShow();
    const bool blank = now.pixels.empty() || std::all_of(now.pixels.begin(), now.pixels.end(),
                                                         [&](std::uint8_t b) { return b == now.pixels[0]; });
    bool running = false;
    try {
      // If this throws, running stays false and the loop goes on until its limit.
      running = s.controller->isRunning();
    } catch (const uno::Exception&) {
    }
    if (running && !blank && now == last) break;
    if (std::chrono::steady_clock::now() > drawn || !stillThere()) {
      why = "the show is not drawn";
      return false;
    }
    last = now;
    std::this_thread::sleep_for(kFirstSlideSettle);
  }
  // The user's own mouse and keys never reach the show.
  XSetWindowAttributes attributes{};
  // An InputOnly window takes the mouse events but draws nothing, so the show stays visible and
  // can still be captured through it. X requires depth and border width 0 for this kind.
  s.cover =
      XCreateWindow(s.display, s.host, block.x, block.y, static_cast<unsigned>(block.width),
                    static_cast<unsigned>(block.height), 0, 0, InputOnly, CopyFromParent, 0, &attributes);
  XMapRaised(s.display, s.cover);
  XFlush(s.display);
  // The show may have taken the focus while it started.
  GuardFocus();
  return true;
}

// Meant to be called again and again, since LibreOffice can raise its windows or take the focus at
// any time. The focus is moved only when it lies in the show or a window below it; a focus in
// another program is left alone.
void LibreOfficeShow::GuardFocus() {
  State& s = *m_state;
  if (!s.display || !s.show) return;
  XRaiseWindow(s.display, s.cover);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(s.display, &focus, &revert);
  if (focus != None && focus != PointerRoot && Inside(s.display, focus, s.show) && s.topLevel) {
    XSetInputFocus(s.display, s.topLevel, RevertToParent, CurrentTime);
  }
  XFlush(s.display);
}

// Falls back to 1 without a controller or when the call fails, so CurrentSlide still has a valid
// range.
int LibreOfficeShow::SlideCount() {
  try {
    return m_state->controller.is() ? m_state->controller->getSlideCount() : 1;
  } catch (const uno::Exception&) {
    return 1;
  }
}

int LibreOfficeShow::CurrentSlide() {
  try {
    const int index = m_state->controller->getCurrentSlideIndex();
    // Past the last slide the show's index leaves the range; with 5 slides, 5 becomes 4 and -1
    // becomes 0. AtEnd tells the two cases apart from real slides.
    return std::clamp(index, 0, std::max(0, SlideCount() - 1));
  } catch (const uno::Exception&) {
    return 0;
  }
}

// The flag comes first because Step may have seen the end while the show's index still names the
// last slide. Otherwise an index outside 0 to the count less one means the end.
bool LibreOfficeShow::AtEnd() {
  if (m_state->atEnd) return true;
  try {
    const int index = m_state->controller->getCurrentSlideIndex();
    return index < 0 || index >= SlideCount();
  } catch (const uno::Exception&) {
    return false;
  }
}

// Runs one command and waits up to 500 ms for something to show. It returns early on a new slide
// index, a finished picture change or the end of the show, and on an exception at once.
void LibreOfficeShow::Step(const std::function<void()>& step, bool forward) {
  State& s = *m_state;
  // Reports and captures that follow must see the step taken: a new slide,
  // a changed picture (an effect), or, from the last slide, the end screen
  // (the slide ended and none followed).
  const Capture before = CaptureShow();
  // Read before the command, like the capture: a quick slide end would otherwise be part of the
  // starting value and go unseen.
  const int ended = s.ends.is() ? s.ends->Ended() : 0;
  int index = -2;
  try {
    index = s.controller->getCurrentSlideIndex();
    step();
  } catch (const uno::Exception&) {
    return;
  }
  // Cleared only after the command was accepted; if it threw, the show is still where it was.
  s.atEnd = false;
  // With 5 slides, a step forward from index 4. Only such a step can lead to the end screen.
  const bool onLast = forward && index == SlideCount() - 1;
  const auto slideEnded = [&] { return s.ends.is() && s.ends->Ended() != ended; };
  // When the picture first differed. On the last slide a change at 40 ms is watched until after
  // 190 ms: a slide end told at 100 ms makes it the end screen, none makes it an effect. On other
  // slides a change returns at once unless the slide has ended.
  std::optional<std::chrono::steady_clock::time_point> changed;
  const auto deadline = std::chrono::steady_clock::now() + kStepShown;
  while (std::chrono::steady_clock::now() < deadline) {
    int now = index;
    try {
      now = s.controller->getCurrentSlideIndex();
    } catch (const uno::Exception&) {
      return;
    }
    // The new slide is current, so there is no need to wait for its picture.
    if (now != index) return;
    if (slideEnded()) {
      if (onLast) {
        s.atEnd = true;
        return;
      }
      // A new slide is on its way: its index follows.
    } else if (!changed && !(CaptureShow() == before)) {
      // Only the first change sets the time, and no more captures are taken after it.
      changed = std::chrono::steady_clock::now();
    }
    // An effect; on the last slide the slide's end may still be told.
    if (changed && !slideEnded() && (!onLast || std::chrono::steady_clock::now() - *changed > kEndNotice))
      return;
    std::this_thread::sleep_for(kStepPoll);
  }
  // The slide's end may have been told after the last look and before the time ran out.
  if (onLast && slideEnded()) s.atEnd = true;
}

// Does nothing on the end screen. PreviousEffect and GotoSlide lead away from it, as their steps
// clear the flag.
void LibreOfficeShow::NextEffect() {
  if (m_state->atEnd) return;
  Step([this] { m_state->controller->gotoNextEffect(); }, true);
}

// Not forward, so going back from the last slide cannot be taken for the end.
void LibreOfficeShow::PreviousEffect() {
  Step([this] { m_state->controller->gotoPreviousEffect(); }, false);
}

// The index goes to LibreOffice unchecked. A jump does not count as forward either, even from the
// last slide.
void LibreOfficeShow::GotoSlide(int index) {
  Step([this, index] { m_state->controller->gotoSlideIndex(index); }, false);
}

// Asks the show for its state instead of keeping a flag here, so the two cannot disagree. If a
// call fails the show is left as it is.
void LibreOfficeShow::TogglePause() {
  try {
    auto& c = m_state->controller;
    if (c->isPaused()) {
      c->resume();
    } else {
      c->pause();
    }
  } catch (const uno::Exception&) {
  }
}

void LibreOfficeShow::Repaint() {
  State& s = *m_state;
  if (!s.display || !s.show) return;
  // Width and height 0 mean the whole window, and True sends LibreOffice an Expose event, which
  // makes it draw again.
  XClearArea(s.display, s.show, 0, 0, 0, 0, True);
  XFlush(s.display);
}

// Gives the window's bytes in the X server's own format, good for comparing two captures. The
// result is empty if there is no window, it is not viewable or the image cannot be read.
Capture LibreOfficeShow::CaptureShow() {
  State& s = *m_state;
  Capture capture;
  if (!s.display || !s.show) return capture;
  XWindowAttributes a{};
  // XGetImage fails with an X error on a window that is not viewable, so this is checked first.
  if (!XGetWindowAttributes(s.display, s.show, &a) || a.map_state != IsViewable) return capture;
  XImage* image = XGetImage(s.display, s.show, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return capture;
  capture.width = image->width;
  capture.height = image->height;
  // bytes_per_line includes the padding at the end of a row: 800 by 600 at 32 bits per pixel is
  // 3200 times 600, or 1,920,000 bytes.
  const auto bytes =
      static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
  capture.pixels.assign(reinterpret_cast<std::uint8_t*>(image->data),
                        reinterpret_cast<std::uint8_t*>(image->data) + bytes);
  // Frees the image's data too, so the pixels are copied out before.
  XDestroyImage(image);
  return capture;
}

// Both are 0 if Start did not get as far as reading the first page.
void LibreOfficeShow::SlideSize(int& width, int& height) {
  width = m_state->slideWidth;
  height = m_state->slideHeight;
}

}  // namespace palvo::kronel
