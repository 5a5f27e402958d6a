#!/usr/bin/env bash
# The GUI demo: the real program logged in to the loopback stand-in.
#
#   tests/demo/gui-demo.sh <build folder>
#
# Starts PalvoStandin with the demo directory (tests/demo/demo-directory.json),
# points a fresh per-user data folder at its signalling port (palvo-driver
# --data with ImSetServerAddressAndPort), saves the account "alice" with her
# password remembered and automatic login on (palvo-demo-seed), logs bob in
# with a headless palvo-driver so that alice has a contact online, starts a
# dovecot on loopback with two messages for alice (palvo-dovecot, the tests'
# own set-up) and turns her e-mail detection on for it, starts an nginx as
# the update server (a Version.xml announcing a version above the program's
# and its setup file, named in the data folder's configuration), then starts
# build/bin/Palvo on this display, which logs alice in by itself, shows a
# new-mail notice for each message, checks for an update, downloads the
# setup file into its update folder and shows the update reminder; it never
# runs the file. Each client has one test-pattern camera
# (PALVO_SYNTHETIC_CAMERAS), which the audio and video settings list on
# their video page beside a desktop's own webcam.
# Everything lives in temporary XDG folders, removed at the end; the
# program ends with the tray menu's "Exit", Ctrl+C stops everything.
#
# PALVO_DEMO_CHECK=1 (CTest runs it so under xvfb-run): waits at most 60 s
# for the program's test probe to report the login done and alice's main
# window shown with its conferences tab (a picture of the login window,
# gui-demo-login.png, when the probe catches it), then runs the stages,
# ends the program with SIGTERM and exits 0; 1 when a stage did not show in
# time or the program did not end with 0, 64 for a bad command line. Each stage prints its name
# ("stage <name>") and saves its screenshot as
# <build>/screenshots/demo/<stage>.png:
#   gui-demo        the main window with bob online in the friends tab;
#   mail            the new-mail notices with both subjects, stacked at the
#                   corner, neither over the other;
#   update          the update reminder, with the downloaded setup file equal
#                   to the served one and no process running from the update
#                   folder;
#   avatar          alice chooses a system avatar in her avatar dialog with
#                   the keyboard (choose-avatar.py), bob's client reports it
#                   by name, and the picture shows her main window;
#   conferences     the conferences tab lists alice's two conferences
#                   (show-conferences.py);
#   video-settings  the audio and video settings opened on their video page
#                   from the main menu with the keyboard
#                   (open-video-settings.py), alice's camera listed and
#                   live in the preview;
#   sms-sent        alice opens the SMS window from her main window's SMS
#                   button with the keyboard, adds carol's mobile number and
#                   a number nobody has, types a text and sends it
#                   (send-sms.py); the SMS server accepts both numbers and
#                   the conversations page shows the bubble as sent;
#   sms-received    the SMS server delivers alice an SMS from a third
#                   number; the conversations page opens its conversation;
#   phone-calling   alice opens the dialer from her main window's phone
#                   button with the keyboard, chooses bob's number through
#                   "选择联系人" and calls it: the call view shows "正在呼叫..."
#                   with bob's name (call-phone.py);
#   phone-dialled   she hangs up; no part of the system carries the call, so
#                   the dialer returns to idle after its hang-up limit and
#                   the dialled list shows the call;
#   file-toast      bob's client offers alice a file online; her toast shows
#                   his name and the file's name alone (file-stages.py);
#                   bob withdraws the offer and the toast closes;
#   call-toast      bob's client invites alice to a video call; her toast
#                   shows his name (call-stages.py); bob cancels the call
#                   and the toast closes;
#   group-files     alice opens the group file window from the main menu
#                   with the keyboard (file-stages.py);
#   remote-assistance-toast
#                   bob's client asks to control alice's computer; her
#                   toast shows his name and the request's text
#                   (appshare-stages.py); bob cancels and the toast closes;
#   remote-assistance-viewer
#                   bob's client invites alice to watch his screen; she
#                   accepts in the toast with the keyboard and her chat
#                   window's view paints his real screen (appshare-stages.py);
#                   bob ends the session and she closes the window;
#   chat            a double click on bob in the friends tab opens his chat
#                   window with his offline welcome from the history
#                   (open-chat.py);
#   chat-messages   in that window, bob's headless client sends alice a
#                   text and a picture, which her window shows (the picture
#                   downloaded from the file store); she types a reply and
#                   sends it with Ctrl+Enter, and bob's client prints it
#                   (chat-messages.py);
#   video-call      with her chat window closed, bob's client calls alice
#                   with his test-pattern camera; she accepts in the toast
#                   with the keyboard, the running call's tab shows his
#                   camera, and her hang-up puts the call's length in the
#                   prompt bar; bob's client prints the close
#                   (chat-sessions.py);
#   voice-message   alice records two seconds with her chat window's record
#                   button and sends them; bob's client prints the voice
#                   file it received, which ffprobe reads as mp3
#                   (chat-sessions.py);
#   remote-assistance
#                   bob's client asks to control alice's computer; she
#                   accepts in the toast, her chat window shows the running
#                   remote assistance (the picture); bob's client views her
#                   screen and sends a click record at her main window's
#                   organisation tab, which her desktop replays: the tab's
#                   tree shows (remote-assistance-click.png);
#   crowd           a double click on the crowd "Lunch club 午餐群" in the
#                   crowds tab opens alice's crowd window with its members;
#                   bob's headless client sends a crowd text and the window
#                   shows it (open-crowd.py);
#   crowd-share     bob's client uploads a file into the crowd's shared
#                   files; the crowd window's shared-files tab lists it and
#                   alice downloads it from the row's menu through the save
#                   dialog: her copy equals his (chat-sessions.py);
#   filecab-own     alice opens "我的文件柜" from her main window's file
#                   cabinet button with the keyboard, makes the folder
#                   "Reports" with Ctrl+N and uploads a small file into it
#                   through the file dialog (open-filecab.py);
#   filecab-company her cabinet window goes to the company tab; a file bob's
#                   headless client uploads into the company cabinet arrives
#                   as a push, she uploads one there herself, and bob's
#                   client prints the upload notice it receives in the
#                   company's chat, a link of type 8 (open-filecab.py);
#   conference      alice enters the conference bob sits in from her
#                   conferences tab with the keyboard (enter-conference.py),
#                   her conference window opens in its standard layout with
#                   the subject as its title, and bob's client reports her
#                   entry (20102);
#   conference-own-video
#                   once her entry is complete her own camera opens in the
#                   huge area, its view painting (conference-own-video.py);
#   conference-chat bob's client writes into the conference's public chat
#                   and applies for the presenter role; alice's conference
#                   window lists the text in its public chat and the
#                   request, with its agree and refuse links, in its system
#                   information (conference-chat.py);
#   conference-members alice's member list shows her (the chair) and bob
#                   with his test-pattern camera; she clicks his camera line
#                   and his video opens in her window (conference-members.py).
#   conference-tiles alice opens the layout picker from her conference
#                   window's toolbar with the keyboard and chooses the
#                   video-tile layout, which the window's probe reports;
#                   bob's tile shows his camera live at its aspect ratio
#                   (conference-tiles.py);
#   conference-mixer alice creates a mixed video of layout 4 from her chair
#                   menu with the keyboard and puts bob's camera into its
#                   first panel through the picker; then she switches
#                   content synchronisation on, bob's client prints the
#                   synchronised list (20109), and she switches it off
#                   (conference-mixer.py);
#   conf-share      the chair makes alice the presenter; from her conference
#                   toolbar she shares her desktop with the keyboard (Space
#                   on the share button, Return on the picker's desktop) and
#                   the sharing tool bar shows at the top of her screen
#                   (conf-share.py);
#   conf-share-bob  bob's client hears of the share (21028), views it
#                   (AppShareStartView with group type 4) and saves its
#                   picture; alice ends the share from her tool bar with the
#                   keyboard and bob's client prints its end (21029);
#   whiteboard      bob's client creates a whiteboard and draws a stroke;
#                   alice's whiteboard area shows it, and the stroke she
#                   drags over her canvas reaches bob (whiteboard.py);
#   presentation    bob's client shares a 3-slide presentation; alice's
#                   document area shows its three thumbnails and plays it
#                   live in the view, or keeps the page pictures where the
#                   presentation viewer cannot start (presentation.py);
#   conference-record-settings alice opens "录制设置..." from the title
#                   bar's settings menu with the keyboard; the recording
#                   settings dialog shows the video module's settings
#                   (conference-tools.py);
#   conference-sip-call alice opens "电话呼叫..." from her chair menu, types
#                   a number and a name and starts the call, which the
#                   stand-in leaves ringing ("正在呼叫......"), then hangs
#                   up all (conference-tools.py);
#   vod-manager     alice opens "视频点播管理..." from her main window's
#                   button with the keyboard; the VOD manager lists the demo
#                   conference's recording (kept with the stand-in's
#                   add_vod, its test-pattern snapshot made by ffmpeg and
#                   served by nginx) with its thumbnail (conference-tools.py);
#   conference-files bob's client uploads "agenda.txt" into the conference;
#                   alice opens the conference file manager from her
#                   toolbar's file button with the keyboard, downloads
#                   bob's file into a folder (the copy equals his) and
#                   uploads a file of her own through the open dialog; bob's
#                   client reports it (conference-files.py);
#   conference-vote alice, given the presenter role (the stand-in's
#                   grant_permission), chooses the vote area with the
#                   toolbar's "投票", fills in a vote of two questions in
#                   the editor (the picture) and starts it; bob's client
#                   reports it (conference-vote.py);
#   conference-vote-results
#                   bob's client answers; alice's results count him (the
#                   picture); she stops and publishes the vote, and bob's
#                   client reports the publication.
set -euo pipefail

