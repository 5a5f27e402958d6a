#pragma once

// The test probe: how tests outside the process read the running program.
// When the environment variable PALVO_GUI_PROBE names a file, the program
// rewrites that file every 250 ms (PALVO_GUI_PROBE_PERIOD_MS sets another
// period), once more right after a top-level window is first shown and
// right after the keyboard focus moves or a key has been dealt with (a
// temporary file renamed over it, so a reader never sees half of it) with
// one JSON object:
//
//   {"pid": 123, "sequence": 7, "capturedAt": 81234567,
//    "keys": 42 (key presses taken, modifiers not counted),
//    "loginState": 1, "loginDone": true, "myUserId": 5000000101,
//    "myAvatar": "Blue.png" (my avatar's file name; "" for the default),
//    "tray": {... the tray model's state ..., "available": true} or null,
//    "windows": [{"class": "TLoginForm", "objectName": "LoginForm",
//                 "title": "...", "x": 0, "y": 0, "width": 0, "height": 0,
//                 "frameX": 0, "frameY": 0,
//                 "active": true, "focus": "edtAccount",
//                 "children": ["edtAccount", ...],
//                 "rects": {"edtAccount": [x, y, width, height], ...},
//                 "lists": [{"objectName": "...", "class": "...",
//                            "rows": ["...", ...], "current": 0 (the
//                            row the keys stand on, -1 for none),
//                            "hint": "..."}],
//                 "labels": {"lblNickname": "...", ...},
//                 "text": "..." (message boxes only),
//                 "entries": [{"name": "acMsgMgr", "text": "...",
//                              "enabled": true, "menu": "",
//                              "active": false}, ...] (menus only),
//                 "properties": {"OnlineNoticesQuiet": false} (where the
//                               window's class names some),
//                 "frames": [{"objectName": "...", "class": "...",
//                             "properties": {...}}, ...] (the visible named
//                             widgets inside whose class names some)}]}
//
// "capturedAt" is when the object was taken and "exposedAt" when the window
// was first exposed (0: not yet), both in milliseconds of the monotonic
// clock that every process of the machine shares (CLOCK_MONOTONIC): a
// reader times a window's appearance from the event, not from the write.
// "windows" lists the visible top-level windows (x, y, width and height
// of the client area, frameX and frameY where the window manager's frame
// starts); "focus" the object name of the widget that has (or last had) a
// window's focus, its class name when it has none; "children" the object
// names of their visible named widgets, "rects" where each lies in the
// window (so that a test can click it with xdotool); "lists" each
// foundation list box and tree view inside them with its rows' display
// texts (RowTexts, NodeTexts), and each other view that publishes a
// "RowTexts" property (the find window's result grid; the chat views, one
// "<sender>: <text>" per message), with its hint (the tool tip a list sets
// for the row under the pointer once it has taken the mouse move, so that
// a test knows a move arrived before it makes the next one; "" for none);
// "labels" the text of each visible named label; a message box also gives
// its message, and a menu its visible entries other than separators in
// their order: the action's object name and text, whether it is enabled,
// the object name of the submenu it opens ("" for none) and whether it is
// the menu's active (highlighted) entry.
// A window class names state worth waiting on, read at each write, as
// Q_CLASSINFO("ProbeProperties", "Name,Other") over its Q_PROPERTYs.
//
// The probe exists only in builds with the CMake option PALVO_GUI_PROBE;
// elsewhere StartIfAsked does nothing.
//
// Windows that do not exist in the program yet: when the probe is asked
// for, RecordMissingOpeners fills the window openers that no area filled
// (the private chat, the phone and SMS windows) with recorders, and the
// JSON gains "openerCalls": one entry per call in call order, such as
// "privateChat 5000000102" (the chat object's id), "phone 5000000102
// 555-0199" or "sms 0 555-0199" (page, number). Filled openers stay as
// they are; without the probe nothing changes.
//
// GUI thread only.

#include <QJsonObject>

namespace quarv {
class TGuiServices;
}

namespace quarv::probe {

#if PALVO_GUI_PROBE
// Starts the periodic writes when PALVO_GUI_PROBE is set; once per process.
void StartIfAsked();
// The object the probe writes, as it stands now.
QJsonObject Snapshot();
// Records the calls of the empty openers while PALVO_GUI_PROBE is set
// (after the areas registered theirs).
void RecordMissingOpeners(TGuiServices& services);
#else
inline void StartIfAsked() {}
inline void RecordMissingOpeners(TGuiServices&) {}
#endif

}  // namespace quarv::probe
