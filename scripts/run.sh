#!/usr/bin/env bash
# Builds what is missing (agent, console, shell) and opens the Nerio window.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
. scripts/lib/common.sh
ensure_apt_packages "$root"
log "the window is not built yet"
exit 1