usage() {
  echo "usage: $0 <build folder with bin/Palvo, PalvoStandin, palvo-driver, palvo-demo-seed, palvo-dovecot, palvo-xselection and palvo-doc-fixture>" >&2
  exit 64
}
[[ $# -eq 1 ]] || usage
for program in Palvo PalvoStandin palvo-driver palvo-demo-seed palvo-dovecot palvo-xselection palvo-doc-fixture; do
  [[ -x "$1/bin/$program" ]] || usage
done
build="$(cd "$1" && pwd)"
bin="$build/bin"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=start-dovecot.sh
source "$here/start-dovecot.sh"
# shellcheck source=../support/demo-nginx.sh
source "$here/../support/demo-nginx.sh"
check="${PALVO_DEMO_CHECK:-0}"
if [[ -z "${DISPLAY:-}" ]]; then
  echo "no DISPLAY: run it on a desktop, or under xvfb-run" >&2
  exit 64
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/palvo-gui-demo-XXXXXX")"
pids=()
palvo_pid=""

cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in $palvo_pid "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo; echo "stopping the demo"; exit 130' INT TERM

# The program's folders, all temporary: its data (the facade's data folder,
# saved accounts, settings, logs), its configuration and its locks.
export XDG_DATA_HOME="$work/data"
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME/Palvo" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The stand-in prints its ports as one JSON line, then serves.
"$bin/PalvoStandin" --roles signalling,db,imstatus,webmgr,media,confstatus,audio,sms,file,chat,filebox,group,video,whiteboard,vote,mixer \
  --dataset "$here/demo-directory.json" >"$work/standin.out" 2>"$work/standin.err" &
pids+=($!)
for _ in $(seq 200); do
  [[ -s "$work/standin.out" ]] && break
  sleep 0.05
done
signalling="$(grep -o '"signalling":[0-9]*' "$work/standin.out" | cut -d: -f2 || true)"
if [[ -z "$signalling" ]]; then
  echo "the stand-in did not start:" >&2
  cat "$work/standin.err" >&2
  exit 1
fi
echo "stand-in: signalling on 127.0.0.1:$signalling, the demo directory loaded"
standin_control="$(grep -o '"control":[0-9]*' "$work/standin.out" | cut -d: -f2 || true)"
# control <json>: one request to the stand-in's control port; its answer in $answer.
control() {
  exec 6<>"/dev/tcp/127.0.0.1/$standin_control"
  echo "$1" >&6
  read -r -t 20 answer <&6 || answer=""
  exec 6>&-
}

# The GUI's data folder learns the server's address from the facade itself.
printf 'ImSetServerAddressAndPort 127.0.0.1 %s\nImGetServerAddressAndPort\nquit\n' "$signalling" |
  "$bin/palvo-driver" --data "$XDG_DATA_HOME/Palvo" >"$work/address.out" 2>&1
if ! grep -q "^ret ImGetServerAddressAndPort .*127.0.0.1.* $signalling" "$work/address.out"; then
  echo "the server address was not stored:" >&2
  cat "$work/address.out" >&2
  exit 1
fi

# alice's mailbox: dovecot on loopback (its own CA, free ports) with two
# messages, one with a Chinese subject; it prints its ports as one JSON line.
start_dovecot "$bin" "$work" || {
  kill "$dovecot_pid" 2>/dev/null || true
  exit 1
}
pids+=("$dovecot_pid")
echo "dovecot: alice's inbox on IMAP 127.0.0.1:$imap with two messages"

# The update server: nginx serves, at /upd/, a Version.xml announcing a
# version above the program's and its setup file (a script that would leave
# a mark if anything ran it); the data folder's configuration names it.
write_update_site "$build" "$work/update-site" "$work/setup-was-run"
# It serves the file store too, at /box/: the stand-in's file role keeps
# there what the file relay receives (pictures, cabinet uploads), and
# clients download it from there.
mkdir -p "$work/filestore"
start_nginx "$work/nginx" "location /upd/ { alias $work/update-site/; } location /box/ { alias $work/filestore/; }" ||
  exit 1
pids+=("$nginx_pid")
point_updates_at "$bin/quarvplatform.cfg" "$XDG_DATA_HOME/Palvo" "$nginx_port"
# alice's microphone and speaker are the sound driver's first devices, as
# the audio settings would choose them (her voice messages record there).
sed -i -E "s|<DefAudioDeviceInfo InDeviceId=['\"]-1['\"] OutDeviceId=['\"]-1['\"]/>|<DefAudioDeviceInfo InDeviceId='0' OutDeviceId='0'/>|" \
  "$XDG_DATA_HOME/Palvo/quarvplatform.cfg"
echo "nginx: the update server on http://127.0.0.1:$nginx_port/upd/ announces version $announced"
control '{"cmd":"set","role":"file","store_dir":"'"$work/filestore"'","url_base":"http://127.0.0.1:'"$nginx_port"'/box"}'
if [[ "$answer" != *'"ok":true'* ]]; then
  echo "the stand-in's file store was not set: $answer" >&2
  exit 1
fi
echo "nginx: the file store on http://127.0.0.1:$nginx_port/box/"

# The demo conference's recording (stage vod-manager), kept before alice
# logs in, as a member's record add keeps it: her conference list carries
# it. Its snapshot, a test pattern, lies in the file store that nginx serves.
mkdir -p "$work/filestore/vod"
if ! ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=1280x720:rate=1 -frames:v 1 \
  "$work/filestore/vod/demo-weekly.jpg"; then
  echo "ffmpeg did not make the recording's snapshot" >&2
  exit 1
fi
vod_base="http://127.0.0.1:$nginx_port/box/vod"
control '{"cmd":"add_vod","group_id":800,"vod_id":"demo-weekly","name":"Weekly review recording","url":"'"$vod_base"'/demo-weekly.mp4","snapshot_url":"'"$vod_base"'/demo-weekly.jpg","seconds":754,"user_id":5000000101}'
if [[ "$answer" != *'"ok":true'* ]]; then
  echo "the stand-in did not keep the recording: $answer" >&2
  exit 1
fi

# alice's saved login, with automatic login, and her e-mail detection on
# for that inbox (her settings file in her user folder: the directory's
# database id and user id).
"$bin/palvo-demo-seed" alice alice-pw --mail db-5000000101/Users/5000000101 127.0.0.1 "$imap" alice alice-mail-pw

# Sound on SDL's disk driver, the same on any machine: raw 16 kHz mono
# 16-bit tones as the microphones (1 kHz alice's, 440 Hz bob's), each
# speaker a file of its own.
raw="-t raw -r 16000 -c 1 -b 16 -e signed-integer"
sox -n $raw "$work/alice.mic.raw" synth 120 sine 1000 vol 0.25
sox -n $raw "$work/bob.mic.raw" synth 120 sine 440 vol 0.25

# bob, online without a GUI.
mkdir -p "$work/bob"
mkfifo "$work/bob.in"
PALVO_SYNTHETIC_CAMERAS="bob camera" \
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/bob.mic.raw" SDL_DISKAUDIOFILE="$work/bob.speaker.raw" \
  "$bin/palvo-driver" --data "$work/bob" <"$work/bob.in" >"$work/bob.out" 2>"$work/bob.err" &
pids+=($!)
exec 3>"$work/bob.in"
echo "ImSetServerAddressAndPort 127.0.0.1 $signalling" >&3
echo "ImLogin bob bob-pw 1 1 ui-bob false" >&3
for _ in $(seq 400); do
  grep -q "^cb Group.OnGroupReportAllEnd" "$work/bob.out" 2>/dev/null && break
  sleep 0.05
done
if ! grep -q "^cb Group.OnGroupReportAllEnd" "$work/bob.out"; then
  echo "bob did not log in:" >&2
  cat "$work/bob.out" >&2
  exit 1
fi
echo "bob is online (a headless palvo-driver)"
# After its lists the program asks for its own record; bob's driver does the
# same, so that his entries into the conference announce his nickname.
echo "ImGetUserBaseInfo 5000000102" >&3
for _ in $(seq 400); do
  grep -q "^cb Im.OnImUserBaseInfoReport 20008 5000000102 " "$work/bob.out" 2>/dev/null && break
  sleep 0.05
done
# bob sits in the demo conference "Weekly review 周会" (800).
echo "ConfEnter 800" >&3
for _ in $(seq 400); do
  grep -q "^cb Conf.OnConfEnter" "$work/bob.out" 2>/dev/null && break
  sleep 0.05
done
if ! grep -q "^cb Conf.OnConfEnter" "$work/bob.out"; then
  echo "bob did not enter the demo conference:" >&2
  cat "$work/bob.out" >&2
  exit 1
fi
echo "bob is in the conference \"Weekly review 周会\""
# What bob writes into the conference's public chat once alice is in.
conf_chat_text="The slides are in the shared files"

# A check runs on a bare X server (xvfb-run): a window manager and a tray
# make the screenshot show what a desktop shows.
if [[ "$check" == 1 ]]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    --transparent false >"$work/trayer.log" 2>&1 &
  pids+=($!)
  for selection in WM_S0 _NET_SYSTEM_TRAY_S0; do
    for _ in $(seq 200); do
      "$bin/palvo-xselection" "$DISPLAY" "$selection" && break
      sleep 0.05
    done
  done
fi

probe="$work/probe.json"
PALVO_GUI_PROBE="$probe" PALVO_SYNTHETIC_CAMERAS="alice camera" \
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/alice.mic.raw" SDL_DISKAUDIOFILE="$work/alice.speaker.raw" \
  "$bin/Palvo" &
palvo_pid=$!

if [[ "$check" != 1 ]]; then
  # bob shares a file in the demo crowd for alice to download.
  mkdir -p "$work/bob-files"
  printf 'Monday noodles, Tuesday dumplings.\n' >"$work/bob-files/Lunch menu.txt"
  echo "FileTransUploadFile 3 600 \"<file id='demo-crowd-file-1' name='$work/bob-files/Lunch menu.txt'/>\"" >&3
  cat <<EOF

Palvo is starting on display $DISPLAY and logs in as alice by itself.
What to look at:
  - the login window shows alice's saved account and logs in at once;
  - after the login the login window closes, alice's main window shows
    (her name, signature, status and avatar, the search box, the tabs and
    the main menu at the bottom) and the tray shows her status icon;
  - the tray icon's menu: status, "Open the main panel", "Exit";
  - two new-mail notices at the corner of the screen, one for each message
    in alice's inbox (one with a Chinese subject);
  - the main window's conferences tab lists alice's two conferences (one
    with bob, one scheduled later): its menu enters or deletes one;
  - the audio and video settings (the button beside the main menu, or the
    voice and video page of the system settings) list "alice camera" on
    their video page.
  - two new-mail notices stacked at the corner of the screen, one for each
    message in alice's inbox (one with a Chinese subject).
  - the update reminder at the bottom right of the screen: the client has
    downloaded the setup file of version $announced into its update folder;
    "Upgrade now" tells where the file is and offers to open its folder.
    Palvo never runs a downloaded file.
  - the SMS button of the main window opens the SMS window: an SMS to
    carol's mobile number (13800000003) or any other number is accepted by
    the stand-in's SMS server, and its bubble shows as sent.
  - a double click on bob in the friends tab opens his chat window: his
    avatar, name and signature, his offline welcome from the history, and
    his information at the side; what she sends there (Ctrl+Enter) reaches
    bob, whose headless client prints it (in $work/bob.out);
  - a double click on "Lunch club 午餐群" in the crowds tab opens alice's
    crowd window with its members; its settings button (the gear) opens
    the crowd's menu: its profile, the message settings, the members, and
    dissolving it (alice created it); texts bob sends to the crowd show in
    it. The discussion "Release plan" renames in place (a click on its
    name, Enter); were bob, its creator, to remove her, its window would
    close by itself;
  - her avatar's menu (right button) opens the avatar dialog: the avatar
    she chooses there is hers at once and goes to bob, whose headless
    client prints it (in $work/bob.out).
  - bob sits in the conference "Weekly review 周会": a double click on it
    in the conferences tab (and Yes) opens alice's conference window over
    the screen in its standard layout. Once she is in, bob writes into the
    conference's public chat (its tab blinks) and applies for the presenter
    role: the system information shows his request with "同意" and "拒绝"
    for alice, the chair. The other frames (toolbar, members, videos) are
    empty panels so far. Alt+F4 asks whether to leave it; bob's client
    prints her entry and her exit. The toolbar's file button opens the
    conference's files (upload one, download bob's); given the presenter
    role, the toolbar's "投票" shows the vote list, where she writes and
    starts a vote.
  - in bob's chat window: the video button calls him and the headset button
    starts a voice call (bob's headless client does not answer them); the
    microphone button of the editor's tool bar records a voice message
    from alice's microphone (a 1 kHz tone on SDL's disk driver), Send
    delivers it to bob, whose client prints the file it received. Once she
    has opened his window, bob calls her with his test-pattern camera: she
    answers in the toast or in the window's video tab, his camera shows in
    the large picture, and her hang-up puts the call's length in the prompt
    bar;
  - the crowd window of "Lunch club 午餐群": its shared-files button lists
    "Lunch menu.txt", which bob uploaded; the row's Download button (or the
    Menu key on the row) saves a copy where she chooses.
