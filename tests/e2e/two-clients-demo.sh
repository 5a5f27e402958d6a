#!/usr/bin/env bash
# Two headless clients on the loopback stand-in: starts PalvoStandin and two
# palvo-driver processes (alice and bob of the stand-in's built-in dataset),
# logs alice in, prints her camera list (each client has one test-pattern
# camera), lets her preview her camera in a view (its picture counter
# advancing, and the camera stopping once the view closes), lets her send bob an offline file (uploaded to the
# stand-in's file store, which nginx serves), logs bob in, who gets the offer
# and downloads the file over HTTP, shows what each one sees of the other,
# lets alice send bob a small file online (through the stand-in's file
# relay), sends bob a chat text (bob prints it, alice prints its receipt),
# creates a discussion with bob (alice prints the new group, bob the group he
# was added to), sends one SMS to two numbers (one result for each, with her
# session id) and gets one the stand-in delivers, changes her avatar to a
# small picture of her own (bob's client fetches it into his cache), lets
# both enter the dataset's conference (each prints it entered, the stand-in
# passes each one's announcement to the other's channel) until alice leaves
# it, lets alice create a conference inviting bob (bob prints the invitation
# and enters, alice prints his entry), send a conference text that bob
# prints, share a file in it (both print it, bob downloads it and the
# copies are compared), open a whiteboard (bob prints it, its page 1 and
# alice's stroke), share a three-page document (bob prints its page
# pictures, compared with alice's; alice's personal space then lists it),
# start a vote (bob prints it and alice's answer), take
# the speak right (bob's speaker levels for her rise), hand bob the
# presenter role (both print it), call a SIP address in (alice prints
# the ringing and connected reports), let bob open her camera in the
# conference (its counter advances in his view; once he closes it her
# camera is sent no more), share her screen with the conference (bob
# watches it and saves a snapshot as <build
# folder>/screenshots/demo/conf-screen-share-bob.png), record the conference
# on the server for three seconds (nginx-rtmp on 1935 takes the push; the
# script prints the recorded FLV's streams as ffprobe reads them and bob
# prints the VOD's announcement), and delete it (bob prints that it
# ended and is gone), calls bob (sound through the stand-in's audio relay),
# calls bob with video (through the stand-in's video relay: each sees the
# other's camera in a view, its counter advancing, alice puts a caption on
# her camera, and bob saves a snapshot of alice's picture with it, converted to
# <build folder>/screenshots/demo/video-call-bob.png, and bob steers alice's
# camera, whose serial line is a pseudo-terminal: the script prints the bytes
# it got as hexadecimal), lets alice share her screen with bob through the
# application-sharing invitation (bob saves a snapshot of it as
# <build folder>/screenshots/demo/screen-share-bob.png), lets alice record
# five seconds of her screen with the mixed sound into an MP4 file (the
# script prints its streams as ffprobe reads them and saves its first
# picture as <build folder>/screenshots/demo/local-recording.png), lets alice record a
# one-second voice message and play it back, lets alice's client check her
# mailbox on a dovecot of its own (IMAP with STARTTLS, its certificate
# verified against the dovecot's test CA), lets alice's client check for an
# update (nginx serves a Version.xml announcing a newer version and its
# setup file, which the client downloads into its update folder and never
# runs), then quits cleanly.
# The clients run on the X display that DISPLAY names, or on an Xvfb
# display of the script's own (xvfb-run) when none is set: alice's screen is
# what she shares and records.
# Sound runs on SDL's disk driver, the same on any machine: alice's
# microphone is a generated 1 kHz tone, bob's is silence, and each client's
# speaker writes a file.
#
#   tests/e2e/two-clients-demo.sh <build folder>
#
# Exit status: 0 when alice's camera list held her camera, her preview's
# counter advanced and her camera stopped once it closed, alice saw bob
# come online, bob's copies of both files
# equal alice's, bob got alice's text and alice its receipt, both saw alice's
# new discussion, alice's SMS was accepted for both numbers and the
# delivered one reached her, bob's copy of her avatar equals her picture,
# both entered the conference and each one's channel got the other's
# announcement, bob got the invitation to alice's new conference, entered it,
# printed alice's conference text, downloaded her conference file as an
# equal copy, got her whiteboard with its stroke and her vote with its
# answer, heard her speak and took the presenter role from her, alice's SIP
# call rang and connected, bob saw her camera advance in the conference and
# it stopped once he closed it, bob saw pictures of her screen shared in the
# conference, the server's recording holds H.264 and AAC and bob heard of
# its VOD, and bob was told of the conference's end and
# deletion,
# bob's speaker levels for alice rose during the call, each saw the other's
# camera advance in the video call and bob's snapshot is a picture with alice's caption, bob saw
# pictures of alice's shared screen, alice's recording holds H.264 and AAC, bob's
# "UpFast" reached alice's camera line as the model's bytes, alice's voice message
# is a 16 kHz mono MP3 that played to its end, alice's mail check reported
# both headers of her inbox, alice's client downloaded the announced setup
# file (20013, 20014, two 20015 with 0, 20011 with its path), equal to the
# served one, and no process runs from its update folder, and alice saw bob
# go offline again; 1 when something did not show in time or a
# copy differs; 64 for a bad command line.
set -euo pipefail

