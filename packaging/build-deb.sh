#!/usr/bin/env bash
# Builds the Debian package of Nerio: build/package/nerio_{version}_{arch}.deb.
#
# It holds the shell (with the console embedded), the agent jar, a Java runtime made with jlink that holds
# only the modules the agent needs, the agent's class-data archive, a desktop entry and the icons:
#   /opt/nerio/bin/nerio                                the shell; /usr/bin/nerio links to it
#   /opt/nerio/lib/nerio/agent/nerio-agent.jar          where the shell looks for the agent first
#   /opt/nerio/lib/nerio/agent/runtime/bin/java         ... and for Java
#   /opt/nerio/lib/nerio/agent/nerio-agent.jsa          classes of the agent, mapped at start
#   /usr/share/applications/io.nerio.desktop.desktop, /usr/share/icons/hicolor/*/apps/io.nerio.desktop.png
#
# A class-data archive only serves a JVM whose class path is the one it was made with, so the archive is
# made with the staged files mounted at their installed path, in a private mount namespace (unshare).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/lib/common.sh"
. "$root/packaging/lib.sh"

prefix=/opt/nerio
agent_dir="$prefix/lib/nerio/agent"
archive="$agent_dir/nerio-agent.jsa"
out="$root/build/package"
stage="$out/root"
# Modules the agent reaches only through service look-ups or reflection, which jdeps cannot see:
# elliptic-curve TLS, the JAAS login modules, and name look-ups.
extra_modules=jdk.crypto.ec,jdk.security.auth,java.naming,jdk.naming.dns

ensure_apt_packages "$root/packaging" || exit 1
version="$(sed -n 's/.*\.version = "\([0-9.]*\)".*/\1/p' "$root/desktop/shell/src/main/app_config.hpp")"
arch="$(dpkg --print-architecture)"
[ -n "$version" ] || { log "package: cannot read the version from app_config.hpp"; exit 1; }

log "package: agent"
"$root/backend/agent/build.sh"
jar="$root/backend/agent/build/libs/nerio-agent.jar"

if [ ! -f "$root/desktop/dist/nerio-web/browser/index.html" ]; then
  log "package: console"
  (cd "$root/desktop" && { [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error; } &&
     npx ng build --progress=false)
fi
log "package: shell"
cmake -S "$root/desktop/shell" -B "$root/desktop/shell/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/desktop/shell/build-release" --target nerio

rm -rf "$stage"
mkdir -p "$stage$prefix/bin" "$stage$agent_dir" "$stage/usr/bin" "$stage/usr/share/applications" "$stage/DEBIAN"
install -m 0755 "$root/desktop/shell/build-release/nerio" "$stage$prefix/bin/nerio"
strip --strip-unneeded "$stage$prefix/bin/nerio"
ln -s "$prefix/bin/nerio" "$stage/usr/bin/nerio"
install -m 0644 "$jar" "$stage$agent_dir/nerio-agent.jar"

log "package: Java runtime"
java_home="$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")"
# jdeps also names java.desktop, for Jackson's optional java.beans support and Jetty's leak preventers; the agent
# uses neither, and without it AWT's sound, font and X libraries stay out of the package's dependencies.
modules="$("$java_home/bin/jdeps" --ignore-missing-deps --multi-release 17 --print-module-deps "$jar" |
  tr ',' '\n' | grep -vx java.desktop | paste -sd,),$extra_modules"
# No JIT or GC flags: C1 alone (-XX:TieredStopAtLevel=1) makes the first browse faster but a long search about
# 1.6 times slower once warm, and the serial collector gained nothing clear (packaging/bench.sh weighs such flags).
"$java_home/bin/jlink" --add-modules "$modules" --strip-debug --no-man-pages --no-header-files --compress=2 \
  --add-options="-XX:SharedArchiveFile=$archive -Xshare:auto" --output "$stage$agent_dir/runtime" >/dev/null
# The runtime's own archive of the JDK classes, which the agent's archive builds on. The option baked in
# above names the agent's archive; this one command names the default place instead.
"$stage$agent_dir/runtime/bin/java" -XX:SharedArchiveFile="$stage$agent_dir/runtime/lib/server/classes.jsa" \
  -Xshare:dump >/dev/null