bob is online; the directory has a dozen users in nested departments.
End: the tray menu's "Exit", or Ctrl+C here (stops everything).
EOF
  # Once alice is in the conference, bob writes into its chat and applies
  # for the presenter role.
  (
    for _ in $(seq 36000); do
      grep -q "^cb Conf.OnConfMemberEnter 20102 800 5000000101 " "$work/bob.out" 2>/dev/null && break
      sleep 0.1
    done
    sleep 2
    echo "ChatSendTextMessage 4 800 0 demo-conf-text-1 \"$conf_chat_text\"" >&3
    echo "ConfApplyPermission 1" >&3
  ) &
  pids+=($!)
  # Once alice has opened her chat window with bob, bob calls her.
  (
    for _ in $(seq 36000); do
      grep -q '"ToUserID":5000000102' "$probe" 2>/dev/null && break
      sleep 0.1
    done
    sleep 2
    echo "VideoInviteChat demo-desktop-video-1 5000000101 \"5000000101:alice camera\"" >&3
  ) &
  pids+=($!)
  status=0
  wait "$palvo_pid" || status=$?
  palvo_pid=""
  echo "Palvo ended with $status"
  exit 0
fi

# Check mode: the probe rewrites its file every 250 ms. The login window
# shows while it logs in: a picture of it when the probe catches it.
shots="$build/screenshots/demo"
# stage <name>: a step of the check begins; shot <name>: its picture.
stage() { echo "stage $1"; }
shot() {
  import -window root "$shots/$1.png"
  echo "screenshot: $shots/$1.png ($2)"
}
mkdir -p "$shots"
rm -f "$shots/gui-demo-login.png"
done_login=0
for _ in $(seq 600); do
  if grep -q '"loginDone":true' "$probe" 2>/dev/null && grep -q '"class":"TIMMainForm"' "$probe" 2>/dev/null; then
    done_login=1
    break
  fi
  if [[ ! -e "$shots/gui-demo-login.png" ]] && grep -q '"class":"TLoginForm"' "$probe" 2>/dev/null; then
    import -window root "$shots/gui-demo-login.png" || true
  fi
  kill -0 "$palvo_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ "$done_login" != 1 ]]; then
  echo "Palvo did not report the login done and the main window within 60 s; its last probe:" >&2
  cat "$probe" >&2 2>/dev/null || true
  exit 1
fi
echo "Palvo logged in as alice and shows her main window"
# The conference module is loaded: the main window shows the conferences tab.
if ! grep -q '"btnConfTab"' "$probe"; then
  echo "the main window does not show the conferences tab; its last probe:" >&2
  cat "$probe" >&2 2>/dev/null || true
  exit 1
fi
echo "the main window shows the conferences tab"
# await_probe <seconds> <what> <pattern>: waits for the probe to match the
# extended regular expression; otherwise says what did not show and fails.
await_probe() {
  for _ in $(seq $(($1 * 10))); do
    grep -Eq -- "$3" "$probe" 2>/dev/null && return 0
    kill -0 "$palvo_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$2 did not show within $1 s; the last probe:" >&2
  cat "$probe" >&2 2>/dev/null || true
  exit 1
}
stage gui-demo
# The friends tab counts bob online in alice's first group ("<group>  [1/1]").
await_probe 60 "bob online in the friends tab" '"objectName":"lbFriends","rows":\["[^"]*  \[1/1\]"'
echo "the friends tab lists bob online"
shot gui-demo "the main window with bob online; the tray icon at the top right"