if [[ $# -ne 1 || ! -x "$1/bin/PalvoStandin" || ! -x "$1/bin/palvo-driver" || ! -x "$1/bin/palvo-dovecot" ]]; then
  echo "usage: $0 <build folder with bin/PalvoStandin, bin/palvo-driver and bin/palvo-dovecot>" >&2
  exit 64
fi
# Without a display, on one of the script's own.
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" "$@"
fi
bin="$(cd "$1/bin" && pwd)"
# shellcheck source=../support/demo-nginx.sh
source "$(dirname "$0")/../support/demo-nginx.sh"
# shellcheck source=../demo/start-dovecot.sh
source "$(dirname "$0")/../demo/start-dovecot.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/palvo-demo-XXXXXX")"
standin_pid=""
nginx_pid=""
rtmp_pid=""
dovecot_pid=""
driver_pids=()

cleanup() {
  exec 3>&- 4>&- 2>/dev/null || true
  for pid in "${driver_pids[@]}" $standin_pid $nginx_pid $rtmp_pid $dovecot_pid; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The stand-in prints its ports as one JSON line, then serves.
"$bin/PalvoStandin" --roles signalling,db,imstatus,webmgr,media,file,audio,chat,group,vote,sms,confstatus,whiteboard,video \
  >"$work/standin.out" &
standin_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/standin.out" ]] && break
  sleep 0.05
done
signalling="$(grep -o '"signalling":[0-9]*' "$work/standin.out" | cut -d: -f2 || true)"
if [[ -z "$signalling" ]]; then
  echo "the stand-in did not start" >&2
  exit 1
fi
echo "stand-in: signalling on 127.0.0.1:$signalling"

# nginx serves the stand-in's file store, where offline files are kept, and
# at /upd/ the update server's files: a Version.xml announcing a version
# above the program's and its setup file (a script that would leave a mark
# if anything ran it).
mkdir -p "$work/store"
write_update_site "$1" "$work/update-site" "$work/setup-was-run"
start_nginx "$work/nginx" "root $work/store; location /upd/ { alias $work/update-site/; }" || exit 1
control="$(grep -o '"control":[0-9]*' "$work/standin.out" | cut -d: -f2)"
# control <json>: one command to the stand-in's control port; its answer in $answer.
control() {
  exec 6<>"/dev/tcp/127.0.0.1/$control"
  echo "$1" >&6
  read -r -t 20 answer <&6 || answer=""
  exec 6>&-
}
control "{\"cmd\":\"set\",\"role\":\"file\",\"store_dir\":\"$work/store\",\"url_base\":\"http://127.0.0.1:$nginx_port\"}"
if [[ "$answer" != *'"ok":true'* ]]; then
  echo "the stand-in's file store was not set: $answer" >&2
  exit 1
fi
echo "nginx: the file store on http://127.0.0.1:$nginx_port"
# The conference's record server: nginx with the rtmp module on 1935 (the
# record entry's RTMP base loses its port), named with the VOD and live
# bases in the stand-in's media configuration before anybody logs in.
start_rtmp "$work/rtmp" 1935 || exit 1
control "{\"cmd\":\"set\",\"role\":\"signalling\",\"media_config_add\":[{\"type\":18,\"port\":1935,\"rtmp_url\":\"rtmp://127.0.0.1:1935/live/\",\"vod_url\":\"http://127.0.0.1:$nginx_port/vod/play.html?file=\",\"live_url\":\"http://127.0.0.1:$nginx_port/live/\"}]}"
if [[ "$answer" != *'"ok":true'* ]]; then
  echo "the stand-in's record entry was not set: $answer" >&2
  exit 1
fi
echo "nginx-rtmp: the record server on rtmp://127.0.0.1:1935/live/"

# Raw 16 kHz mono 16-bit sound: 120 s of a 1 kHz tone for alice, silence for bob.
raw="-t raw -r 16000 -c 1 -b 16 -e signed-integer"
sox -n $raw "$work/alice.mic.raw" synth 120 sine 1000 vol 0.25
sox -n $raw "$work/bob.mic.raw" trim 0 120

# start_driver <name> <fd>: a driver reading its commands from a FIFO held open
# on <fd>, its microphone and speaker on files of its own, and one
# test-pattern camera, "<name> camera".
start_driver() {
  mkdir -p "$work/$1"
  mkfifo "$work/$1.in"
  PALVO_SYNTHETIC_CAMERAS="$1 camera" \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/$1.mic.raw" SDL_DISKAUDIOFILE="$work/$1.speaker.raw" \
    "$bin/palvo-driver" --data "$work/$1" <"$work/$1.in" >"$work/$1.out" 2>"$work/$1.err" &
  driver_pids+=($!)
  eval "exec $2>\"$work/$1.in\""
}

# await <name> <pattern>: waits up to 20 s for a line of the driver's output.
await() {
  for _ in $(seq 400); do
    grep -q -- "$2" "$work/$1.out" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "$1 did not see: $2" >&2
  echo "--- $1's output:" >&2
  cat "$work/$1.out" >&2
  exit 1
}

# await_count <name> <pattern> <n>: waits up to 20 s for the n-th such line.
await_count() {
  for _ in $(seq 400); do
    [[ $(grep -c -- "$2" "$work/$1.out" 2>/dev/null || true) -ge $3 ]] && return 0
    sleep 0.05
  done
  echo "$1 did not see $3 lines of: $2" >&2
  exit 1
}

show() {
  echo "$1 sees:"
  grep -E -- "$2" "$work/$1.out" | sed 's/^/  /' || true
}

alice=5000000101
bob=5000000102

# alice's mailbox: dovecot on loopback through the tests' own set-up, with
# two messages; it prints its ports and its test CA as one JSON line.
start_dovecot "$bin" "$work" || exit 1
echo "dovecot: alice's inbox on IMAP 127.0.0.1:$imap"
# alice's client trusts that CA: her working copy of the configuration names
# it (the backup equal to the shipped copy keeps it from being refreshed).
mkdir -p "$work/alice"
cp "$bin/quarvplatform.cfg" "$work/alice/quarvplatform.cfg.bak"
sed "s#<CAFile value=\"\"/>#<CAFile value=\"$ca\"/>#" "$bin/quarvplatform.cfg" >"$work/alice/quarvplatform.cfg"
if ! grep -q "<CAFile value=\"$ca\"/>" "$work/alice/quarvplatform.cfg"; then
  echo "the shipped configuration has no e-mail CA setting to fill in" >&2
  exit 1
fi
# alice's configuration also names nginx's /upd/ as the update server.
point_updates_at "$bin/quarvplatform.cfg" "$work/alice" "$nginx_port"
# Her camera's serial line is a pseudo-terminal pair of the demo's helper:
# her configuration points the serial ports' pattern at its folder, so that
# COM1 is the line; the helper prints what her camera is sent.
sed -i "s#<VideoSettings>#<VideoSettings><CamCtrl portpattern=\"$work/ptz/tty%d\"/>#" "$work/alice/quarvplatform.cfg"
python3 "$(dirname "$0")/../demo/pty-line.py" "$work/ptz" 9 >"$work/ptz.out" &
ptz_pid=$!
driver_pids+=($ptz_pid)
for _ in $(seq 200); do
  [[ -L "$work/ptz/tty0" ]] && break
  sleep 0.05
done

start_driver alice 3
echo "ImSetServerAddressAndPort 127.0.0.1 $signalling" >&3
echo "ImLogin alice alice-pw 1 1 ui-alice false" >&3
await alice "^cb Group.OnGroupReportAllEnd"

# Her video module lists her camera (20501: the list and the request's
# custom data).
echo "VideoEnumDevices 7" >&3
await alice "^cb Video.OnVideoEnumDevices 20501 .* 7$"
show alice '^cb Video\.OnVideoEnumDevices 20501 .* 7$'
if ! grep -q -- "^cb Video.OnVideoEnumDevices 20501 .*desc='alice camera'.* 7$" "$work/alice.out"; then
  echo "alice's camera list does not hold her camera" >&2
  exit 1
fi
echo "alice's video module lists her camera"

# She previews her own camera in a test view of the driver (a host of render
# surfaces, as the GUI's video views are): the video module captures the
# camera and draws it into a surface of the view, which 20508 names; the
# stamp of the test pattern counts the pictures.
echo "view 7" >&3
await alice "^ret view 1$"
camera="\"$alice:alice camera\""
echo "VideoOpenDevice 1 0 0 $alice $camera 7" >&3
await alice "^cb Video.OnVideoWindowSet 20508 "
# The surface as a pointer item (0x and hex digits); the driver names it in decimal.
surface=$(($(grep -m1 '^cb Video.OnVideoWindowSet 20508 ' "$work/alice.out" | awk '{print $NF}')))
# surface_line: asks alice's client what the surface shows now; its answer.
surface_line() {
  local asked
  asked=$(grep -c "^surface " "$work/alice.out" || true)
  echo "surface $surface" >&3
  for _ in $(seq 400); do
    [[ $(grep -c "^surface " "$work/alice.out" || true) -gt $asked ]] && break
    sleep 0.05
  done
  grep "^surface " "$work/alice.out" | tail -1
}
first=""
for _ in $(seq 400); do
  line="$(surface_line)"
  first="$(echo "$line" | awk '{print $6}')"
  [[ "$first" =~ ^[0-9]+$ ]] && break
  sleep 0.05
done
if ! [[ "$first" =~ ^[0-9]+$ ]]; then
  echo "alice's preview shows no picture: $line" >&2
  exit 1
fi
echo "alice's preview in view 7: $line"
# A second of pictures later (15 a second).
counter="$first"
for _ in $(seq 400); do
  line="$(surface_line)"
  counter="$(echo "$line" | awk '{print $6}')"
  [[ "$counter" =~ ^[0-9]+$ && $counter -ge $((first + 15)) ]] && break
  sleep 0.05
done
if ! [[ "$counter" =~ ^[0-9]+$ && $counter -ge $((first + 15)) ]]; then
  echo "alice's preview did not advance: $line" >&2
  exit 1
fi
echo "alice's preview advanced: $line (width, height, pictures, stamp counter, tag)"
alice_tag="$(echo "$line" | awk '{print $7}')"
# Closing the view takes its surface away and, as the last open of the
# camera, stops the camera: a new preview starts it again from its first
# picture.
close_preview() {
  echo "VideoCloseDevice 1 0 0 $alice $camera 7" >&3
  for _ in $(seq 400); do
    [[ "$(surface_line)" == "surface $surface none" ]] && return 0
    sleep 0.05
  done
  echo "alice's preview did not close: $(surface_line)" >&2
  exit 1
}
close_preview
echo "alice closed her preview: surface $surface is gone"
echo "VideoOpenDevice 1 0 0 $alice $camera 7" >&3
await_count alice '^cb Video.OnVideoWindowSet 20508 ' 2
surface=$(($(grep '^cb Video.OnVideoWindowSet 20508 ' "$work/alice.out" | tail -1 | awk '{print $NF}')))
again=""
for _ in $(seq 400); do
  line="$(surface_line)"
  again="$(echo "$line" | awk '{print $6}')"
  [[ "$again" =~ ^[0-9]+$ ]] && break
  sleep 0.05
done
if ! [[ "$again" =~ ^[0-9]+$ && $again -lt $counter ]]; then
  echo "alice's camera did not stop with her preview: $line" >&2
  exit 1
fi
echo "alice's camera had stopped: opened again it starts over: $line"
close_preview

# Before bob logs in, alice offers him a file: her client uploads it to the
# file store, and the server keeps the offer for bob.
offline="$work/alice/report.txt"
offline_copy="$work/bob-report.txt"
for i in $(seq 500); do echo "report line $i"; done >"$offline"
echo "FileTransInviteImFile $bob \"<file id='demo-offline-1' name='$offline'/>\" 2" >&3
await alice "^cb FileTrans.OnFileTransEnd 21106 \"demo-offline-1\""
show alice '^cb FileTrans\.OnFileTrans(Begin|End) 2110[46] "demo-offline-1"'
echo "alice sent bob an offline file while he was away"

start_driver bob 4
echo "ImSetServerAddressAndPort 127.0.0.1 $signalling" >&4
echo "ImLogin bob bob-pw 1 1 ui-bob false" >&4
await bob "^cb Group.OnGroupReportAllEnd"
await alice "^cb Im.OnImUserStatusReport 20007 $bob [0-9]* [1-9]"
await bob "^cb Im.OnImUserStatusReport 20007 $alice [0-9]* [1-9]"

show alice "^cb Im\.OnIm(ConnectResult|Login) |^cb Group\.OnGroupListReport 21004 1 |^cb Im\.OnImUserStatusReport 20007 $bob "
show bob "^cb Im\.OnIm(ConnectResult|Login) |^cb Im\.OnImUserStatusReport 20007 $alice "
echo "alice sees bob online, bob sees alice online"

# Bob's login brought the offer with the file's URL; he downloads it.
await bob "^cb FileTrans.OnFileTransImFileInvite 21101 $alice \"demo-offline-1\""
url="$(grep -- "^cb FileTrans.OnFileTransImFileInvite 21101 $alice \"demo-offline-1\"" "$work/bob.out" |
  head -1 | grep -o '"http://[^"]*"' | tr -d '"')"
echo "FileTransDownloadFile \"$url\" demo-offline-1 \"$offline_copy\" 1" >&4
await bob "^cb FileTrans.OnFileTransEnd 21106 \"demo-offline-1\""
show bob '^cb FileTrans\.OnFileTrans(ImFileInvite 21101 [0-9]* "demo-offline-1"|Begin 21104 "demo-offline-1"|End 21106 "demo-offline-1")'
if ! cmp -s "$offline" "$offline_copy"; then
  echo "bob's download differs from alice's offline file" >&2
  exit 1
fi
echo "bob downloaded alice's offline file over HTTP; his copy equals hers ($(wc -c <"$offline_copy") bytes)"

# Alice offers bob a file online; bob accepts it into his own folder.
sent="$work/alice/notes.txt"
received="$work/bob/notes-from-alice.txt"
for i in $(seq 2000); do echo "line $i of alice's notes"; done >"$sent"
echo "FileTransInviteImFile $bob \"<file id='demo-file-1' name='$sent'/>\" 1" >&3
await bob "^cb FileTrans.OnFileTransImFileInvite 21101 $alice \"demo-file-1\""
echo "FileTransAcceptImFile demo-file-1 \"$received\"" >&4
await alice "^cb FileTrans.OnFileTransEnd 21106 \"demo-file-1\""
await bob "^cb FileTrans.OnFileTransEnd 21106 \"demo-file-1\""
show alice '^cb FileTrans\.OnFileTrans(Begin|End) 2110[46] "demo-file-1"'
show bob '^cb FileTrans\.OnFileTrans(ImFileInvite 21101 [0-9]*|Begin 21104|End 21106) "demo-file-1"'
if ! cmp -s "$sent" "$received"; then
  echo "bob's copy differs from alice's file" >&2
  exit 1
fi
echo "bob's copy equals alice's file ($(wc -c <"$received") bytes)"

# Alice writes to bob: his client prints the text, hers the receipt (0:
# delivered).
echo "ChatSendTextMessage 0 0 $bob demo-text-1 \"hello bob, the report is in\"" >&3
await bob "^cb Chat.OnChatRecvTextMessage 20601 0 0 $alice $bob [0-9]* \"demo-text-1\""
await alice "^cb Chat.OnChatSendTextMesasgeResult 20603 0 0 $alice $bob \"demo-text-1\" 0"
show bob '^cb Chat\.OnChatRecvTextMessage 20601 .*"demo-text-1"'
show alice '^cb Chat\.OnChatSendTextMesasgeResult 20603 .*"demo-text-1"'
echo "bob got alice's text; alice got its receipt"

# Alice opens a discussion with bob: her client prints the new group with the
# id the server gave it, bob's client the group he was added to.
echo "GroupCreate 5 \"<discussion name='Demo talk'/>\" \"<xml><user id='$bob'/></xml>\"" >&3
await alice '^cb Group.OnGroupCreateResult 21005 5 '
group="$(grep -- '^cb Group.OnGroupCreateResult 21005 5 ' "$work/alice.out" | head -1 | cut -d' ' -f5)"
await bob "^cb Group.OnGroupAdded 21006 5 0 $group "
show alice "^cb Group\.OnGroup(CreateResult 21005 5|Added 21006 5 0|UserListReport 21009 5) $group "
show bob "^cb Group\.OnGroupAdded 21006 5 0 $group "
echo "alice created discussion $group with bob; both clients show it"

# Alice sends one SMS to two numbers. Her SMS channel opens once her own
# record with its SMS account has come (her profile, as the GUI asks for
# it) and the SMS server has taken her INIT; each number gets its result
# with her session id.
echo "ImGetUserBaseInfo $alice" >&3
for _ in $(seq 400); do
  control '{"cmd":"connections","role":"sms"}'
  [[ "$answer" == *'"state":1'* ]] && break
  sleep 0.05
done
phones="<?xml version='1.0' encoding='utf-8'?>\n<TFadexMobilePhoneList><mobilephone mobileno='13900000001'/>"
phones+="<mobilephone mobileno='13900000002'/></TFadexMobilePhoneList>"
echo "SmsSendText 4242 \"$phones\" \"the report is in\"" >&3
await alice '^cb Sms.OnSmsSendTextResult 20801 4242 "13900000001" 1'
await alice '^cb Sms.OnSmsSendTextResult 20801 4242 "13900000002" 1'
# The SMS server delivers one to her.
control "{\"cmd\":\"inject\",\"role\":\"sms\",\"user_id\":$alice,\"entries\":[{\"tel\":\"10086\",\"text\":\"your parcel has arrived\",\"time\":1700000000}]}"
await alice '^cb Sms.OnSmsRecvText 20802 "10086" "your parcel has arrived" 1700000000'
show alice '^cb Sms\.OnSms'
echo "alice's SMS went to both numbers; the one the SMS server delivered reached her"

# Alice changes her avatar to a small picture of her own: her client writes
# it into her avatar cache and uploads it through the file store; bob's
# client is told and fetches it into his cache.
picture='\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x08\x00\x00\x00\x08'
picture+='\x08\x02\x00\x00\x00\x4b\x6d\x29\xdc\x00\x00\x00\x11\x49\x44\x41\x54\x78\xda\x63\xd0\xcb\xde\x82'
picture+='\x15\x31\x0c\x2d\x09\x00\x66\x28\x53\x41\x9a\x4b\xe8\x24\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42'
picture+='\x60\x82'
printf "$picture" >"$work/alice-avatar.png"
echo "ImChangeCustomAvatar \"$picture\" .png" >&3
await alice "^cb Im.OnImUserAvatarReport 20010 0 $alice "
await bob "^cb Im.OnImUserAvatarReport 20010 0 $alice "
show alice "^cb Im\.OnImUserAvatarReport 20010 0 $alice "
show bob "^cb Im\.OnImUserAvatarReport 20010 0 $alice "
avatar_copy="$(grep -- "^cb Im.OnImUserAvatarReport 20010 0 $alice " "$work/bob.out" | head -1 | cut -d'"' -f2)"
if [[ "$avatar_copy" != "$work/bob/"* ]] || ! cmp -s "$work/alice-avatar.png" "$avatar_copy"; then
  echo "bob's copy of alice's avatar differs from her picture" >&2
  exit 1
fi
echo "bob's client shows alice's new avatar from its cache; the copy equals her picture ($(wc -c <"$avatar_copy") bytes)"

# await_level <name> <peer>: waits up to 20 s for a speaker level of at
# least 5 for the peer.
await_level() {
  for _ in $(seq 400); do
    grep -- "^cb Audio.OnAudioSpeakerCurrentLevel 20407 $2 " "$work/$1.out" 2>/dev/null |
      awk '$NF >= 5 { found = 1 } END { exit !found }' && return 0
    sleep 0.05
  done
  echo "$1 did not hear $2" >&2
  echo "--- $1's output:" >&2
  cat "$work/$1.out" >&2
  exit 1
}

# await_channel <user> <conf_type> <oper> <from user>: waits up to 20 s until
# the stand-in has passed the user's conference channel a member operation of
# another user (3/3 an entry, 3/5 an exit).
await_channel() {
  local id=""
  for _ in $(seq 400); do
    control '{"cmd":"connections","role":"confstatus"}'
    id="$(echo "$answer" | grep -oE "\"id\":[0-9]+,\"open\":true,[^}]*\"user_id\":$1" | head -1 | grep -oE '^"id":[0-9]+' | cut -d: -f2 || true)"
    [[ -n "$id" ]] || { sleep 0.05; continue; }
    control "{\"cmd\":\"conf_delivered\",\"id\":$id}"
    if echo "$answer" | grep -q "\"conf_type\":$2,\"group_id\":800,\"oper\":$3,\"user_id\":$4}"; then
      return 0
    fi
    sleep 0.05
  done
  echo "the conference channel of $1 did not get $2/$3 of $4" >&2
  exit 1
}

