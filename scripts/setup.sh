#!/usr/bin/env bash
# Installs what is missing (Debian packages, the UI's npm packages) and builds
# everything into build/. Safe to run again: it does only what is needed.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config git
  libsqlite3-dev nlohmann-json3-dev libbrotli-dev libgtest-dev libcpp-httplib-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  nodejs npm
  python3 xvfb xauth x11-apps xdotool imagemagick librsvg2-bin
  python3-gi gir1.2-atspi-2.0 dbus-daemon at-spi2-core x11-utils openbox wmctrl
  chromium poppler-utils fonts-noto-cjk fonts-noto-color-emoji fontconfig
  clang-14 libclang-rt-14-dev clang-format-14
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm may come from outside Debian; keep those when they work.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Pages and prints ask for "Malgun Gothic"; on Linux that is Noto Sans CJK KR.
FONTCONF=/etc/fonts/conf.d/60-selvane-malgun.conf
if [ ! -f "$FONTCONF" ] && [ -w /etc/fonts/conf.d ]; then
  cat > "$FONTCONF" <<'XML'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>Malgun Gothic</family>
    <prefer><family>Noto Sans CJK KR</family></prefer>
  </alias>
</fontconfig>
XML
  fc-cache -f >/dev/null 2>&1 || true
fi

# The UI's packages, pinned by the lock file.
if [ ! -d frontend/node_modules ] || [ frontend/package-lock.json -nt frontend/node_modules/.package-lock.json ]; then
  (cd frontend && npm ci --no-audit --no-fund)
fi

cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