stage mail
# One new-mail notice per message of alice's inbox, each with its subject.
await_probe 60 "the new-mail notice of 'Quarterly figures'" '"lblEmailInfo":"[^"]*Quarterly figures'
await_probe 60 "the new-mail notice of the Chinese subject" '"lblEmailInfo":"[^"]*会议通知：明天上午十点'
echo "the new-mail notices show both subjects"
# The notices stack at the corner: the newer above the older, the upper's
# window ending where the lower's frame starts (the probe gives the top of
# each frame, "frameY", and each window's own "y" and "height").
stacked=0
for _ in $(seq 100); do
  if python3 - "$probe" <<'PY'
import json, sys
try:
    with open(sys.argv[1], encoding="utf-8") as f:
        windows = json.load(f).get("windows", [])
except (OSError, ValueError):
    sys.exit(1)
mail = sorted((w["frameY"], w["y"] + w["height"]) for w in windows
              if w.get("class") == "TNewMailReminderForm")
sys.exit(0 if len(mail) == 2 and mail[0][1] <= mail[1][0] else 1)
PY
  then
    stacked=1
    break
  fi
  kill -0 "$palvo_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ "$stacked" != 1 ]]; then
  echo "the new-mail notices lie over each other; the last probe:" >&2
  cat "$probe" >&2 2>/dev/null || true
  exit 1
fi
echo "the new-mail notices stack at the corner"
shot mail "the new-mail notices of alice's two messages"
[[ -e "$shots/gui-demo-login.png" ]] && echo "the login window while it logged in: $shots/gui-demo-login.png"

# Stage update: the reminder of the downloaded version. It closes by itself
# after a while; the next check, a minute later, finds the file there and
# brings it back.
stage update
await_probe 120 "the update reminder" '"class":"TUpdateReminderForm"'
setup="$(find "$XDG_DATA_HOME/Palvo" -path '*/update/Setup.bin' -type f | head -1)"
if [[ -z "$setup" ]] || ! cmp -s "$work/update-site/Setup.bin" "$setup"; then
  echo "the update folder does not hold the served setup file" >&2
  exit 1
fi
if runs_from "$(dirname "$setup")/" || [[ -e "$work/setup-was-run" ]]; then
  echo "something runs from the update folder" >&2
  exit 1
fi
echo "the update reminder shows version $announced, downloaded to $setup; no process runs from its folder (ps)"
shot update "the update reminder of the downloaded version"

stage avatar
# Alice chooses a system avatar in her avatar dialog with the keyboard; her
# avatars module stores it with the service and tells her contacts: bob's
# client reports it by name.
rm -f "$shots/avatar.png"
if ! python3 "$here/choose-avatar.py" "$probe" "$palvo_pid" btnAvatar2 "$shots/avatar.png"; then
  echo "alice could not choose a system avatar" >&2
  exit 1
fi
avatar_seen=0
for _ in $(seq 600); do
  if grep -q "^cb Im.OnImUserAvatarReport 20010 1 5000000101 " "$work/bob.out" 2>/dev/null; then
    avatar_seen=1
    break
  fi
  sleep 0.1
done
if [[ "$avatar_seen" != 1 ]]; then
  echo "bob did not hear of alice's new avatar within 60 s:" >&2
  cat "$work/bob.out" >&2
  exit 1
fi
echo "bob sees alice's new avatar: $(grep "^cb Im.OnImUserAvatarReport 20010 1 5000000101 " "$work/bob.out" | head -1)"
echo "screenshot: $shots/avatar.png (alice's main window with the avatar she chose)"

stage conferences
# The conferences tab lists alice's conferences of the demo directory, as
# the database service reports them after the login.
rm -f "$shots/conferences.png"
if ! python3 "$here/show-conferences.py" "$probe" "$palvo_pid" "$shots/conferences.png" \
  "Weekly review 周会" "Design review"; then
  echo "the conferences tab did not list alice's conferences" >&2
  exit 1
fi
echo "screenshot: $shots/conferences.png (the conferences tab with alice's two conferences)"

stage video-settings
rm -f "$shots/video-settings.png"
if ! python3 "$here/open-video-settings.py" "$probe" "$palvo_pid" "$shots/video-settings.png"; then
  echo "the audio and video settings did not open on their video page" >&2
  exit 1
fi
echo "screenshot: $shots/video-settings.png (the audio and video settings on the video page, alice's camera listed and live)"

stage sms-sent
# Carol's mobile number (the demo directory's) and one nobody has.
rm -f "$shots/sms-sent.png"
if ! python3 "$here/send-sms.py" "$probe" "$palvo_pid" 13800000003 13912345678 "Lunch at noon?" \
  "$shots/sms-sent.png"; then
  echo "alice could not send her SMS" >&2
  exit 1
fi
userdb="$(find "$XDG_DATA_HOME/Palvo" -name UserDB.db9 | head -1)"
sent=0
for _ in $(seq 200); do
  results="$(sqlite3 "$userdb" "select SendResult from SMSHistories where MsgContent like 'Lunch at noon?%'" 2>/dev/null |
    tr -d '\r' | sort | tr '\n' ' ')"
  if [[ "$results" == "13800000003=1 13912345678=1 " ]]; then
    sent=1
    break
  fi
  sleep 0.1
done
if [[ "$sent" != 1 ]]; then
  echo "the SMS server's results did not reach alice's SMS: '$results'" >&2
  exit 1
fi
# The picture after the results: the bubble with the sent picture.
sleep 0.5
shot sms-sent "the conversations page with alice's SMS sent to both numbers"

stage sms-received
control '{"cmd":"inject","role":"sms","user_id":5000000101,"entries":[{"tel":"13700001111","text":"Running late, start without me","time":1700000000}]}'
if [[ "$answer" != *'"ok":true'* ]]; then
  echo "the stand-in did not deliver the SMS: $answer" >&2
  exit 1
fi
await_probe 60 "the received SMS in its conversation" '"objectName":"SMSHistoryListBox","rows":\["Running late'
shot sms-received "the conversations page at the SMS delivered from 13700001111"

stage phone-calling
rm -f "$shots/phone-calling.png" "$shots/phone-dialled.png"
if ! python3 "$here/call-phone.py" "$probe" "$palvo_pid" "Bob Wang" "$shots/phone-calling.png" \
  "$shots/phone-dialled.png"; then
  echo "alice could not call bob and hang up" >&2
  exit 1
fi
echo "stage phone-dialled"

stage file-toast
# bob offers a file online; the offer carries the name alone, never his path.
mkdir -p "$work/bob-files"
printf 'The plan for next week.\n' >"$work/bob-files/Project plan.txt"
echo "FileTransInviteImFile 5000000101 \"<file id='demo-toast-1' name='$work/bob-files/Project plan.txt'/>\" 1" >&3
rm -f "$shots/file-toast.png"
if ! python3 "$here/file-stages.py" toast "$probe" "$palvo_pid" "$shots/file-toast.png" "Bobby" "Project plan.txt"; then
  echo "bob's file offer did not show as a toast" >&2
  exit 1
fi
echo "screenshot: $shots/file-toast.png (bob's file offer as a toast on alice's screen)"
echo "FileTransCancelImFile demo-toast-1" >&3
if ! python3 "$here/file-stages.py" closed "$probe" "$palvo_pid"; then
  echo "the toast stayed after bob withdrew his offer" >&2
  exit 1
fi
echo "bob withdrew his offer: the toast closed"

stage call-toast
# bob invites alice to a video call with his test-pattern camera; the
# reminder manager shows the invitation as a toast.
echo "VideoInviteChat demo-video-1 5000000101 \"5000000102:bob camera\"" >&3
rm -f "$shots/call-toast.png"
if ! python3 "$here/call-stages.py" toast "$probe" "$shots/call-toast.png" "Bobby"; then
  echo "bob's video call invitation did not show as a toast" >&2
  exit 1
fi
echo "screenshot: $shots/call-toast.png (bob's video call ringing as a toast on alice's screen)"
echo "VideoCancelChat demo-video-1 5000000101 \"5000000102:bob camera\"" >&3
if ! python3 "$here/call-stages.py" closed "$probe"; then
  echo "the toast stayed after bob cancelled his call" >&2
  exit 1
fi
echo "bob cancelled his call: the toast closed"

stage group-files
rm -f "$shots/group-files.png"
if ! python3 "$here/file-stages.py" group "$probe" "$palvo_pid" "$shots/group-files.png"; then
  echo "the main menu did not open the group file window" >&2
  exit 1
fi
echo "screenshot: $shots/group-files.png (the group file window from the main menu)"

stage remote-assistance-toast
# bob asks to control alice's computer: she is the host.
echo "AppShareInviteChat {demo-share-1} 5000000101 5000000101 0" >&3
rm -f "$shots/remote-assistance-toast.png"
if ! python3 "$here/appshare-stages.py" toast "$probe" "$palvo_pid" "$shots/remote-assistance-toast.png" "Bobby"; then
  echo "bob's request to control alice's computer did not show as a toast" >&2
  exit 1