log "package: class-data archive"
# Start the agent from its installed path, let it answer a few requests, then close its standard input: it
# exits, and the JVM writes the classes it loaded. It starts through ArchiveTraining (same jar, same class path),
# which first assigns and polls a consumer against a refusing port, so a first browse's classes are archived too.
dump() {
  local port state fifo agent
  port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  state="$(mktemp -d)"
  fifo="$state/stdin"
  mkfifo "$fifo"
  NERIO_AGENT_PORT="$port" NERIO_AGENT_STATE_DIR="$state/data" NERIO_EXIT_ON_STDIN_CLOSE=1 \
    "$agent_dir/runtime/bin/java" -XX:SharedArchiveFile="$agent_dir/runtime/lib/server/classes.jsa" \
    -XX:ArchiveClassesAtExit="$archive" -Xlog:cds=off -Xlog:cds+dynamic=off -cp "$agent_dir/nerio-agent.jar" io.nerio.agent.ArchiveTraining \
    <"$fifo" >"$out/archive.log" 2>&1 &
  agent=$!
  exec 3>"$fifo"
  for _ in $(seq 1 300); do
    curl -fs -o /dev/null "http://127.0.0.1:$port/actuator/health" && break
    sleep 0.1
  done
  for path in /actuator/health /api/v1/agent/info /api/v1/clusters /api/v1/clusters/none/overview; do
    curl -sS -o /dev/null -H 'Origin: nerio://localhost' "http://127.0.0.1:$port$path" || true
  done
  # A cluster on a port that refuses at once: its overview opens it, which makes the Admin client and the first
  # pooled consumer, so the Kafka client's classes go into the archive too, without any broker at build time.
  local id
  id="$(curl -sS -H 'Content-Type: application/json' -H 'Origin: nerio://localhost' \
    -d '{"name":"Archive","bootstrapServers":"127.0.0.1:1","securityProtocol":"PLAINTEXT"}' \
    "http://127.0.0.1:$port/api/v1/clusters" | sed -n 's/^{"id":"\([^"]*\)".*/\1/p')" || true
  [ -z "$id" ] || curl -sS -o /dev/null -H 'Origin: nerio://localhost' \
    "http://127.0.0.1:$port/api/v1/clusters/$id/overview" || true
  # The first browse and the event streams, answered as errors by the refusing port: their routes, query parsing,
  # error mapping and the stream's open and close are archived as well. Each is bounded.
  if [ -n "$id" ]; then
    local topic="http://127.0.0.1:$port/api/v1/clusters/$id/topics/nerio-archive/messages"
    curl -sS -o /dev/null --max-time 15 -H 'Origin: nerio://localhost' "$topic?position=EARLIEST&limit=500" || true
    curl -sS -o /dev/null --max-time 15 -H 'Origin: nerio://localhost' -H 'Content-Type: application/json' \
      -d '{"key":"k","keyEncoding":"STRING","value":"{\"n\":1}","valueEncoding":"STRING"}' "$topic" || true
    for stream in stream search; do
      curl -sS -o /dev/null --max-time 5 -H 'Origin: nerio://localhost' -H 'Accept: text/event-stream' \
        "$topic/$stream?position=EARLIEST" || true
    done
  fi
  exec 3>&-  # the agent ends on its closed standard input, and the JVM writes the archive on the way out
  wait "$agent" || true
  rm -rf "$state"
}
export -f dump log
export agent_dir archive out
at_opt_nerio "$stage$prefix" dump
[ -s "$stage$archive" ] || { log "package: the class-data archive was not written (see $out/archive.log)"; exit 1; }
chmod 0644 "$stage$archive"

log "package: desktop entry and icons"
install -m 0644 "$root/packaging/nerio.desktop" "$stage/usr/share/applications/io.nerio.desktop.desktop"
for icon in 32x32:32x32 128x128:128x128 256x256:128x128@2x; do
  dir="$stage/usr/share/icons/hicolor/${icon%%:*}/apps"
  mkdir -p "$dir"
  install -m 0644 "$root/desktop/shell/icons/${icon#*:}.png" "$dir/io.nerio.desktop.png"
done

log "package: control file"
# Dependencies from the shared libraries the shell and the runtime load from the system; the runtime's own
# libraries are inside the package.
elves=("$stage$prefix/bin/nerio")
while IFS= read -r -d '' file; do
  file -b "$file" | grep -q '^ELF' && elves+=("$file")
done < <(find "$stage$agent_dir/runtime" -type f \( -name '*.so' -o -path '*/bin/*' \) -print0)
runtime_libs="$(find "$stage$agent_dir/runtime/lib" -name '*.so' -printf '%h\n' | sort -u | paste -sd:)"
scratch="$(mktemp -d)"
mkdir -p "$scratch/debian"
printf 'Source: nerio\n\nPackage: nerio\nArchitecture: any\n' > "$scratch/debian/control"
depends="$(cd "$scratch" && LD_LIBRARY_PATH="$runtime_libs" dpkg-shlibdeps -O -e"${elves[@]}" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')"
rm -rf "$scratch"
[ -n "$depends" ] || { log "package: dpkg-shlibdeps found no dependencies"; exit 1; }
size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
cat > "$stage/DEBIAN/control" <<EOF
Package: nerio
Version: $version
Architecture: $arch
Maintainer: Nerio developers <dev@nerio.invalid>
Installed-Size: $size
Depends: $depends
Section: devel
Priority: optional
Description: desktop console for Apache Kafka
 Nerio keeps connections to Kafka clusters, inspects brokers and configuration,
 manages topics, browses, tails and produces records, and inspects and resets
 consumer groups. It bundles its agent and the Java runtime the agent runs on.
EOF

deb="$out/nerio_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
log "package: $deb ($(du -h "$deb" | cut -f1))"
echo "$deb"
