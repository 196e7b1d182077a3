#!/usr/bin/env bash
# Installs every Debian package the project needs (build, tests, headless rig), and
# any further packages named as arguments (scripts/bench.sh asks for other readers).
# Idempotent: only missing packages are fetched, so a second run is quick.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxkbcommon-dev
  libxcb1-dev libxcb-xfixes0-dev libxcb-sync-dev libxcb-screensaver0-dev libuchardet-dev libicu-dev libxxhash-dev
  libminizip-dev zlib1g-dev libzstd-dev libsqlite3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # headless rig for the windows and the end-to-end tests
  xvfb xauth openbox trayer xdotool wmctrl x11-utils x11-xserver-utils imagemagick
  dbus dbus-x11 systemd python3 python3-dbus python3-gi
  # controls found by their accessible names (AT-SPI)
  at-spi2-core python3-pyatspi
  # private mount namespaces and fewer capabilities (unshare, nsenter, setpriv, mount)
  util-linux mount
  # the package check of the test command
  lintian
  # real tray hosts of today's desktops (StatusNotifierItem), for the end-to-end tests
  lxqt-panel xfce4-panel xfconf
  # the window managers and desktops the end-to-end tests run under: KWin, GNOME Shell
  # on X11, sway with Xwayland (and a virtual keyboard to type with there), weston
  kwin-x11 gnome-shell sway xwayland wtype weston
  # Qt's own texts (buttons, choosers) in the interface languages
  qt6-translations-l10n
  fonts-dejavu-core fonts-wqy-microhei
  # speech: Qt TextToSpeech (its header needs the declarative headers on Debian 12), the
  # speech service's plugin, the service and its offline voices
  qt6-speech-dev qt6-declarative-dev qt6-speech-speechd-plugin speech-dispatcher
  speech-dispatcher-espeak-ng
  # the service's client library header (the card opens the library only once speech is on)
  libspeechd-dev
  # the language identifier that tells a list's languages, and its fingerprints
  libexttextcat-dev libexttextcat-data
  # reading the card's text back from a screenshot (OCR), Russian and English
  tesseract-ocr tesseract-ocr-rus tesseract-ocr-eng
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