fi
echo "screenshot: $shots/remote-assistance-toast.png (bob's request to control alice's computer as a toast)"
echo "AppShareCancelChat {demo-share-1}" >&3
if ! python3 "$here/appshare-stages.py" closed "$probe" "$palvo_pid"; then
  echo "the toast stayed after bob cancelled his request" >&2
  exit 1
fi
echo "bob cancelled his request: the toast closed"

stage remote-assistance-viewer
# bob invites alice to watch his screen: he is the host.
echo "AppShareInviteChat {demo-share-2} 5000000101 5000000102 0" >&3
rm -f "$shots/remote-assistance-viewer.png"
if ! python3 "$here/appshare-stages.py" viewer "$probe" "$palvo_pid" "$shots/remote-assistance-viewer.png" "Bobby"; then
  echo "alice's chat window did not show bob's screen" >&2
  exit 1
fi
echo "screenshot: $shots/remote-assistance-viewer.png (bob's real screen in alice's chat window)"
echo "AppShareCloseChat {demo-share-2}" >&3
if ! python3 "$here/appshare-stages.py" ended "$probe" "$palvo_pid"; then
  echo "alice's chat window kept the view after bob ended the session" >&2
  exit 1
fi
echo "bob ended the session: alice's view closed"

stage chat
rm -f "$shots/chat.png"
if ! python3 "$here/open-chat.py" "$probe" "$palvo_pid" "$shots/chat.png" "Welcome to the Palvo demo!"; then
  echo "a double click on bob did not open his chat with the welcome" >&2
  exit 1
fi
echo "screenshot: $shots/chat.png (alice's chat window with bob, his welcome from the history)"

stage chat-messages
rm -f "$shots/chat-messages.png"
echo "ChatSendTextMessage 0 0 5000000101 bob-demo-1 \"Are we still going to the lake?\"" >&3
# Then a picture of the lake: the message names it, the file follows
# through the file relay, and alice's window downloads it from nginx.
lake_guid=7C1D5A2E-3B4F-4A6C-8D9E-0F1A2B3C4D5E
convert -size 64x48 xc:teal "$work/lake.png"
lake_xml="<TChatData IsAutoReply='False' MessageID='bob-demo-2'><FontList><TChatFont Color='0' Name='Sans' Size='9' Style=''/></FontList><ItemList><TPictureChatItem NewLine='True' AutoResize='True' FileExt='.png' GUID='$lake_guid' Height='48' ShowHint='True' Width='64'/></ItemList></TChatData>"
echo "ChatSendTextMessage 0 0 5000000101 bob-demo-2 \"$lake_xml\"" >&3
echo "ChatSendBinaryMessage 0 0 5000000101 2 $lake_guid \"$work/lake.png\"" >&3
if ! python3 "$here/chat-messages.py" "$probe" "$palvo_pid" "$work/bob.out" "$shots/chat-messages.png" \
  "Are we still going to the lake?" "Yes, at six" "$lake_guid 64x48"; then
  echo "bob's text and picture or alice's reply did not arrive" >&2
  exit 1
fi
grep "^cb Chat.OnChatRecvTextMessage" "$work/bob.out" | sed 's/^/bob received: /'
echo "screenshot: $shots/chat-messages.png (bob's text and picture and alice's reply in her chat window)"

stage file
# bob offers a file once alice closed her chat window with him; she accepts
# in the toast, the finished notice shows in her chat with bob and her copy
# under "FileRecv/" equals his.
printf 'Meet at the north shore, bring the map.\n' >"$work/bob-files/Lake trip.txt"
rm -f "$shots/file.png"
python3 "$here/file-stages.py" front "$probe" "$palvo_pid" || exit 1
echo "FileTransInviteImFile 5000000101 \"<file id='demo-file-1' name='$work/bob-files/Lake trip.txt'/>\" 1" >&3
if ! python3 "$here/file-stages.py" accept "$probe" "$palvo_pid" "$shots/file.png" "Bobby" "Lake trip.txt"; then
  echo "alice could not accept bob's file in the toast" >&2
  exit 1
fi
received=""
for _ in $(seq 300); do
  received="$(find "$XDG_DATA_HOME/Palvo" -path '*/FileRecv/Lake trip.txt' -print -quit 2>/dev/null)"
  [[ -n "$received" ]] && cmp -s "$received" "$work/bob-files/Lake trip.txt" && break
  sleep 0.1
done
if [[ -z "$received" ]] || ! cmp -s "$received" "$work/bob-files/Lake trip.txt"; then
  echo "alice's copy of bob's file is missing or differs from his (${received:-none})" >&2
  exit 1
fi
echo "alice's copy ${received#"$XDG_DATA_HOME/Palvo/"} equals bob's file"
echo "screenshot: $shots/file.png (bob's file received in alice's chat window)"

stage video-call
# bob calls alice with his test-pattern camera once her chat window with him
# is closed; she accepts in the toast, the call runs in her chat window with
# his camera, and her hang-up puts the call's duration in the prompt bar.
rm -f "$shots/video-call.png"
python3 "$here/file-stages.py" front "$probe" "$palvo_pid" || exit 1
# The invitation names the camera bob wants to see; his own default camera goes to her.
echo "VideoInviteChat demo-video-2 5000000101 \"5000000101:alice camera\"" >&3
if ! python3 "$here/chat-sessions.py" video-call "$probe" "$palvo_pid" "$shots/video-call.png" "Bobby"; then
  echo "alice could not answer bob's video call with his camera on screen" >&2
  exit 1
fi
echo "screenshot: $shots/video-call.png (the running call's tab in alice's chat window, bob's camera on screen)"
if ! python3 "$here/chat-sessions.py" hang-up "$probe" "$palvo_pid"; then
  echo "alice's hang-up did not end the call with its duration" >&2
  exit 1
fi
closed=0
for _ in $(seq 200); do
  grep -q '^cb Video.OnVideoChatClosed 20507 "demo-video-2" 5000000101' "$work/bob.out" && closed=1 && break
  sleep 0.1
done
# The call ran at bob's too, before it closed.
if [[ "$closed" != 1 ]] || ! grep -q '^cb Video.OnVideoChating 20506 "demo-video-2" 5000000101' "$work/bob.out"; then
  echo "bob's client did not hear the call run and alice hang up:" >&2
  cat "$work/bob.out" >&2
  exit 1
fi
echo "bob received: $(grep -m1 '^cb Video.OnVideoChatClosed 20507 "demo-video-2"' "$work/bob.out")"

stage voice-message
# alice records two seconds from her microphone (the 1 kHz tone) in her
# chat window with bob and sends them; bob's client prints the voice file it
# received, and ffprobe reads its format.
rm -f "$shots/voice-message.png"
if ! python3 "$here/chat-sessions.py" voice-message "$probe" "$palvo_pid" "$shots/voice-message.png" 2; then
  echo "alice could not record and send a voice message" >&2
  exit 1
fi
voice_line=""
for _ in $(seq 300); do
  voice_line="$(grep -m1 '^cb Chat.OnChatRecvBinaryMessage 20602 0 0 5000000101 5000000102 ' "$work/bob.out" |
    grep -v "$lake_guid" || true)"
  [[ -n "$voice_line" ]] && break
  sleep 0.1
done
voice_file="${voice_line##* }"
voice_file="${voice_file%\"}"
voice_file="${voice_file#\"}"
voice_format="$(ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 "$voice_file" 2>/dev/null || true)"
if [[ -z "$voice_line" || "$voice_format" != mp3 ]]; then
  echo "bob's client did not receive alice's voice message as an mp3 (${voice_line:-nothing}; format '${voice_format}')" >&2
  tail -20 "$work/bob.out" >&2
  exit 1
fi
echo "bob received: $voice_line"
echo "ffprobe reads bob's copy as: $voice_format"
echo "screenshot: $shots/voice-message.png (alice's chat window with her voice message sent)"

stage remote-assistance
# bob asks to control alice's computer once her chat window with him is
# closed; she accepts in the toast, her chat window shows the running
# remote assistance, bob's client views her screen and sends a click on her
# main window's organisation tab, which her desktop replays.
rm -f "$shots/remote-assistance.png" "$shots/remote-assistance-click.png"
python3 "$here/file-stages.py" front "$probe" "$palvo_pid" || exit 1
echo "AppShareInviteChat {demo-share-2} 5000000101 5000000101 0" >&3
if ! python3 "$here/chat-sessions.py" assist-accept "$probe" "$palvo_pid" "$shots/remote-assistance.png" "Bobby"; then
  echo "alice could not accept bob's request to control her computer" >&2
  exit 1
fi
echo "screenshot: $shots/remote-assistance.png (the remote-assistance tab in alice's chat window)"
screen_device="5000000101:screencapture"
assisted=0
for _ in $(seq 300); do
  grep -q "^cb AppShare.OnAppShareCreated 21028 0 0 5000000101 \"$screen_device\"" "$work/bob.out" && assisted=1 && break
  sleep 0.1
done
if [[ "$assisted" != 1 ]]; then
  echo "bob's client did not hear of alice's shared screen:" >&2
  tail -20 "$work/bob.out" >&2
  exit 1
