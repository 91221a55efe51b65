#!/usr/bin/env bash
# Moves the freshly packaged jar to build/libs/nerio-agent.jar with one rename: an agent still running from
# the previous jar keeps its open file intact.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$here/build/libs"
cp "$here/target/nerio-agent.jar" "$here/build/libs/.nerio-agent.jar.tmp"
mv -f "$here/build/libs/.nerio-agent.jar.tmp" "$here/build/libs/nerio-agent.jar"