# await_chat_channels <conference> <n>: waits up to 20 s until n open
# connections of the stand-in's chat role applied the conference's id.
await_chat_channels() {
  for _ in $(seq 400); do
    control '{"cmd":"connections","role":"chat"}'
    local ids n=0
    ids="$(echo "$answer" | grep -oE '"id":[0-9]+,"open":true' | grep -oE '[0-9]+' || true)"
    for id in $ids; do
      control "{\"cmd\":\"received\",\"id\":$id}"
      echo "$answer" | grep -qE "\"media_ids\":\[[^]]*\"$1\"" && n=$((n + 1))
    done
    [[ "$n" -ge "$2" ]] && return 0
    sleep 0.05
  done
  echo "the stand-in's chat role did not get $2 channels of conference $1" >&2
  exit 1
}

# client_surface <name> <fd> <surface>: asks the client what the surface
# shows now; its answer.
client_surface() {
  local asked
  asked=$(grep -c "^surface " "$work/$1.out" || true)
  echo "surface $3" >&"$2"
  for _ in $(seq 400); do
    [[ $(grep -c "^surface " "$work/$1.out" || true) -gt $asked ]] && break
    sleep 0.05
  done
  grep "^surface " "$work/$1.out" | tail -1
}
# await_picture <name> <fd> <surface> <tag>: waits up to 20 s for the surface to
# show a stamp of the tag (any tag for "-"), then for its counter to go 15
# pictures (a second) further; prints both lines.
await_picture() {
  local line="" first="" counter=""
  for _ in $(seq 400); do
    line="$(client_surface "$1" "$2" "$3")"
    first="$(echo "$line" | awk '{print $6}')"
    [[ "$first" =~ ^[0-9]+$ && ("$4" == "-" || "$(echo "$line" | awk '{print $7}')" == "$4") ]] && break
    first=""
    sleep 0.05
  done
  if [[ -z "$first" ]]; then
    echo "$1's view shows no picture of the other's camera: $line" >&2
    exit 1
  fi
  echo "  $1's view: $line"
  for _ in $(seq 400); do
    line="$(client_surface "$1" "$2" "$3")"
    counter="$(echo "$line" | awk '{print $6}')"
    [[ "$counter" =~ ^[0-9]+$ && $counter -ge $((first + 15)) ]] && break
    sleep 0.05
  done
  if ! [[ "$counter" =~ ^[0-9]+$ && $counter -ge $((first + 15)) ]]; then
    echo "$1's view of the other's camera did not advance: $line" >&2
    exit 1
  fi
  echo "  $1's view a second later: $line"
}

