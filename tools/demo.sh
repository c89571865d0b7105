#!/usr/bin/env bash
# The demo: the site stand-in with its XMPP server, and the client in a program folder of
# its own under the build tree, with the demo account saved and automatic connection on,
# so the member is logged in within seconds. Ctrl+C stops everything.
#
# Without a display the client runs offscreen and saves screenshots of its main window
# into the demo folder's screenshots/.
#
#   tools/demo.sh [build folder]      (./dev.sh demo builds the default preset first)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/default}"
bin="$build/bin"
demo="$build/demo"
for program in lumora_talk veloria-devsite; do
  if [ ! -x "$bin/$program" ]; then
    echo "demo: $bin/$program is missing; build first (./dev.sh build)" >&2
    exit 1
  fi
done

# A fresh program folder: the binaries and dist/ as the build laid them out.
rm -rf "$demo"
mkdir -p "$demo"
cp -r "$bin/." "$demo/"

site_pid=""
client_pid=""
stop() {
  trap - INT TERM EXIT
  [ -n "$client_pid" ] && kill -TERM "$client_pid" 2>/dev/null && wait "$client_pid" 2>/dev/null
  [ -n "$site_pid" ] && kill -TERM "$site_pid" 2>/dev/null && wait "$site_pid" 2>/dev/null
  echo "demo: stopped"
}
trap stop INT TERM EXIT

"$demo/veloria-devsite" --program-folder "$demo" --save-demo-account --quiet \
  >"$demo/devsite.log" 2>&1 &
site_pid=$!
# The stand-in writes hosts.map once it and its prosody are listening.
for _ in $(seq 100); do
  [ -f "$demo/hosts.map" ] && [ -f "$demo/setup.ini" ] && break
  kill -0 "$site_pid" 2>/dev/null || { cat "$demo/devsite.log" >&2; exit 1; }
  sleep 0.1
done
cat "$demo/devsite.log"
web_port=$(sed -n 's/^www\.veloria\.com:80 = 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$demo/hosts.map")
echo "demo: the site's desktop-client page is http://www.veloria.com:$web_port/?page=desktop_client"
echo "      to open it with the extension: $demo/parlo-host --install, then"
echo "      chromium --load-extension=$PWD/control/extension \\"
echo "        --host-resolver-rules='MAP *.veloria.com 127.0.0.1' <that address>"

client_args=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display here, so the client runs offscreen;"
  echo "      screenshots of its window go to $demo/screenshots/"
  export QT_QPA_PLATFORM=offscreen
  client_args+=(--screenshot-dir "$demo/screenshots")
fi
echo "demo: starting the client in $demo (Ctrl+C stops everything)"
LUMORA_DEBUG=1 "$demo/lumora_talk" "${client_args[@]}" &
client_pid=$!
wait "$client_pid" || true
client_pid=""