fi
windows_before="$(grep -c "^cb Video.OnVideoWindowSet 20508 " "$work/bob.out" || true)"
echo "view 31" >&3
echo "VideoOpenDevice 1 0 0 5000000101 \"$screen_device\" 31" >&3
viewing=0
for _ in $(seq 300); do
  (($(grep -c "^cb Video.OnVideoWindowSet 20508 " "$work/bob.out" || true) > windows_before)) && viewing=1 && break
  sleep 0.1
done
if [[ "$viewing" != 1 ]]; then
  echo "bob's client could not view alice's screen:" >&2
  tail -20 "$work/bob.out" >&2
  exit 1
fi
echo "bob's client views alice's screen"
read -r tab_x tab_y < <(python3 "$here/chat-sessions.py" assist-target "$probe" "$palvo_pid") || true
if [[ -z "${tab_x:-}" || -z "${tab_y:-}" ]]; then
  echo "alice's main window shows no organisation tab" >&2
  exit 1
fi
# A left button down and up at the tab, in the shared picture's pixels.
click_at=$(((tab_y << 16) | tab_x))
for msg in 513 514; do
  echo "AppShareSendControlData \"$screen_device\" \"<TFadexAppShareControlData Msg='$msg' WParam='1' LParam='$click_at'/>\"" >&3
done
if ! python3 "$here/chat-sessions.py" assist-switched "$probe" "$palvo_pid" "$shots/remote-assistance-click.png"; then
  echo "bob's click at ($tab_x, $tab_y) did not choose alice's organisation tab" >&2
  exit 1
fi
echo "screenshot: $shots/remote-assistance-click.png (alice's main window on its organisation tab, chosen by bob's click)"
echo "AppShareCloseChat {demo-share-2}" >&3

stage crowd
rm -f "$shots/crowd.png"
crowd_text="Noodles at noon? 中午吃面?"
if ! python3 "$here/open-crowd.py" open "$probe" "$palvo_pid" 600 "Lunch club 午餐群" 4; then
  echo "a double click on the crowd did not open its window with its members" >&2
  exit 1
fi
echo "ChatSendTextMessage 3 600 0 bob-crowd-1 \"$crowd_text\"" >&3
if ! python3 "$here/open-crowd.py" text "$probe" "$palvo_pid" 600 "$crowd_text" "$shots/crowd.png"; then
  echo "bob's crowd text did not show in alice's crowd window" >&2
  exit 1
fi
echo "screenshot: $shots/crowd.png (alice's window for the crowd Lunch club 午餐群 with its members and bob's text)"

stage crowd-share
# bob uploads a file into the crowd's shared files; in alice's crowd window
# the shared-files tab lists it, she downloads it through the save dialog
# and her copy equals his.
printf 'Monday noodles, Tuesday dumplings.\n' >"$work/bob-files/Lunch menu.txt"
rm -f "$shots/crowd-share.png" "$work/Lunch menu.txt"
echo "FileTransUploadFile 3 600 \"<file id='demo-crowd-file-1' name='$work/bob-files/Lunch menu.txt'/>\"" >&3
uploaded=0
for _ in $(seq 300); do
  grep -q "^cb FileTrans.OnGroupFileAdded 21018 3 600 .*id='demo-crowd-file-1'" "$work/bob.out" && uploaded=1 && break
  sleep 0.1
done
if [[ "$uploaded" != 1 ]]; then
  echo "bob's upload into the crowd's shared files did not arrive:" >&2
  tail -20 "$work/bob.out" >&2
  exit 1
fi
echo "bob uploaded \"Lunch menu.txt\" into the crowd's shared files"
if ! python3 "$here/chat-sessions.py" crowd-share "$probe" "$palvo_pid" "$shots/crowd-share.png" 600 \
  "Lunch menu.txt" "$work/Lunch menu.txt" "$work/bob-files/Lunch menu.txt"; then
  echo "alice could not download bob's shared file from the crowd window" >&2
  exit 1
fi
echo "alice's download equals bob's shared file"
echo "screenshot: $shots/crowd-share.png (the crowd window's shared files, bob's file downloaded)"
stage filecab-own
# alice's cabinet window stays open for the later stages.
printf 'Q1 summary: revenue up, costs flat.\n' >"$work/q1-summary.txt"
rm -f "$shots/filecab-own.png"
if ! python3 "$here/open-filecab.py" "$probe" "$palvo_pid" "$work/q1-summary.txt" "$shots/filecab-own.png"; then
  echo "alice could not make her folder and upload into it" >&2
  exit 1
fi
echo "screenshot: $shots/filecab-own.png (alice's cabinet: the folder Reports with her upload)"

stage filecab-company
rm -f "$shots/filecab-company.png"
if ! python3 "$here/open-filecab.py" company-tab "$probe" "$palvo_pid"; then
  echo "alice's cabinet window did not show the company tab" >&2
  exit 1
fi
printf 'The company handbook.\n' >"$work/handbook.txt"
printf 'Minutes of the weekly review.\n' >"$work/minutes.txt"
echo "FileBoxSubscribeBegin 100" >&3
echo "FileBoxUploadFile 100 0 \"<file id='bob-handbook' name='$work/handbook.txt'/>\"" >&3
if ! python3 "$here/open-filecab.py" company "$probe" "$palvo_pid" handbook.txt "$work/minutes.txt" \
  "$shots/filecab-company.png"; then
  echo "bob's upload did not arrive on the company tab, or alice's own upload there failed" >&2
  exit 1
fi
notice=""
for _ in $(seq 400); do
  notice=$(grep "^cb Chat.OnChatRecvTextMessage 20601 1 100 5000000101 " "$work/bob.out" | grep "minutes.txt" | head -1)
  [[ -n "$notice" ]] && break
  sleep 0.05
done
# Link type 8, written by its name.
link_type=$(grep -o 'LinkType=\\"[A-Za-z]*' <<<"$notice" | sed 's/.*"//' | head -1)
if [[ "$link_type" != lteQMsgClass ]]; then
  echo "bob's client did not receive alice's upload notice as a link of type 8 within 20 s: ${notice:0:400}" >&2
  exit 1
fi
echo "bob received the company chat's upload notice from alice, a link of type 8 ($link_type): ${notice:0:72}"
echo "screenshot: $shots/filecab-company.png (the company cabinet: bob's pushed file and alice's upload)"

stage conference
# alice enters the conference bob sits in from her conferences tab.
rm -f "$shots/conference.png"
if ! python3 "$here/show-conferences.py" "$probe" "$palvo_pid" "$shots/conference.png" "Weekly review 周会" ||
  ! python3 "$here/enter-conference.py" "$probe" "$palvo_pid" "$shots/conference.png" 800 "Weekly review 周会"; then
  echo "alice's conference window did not open" >&2
  exit 1
fi
for _ in $(seq 400); do
  grep -q "^cb Conf.OnConfMemberEnter 20102 800 5000000101 " "$work/bob.out" 2>/dev/null && break
  sleep 0.05
done
if ! grep -q "^cb Conf.OnConfMemberEnter 20102 800 5000000101 " "$work/bob.out"; then
  echo "bob did not hear of alice's entry within 20 s:" >&2
  grep "^cb Conf" "$work/bob.out" >&2 || true
  exit 1
fi
echo "bob sees alice enter: $(grep "^cb Conf.OnConfMemberEnter 20102 800 5000000101 " "$work/bob.out" | head -1 | cut -c1-60)"
echo "screenshot: $shots/conference.png (alice's conference window in its standard layout)"

stage conference-own-video
# Her own camera opens in the huge area once her entry has ended.
rm -f "$shots/conference-own-video.png"
if ! python3 "$here/conference-own-video.py" "$probe" "$shots/conference-own-video.png"; then
  echo "alice's own camera did not show in the huge area of her conference window" >&2
  exit 1
fi
echo "screenshot: $shots/conference-own-video.png (alice's own camera in the huge area)"

stage conference-chat
# bob writes into the conference's public chat and applies for the
# presenter role; alice, the chair, sees both in her conference window.
rm -f "$shots/conference-chat.png"
echo "ChatSendTextMessage 4 800 0 demo-conf-text-1 \"$conf_chat_text\"" >&3
echo "ConfApplyPermission 1" >&3
if ! python3 "$here/conference-chat.py" "$probe" "$palvo_pid" "$shots/conference-chat.png" "$conf_chat_text" "Bob"; then
  echo "alice's conference window did not show bob's text and request" >&2
  exit 1
fi
echo "screenshot: $shots/conference-chat.png (bob's text in the public chat, his request in the system information)"

stage conference-members
# alice's member list shows bob with his camera; a click on its line opens
# his video in her window.
rm -f "$shots/conference-members.png"
# bob comes in again after alice: his entry and his cameras reach her on
# the conference's channel.
enters=$(grep -c "^cb Conf.OnConfEnter 20101 800 " "$work/bob.out" || true)
echo "ConfExit 800" >&3
echo "ConfEnter 800" >&3
for _ in $(seq 400); do
  [[ $(grep -c "^cb Conf.OnConfEnter 20101 800 " "$work/bob.out" || true) -gt "$enters" ]] && break
  sleep 0.05