# Alice and bob enter the stand-in's conference 800 (alice's, she chairs it):
# each prints it entered (20101 with its description and result 0) and is
# announced on the conference's channel, which the stand-in passes to the
# other's channel. Alice leaves and comes back (her channel stayed: she is
# announced at once), then leaves for good.
echo "ConfEnter 800" >&3
await alice '^cb Conf.OnConfEnter 20101 800 [0-9]* ".*" 0$'
await alice '^cb Conf.OnConfServerConnected 20118'
echo "ConfEnter 800" >&4
await bob '^cb Conf.OnConfEnter 20101 800 [0-9]* ".*" 0$'
await_channel "$alice" 3 3 "$bob"
echo "ConfExit 800" >&3
await alice '^cb Group.OnGroupBaseInfoReport 21008 4 800 '
await_channel "$bob" 3 5 "$alice"
echo "ConfEnter 800" >&3
for _ in $(seq 400); do
  [[ "$(grep -c '^cb Conf.OnConfEnter 20101 800 ' "$work/alice.out")" -ge 2 ]] && break
  sleep 0.05
done
await_channel "$bob" 3 3 "$alice"
echo "ConfExit 800" >&3
show alice '^cb Conf\.OnConf(Enter|ServerConnected) |^cb Group\.OnGroupBaseInfoReport 21008 '
show bob '^cb Conf\.OnConf(Enter|ServerConnected) '
echo "the stand-in passed bob's announcement to alice's conference channel and alice's to bob's;" \
  "alice left the conference"

