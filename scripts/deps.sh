#!/usr/bin/env bash
# Installs the Debian packages VEMBA32 needs to build, run and test.
# As root it runs apt-get itself; otherwise it prints the line to run.
set -euo pipefail

BUILD_PKGS=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev qt6-multimedia-dev qt6-qpa-plugins libgl-dev libfontconfig-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio espeak-ng
  fonts-liberation fonts-dejavu-core)
TEST_PKGS=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  ngircd dante-server socat netcat-openbsd dbus python3 python3-dbus python3-gi libglib2.0-bin
  weechat-headless weechat-plugins irssi tmux clang-format
  lua5.4 nginx-light fingerd finger poppler-utils pulseaudio pulseaudio-utils)

case "${1:-run}" in
  run) WANT=("${BUILD_PKGS[@]}") ;;
  test) WANT=("${BUILD_PKGS[@]}" "${TEST_PKGS[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${WANT[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
# Debian starts some daemons on install; the tests start their own.
for svc in ngircd danted; do
  if command -v service >/dev/null 2>&1; then service "$svc" stop >/dev/null 2>&1 || true; fi
done
