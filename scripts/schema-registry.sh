#!/usr/bin/env bash
# A schema registry for tests: franz-go's in-memory registry (srfake, a Go module) built from
# scripts/schema-registry/ and served on loopback. It keeps nothing on disk: every start begins empty.
#
#   scripts/schema-registry.sh start    build it when needed, start it (or reuse the running one), wait until it answers
#   scripts/schema-registry.sh stop     stop the registry this script started
#   scripts/schema-registry.sh status   print whether it runs; exit 0 when it does, 3 when it does not
#
# Everything lives in build/schema-registry/ of this checkout (NERIO_SCHEMA_REGISTRY_DIR moves it). `start` writes
# build/schema-registry/env.sh, to be sourced:
#   NERIO_SCHEMA_REGISTRY_URL             the open registry
#   NERIO_SCHEMA_REGISTRY_AUTH_URL        a second, separate registry that answers only with basic credentials
#   NERIO_SCHEMA_REGISTRY_USER / _PASSWORD  those credentials (made afresh at every start)
# Ports: NERIO_SCHEMA_REGISTRY_PORT (default 21081) for the open one, the next port for the other.
# Its compatibility check always says compatible, so a refusal for incompatibility never comes from it.
# Go: the one on the PATH; when there is none, Debian's; when that is older than 1.21 (which cannot fetch the
# toolchain go.mod names), Go's own toolchain module, fetched with it through the Go module proxy.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/scripts/schema-registry"
dir="${NERIO_SCHEMA_REGISTRY_DIR:-$root/build/schema-registry}"
bin="$dir/srfake-server"
pidfile="$dir/registry.pid"
envfile="$dir/env.sh"
host=127.0.0.1
port="${NERIO_SCHEMA_REGISTRY_PORT:-21081}"
auth_port=$((port + 1))
toolchain=go1.24.0

. "$root/scripts/lib/common.sh"
log() { printf '==> schema-registry: %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

port_open() { (exec 3<>"/dev/tcp/$host/$1") 2>/dev/null; }

live_pid() {
  [ -f "$pidfile" ] || return 1
  local pid
  pid="$(cat "$pidfile" 2>/dev/null)" || return 1
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  [ -r "/proc/$pid/cmdline" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$bin -addr $host:$port" || return 1
  echo "$pid"
}

# Prints the go command to build with.
go_bin() {
  local go
  if command -v go >/dev/null; then go="$(command -v go)"
  elif [ -x /usr/local/go/bin/go ]; then go=/usr/local/go/bin/go
  else
    log "installing Debian's Go toolchain"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends golang-go >&2
    go="$(command -v go)" || die "Debian's Go toolchain did not install"
  fi
  local minor
  minor="$("$go" env GOVERSION | sed -n 's/^go1\.\([0-9]*\).*/\1/p')"
  if [ -n "$minor" ] && [ "$minor" -lt 21 ]; then
    local arch info
    arch="$("$go" env GOARCH)"
    log "Go 1.$minor is too old for this module; fetching the $toolchain toolchain module"
    info="$(cd "$dir" && GOFLAGS=-mod=mod "$go" mod download -json "golang.org/toolchain@v0.0.1-$toolchain.linux-$arch")" \
      || die "the $toolchain toolchain could not be fetched"
    # The module cache keeps no execute bits: a copy of the toolchain gets them back.
    local from="$(printf '%s\n' "$info" | sed -n 's/^[[:space:]]*"Dir": "\(.*\)",$/\1/p')"
    [ -d "$from/bin" ] || die "the $toolchain toolchain module has no bin folder"
    rm -rf "$dir/toolchain"
    cp -r "$from" "$dir/toolchain"
    chmod -R u+w "$dir/toolchain"
    chmod +x "$dir/toolchain/bin/"* "$dir/toolchain/pkg/tool/"*/*
    go="$dir/toolchain/bin/go"
  fi
  echo "$go"
}

build() {
  local want stamp="$dir/.source"
  want="$(cat "$src/main.go" "$src/go.mod" "$src/go.sum" | sha256sum | cut -c1-16)"
  if [ -x "$bin" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return 0; fi
  local go
  go="$(go_bin)"
  log "building the test registry (the first build fetches its module and takes about a minute)"
  (cd "$src" && "$go" build -trimpath -o "$bin.tmp" .) || die "the test registry did not build"
  mv "$bin.tmp" "$bin"
  echo "$want" >"$stamp"
}

write_env() {
  (
    umask 077
    cat >"$envfile.tmp" <<EOT
# Written by scripts/schema-registry.sh start; source it.
export NERIO_SCHEMA_REGISTRY_URL='http://$host:$port'
export NERIO_SCHEMA_REGISTRY_AUTH_URL='http://$host:$auth_port'
export NERIO_SCHEMA_REGISTRY_USER='$user'
export NERIO_SCHEMA_REGISTRY_PASSWORD='$password'
EOT
  )
  mv "$envfile.tmp" "$envfile"
}

start() {
  mkdir -p "$dir"
  local pid
  if pid="$(live_pid)" && [ -f "$envfile" ]; then
    log "already running (pid $pid)"
    echo "http://$host:$port"
    return 0
  fi
  [ -n "${pid:-}" ] && stop_pid "$pid"
  rm -f "$pidfile" "$envfile"
  for p in "$port" "$auth_port"; do
    port_open "$p" && die "port $p on $host is in use by another program; set NERIO_SCHEMA_REGISTRY_PORT to move the ports"
  done
  command -v curl >/dev/null || die "curl is needed to see that the registry answers"
  build

  user=nerio
  password="$(openssl rand -hex 16)"
  local auth
  auth="Basic $(printf '%s:%s' "$user" "$password" | base64 -w0)"
  NERIO_SCHEMA_REGISTRY_AUTH="$auth" setsid "$bin" -addr "$host:$port" -auth-addr "$host:$auth_port" \
    </dev/null >"$dir/registry.log" 2>&1 9>&- &
  pid=$!
  echo "$pid" >"$pidfile"

  local deadline=$((SECONDS + 20))
  until curl -fsS -m 2 "http://$host:$port/subjects" >/dev/null 2>&1 \
      && curl -fsS -m 2 -H "Authorization: $auth" "http://$host:$auth_port/subjects" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$dir/registry.log" >&2
      rm -f "$pidfile"
      die "the registry exited during start-up"
    fi
    [ "$SECONDS" -lt "$deadline" ] || { stop_pid "$pid"; die "the registry did not answer within 20s"; }
    sleep 0.1
  done
  write_env
  log "ready (pid $pid); source $envfile"
  echo "http://$host:$port"
}

stop_pid() {
  local pid="$1"
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$pidfile"
}

stop() {
  local pid
  if pid="$(live_pid)"; then
    stop_pid "$pid"
    log "stopped (pid $pid)"
  else
    rm -f "$pidfile"
    log "not running"
  fi
  rm -f "$envfile"
}

status() {
  local pid
  if pid="$(live_pid)"; then
    echo "running (pid $pid) on http://$host:$port"
  else
    echo "not running"
    return 3
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
