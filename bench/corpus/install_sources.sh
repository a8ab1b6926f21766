#!/usr/bin/env bash
# Installs what make_corpus.py and run_corpus.sh need (Debian 12, as root or with sudo): OpenCV's and PIL's Python
# modules, the picture packages, the packages whose manuals give the text pages, pdftoppm and bc.
set -eu
packages=(python3-opencv python3-pil python3-numpy poppler-utils bc fonts-dejavu-core
  plasma-workspace-wallpapers gnome-backgrounds mate-backgrounds desktop-base gimp-data python3-skimage
  valgrind gnucobol3 nettle-dev bzip2-doc fontconfig libtasn1-doc shared-mime-info)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