# Alice creates a conference inviting bob: he gets the invitation through
# the IM channel (21011) and enters, alice sees him come in (20102); alice
# deletes it and bob is told it ended (20104 with 204) before it goes
# (21007).
# Both choose their sound devices before they enter it, so that the
# conference's sound channel opens on them.
echo "AudioSetDefaultDevice 0 0" >&3
echo "AudioSetDefaultDevice 0 0" >&4
echo "GroupCreate 4 \"<conf subject='Demo call' starttime='0' layout='1'/>\" \"<xml><user id='$bob' nickname='Bob'/></xml>\"" >&3
await alice '^cb Conf.OnConfEnter 20101 [0-9]* [0-9]* ".*Demo call.*" 0$'
conference=$(grep -E '^cb Conf.OnConfEnter 20101 [0-9]* [0-9]* ".*Demo call.*" 0$' "$work/alice.out" | tail -1 | cut -d' ' -f4)
await bob "^cb Group.OnGroupUserInvite 21011 4 \".*id='$conference'"
echo "ConfEnter $conference" >&4
await bob "^cb Conf.OnConfEnter 20101 $conference [0-9]* \".*\" 0$"
await alice "^cb Conf.OnConfMemberEnter 20102 $conference $bob "
# Inside it, once both chat channels of the conference are open, alice
# sends a conference text that bob prints (20601).
await_chat_channels "$conference" 2
echo "ChatSendTextMessage 4 $conference 0 conf-text-1 \"hello, conference\"" >&3
await bob "^cb Chat.OnChatRecvTextMessage 20601 .*\"conf-text-1\".*hello, conference"
show bob "^cb Chat\.OnChatRecvTextMessage 20601 .*conf-text-1"
echo "alice's conference text reached bob on the conference's chat channel"
# Alice shares a file in the conference: it goes up to the stand-in's file
# store, the database records it and both print it (21018); bob downloads it
# by its URL, byte for byte what alice shared.
conf_file="$work/agenda.txt"
conf_copy="$work/bob-agenda.txt"
seq 1 200 | sed 's/^/agenda item /' >"$conf_file"
echo "FileTransUploadFile 4 $conference \"<file id='conf-file-1' name='$conf_file'/>\"" >&3
await alice "^cb FileTrans.OnGroupFileAdded 21018 4 $conference \".*id='conf-file-1'"
await bob "^cb FileTrans.OnGroupFileAdded 21018 4 $conference \".*id='conf-file-1'"
show bob "^cb FileTrans\.OnGroupFileAdded 21018 4 $conference "
url="$(grep -- "^cb FileTrans.OnGroupFileAdded 21018 4 $conference " "$work/bob.out" | head -1 |
  grep -o "url='[^']*'" | cut -d"'" -f2)"
echo "FileTransDownloadFile \"$url\" conf-file-1 \"$conf_copy\" 1" >&4
await bob "^cb FileTrans.OnFileTransEnd 21106 \"conf-file-1\""
if ! cmp -s "$conf_file" "$conf_copy"; then
  echo "bob's copy of the conference file differs from alice's" >&2
  exit 1
fi
echo "alice's conference file reached the store; bob downloaded it from $url and the copies are equal"
# Alice opens a blank whiteboard in the conference: bob's client opens it
# too (21022), gets its page 1 and the replay's begin and end, and prints
# the stroke alice appends (20202) with the same bytes.
echo "WBoardCreateBlank 4 $conference 1" >&3
await alice "^cb WBoard.OnWBoardBlankCreated 21022 4 $conference \""
board="$(grep -- "^cb WBoard.OnWBoardBlankCreated 21022 4 $conference " "$work/alice.out" | head -1 | cut -d'"' -f2)"
await bob "^cb WBoard.OnWBoardBlankCreated 21022 4 $conference \"$board\" 1$"
await bob "^cb WBoard.fnOnWBoard\\(PageListReport 20207\\|PageAdded 20205\\) \"$board\""
await bob "^cb WBoard.fnOnWBoardDataEnd 20216 \"$board\""
echo "WBoardAppendData $board 1 stroke-1 \"line 0 0 40 40\" false" >&3
await bob "^cb WBoard.fnOnWBoardDataAppend 20202 \"$board\" 1 \"stroke-1\" \"line 0 0 40 40\""
show bob "^cb WBoard\.(OnWBoardBlankCreated 21022|fnOnWBoard(PageListReport 20207|PageAdded 20205|DataBegin 20215|DataEnd 20216|DataAppend 20202) \"$board\")"
echo "alice's whiteboard opened at bob and her stroke reached him"
# Alice shares a three-page text document with save-to-server: her client
# prints it to page pictures, uploads and announces them; bob's client
# opens the share (21024) and fetches the three pages (20208), whose sizes
# the script prints and compares with alice's. Alice then lists her
# personal space, which now holds the document (20214).
cat >"$work/three-pages.fodt" <<'DOC'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
<office:body><office:text><text:p>Page one</text:p><text:p text:style-name="P1">Page two</text:p><text:p text:style-name="P1">Page three</text:p></office:text></office:body>
</office:document>
DOC
echo "WBoardCreateDocShare 4 $conference $work/three-pages.fodt true" >&3
await bob "^cb WBoard.OnWBoardDocShareCreated 21024 4 $conference \"[^\"]*\" \"three-pages.fodt\""
doc_board="$(grep -- "^cb WBoard.OnWBoardDocShareCreated 21024 4 $conference " "$work/bob.out" | head -1 | cut -d'"' -f2)"
for page in 1 2 3; do
  await alice "^cb WBoard.fnOnWBoardPageBackground 20208 \"$doc_board\" $page \"[^\"]\+\" 0$"
  await bob "^cb WBoard.fnOnWBoardPageBackground 20208 \"$doc_board\" $page \"[^\"]\+\" 0$"
done
show bob "^cb WBoard\.(OnWBoardDocShareCreated 21024|fnOnWBoardPageBackground 20208 \"$doc_board\")"
for page in 1 2 3; do
  ours="$(grep -- "^cb WBoard.fnOnWBoardPageBackground 20208 \"$doc_board\" $page " "$work/alice.out" | head -1 | cut -d'"' -f4)"
  theirs="$(grep -- "^cb WBoard.fnOnWBoardPageBackground 20208 \"$doc_board\" $page " "$work/bob.out" | head -1 | cut -d'"' -f4)"
  echo "  page $page: $(identify -format '%wx%h %m' "$theirs")"
  if ! cmp -s "$ours" "$theirs"; then
    echo "bob's page $page differs from alice's" >&2
    exit 1
  fi
done
await alice "^cb WBoard.fnOnWBoardPrintEnd 20212 \"$doc_board\" 0$"
listed=""
for _ in $(seq 100); do
  echo "WBoardEnumServerDocs" >&3
  await alice "^cb WBoard.fnOnWBoardEnumServerDocs 20214 "
  if grep -- "^cb WBoard.fnOnWBoardEnumServerDocs 20214 " "$work/alice.out" | grep -q "three-pages.fodt"; then
    listed=yes
    break
  fi
  sleep 0.1
done
if [ -z "$listed" ]; then
  echo "alice's personal space does not hold the shared document" >&2
  exit 1
