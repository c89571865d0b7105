#!/usr/bin/env bash
# Developer entry point: ./dev.sh deps | build [preset] | test | demo | package | bench-client
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config clang-format
  libgloox-dev libcurl4-gnutls-dev libssh2-1-dev libsqlite3-dev sqlite3 libjsoncpp-dev libpugixml-dev zlib1g-dev
  libsodium-dev libcpp-httplib-dev libcanberra-dev libxcb1-dev libxcb-keysyms1-dev
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev
  prosody openssl curl python3 xvfb xauth fonts-wqy-microhei
  qt6-wayland qt6-wayland-dev weston dbus python3-dbus python3-gi openbox trayer x11-utils xdotool wmctrl
  chromium firefox-esr nodejs
  gnome-keyring libsecret-1-dev libsecret-tools
  at-spi2-core python3-pyatspi
  dpkg-dev file lintian apt-utils gnupg gpgv
)

# The npm packages of the browser tests, installed from the committed lock file.
NPM_FOLDERS=(control/browser-test)

npm_deps() {
  local folder
  # Debian's own nodejs comes without npm; the NodeSource build carries it.
  command -v npm >/dev/null || install_packages npm
  for folder in "${NPM_FOLDERS[@]}"; do
    if [ ! -f "$folder/node_modules/.package-lock.json" ] ||
      [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
      (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
    fi
  done
}

deps() {
  apt_deps
  npm_deps
}

apt_deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    install_packages "${missing[@]}"
  fi
}

install_packages() {
  echo "Installing: $*"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@" >/dev/null
}

# The programs whose tests carry the label "unit": all that the sanitizer run builds.
UNIT_TEST_TARGETS=(
  common_tests platform_tests platform_com_tests web_http_tests settings_tests chat_tests
  store_tests im_tests web_tests controllers_tests updater_tests control_tests
)

# Work trees side by side share compiler output (paths below the parent folder compare equal).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}" CCACHE_NOHASHDIR=1

build() {
  local preset="${1:-default}"
  shift || true
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" "$@"
}

run_tests() {
  local preset="${1:-default}"
  shift || true
  ctest --preset "$preset" -j "$(nproc)" "$@"
}

# CPack's DEB generator on the default build; the package lands in build/default/package/,
# its signed apt repository in build/default/package/update-area/debian/.
package() {
  rm -f build/default/package/*.deb
  (cd build/default && cpack --config CPackConfig.cmake)
  lintian --fail-on error build/default/package/*.deb
}

case "${1:-}" in
  deps) deps ;;
  build) deps; build "${2:-default}" ;;
  test)
    deps
    build default
    run_tests default
    ;;
  asan-test)
    deps
    build asan --target "${UNIT_TEST_TARGETS[@]}"
    run_tests asan -L unit
    ;;
  fuzz) deps; build fuzz ;;
  fuzz-run)
    deps
    build fuzz
    shift
    tools/fuzz-run.sh "${@:-60}"
    ;;
  demo)
    if [ -x tools/demo.sh ]; then
      deps; build default; exec tools/demo.sh
    fi
    echo "The demo is not there yet." >&2
    exit 1
    ;;
  package)
    # The Debian package of the default build, checked by lintian.
    deps; build default; package
    ;;
  bench-client)
    # The client on an Xvfb against the stand-in, paired with a bare library client.
    deps; build default; shift; exec bench/client_bench.py --build build/default "$@"
    ;;
  *)
    echo "usage: $0 deps | build [default|asan|fuzz] | test | asan-test | fuzz | fuzz-run [seconds] [target…] | demo | package | bench-client" >&2
    exit 2
    ;;
esac
