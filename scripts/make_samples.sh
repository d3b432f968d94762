#!/usr/bin/env bash
# Renders the sample pages of samples/ (1-bit PNG) and samples/samples.list
# from Debian's Noto CJK fonts with scripts/make_samples.cpp. The pages are
# committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/ensure-packages.sh
ensure_packages g++ pkg-config libfreetype-dev libleptonica-dev fonts-noto-cjk

font_dir=/usr/share/fonts/opentype/noto
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++17 -O2 -Wall -Wextra scripts/make_samples.cpp -o "$work/make_samples" \
  $(pkg-config --cflags --libs freetype2 lept)
mkdir -p samples
"$work/make_samples" "$font_dir" samples
ls -l samples