done
if ! python3 "$here/conference-members.py" "$probe" "$palvo_pid" "$shots/conference-members.png" "Bobby(Bob Wang)" "bob camera"; then
  echo "alice's member list did not open bob's camera" >&2
  exit 1
fi
echo "screenshot: $shots/conference-members.png (alice's member list with bob's camera, his video open)"

stage conference-tiles
rm -f "$shots/conference-tiles.png"
if ! python3 "$here/conference-tiles.py" "$probe" "$palvo_pid" "$shots/conference-tiles.png" 5000000102; then
  echo "alice's conference window did not switch to the video-tile layout" >&2
  exit 1
fi
echo "screenshot: $shots/conference-tiles.png (alice's conference window in the video-tile layout)"

stage conference-mixer
# alice, the chair, creates a mixed video of layout 4 from her chair menu
# with the keyboard and puts bob's camera into its first panel through the
# picker; the stand-in's mixer role forwards the mixed picture. Then she
# switches content synchronisation on and bob's client prints the
# synchronised list it receives (20109); she switches it off again for the
# stages after this one.
rm -f "$shots/conference-mixer.png"
mixer_wait() {
  for _ in $(seq 600); do
    grep -q -- "$2" "$work/bob.out" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$1 did not reach bob's client:" >&2
  tail -20 "$work/bob.out" >&2
  exit 1
}
if ! python3 "$here/conference-mixer.py" mix "$probe" "$palvo_pid" "$shots/conference-mixer.png" "Bob" "bob camera"; then
  echo "alice's mixed video did not show bob's camera in its first panel" >&2
  exit 1
fi
mixer_wait "the mixed video" "^cb VideoMixer.OnVideoMixerCreated 21601 "
mixer_wait "bob's camera in the mixed video" "^cb VideoMixer.OnVideoMixerDeviceAdded 21603 .* 5000000102 "
if ! python3 "$here/conference-mixer.py" sync "$probe" "$palvo_pid"; then
  echo "alice could not switch content synchronisation on" >&2
  exit 1
fi
mixer_wait "the synchronised videos" "^cb Conf.OnConfSyncVideoOpened 20109 "
echo "bob follows alice's synchronisation: $(grep -m1 "^cb Conf.OnConfSyncVideoOpened 20109 " "$work/bob.out" | cut -c1-160)"
if ! python3 "$here/conference-mixer.py" sync "$probe" "$palvo_pid"; then
  echo "alice could not switch content synchronisation off" >&2
  exit 1
fi
echo "screenshot: $shots/conference-mixer.png (the mixed video with bob's camera on its first panel)"

stage conf-share
# The chair makes alice the presenter; from her conference toolbar she
# shares her desktop with the keyboard, and the sharing tool bar shows at
# the top of her screen.
rm -f "$shots/conf-share.png" "$shots/conf-share-bob.png"
control '{"cmd":"grant_permission","conf_id":800,"user_id":5000000101,"type":1,"status":3}'
if [[ "$answer" != *'"sent":1'* ]]; then
  echo "the presenter role did not reach alice: $answer" >&2
  exit 1
fi
await_probe 20 "alice's presenter notice" 'SysInfoView: [^"]*(您现在成为主讲人|You are now the presenter)'
if ! python3 "$here/conf-share.py" start "$probe" "$palvo_pid" "$shots/conf-share.png"; then
  echo "alice could not share her desktop from the conference toolbar" >&2
  exit 1
fi
echo "screenshot: $shots/conf-share.png (alice's screen with the sharing tool bar at its top)"

stage conf-share-bob
# bob hears of the share (21028), views it and saves its picture.
for _ in $(seq 400); do
  grep -q "^cb AppShare.OnAppShareCreated 21028 4 800 5000000101 \"" "$work/bob.out" 2>/dev/null && break
  sleep 0.05
done
conf_share="$(grep -- "^cb AppShare.OnAppShareCreated 21028 4 800 5000000101 " "$work/bob.out" | tail -1 | cut -d'"' -f2)"
if [[ -z "$conf_share" ]]; then
  echo "bob did not hear of alice's share within 20 s" >&2
  exit 1
fi
windows=$(grep -c '^cb Video.OnVideoWindowSet 20508 ' "$work/bob.out" || true)
echo "view 21" >&3
echo "AppShareStartView 4 800 5000000101 \"$conf_share\" 21" >&3
for _ in $(seq 400); do
  [[ $(grep -c '^cb Video.OnVideoWindowSet 20508 ' "$work/bob.out" || true) -gt "$windows" ]] && break
  sleep 0.05
done
share_surface=$(($(grep '^cb Video.OnVideoWindowSet 20508 ' "$work/bob.out" | tail -1 | awk '{print $NF}')))
share_line=""
for _ in $(seq 400); do
  asked=$(grep -c "^surface " "$work/bob.out" || true)
  echo "surface $share_surface" >&3
  for _ in $(seq 100); do
    [[ $(grep -c "^surface " "$work/bob.out" || true) -gt $asked ]] && break
    sleep 0.02
  done
  share_line="$(grep "^surface " "$work/bob.out" | tail -1)"
  [[ "$(echo "$share_line" | awk '{print $5}')" =~ ^[1-9][0-9]*$ ]] && break
  share_line=""
  sleep 0.05
done
if [[ -z "$share_line" ]]; then
  echo "bob's view of alice's shared desktop shows no picture" >&2
  exit 1
fi
echo "bob's view of the share: $share_line"
share_snapshot="$work/bob-conf-share.bmp"
echo "VideoSnapshot 21 \"$share_snapshot\"" >&3
for _ in $(seq 400); do
  [[ -s "$share_snapshot" ]] && break
  sleep 0.05
done
if [[ ! -s "$share_snapshot" ]] || ! convert "$share_snapshot" "$shots/conf-share-bob.png"; then
  echo "bob's picture of alice's shared desktop was not saved" >&2
  exit 1
fi
echo "screenshot: $shots/conf-share-bob.png (alice's desktop as bob's client receives it, $(identify -format '%wx%h' "$shots/conf-share-bob.png"))"
# alice ends the share from her tool bar; bob hears that it ended (21029).
if ! python3 "$here/conf-share.py" stop "$probe" "$palvo_pid"; then
  echo "alice could not end the share from her tool bar" >&2
  exit 1
fi
for _ in $(seq 400); do
  grep -q "^cb AppShare.OnAppShareDestroyed 21029 \"$conf_share\"" "$work/bob.out" 2>/dev/null && break
  sleep 0.05
done
if ! grep -q "^cb AppShare.OnAppShareDestroyed 21029 \"$conf_share\"" "$work/bob.out"; then
  echo "bob did not hear that alice's share ended" >&2
  exit 1
fi
echo "bob hears the share end: $(grep "^cb AppShare.OnAppShareDestroyed 21029 " "$work/bob.out" | tail -1)"

stage whiteboard
# bob's driver creates a whiteboard, turns it to its first page for
# everybody and draws on it; alice's whiteboard area shows it, and the
# stroke she drags over her canvas reaches bob.
rm -f "$shots/whiteboard.png"
echo "WBoardCreateBlank 4 800 1" >&3
board=""
for _ in $(seq 400); do
  board="$(grep -m1 "^cb WBoard.OnWBoardBlankCreated 21022 4 800 " "$work/bob.out" 2>/dev/null | awk '{print $6}' | tr -d '"' || true)"
  [[ -n "$board" ]] && break
  sleep 0.05
done
if [[ -z "$board" ]]; then
  echo "bob's whiteboard was not created within 20 s:" >&2
  grep "^cb WBoard" "$work/bob.out" >&2 || true
  exit 1
fi
echo "WBoardActivePage 5000000102 $board 1 0 true" >&3
echo "WBoardAppendData $board 1 demo-bob-1 \"<TFreedomLineMeta ID='demo-bob-1'><Points>60 60 220 180 380 80 540 200</Points><Pen Color='-16776961' Width='6'/></TFreedomLineMeta>\" false" >&3
if ! python3 "$here/whiteboard.py" "$probe" "$palvo_pid" "$shots/whiteboard.png" "$board"; then
  echo "alice's whiteboard did not show bob's stroke and take hers" >&2
  exit 1
fi
for _ in $(seq 400); do
  grep -q "^cb WBoard.fnOnWBoardDataAppend 20202 \"$board\" .*TFreedomLineMeta" "$work/bob.out" 2>/dev/null && break
  sleep 0.05
done
if ! grep -q "^cb WBoard.fnOnWBoardDataAppend 20202 \"$board\" .*TFreedomLineMeta" "$work/bob.out"; then
  echo "bob did not receive alice's stroke within 20 s:" >&2
  grep "^cb WBoard" "$work/bob.out" | cut -c1-200 >&2 || true
  exit 1