fi
show alice "^cb WBoard\.fnOnWBoardEnumServerDocs 20214 .*three-pages"
echo "alice's document reached bob as three page pictures equal to hers, and her personal space keeps it"
# Alice starts a vote and answers it: bob's client opens the vote's channel
# from her notice, shows the vote once its content came (21401) and gets
# her answer (21406).
echo "VoteCreate demo-vote Lunch 2 2 \"<questions><q id='1' type='single'><o>noodles</o><o>pizza</o></q></questions>\"" >&3
await bob '^cb Vote.OnVoteCreated 21401 "demo-vote" "Lunch" 2 2 '
echo "VoteSendAnswer demo-vote \"<answers><a q='1'>noodles</a></answers>\"" >&3
await bob "^cb Vote.OnVoteRecvAnswer 21406 \"demo-vote\" $alice "
show bob '^cb Vote\.OnVote(Created 21401|RecvAnswer 21406) "demo-vote"'
echo "alice's vote reached bob with its questions, and so did her answer"
# Alice, the chair, takes the speak right: her client sends her microphone
# and tells the conference, and bob's speaker levels for her rise. Bob
# applies for the presenter role; alice grants it and both print it (20107).
echo "ConfApplyPermission 3" >&3
await alice "^cb Conf.OnConfPermissionGranted 20107 $alice 3 3"
await bob "^cb Conf.OnConfPermissionGranted 20107 $alice 3 3"
await_level bob "$alice"
echo "ConfReleasePermission 3" >&3
await bob "^cb Conf.OnConfPermissionGranted 20107 $alice 3 1"
echo "ConfApplyPermission 1" >&4
await alice "^cb Conf.OnConfPermissionApply 20106 $bob 1"
echo "ConfGrantPermission $bob 1 3" >&3
await bob "^cb Conf.OnConfPermissionGranted 20107 $bob 1 3"
await alice "^cb Conf.OnConfPermissionGranted 20107 $bob 1 3"
show alice "^cb Conf\.OnConfPermission(Apply 20106 $bob|Granted 20107)"
show bob "^cb Conf\.OnConfPermissionGranted 20107"
echo "alice spoke in the conference and bob heard her; bob applied for the presenter role and alice granted it"
# Alice calls a SIP room system into the conference: the stand-in's gateway
# reports it ringing (1), then connected (3), and she hangs it up.
echo "SipH323GroupInvite 4 $conference 2 sip:room@example.org Room" >&3
await alice "^cb Sip.OnSipH323Invite 21026 4 $conference 2 \"sip:room@example.org\" [0-9]* 3$"
show alice "^cb Sip\.OnSipH323Invite 21026 4 $conference "
endpoint="$(grep -- "^cb Sip.OnSipH323Invite 21026 4 $conference " "$work/alice.out" | head -1 | cut -d' ' -f8)"
echo "SipH323GroupDestroy 4 $conference 2 sip:room@example.org $endpoint" >&3
echo "alice's SIP call into the conference rang and connected"
# sending_camera <user>: whether the stand-in's video relay has an open
# connection on which the user sends a camera.
sending_camera() {
  control '{"cmd":"connections","role":"video"}'
  echo "$answer" | grep -o '{[^{}]*}' | grep '"open":true' | grep '"state":1' | grep -q "\"user_id\":$1[,}]"
}
# Inside the conference bob opens alice's camera in a view: the signalling
# role opens it for him, alice's client sends it through the video relay and
# its counter advances in bob's view; bob closes the view, the last one of
# it, and alice's camera is sent no more.
echo "view 9" >&4
echo "VideoOpenDevice 4 $conference 1 $alice \"$alice:alice camera\" 9" >&4
await bob '^cb Video.OnVideoWindowSet 20508 '
conf_view=$(($(grep '^cb Video.OnVideoWindowSet 20508 ' "$work/bob.out" | tail -1 | awk '{print $NF}')))
echo "in the conference (width, height, pictures, stamp counter, tag):"
await_picture bob 4 "$conf_view" "$alice_tag"
echo "bob sees alice's camera in the conference, its counter advancing"
echo "VideoCloseDevice 4 $conference 1 $alice \"$alice:alice camera\" 9" >&4
stopped=""
for _ in $(seq 400); do
  sending_camera "$alice" || { stopped=1; break; }
  sleep 0.05
done
if [[ -z "$stopped" ]]; then
  echo "alice's camera was still sent after bob closed his view" >&2
  exit 1
fi
echo "bob closed his view and alice's camera stopped: the video relay has no stream of hers"
# Alice shares her screen with the conference: bob hears of the share
# (21028), views it like a camera and saves a snapshot of it; when she stops
# he hears that too (21029).
xsetroot -solid "#2a6fb0" 2>/dev/null || true
echo "AppShareCreate 4 $conference 0 0" >&3
await bob "^cb AppShare.OnAppShareCreated 21028 4 $conference $alice \""
conf_share="$(grep -- "^cb AppShare.OnAppShareCreated 21028 4 $conference $alice " "$work/bob.out" | head -1 | cut -d'"' -f2)"
windows=$(grep -c '^cb Video.OnVideoWindowSet 20508 ' "$work/bob.out" || true)
echo "view 10" >&4
echo "AppShareStartView 4 $conference $alice \"$conf_share\" 10" >&4
await_count bob '^cb Video.OnVideoWindowSet 20508 ' $((windows + 1))
conf_share_view=$(($(grep '^cb Video.OnVideoWindowSet 20508 ' "$work/bob.out" | tail -1 | awk '{print $NF}')))
line=""
for _ in $(seq 400); do
  line="$(client_surface bob 4 "$conf_share_view")"
  [[ "$(echo "$line" | awk '{print $5}')" =~ ^[1-9][0-9]*$ ]] && break
  line=""
  sleep 0.05
done
if [[ -z "$line" ]]; then
  echo "bob's view of alice's shared screen in the conference shows no picture" >&2
  exit 1
fi
conf_share_snapshot="$work/bob-conf-screen.bmp"
echo "VideoSnapshot 10 \"$conf_share_snapshot\"" >&4
for _ in $(seq 400); do
  [[ -s "$conf_share_snapshot" ]] && break
  sleep 0.05
done
mkdir -p "$1/screenshots/demo"
conf_share_file="$1/screenshots/demo/conf-screen-share-bob.png"
if [[ ! -s "$conf_share_snapshot" ]] || ! convert "$conf_share_snapshot" "$conf_share_file"; then
  echo "bob's snapshot of alice's shared screen was not saved" >&2
  exit 1
fi
echo "AppShareDestroy \"$conf_share\"" >&3
await bob "^cb AppShare.OnAppShareDestroyed 21029 \"$conf_share\""
show bob "^cb AppShare\.OnAppShare(Created 21028 4|Destroyed 21029)"
echo "bob watched alice's screen in the conference: $(cd "$(dirname "$conf_share_file")" && pwd)/$(basename "$conf_share_file")" \
  "($(identify -format '%wx%h' "$conf_share_file"))"
# Alice records the conference on the server for three seconds: her client
# pushes her screen with the mixed sound to the record server, stores the
# VOD at the database and announces it; bob prints the announcement (21501).
pushes=$(grep -c '^cb Record.OnRecordStatusChanged 20518 1$' "$work/alice.out" || true)
echo "RecordStartServerRecord demo-rec \"Weekly review\"" >&3
await_count alice '^cb Record.OnRecordStatusChanged 20518 1$' $((pushes + 1))
echo "sleep 3000" >&3
echo "RecordStopServerRecord" >&3
await bob "^cb Record.fnOnRecordVodAdded 21501 $conference \"<vod id='demo-rec'"
show bob "^cb Record\.fnOnRecordVodAdded 21501 $conference "
kill -QUIT "$rtmp_pid" 2>/dev/null || true
wait "$rtmp_pid" 2>/dev/null || true
rtmp_pid=""
streams="$(ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate \
  -of compact=nokey=0:print_section=0 "$work/rtmp/demo-rec.flv" 2>/dev/null | tr '\n' ' ')"
echo "the server's recording as ffprobe reads it: $streams"
if [[ "$streams" != *"codec_name=h264"* || "$streams" != *"codec_name=aac"* ]]; then
  echo "the server's recording is not H.264 and AAC" >&2
  exit 1
fi
echo "GroupDestroy 4 $conference" >&3
await bob "^cb Group.OnGroupDestroyed 21007 4 $conference "
show alice "^cb Conf\.OnConf(Enter 20101 $conference|MemberEnter 20102 $conference)|^cb Group\.OnGroupDestroyed 21007 4 $conference "
show bob "^cb Group\.OnGroupUserInvite 21011 |^cb Conf\.OnConf(Enter 20101 $conference|Kicked 20104)|^cb Group\.OnGroupDestroyed 21007 4 $conference "
grep -A1000 "^cb Conf.OnConfEnter 20101 $conference " "$work/bob.out" | grep -q '^cb Conf.OnConfKicked 20104 204$' || {
  echo "bob was not told that conference $conference ended" >&2
  exit 1
}
echo "alice created conference $conference, bob was invited and came in, alice deleted it"

