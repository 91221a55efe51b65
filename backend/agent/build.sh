#!/usr/bin/env bash
# Builds the agent jar, build/libs/nerio-agent.jar, when it is missing or older than its sources. Quiet on success.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jar="$here/build/libs/nerio-agent.jar"

if [ -f "$jar" ] && [ -z "$(find "$here/pom.xml" "$here/src/main" "$here/publish-jar.sh" -newer "$jar" -print -quit)" ]; then
  exit 0
fi
command -v mvn >/dev/null || { echo "Maven (mvn) is needed to build the agent (Debian: apt-get install maven)" >&2; exit 1; }
# Maven's own output only matters when the build fails.
if ! out="$(mvn -q -B -ntp -Dstyle.color=never -f "$here/pom.xml" package 2>&1)"; then
  printf '%s\n' "$out" >&2
  exit 1
fi
"$here/publish-jar.sh"