fi
echo "bob received alice's stroke: $(grep -m1 "^cb WBoard.fnOnWBoardDataAppend 20202 \"$board\"" "$work/bob.out" | cut -c1-90)"
echo "screenshot: $shots/whiteboard.png (bob's whiteboard in alice's conference window with both strokes)"

stage presentation
# bob's driver shares a 3-slide presentation (the document fixtures' own,
# converted on his side by LibreOffice); alice's document area shows its
# thumbnails, then plays it live in the view (tests/demo/presentation.py).
rm -f "$shots/presentation.png"
"$bin/palvo-doc-fixture" pptx "$work/plan.pptx" 3
echo "WBoardCreateDocShare 4 800 $work/plan.pptx true" >&3
show=""
for _ in $(seq 400); do
  show="$(grep -m1 "^cb WBoard.OnWBoardDocShareCreated 21024 4 800 " "$work/bob.out" 2>/dev/null | awk '{print $6}' | tr -d '"' || true)"
  [[ -n "$show" ]] && break
  sleep 0.05
done
if [[ -z "$show" ]]; then
  echo "bob's presentation was not shared within 20 s:" >&2
  grep "^cb WBoard" "$work/bob.out" | cut -c1-200 >&2 || true
  exit 1
fi
for _ in $(seq 1200); do
  grep -q "^cb WBoard.fnOnWBoardPrintEnd 20212 \"$show\" " "$work/bob.out" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q "^cb WBoard.fnOnWBoardPrintEnd 20212 \"$show\" 0" "$work/bob.out"; then
  echo "bob's presentation was not converted within 120 s:" >&2
  grep "^cb WBoard" "$work/bob.out" | cut -c1-200 >&2 || true
  exit 1
fi
if ! played="$(python3 "$here/presentation.py" "$probe" "$palvo_pid" "$shots/presentation.png" "$show")"; then
  echo "alice's document area did not show bob's presentation" >&2
  exit 1
fi
if [[ "$played" == live ]]; then
  echo "screenshot: $shots/presentation.png (bob's presentation playing live in alice's conference window)"
else
  echo "screenshot: $shots/presentation.png (bob's presentation as its page pictures: the viewer did not start)"
fi

stage conference-record-settings
rm -f "$shots/conference-record-settings.png"
if ! python3 "$here/conference-tools.py" record-settings "$probe" "$palvo_pid" "$shots/conference-record-settings.png"; then
  echo "alice's recording settings did not open from the title bar" >&2
  exit 1
fi
echo "screenshot: $shots/conference-record-settings.png (the recording settings with the video module's settings)"

stage conference-sip-call
# The stand-in's gateway leaves the call ringing; no telephone is dialled.
control '{"cmd":"set","role":"signalling","sip_result":"ring"}'
rm -f "$shots/conference-sip-call.png"
if ! python3 "$here/conference-tools.py" sip-call "$probe" "$palvo_pid" "$shots/conference-sip-call.png" \
  13900001234 "Front desk"; then
  echo "alice's call-out did not ring" >&2
  exit 1
fi
control '{"cmd":"conf_records"}'
if [[ "$answer" != *'"kind":"sip_call"'*'"uri":"13900001234"'* || "$answer" != *'"kind":"sip_hangup"'* ]]; then
  echo "the stand-in did not take alice's call and its hang-up: $answer" >&2
  exit 1
fi
echo "the conference service took the call to 13900001234 and its hang-up"
echo "screenshot: $shots/conference-sip-call.png (the call-out window with the call ringing)"

stage vod-manager
rm -f "$shots/vod-manager.png"
if ! python3 "$here/conference-tools.py" vod-manager "$probe" "$palvo_pid" "$shots/vod-manager.png" \
  "Weekly review recording"; then
  echo "alice's VOD manager did not list the recording with its snapshot" >&2
  exit 1
fi
echo "screenshot: $shots/vod-manager.png (the VOD manager with the demo conference's recording)"

stage conference-files
# bob uploads the agenda into the conference (the demo's nginx serves the
# file store, so downloads reach the stored files).
mkdir -p "$work/bob-files" "$work/alice-downloads"
printf '1. Figures\n2. Hiring\n3. Next steps\n' >"$work/bob-files/agenda.txt"
printf 'Minutes of the weekly review.\n' >"$work/minutes.txt"
echo "FileTransUploadFile 4 800 \"<file id='demo-agenda' name='$work/bob-files/agenda.txt'/>\"" >&3
await_bob() {
  for _ in $(seq $(($1 * 10))); do
    grep -Eq -- "$3" "$work/bob.out" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$2 did not come within $1 s:" >&2
  tail -20 "$work/bob.out" >&2
  exit 1
}
await_bob 60 "bob's upload of agenda.txt" "^cb FileTrans.OnGroupFileAdded 21018 4 800 .*id='demo-agenda'"
rm -f "$shots/conference-files.png"
if ! python3 "$here/conference-files.py" "$probe" "$palvo_pid" "$shots/conference-files.png" agenda.txt \
  "$work/bob-files/agenda.txt" "$work/alice-downloads/agenda.txt" "$work/minutes.txt"; then
  echo "alice's conference file manager did not download bob's file and upload hers" >&2
  exit 1
fi
await_bob 60 "alice's minutes.txt at bob" "^cb FileTrans.OnGroupFileAdded 21018 4 800 .*name='minutes.txt'"
echo "bob sees alice's file: $(grep "^cb FileTrans.OnGroupFileAdded 21018 4 800 .*name='minutes.txt'" "$work/bob.out" | head -1)"
echo "alice's copy of agenda.txt equals bob's: $work/alice-downloads/agenda.txt"
echo "screenshot: $shots/conference-files.png (alice's conference files: bob's agenda and her minutes)"

stage conference-vote
# alice gets the presenter role, as a chair's grant brings it (type 1, status 3).
control '{"cmd":"grant_permission","conf_id":800,"user_id":5000000101,"type":1,"status":3}'
if [[ "$answer" != *'"sent":1'* ]]; then
  echo "the stand-in did not grant alice the presenter role: $answer" >&2
  exit 1
fi
vote_subject="Team lunch"
rm -f "$shots/conference-vote.png" "$shots/conference-vote-results.png"
if ! python3 "$here/conference-vote.py" create "$probe" "$palvo_pid" "$shots/conference-vote.png" "$vote_subject" \
  "Where shall we eat?" "Noodles" "Pizza" "" "What to drink?[&]" "Tea" "Juice" "Water"; then
  echo "alice could not create and start her vote" >&2
  exit 1
fi
await_bob 60 "alice's vote at bob" "^cb Vote.OnVoteCreated 21401 \"[^\"]*\" \"$vote_subject\" "
created="$(grep -m1 "^cb Vote.OnVoteCreated 21401 \"[^\"]*\" \"$vote_subject\" " "$work/bob.out")"
vote_id="$(cut -d'"' -f2 <<<"$created")"
mapfile -t questions < <(grep -o 'QuestionID=\\"[0-9A-Fa-f-]*' <<<"$created" | sed 's/.*"//')
if [[ ${#questions[@]} -ne 2 ]]; then
  echo "bob's copy of the vote does not hold two questions: $created" >&2
  exit 1
fi
await_bob 60 "the vote's start at bob" "^cb Vote.OnVoteStatusChanged 21404 \"$vote_id\" 2"
echo "bob sees the vote \"$vote_subject\" started ($vote_id)"
echo "screenshot: $shots/conference-vote.png (the vote editor filled in)"

stage conference-vote-results
# bob answers: noodles, and tea and water.
echo "VoteSendAnswer $vote_id \"<TVoteAnswerList><TVoteAnswer AnswerChar='A' QuestionID='${questions[0]}'/><TVoteAnswer AnswerChar='AC' QuestionID='${questions[1]}'/></TVoteAnswerList>\"" >&3
if ! python3 "$here/conference-vote.py" results "$probe" "$palvo_pid" "$shots/conference-vote-results.png" \
  "$vote_subject" 1; then
  echo "alice's results did not count bob's answer" >&2
  exit 1
fi
echo "screenshot: $shots/conference-vote-results.png (the results with bob's answer)"
if ! python3 "$here/conference-vote.py" publish "$probe" "$palvo_pid" "$vote_subject"; then
  echo "alice could not stop and publish her vote" >&2
  exit 1
fi
await_bob 60 "the publication at bob" "^cb Vote.OnVoteStatusChanged 21404 \"$vote_id\" 4"
echo "bob sees the results published: $(grep -m1 "^cb Vote.OnVoteStatusChanged 21404 \"$vote_id\" 4" "$work/bob.out")"
kill -TERM "$palvo_pid"
status=0
wait "$palvo_pid" || status=$?
palvo_pid=""
if [[ "$status" != 0 ]]; then
  echo "Palvo ended with $status after SIGTERM" >&2
  exit 1
fi
echo "Palvo ended with 0"
exit 0
