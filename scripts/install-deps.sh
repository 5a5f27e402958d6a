#!/usr/bin/env bash
# Installs every Debian package the project builds, tests or runs with.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev lld time
  # the layout check of scripts/check-format.sh
  clang-format
  # llvm-symbolizer: file and line in the reports of clang's sanitizers
  llvm
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  libexpat1-dev uuid-dev libssl-dev zlib1g-dev libsqlite3-dev gsoap libgsoap-dev
  # the GIF writer's encoder and quantiser
  libgif-dev
  # the JSON of the stand-in's control lines
  nlohmann-json3-dev
  protobuf-compiler libprotobuf-dev libasio-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  # the video engine's cameras: FFmpeg's V4L2 and test-source inputs, and
  # udev's news of cameras plugged in and out
  libavdevice-dev libudev-dev
  # the video benchmark's filter graph beside the engine's image filters
  libavfilter-dev
  # the video engine's title texts: glyphs, faces, and a face that stands
  # in for "Arial"
  libfreetype-dev libfontconfig-dev fonts-liberation2
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev
  # the pinyin dictionary's source and its build tool
  unicode-data libbz2-dev
  # the audio term: devices, voice codec, voice processing
  libsdl2-dev libopus-dev libspeexdsp-dev
  # voice messages: MP3 encoding and decoding
  libmp3lame-dev libmpg123-dev
  # Qt's own translations (message box buttons, edit menus, common dialogs)
  qt6-translations-l10n
  # the icon theme whose pictures scripts/import-icons.sh copies into data/Images
  breeze-icon-theme
  # test sound: tones and speech for the audio term
  sox espeak-ng
  # the mail library's client (IMAP and POP3 with TLS)
  libcurl4-openssl-dev
  # real peers for loopback tests
  dovecot-imapd dovecot-pop3d ffmpeg nginx-light libnginx-mod-rtmp libxml2-utils tinyproxy locales coturn fonts-wqy-microhei
  # the cipher tool the encrypted-file tests compare with
  openssl
  # the database templates and the compressed contents of the local-storage tests
  sqlite3 python3
  # the HTTP client the file-transfer benchmark downloads with beside Palvo
  curl
  # QR codes of the user card, the reader its tests decode them with, and the
  # colour emoji the shipped emoticons are drawn from
  libqrencode-dev zbar-tools fonts-noto-color-emoji
  # the fixed font of the row-painting tests, and the private session bus of
  # the file-manager test
  fonts-dejavu-core dbus
  # the X server and the pointer driver of the X11 drag check
  xvfb xdotool
  # the desktop of the GUI's end-to-end tests and demo: window manager,
  # system tray, X tools (xprop, xwininfo), screenshots (import), xvfb-run's
  # authority file, Qt's X11 platform plugin, xdg-open (the file manager's
  # door), and Xlib for the selection query of the X session helper
  openbox trayer x11-utils imagemagick xauth qt6-qpa-plugins xdg-utils libx11-dev
  # the LibreOffice SDK: the live presentation viewer's UNO headers (cppumaker) and libraries
  libreoffice-dev
  # the video engine's screen capture: X shared memory and the monitor list,
  # and xrandr (with xsetroot) to split and paint a test screen
  libxext-dev libxrandr-dev x11-xserver-utils
  # global hot keys: key grabs on X11 and the keyboard map
  libxcb1-dev libxcb-keysyms1-dev
  # remote control on the host: key, pointer and button injection (XTest)
  libxtst-dev
  # document conversion: LibreOffice's word processor, spreadsheet and
  # presentation parts (not the -nogui variants, which conflict with
  # libreoffice-core, whose X11 plug-in the live viewer's slide show needs),
  # poppler for PDF pages, libturbojpeg for page JPEGs, libzip for the
  # presentations' OOXML; for the tests and the benchmark pdftoppm, cjpeg
  # and file
  libreoffice-writer libreoffice-calc libreoffice-impress libpoppler-cpp-dev libturbojpeg0-dev libzip-dev
  poppler-utils libjpeg-turbo-progs file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