# Alice calls bob; bob accepts; alice's tone arrives at bob's speaker.
echo "AudioSetDefaultDevice 0 0" >&3
echo "AudioSetDefaultDevice 0 0" >&4
echo "AudioInviteChat demo-call $bob" >&3
await bob "^cb Audio.OnAudioChatInvite 20401 \"demo-call\" $alice"
echo "AudioAcceptChat demo-call $alice" >&4
await alice "^cb Audio.OnAudioChatAccepted 20402 \"demo-call\" $bob"
await bob "^cb Audio.OnAudioChating 20405 \"demo-call\" $alice"
await_level bob "$alice"
echo "AudioCloseChat demo-call $bob" >&3
await bob "^cb Audio.OnAudioChatClosed 20404 \"demo-call\" $alice"
show alice '^cb Audio\.OnAudioChat'
show bob '^cb Audio\.OnAudioChat'
echo "bob's speaker levels for alice during the call:"
grep -- "^cb Audio.OnAudioSpeakerCurrentLevel 20407 $alice " "$work/bob.out" | awk '{ print $NF }' |
  head -30 | tr '\n' ' ' | sed 's/^/  /'
echo
echo "bob's speaker file: $(wc -c <"$work/bob.speaker.raw") bytes," \
  "$(sox $raw "$work/bob.speaker.raw" -n stat 2>&1 | grep -i 'maximum amplitude' | tr -s ' ')"

# Alice calls bob with video; bob accepts. Each opens the other's camera in a
# view: the pictures travel through the stand-in's video relay, and the
# stamp's counter advances in the other's view. Alice puts a caption on her
# camera; bob saves his view, caption and all, as a picture.
echo "VideoSetDefaultDevice \"$alice:alice camera\"" >&3
echo "VideoSetDefaultDevice \"$bob:bob camera\"" >&4
echo "VideoInviteChat demo-video $bob \"$bob:bob camera\"" >&3
await bob "^cb Video.OnVideoChatInvite 20503 \"demo-video\" $alice"
echo "VideoAcceptChat demo-video $alice \"$alice:alice camera\"" >&4
await alice "^cb Video.OnVideoChating 20506 \"demo-video\" $bob"
await bob "^cb Video.OnVideoChating 20506 \"demo-video\" $alice"
echo "view 8" >&3
echo "view 8" >&4
echo "VideoOpenDevice 1 0 0 $bob \"$bob:bob camera\" 8" >&3
echo "VideoOpenDevice 1 0 0 $alice \"$alice:alice camera\" 8" >&4
await_count alice '^cb Video.OnVideoWindowSet 20508 ' 3
await_count bob '^cb Video.OnVideoWindowSet 20508 ' 2
alice_view=$(($(grep '^cb Video.OnVideoWindowSet 20508 ' "$work/alice.out" | tail -1 | awk '{print $NF}')))
bob_view=$(($(grep '^cb Video.OnVideoWindowSet 20508 ' "$work/bob.out" | tail -1 | awk '{print $NF}')))
echo "in the video call (width, height, pictures, stamp counter, tag):"
await_picture bob 4 "$bob_view" "$alice_tag"
await_picture alice 3 "$alice_view" -
echo "bob sees alice's camera (tag $alice_tag, as in her preview) and alice sees bob's, both advancing"
# Alice puts a caption on her camera, at the foot of the picture (the stamp
# in its top half stays readable); bob's view goes on with it.
caption_xml="<xml align='0' bgclear='0' bgcolor='00d17b0a' direction='0' ftchset='0' ftcolor='00ffffff'"
caption_xml+=" fth='16' ftita='0' ftname='Arial' ftstrik='0' ftunder='0' ftwei='700' h='9' roll='0' speed='1' y='100'/>"
echo "VideoEnableText \"$alice:alice camera\" 1 \"Alice in the demo\" \"$caption_xml\"" >&3
await_picture bob 4 "$bob_view" "$alice_tag"
snapshot="$work/bob-snapshot.bmp"
echo "VideoSnapshot 8 \"$snapshot\"" >&4
for _ in $(seq 400); do
  [[ -s "$snapshot" ]] && break
  sleep 0.05
done
picture_file="$1/screenshots/demo/video-call-bob.png"
mkdir -p "$(dirname "$picture_file")"
if [[ ! -s "$snapshot" ]] || ! convert "$snapshot" "$picture_file"; then
  echo "bob's snapshot of alice's picture was not saved" >&2
  exit 1
fi
echo "bob saved alice's picture: $(cd "$(dirname "$picture_file")" && pwd)/$(basename "$picture_file")" \
  "($(identify -format '%wx%h' "$picture_file"))"
# The caption's band, blue (RGB 10, 123, 209) under white letters, fills
# the foot of bob's picture.
band=$(convert "$picture_file" -gravity south -crop 100%x3%+0+0 +repage -scale '1x1!' \
  -format '%[fx:int(255*r)] %[fx:int(255*b)]' info:)
if ! [[ "$band" =~ ^([0-9]+)\ ([0-9]+)$ ]] || ((BASH_REMATCH[2] < BASH_REMATCH[1] + 80)); then
  echo "bob's picture shows no caption at its foot (red, blue: $band)" >&2
  exit 1
fi
echo "bob's picture shows alice's caption at its foot (red, blue: $band)"
echo "VideoDisableText \"$alice:alice camera\" 1" >&3
# Alice's camera is a Sony D70 on COM1, and she lets others steer it; bob
# sends it "UpFast" (6) through the call's connection, and her camera's line
# gets the model's nine bytes.
echo "VideoCamCtrlSetType \"$alice:alice camera\" 2 1" >&3
await alice '^cb Video.OnVideoCamCtrlSetTypeResult 20521 1 0'
echo "VideoCamCtrlSetRemotePtz \"$alice:alice camera\" 1" >&3
await alice '^cb Video.OnVideoCamCtrlPresetsReport 20519 '
show alice '^cb Video\.OnVideoCamCtrl'
echo "VideoCamCtrlSendCommand \"$alice:alice camera\" 6 0" >&4
if ! wait "$ptz_pid"; then
  echo "bob's command did not reach alice's camera line: $(cat "$work/ptz.out")" >&2
  exit 1
fi
line_bytes="$(cat "$work/ptz.out")"
if [[ "$line_bytes" != "81 01 06 01 18 17 03 01 FF" ]]; then
  echo "alice's camera line got other bytes than \"UpFast\": $line_bytes" >&2
  exit 1
fi
echo "bob's \"UpFast\" reached alice's camera line: $line_bytes"
echo "VideoCloseChat demo-video $bob \"$bob:bob camera\"" >&3
await bob "^cb Video.OnVideoChatClosed 20507 \"demo-video\" $alice"
show alice '^cb Video\.OnVideoChat'
show bob '^cb Video\.OnVideoChat'

# Alice shares her screen with bob: bob asks to see it, alice accepts, her
# video module captures the screen as the device "<alice>:screencapture" and
# bob opens it in a view like a camera; bob saves a snapshot of it.
xsetroot -solid "#2a6fb0" 2>/dev/null || true
echo "AppShareInviteChat demo-share $alice $alice 5" >&4
await alice '^cb AppShare.OnAppShareChatInvite 20901 "demo-share" '
echo "AppShareAcceptChat demo-share 0" >&3
await bob "^cb AppShare.OnAppShareCreated 21028 0 0 $alice \"$alice:screencapture\""
windows=$(grep -c '^cb Video.OnVideoWindowSet 20508 ' "$work/bob.out" || true)
echo "view 9" >&4
echo "VideoOpenDevice 1 0 0 $alice \"$alice:screencapture\" 9" >&4
await_count bob '^cb Video.OnVideoWindowSet 20508 ' $((windows + 1))
share_view=$(($(grep '^cb Video.OnVideoWindowSet 20508 ' "$work/bob.out" | tail -1 | awk '{print $NF}')))
line=""
for _ in $(seq 400); do
  line="$(client_surface bob 4 "$share_view")"
  [[ "$(echo "$line" | awk '{print $5}')" =~ ^[1-9][0-9]*$ ]] && break
  line=""
  sleep 0.05
