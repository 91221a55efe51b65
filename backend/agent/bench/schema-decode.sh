#!/usr/bin/env bash
# Decoding Avro records of 10 fields through the schema registry codec, beside a strict UTF-8 read of the same
# records as plain JSON (what a browse or tail does with a JSON value). Only the decoding step: no broker, no HTTP.
# Uses the test registry of scripts/schema-registry.sh (started here when it does not run, and stopped again).
#   backend/agent/bench/schema-decode.sh [records]    (default 1,000,000; JAVA_HOME picks the JDK)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
records="${1:-1000000}"

"$agent_dir/build.sh" >/dev/null
started=
"$root/scripts/schema-registry.sh" status >/dev/null || started=1
"$root/scripts/schema-registry.sh" start >/dev/null
trap '[ -z "$started" ] || "$root/scripts/schema-registry.sh" stop >/dev/null 2>&1' EXIT
# shellcheck disable=SC1091
. "$root/build/schema-registry/env.sh"
"$java" -Xmx2g -cp "$jar" "$here/SchemaDecodeBench.java" "$NERIO_SCHEMA_REGISTRY_URL" "$records"
