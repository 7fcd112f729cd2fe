#!/usr/bin/env bash
# Installs what the build, the programs and the tests need, from Debian's packages.
# As root it installs what is missing; otherwise it names what to install and stops.
set -euo pipefail

packages=(g++ cmake make libgtest-dev googletest libbenchmark-dev libfmt-dev clang libclang-rt-dev
          gnuplot-nox fonts-liberation g++-mingw-w64-i686 imagemagick
          util-linux file doxygen)
i386_packages=(wine wine32:i386)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
wine_missing=0
if ! command -v wine >/dev/null 2>&1 || ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
  wine_missing=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $wine_missing -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: please install as root: apt-get install ${missing[*]}" >&2
  [ $wine_missing -eq 1 ] && echo "setup: and: dpkg --add-architecture i386 && apt-get update && apt-get install ${i386_packages[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ $wine_missing -eq 1 ]; then
  dpkg --add-architecture i386
fi
apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ $wine_missing -eq 1 ]; then
  apt-get install -y -q "${i386_packages[@]}"
fi