done
if [[ -z "$line" ]]; then
  echo "bob's view of alice's screen shows no picture" >&2
  exit 1
fi
echo "bob sees alice's screen (surface, width, height, pictures): $(echo "$line" | awk '{print $2, $3, $4, $5}')"
share_snapshot="$work/bob-screen.bmp"
echo "VideoSnapshot 9 \"$share_snapshot\"" >&4
for _ in $(seq 400); do
  [[ -s "$share_snapshot" ]] && break
  sleep 0.05
done
share_file="$1/screenshots/demo/screen-share-bob.png"
if [[ ! -s "$share_snapshot" ]] || ! convert "$share_snapshot" "$share_file"; then
  echo "bob's snapshot of alice's screen was not saved" >&2
  exit 1
fi
echo "bob saved alice's screen: $(cd "$(dirname "$share_file")" && pwd)/$(basename "$share_file")" \
  "($(identify -format '%wx%h' "$share_file"))"
echo "VideoCloseDevice 1 0 0 $alice \"$alice:screencapture\" 9" >&4
echo "AppShareCloseChat demo-share" >&4
await alice '^cb AppShare.OnAppShareChatClosed 20904 "demo-share"'

# Alice records five seconds of her screen with the mixed sound into her
# recording folder; the file's streams as ffprobe reads them, and its first
# picture.
mkdir -p "$work/records"
echo "RecordSetRecordSettings \"<xml recpath='$work/records' recfps='10' recbps='12'/>\"" >&3
records=$(grep -c '^cb Record.OnRecordStatusChanged 20518 1$' "$work/alice.out" || true)
echo "RecordStartLocalRecord" >&3
# (The GUI's callback of 20518 carries the state alone.)
await_count alice '^cb Record.OnRecordStatusChanged 20518 1$' $((records + 1))
echo "sleep 5000" >&3
echo "RecordStopLocalRecord" >&3
await alice "^cb Record.OnLocalRecordStopResult 20524 \"$work/records\" 1$"
show alice '^cb Record\.'
recording="$(find "$work/records" -name '*.mp4' | head -1)"
streams="$(ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate:format=duration \
  -of compact=nokey=0:print_section=0 "$recording" 2>/dev/null | tr '\n' ' ')"
echo "alice's recording as ffprobe reads it: $streams"
if [[ "$streams" != *"codec_name=h264"* || "$streams" != *"codec_name=aac"* ]]; then
  echo "alice's recording is not H.264 and AAC" >&2
  exit 1
fi
recording_file="$1/screenshots/demo/local-recording.png"
if ! ffmpeg -nostdin -loglevel error -y -i "$recording" -frames:v 1 "$recording_file"; then
  echo "the recording's first picture was not saved" >&2
  exit 1
fi
echo "its first picture: $(cd "$(dirname "$recording_file")" && pwd)/$(basename "$recording_file")" \
  "($(identify -format '%wx%h' "$recording_file"))"

# Alice records a one-second voice message from her tone and plays it back.
echo "AudioStartRecord demo-voice-1" >&3
await alice '^cb Audio.OnAudioRecordStart 20414 "demo-voice-1" 0'
echo "sleep 1000" >&3
echo "AudioStopRecord demo-voice-1" >&3
await alice '^cb Audio.OnAudioRecordStop 20415 "demo-voice-1" "[^"]*" 0'
voice="$(grep -- '^cb Audio.OnAudioRecordStop 20415 "demo-voice-1"' "$work/alice.out" | head -1 | cut -d'"' -f4)"
echo "AudioStartPlay \"$voice\" 7" >&3
await alice "^cb Audio.OnAudioPlayStop 20417 \"$voice\" 7 "
show alice '^cb Audio\.OnAudio(Record|Play)'
format="$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels:format=duration \
  -of compact=nokey=0:print_section=0 "$voice" | tr '\n' ' ')"
echo "alice's voice message as ffprobe reads it: $format"
if [[ "$format" != *"codec_name=mp3|sample_rate=16000|channels=1"* ]] ||
  ! grep -q -- "^cb Audio.OnAudioPlayStop 20417 \"$voice\" 7 0$" "$work/alice.out"; then
  echo "alice's voice message was not recorded or did not play to its end" >&2
  exit 1
fi

# Alice's client checks her mailbox: started (0), then one report with both
# headers of her inbox, newest first.
echo "EmailStartDetect 0 127.0.0.1 $imap alice alice-mail-pw 1 60 5" >&3
await alice '^cb Email.OnEmailStartDetect 21301 0$'
await alice '^cb Email.OnEmailReport 21303 '
show alice '^cb Email\.OnEmail'
report="$(grep -- '^cb Email.OnEmailReport 21303 ' "$work/alice.out" | head -1)"
if [[ "$report" != *"subject='会议通知：明天上午十点'"* || "$report" != *"subject='Quarterly figures'"* ]]; then
  echo "alice's mail report lacks a header of her inbox" >&2
  exit 1
fi
echo "EmailStopDetect" >&3
await alice '^cb Email.OnEmailStopDetect 21302 0$'
echo "alice's client reported both messages of her mailbox"

# Alice's client asks the update server: it announces $announced, so the
# client downloads the setup file into its update folder (in her work folder,
# which the login named) and says where it is. Nothing runs it.
echo "UpdateStartCheck" >&3
await alice "^cb Update.OnUpdateNewVersionFound 20011 \"$work/alice/[^\"/]*/update/Setup.bin\" \"\"$"
echo "UpdateStopCheck" >&3
updates="$(grep -- '^cb Update.OnUpdateNewVersionFound 20011 ' "$work/alice.out" | head -1 | cut -d'"' -f2)"
updates="${updates%/Setup.bin}"
show alice '^cb Update\.'
ends="$(grep -c -- '^cb Update.OnUpdateDownloadEnd 20015 0$' "$work/alice.out" || true)"
size="$(wc -c <"$work/update-site/Setup.bin")"
if [[ "$ends" != 2 ]] || ! grep -q -- "^cb Update.OnUpdateDownloadBegin 20013 $size$" "$work/alice.out" ||
  ! grep -q -- "^cb Update.OnUpdateDownloadProgress 20014 $size$" "$work/alice.out" ||
  ! cmp -s "$work/update-site/Setup.bin" "$updates/Setup.bin" ||
  [[ "$(head -1 "$updates/Setup.bin.version")" != "$announced" ]]; then
  echo "alice's client did not download the announced setup file as it should" >&2
  exit 1
fi
if runs_from "$updates/" || [[ -e "$work/setup-was-run" ]]; then
  echo "something runs from alice's update folder" >&2
  exit 1
fi
echo "alice's client downloaded the setup file of version $announced to $updates/Setup.bin" \
  "($size bytes, equal to the served one); no process runs from $updates/ (ps)"

echo "quit" >&4
await alice "^cb Im.OnImUserStatusReport 20007 $bob [0-9]* 0 "
echo "bob quit; alice sees bob offline:"
grep -- "^cb Im.OnImUserStatusReport 20007 $bob [0-9]* 0 " "$work/alice.out" | sed 's/^/  /' || true

echo "quit" >&3
exec 3>&- 4>&-
# Up to 20 s each; one that hangs is left to cleanup, which kills it.
for pid in "${driver_pids[@]}"; do
  for _ in $(seq 400); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "a client did not quit" >&2
    exit 1
  fi
  wait "$pid" || true
done
driver_pids=()
echo "both clients quit"
