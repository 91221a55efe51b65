#!/usr/bin/env bash
# Builds the Debian package, unpacks it as dpkg would install it (in a private mount namespace, so /opt/nerio
# is the package's own and nothing on this machine changes), and starts the installed program with no Java
# on PATH and no JAVA_HOME. Passes when the agent becomes ready from the bundled runtime with its class-data
# archive mapped, and the package's metadata is sound.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/lib/common.sh"
. "$root/packaging/lib.sh"

passed=0 failed=0
check() {  # check "what" command...
  local what="$1"; shift
  if "$@"; then passed=$((passed + 1)); log "ok: $what"; else failed=$((failed + 1)); log "FAILED: $what"; fi
}

deb="$("$root/packaging/build-deb.sh" | tail -1)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -f "$deb" Depends > "$work/depends"

no_sound_dependency() { ! grep -q 'libasound' "$work/depends"; }
no_java_dependency() { ! grep -Eq '(^|[ ,])(openjdk-|default-j|java[0-9]*-runtime|[a-z0-9-]*-jre)' "$work/depends"; }
webkit_dependency() { grep -q 'libwebkit2gtk-4.1-0' "$work/depends"; }
desktop_entry() {
  local entry="$work/root/usr/share/applications/io.nerio.desktop.desktop"
  grep -qx 'Exec=nerio' "$entry" && grep -qx 'Icon=io.nerio.desktop' "$entry" &&
    [ "$(readlink "$work/root/usr/bin/nerio")" = /opt/nerio/bin/nerio ] &&
    for size in 32x32 128x128 256x256; do
      [ -s "$work/root/usr/share/icons/hicolor/$size/apps/io.nerio.desktop.png" ] || return 1
    done
}
check "the package depends on no Java" no_java_dependency
check "the package depends on Debian's WebKitGTK 4.1" webkit_dependency
check "the package depends on no sound library" no_sound_dependency
check "desktop entry, icons and the program on PATH" desktop_entry

# The installed program, started as a user would, but with nothing Java-like around it. XDG_DATA_HOME is unset,
# so the data folder comes from $HOME, which is not the account's home.
run_installed() {
  local home="$work/home" empty="$work/empty-path" out="$work/shell.out"
  mkdir -p "$home" "$empty"
  env -i DISPLAY="$DISPLAY" HOME="$home" XDG_STATE_HOME="$home/state" \
    XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" PATH="$empty" NO_AT_BRIDGE=1 \
    /opt/nerio/bin/nerio >"$out" 2>"$work/shell.err" &
  local shell=$! pid="" ready=""
  for _ in $(seq 1 600); do
    ready="$(sed -n 's/^\[agent\] ready on \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$out")"
    [ -n "$ready" ] && break
    kill -0 "$shell" 2>/dev/null || break
    sleep 0.1
  done
  pid="$(sed -n 's/^\[agent\] started (pid \([0-9]*\)).*/\1/p' "$out" | tail -1)"
  local ok=0
  if [ -z "$ready" ] || [ -z "$pid" ]; then
    log "the agent did not become ready; shell output:"; cat "$out" "$work/shell.err" >&2
    ok=1
  else
    [ "$(readlink "/proc/$pid/exe")" = /opt/nerio/lib/nerio/agent/runtime/bin/java ] ||
      { log "the agent runs $(readlink "/proc/$pid/exe")"; ok=1; }
    grep -q 'nerio-agent.jsa' "/proc/$pid/maps" || { log "the agent's class-data archive is not mapped"; ok=1; }
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qx '/opt/nerio/lib/nerio/agent/runtime/bin/java -jar /opt/nerio/lib/nerio/agent/nerio-agent.jar ' ||
      { log "the agent was launched as: $(tr '\0' ' ' <"/proc/$pid/cmdline")"; ok=1; }
    [ "$(curl -fsS "http://$ready/actuator/health")" = '{"status":"UP"}' ] || { log "health did not answer UP"; ok=1; }
    # A saved connection read back: JSON both ways and the sealed store, on the trimmed runtime.
    curl -fsS -H 'Content-Type: application/json' -o /dev/null \
      -d '{"name":"Installed","bootstrapServers":"127.0.0.1:9","securityProtocol":"PLAINTEXT"}' \
      "http://$ready/api/v1/clusters" &&
      curl -fsS "http://$ready/api/v1/clusters?page=0&size=20" | grep -q '"name":"Installed"' ||
      { log "the agent did not save and list a cluster connection"; ok=1; }
    grep -q '"Installed"' "$home/.local/share/io.nerio.desktop/agent/clusters.json" 2>/dev/null ||
      { log "the connection was not saved under \$HOME/.local/share/io.nerio.desktop/agent"; ok=1; }
  fi
  kill "$shell" 2>/dev/null || true
  wait "$shell" 2>/dev/null || true
  # The agent ends by itself once the shell's end of its standard input is gone.
  [ -z "$pid" ] || for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null || { log "the agent outlived the shell"; kill -9 "$pid"; ok=1; }
  return $ok
}
export -f run_installed log
export work
ensure_display || exit 1
check "the installed program starts its agent on the bundled runtime" at_opt_nerio "$work/root/opt/nerio" run_installed
[ -z "${XVFB_PID:-}" ] || kill "$XVFB_PID" 2>/dev/null

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
