#!/usr/bin/env bash
# Local single-node Kafka (KRaft, broker and controller in one process) for development and tests.
#
#   scripts/kafka.sh start    start it (or reuse the one already running), wait until ready, print the bootstrap address
#   scripts/kafka.sh stop     stop the broker this script started
#   scripts/kafka.sh status   print whether it runs; exit 0 when it does, 3 when it does not
#
# Everything lives in build/kafka/ of this checkout (NERIO_KAFKA_DIR moves it: a private broker beside the usual
# one, on other ports). `start` writes build/kafka/env.sh, to be sourced, which exports the addresses and
# credentials of every listener:
#   NERIO_KAFKA_BOOTSTRAP                 PLAINTEXT host:port
#   NERIO_KAFKA_SASL_PLAINTEXT_BOOTSTRAP  SASL_PLAINTEXT (PLAIN, SCRAM-SHA-256, SCRAM-SHA-512)
#   NERIO_KAFKA_SASL_SSL_BOOTSTRAP        SASL_SSL (same mechanisms)
#   NERIO_KAFKA_SSL_BOOTSTRAP             SSL with client certificates required
#   NERIO_KAFKA_SASL_USER / _PASSWORD     user known to all three SASL mechanisms
#   NERIO_KAFKA_TRUSTSTORE / _PASSWORD    PKCS12 trust store holding the test CA
#   NERIO_KAFKA_KEYSTORE / _PASSWORD, NERIO_KAFKA_KEY_PASSWORD
#                                         JKS key store with a client certificate; its key has its own password
#   NERIO_KAFKA_OAUTH_BOOTSTRAP           SASL_PLAINTEXT with OAUTHBEARER: the broker accepts RS256 tokens signed
#   NERIO_KAFKA_OAUTH_KEY / _KID          by this PKCS#8 PEM private key, with this key id (tests issue them)
# Ports are fixed so that other programs can be pointed at them: NERIO_KAFKA_PORT_BASE (default 21090) + 2..7,
# i.e. 21092 PLAINTEXT, 21093 controller, 21094 SASL_SSL, 21095 SSL, 21096 SASL_PLAINTEXT, 21097 OAUTHBEARER.
# The range keeps clear of a user's own Kafka on 9092 and of the kernel's ephemeral ports.
# Passwords and certificates are made afresh at every start; the data directory is formatted afresh too.
#
# Opt-in, for tests that need replication: a three-node cluster (each node a combined broker and controller,
# PLAINTEXT only) in build/kafka-cluster/, beside the single broker and independent of it.
#   scripts/kafka.sh start-cluster    start it (or reuse the running one) and wait until all three brokers are up
#   scripts/kafka.sh stop-cluster     stop all three nodes and remove their data
#   scripts/kafka.sh stop-node N      stop node N (1..3), keeping its data
#   scripts/kafka.sh start-node N     start node N again and wait until it is up
# build/kafka-cluster/env.sh exports NERIO_KAFKA_CLUSTER_BOOTSTRAP (all three brokers), NERIO_KAFKA_SCRIPT and the
# port base, so that stop-node and start-node called with it reach the same nodes.
# Ports: NERIO_KAFKA_CLUSTER_PORT_BASE (default 21290) + 2N-1 for node N's broker, + 2N for its controller.
#
# Opt-in, for the ACL, quota and SCRAM-user tests: a single node that runs KRaft's StandardAuthorizer, in
# build/kafka-secure/, beside the others and independent of them.
#   scripts/kafka.sh start-secure     start it (or reuse the running one) and wait until it is up
#   scripts/kafka.sh stop-secure      stop it and remove its data
# Its one client listener is SASL_PLAINTEXT (SCRAM-SHA-256 and SCRAM-SHA-512). Nobody may do anything without a
# binding that allows it, except the super users: the broker itself (PLAIN, on the controller and inter-broker
# connections) and the test harness's administrator. An ordinary user starts with no rights at all.
# build/kafka-secure/env.sh exports NERIO_KAFKA_SECURE_BOOTSTRAP, NERIO_KAFKA_SECURE_ADMIN / _ADMIN_PASSWORD
# (super user) and NERIO_KAFKA_SECURE_USER / _USER_PASSWORD (ordinary user); passwords are made at every start.
# Ports: NERIO_KAFKA_SECURE_PORT_BASE (default 21190, clear of the benchmarks' brokers) + 2 for the client
# listener, + 3 for the controller. NERIO_KAFKA_SECURE_DIR moves its folder (a private one beside the usual one).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${NERIO_KAFKA_DIR:-$root/build/kafka}"
pidfile="$dir/kafka.pid"
envfile="$dir/env.sh"
pom="$root/scripts/kafka/pom.xml"

base="${NERIO_KAFKA_PORT_BASE:-21090}"
host=127.0.0.1
port_plain=$((base + 2))
port_controller=$((base + 3))
port_sasl_ssl=$((base + 4))
port_ssl=$((base + 5))
port_sasl_plain=$((base + 6))
port_oauth=$((base + 7))
# Bumped whenever the listeners or the env file change: a broker started by an older layout is restarted.
layout=2
start_timeout_s=120

log() { printf '==> kafka: %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

java_bin() {
  if [ -n "${JAVA_HOME:-}" ] && [ -x "$JAVA_HOME/bin/java" ]; then echo "$JAVA_HOME/bin/java"; else command -v java; fi
}
keytool_bin() {
  if [ -n "${JAVA_HOME:-}" ] && [ -x "$JAVA_HOME/bin/keytool" ]; then echo "$JAVA_HOME/bin/keytool"; else command -v keytool; fi
}

# The pid in a pid file, when that process is still the broker started with the given properties file (a
# recycled pid must not be taken for it).
pid_running() {
  [ -f "$1" ] || return 1
  local pid
  pid="$(cat "$1" 2>/dev/null)" || return 1
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  [ -r "/proc/$pid/cmdline" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$2" || return 1
  echo "$pid"
}
live_pid() { pid_running "$pidfile" "$dir/server.properties"; }

port_open() { (exec 3<>"/dev/tcp/$host/$1") 2>/dev/null; }

secret() { openssl rand -hex 16; }

# Kafka's Uuid: 16 random bytes in URL-safe base64 without padding, not starting with "-".
kafka_uuid() {
  local id
  id="$(openssl rand -base64 16 | tr '+/' '-_' | tr -d '=')"
  while [ "${id:0:1}" = "-" ]; do id="$(openssl rand -base64 16 | tr '+/' '-_' | tr -d '=')"; done
  echo "$id"
}

# A broker's log settings: to the console at the given root level, then the extra lines (per-logger levels).
write_log4j2() {
  local file="$1" level="$2"
  shift 2
  {
    cat <<EOF
status = warn
appender.out.type = Console
appender.out.name = out
appender.out.layout.type = PatternLayout
appender.out.layout.pattern = [%d] %p %m (%c)%n
rootLogger.level = $level
rootLogger.appenderRef.out.ref = out
EOF
    printf '%s\n' "$@"
  } >"$file"
}

kafka_version() { sed -n 's:.*<kafka.version>\(.*\)</kafka.version>.*:\1:p' "$pom"; }

fetch_libs() {
  local stamp="$dir/libs/.version" want
  want="$(kafka_version)+$(sha256sum "$pom" | cut -c1-16)"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return 0; fi
  command -v mvn >/dev/null || die "Maven (mvn) is needed to fetch Kafka's jars"
  log "fetching Apache Kafka $(kafka_version) jars through Maven"
  rm -rf "$dir/libs.tmp"
  local out
  out="$(mvn -q -B -ntp -Dstyle.color=never -f "$pom" dependency:copy-dependencies -DincludeScope=runtime \
    -DoutputDirectory="$dir/libs.tmp" 2>&1)" || { printf '%s\n' "$out" >&2; die "Maven could not fetch Kafka's jars"; }
  echo "$want" >"$dir/libs.tmp/.version"
  rm -rf "$dir/libs"
  mv "$dir/libs.tmp" "$dir/libs"
}

# A CA, a broker certificate for 127.0.0.1/localhost and a client certificate, both signed by the CA.
make_tls() {
  local tls="$dir/tls" kt
  kt="$(keytool_bin)"
  rm -rf "$tls"
  mkdir -p "$tls"
  chmod 700 "$tls"
  local ext="$tls/broker.ext"
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth,clientAuth\n' >"$ext"

  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Nerio test CA" \
    -keyout "$tls/ca.key" -out "$tls/ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$tls/broker.key" -out "$tls/broker.csr" 2>/dev/null
  openssl x509 -req -in "$tls/broker.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 30 \
    -extfile "$ext" -out "$tls/broker.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=nerio-client" -keyout "$tls/client.key" -out "$tls/client.csr" 2>/dev/null
  openssl x509 -req -in "$tls/client.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 30 \
    -out "$tls/client.pem" 2>/dev/null

  # Broker: PKCS12 key store, PEM trust store (the CA).
  openssl pkcs12 -export -name broker -in "$tls/broker.pem" -inkey "$tls/broker.key" -certfile "$tls/ca.pem" \
    -passout "pass:$BROKER_STORE_PASSWORD" -out "$tls/broker.p12"
  # Client: a PKCS12 trust store with the CA, and a JKS key store whose key password differs from the store's.
  "$kt" -importcert -noprompt -alias nerio-test-ca -file "$tls/ca.pem" -storetype PKCS12 \
    -keystore "$tls/truststore.p12" -storepass "$TRUSTSTORE_PASSWORD" >/dev/null 2>&1 \
    || die "keytool could not write the trust store"
  openssl pkcs12 -export -name client -in "$tls/client.pem" -inkey "$tls/client.key" -certfile "$tls/ca.pem" \
    -passout "pass:$KEYSTORE_PASSWORD" -out "$tls/client.p12"
  "$kt" -importkeystore -noprompt -srckeystore "$tls/client.p12" -srcstoretype PKCS12 -srcstorepass "$KEYSTORE_PASSWORD" \
    -srcalias client -destalias client -destkeystore "$tls/client.jks" -deststoretype JKS \
    -deststorepass "$KEYSTORE_PASSWORD" -destkeypass "$KEY_PASSWORD" >/dev/null 2>&1 \
    || die "keytool could not write the client key store"
  rm -f "$tls"/*.csr "$tls/client.p12" "$tls/ca.srl" "$ext"

  # Token signing key for the OAUTHBEARER listener, and the key set (JWKS) the broker checks tokens with.
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$tls/oauth.key" 2>/dev/null
  local modulus
  modulus="$(openssl rsa -in "$tls/oauth.key" -noout -modulus | cut -d= -f2 \
    | perl -e 'local $/; my $hex = <STDIN>; $hex =~ s/\s//g; print pack("H*", $hex)' \
    | openssl base64 -A | tr '+/' '-_' | tr -d '=')"
  printf '{"keys":[{"kty":"RSA","kid":"%s","use":"sig","alg":"RS256","n":"%s","e":"AQAB"}]}\n' \
    "$OAUTH_KID" "$modulus" >"$tls/jwks.json"
  chmod 600 "$tls"/*
}

write_config() {
  local jaas_plain jaas_scram
  jaas_plain="org.apache.kafka.common.security.plain.PlainLoginModule required user_${SASL_USER}=\"${SASL_PASSWORD}\";"
  jaas_scram="org.apache.kafka.common.security.scram.ScramLoginModule required;"
  (
    umask 077
    cat >"$dir/server.properties" <<EOF
process.roles=broker,controller
node.id=1
controller.quorum.bootstrap.servers=$host:$port_controller
listeners=PLAINTEXT://$host:$port_plain,CONTROLLER://$host:$port_controller,SASL_SSL://$host:$port_sasl_ssl,SSL://$host:$port_ssl,SASL_PLAINTEXT://$host:$port_sasl_plain,OAUTH://$host:$port_oauth
advertised.listeners=PLAINTEXT://$host:$port_plain,CONTROLLER://$host:$port_controller,SASL_SSL://$host:$port_sasl_ssl,SSL://$host:$port_ssl,SASL_PLAINTEXT://$host:$port_sasl_plain,OAUTH://$host:$port_oauth
listener.security.protocol.map=PLAINTEXT:PLAINTEXT,CONTROLLER:PLAINTEXT,SASL_SSL:SASL_SSL,SSL:SSL,SASL_PLAINTEXT:SASL_PLAINTEXT,OAUTH:SASL_PLAINTEXT
inter.broker.listener.name=PLAINTEXT
controller.listener.names=CONTROLLER
log.dirs=$dir/data
num.partitions=1
offsets.topic.replication.factor=1
transaction.state.log.replication.factor=1
transaction.state.log.min.isr=1
share.coordinator.state.topic.replication.factor=1
share.coordinator.state.topic.min.isr=1
group.initial.rebalance.delay.ms=0
auto.create.topics.enable=false

sasl.enabled.mechanisms=PLAIN,SCRAM-SHA-256,SCRAM-SHA-512
listener.name.sasl_ssl.plain.sasl.jaas.config=$jaas_plain
listener.name.sasl_ssl.scram-sha-256.sasl.jaas.config=$jaas_scram
listener.name.sasl_ssl.scram-sha-512.sasl.jaas.config=$jaas_scram
listener.name.sasl_plaintext.plain.sasl.jaas.config=$jaas_plain
listener.name.sasl_plaintext.scram-sha-256.sasl.jaas.config=$jaas_scram
listener.name.sasl_plaintext.scram-sha-512.sasl.jaas.config=$jaas_scram

listener.name.oauth.sasl.enabled.mechanisms=OAUTHBEARER
listener.name.oauth.oauthbearer.sasl.jaas.config=org.apache.kafka.common.security.oauthbearer.OAuthBearerLoginModule required;
listener.name.oauth.oauthbearer.sasl.server.callback.handler.class=org.apache.kafka.common.security.oauthbearer.OAuthBearerValidatorCallbackHandler
sasl.oauthbearer.jwks.endpoint.url=file://$dir/tls/jwks.json
sasl.oauthbearer.expected.audience=nerio-test

ssl.keystore.type=PKCS12
ssl.keystore.location=$dir/tls/broker.p12
ssl.keystore.password=$BROKER_STORE_PASSWORD
ssl.key.password=$BROKER_STORE_PASSWORD
ssl.truststore.type=PEM
ssl.truststore.location=$dir/tls/ca.pem
listener.name.ssl.ssl.client.auth=required
EOF
    write_log4j2 "$dir/log4j2.properties" INFO "logger.state.name = state.change.logger" "logger.state.level = WARN" \
      "logger.request.name = kafka.request.logger" "logger.request.level = WARN"
  )
}

write_env() {
  local tmp="$envfile.tmp"
  (
    umask 077
    cat >"$tmp" <<EOF
# Written by scripts/kafka.sh start; source it.
export NERIO_KAFKA_HOME='$dir'
export NERIO_KAFKA_VERSION='$(kafka_version)'
export NERIO_KAFKA_BOOTSTRAP='$host:$port_plain'
export NERIO_KAFKA_CONTROLLER='$host:$port_controller'
export NERIO_KAFKA_SASL_SSL_BOOTSTRAP='$host:$port_sasl_ssl'
export NERIO_KAFKA_SSL_BOOTSTRAP='$host:$port_ssl'
export NERIO_KAFKA_SASL_PLAINTEXT_BOOTSTRAP='$host:$port_sasl_plain'
export NERIO_KAFKA_SASL_USER='$SASL_USER'
export NERIO_KAFKA_SASL_PASSWORD='$SASL_PASSWORD'
export NERIO_KAFKA_CA_PEM='$dir/tls/ca.pem'
export NERIO_KAFKA_TRUSTSTORE='$dir/tls/truststore.p12'
export NERIO_KAFKA_TRUSTSTORE_PASSWORD='$TRUSTSTORE_PASSWORD'
export NERIO_KAFKA_KEYSTORE='$dir/tls/client.jks'
export NERIO_KAFKA_KEYSTORE_PASSWORD='$KEYSTORE_PASSWORD'
export NERIO_KAFKA_KEY_PASSWORD='$KEY_PASSWORD'
export NERIO_KAFKA_OAUTH_BOOTSTRAP='$host:$port_oauth'
export NERIO_KAFKA_OAUTH_KEY='$dir/tls/oauth.key'
export NERIO_KAFKA_OAUTH_KID='$OAUTH_KID'
export NERIO_KAFKA_OAUTH_AUDIENCE='nerio-test'
export NERIO_KAFKA_LAYOUT='$layout'
EOF
  )
  mv "$tmp" "$envfile"
}

start() {
  local pid
  if pid="$(live_pid)"; then
    if [ -f "$envfile" ] && grep -q "NERIO_KAFKA_LAYOUT='$layout'" "$envfile"; then
      log "already running (pid $pid)"
      echo "$host:$port_plain"
      return 0
    fi
    log "the running broker (pid $pid) has an older set of listeners; restarting it"
    stop_pid "$pid"
  fi
  rm -f "$pidfile"
  for p in "$port_plain" "$port_controller" "$port_sasl_ssl" "$port_ssl" "$port_sasl_plain" "$port_oauth"; do
    port_open "$p" && die "port $p on $host is in use by another program; set NERIO_KAFKA_PORT_BASE to move the ports"
  done
  command -v openssl >/dev/null || die "openssl is needed to make the test certificates"
  local java
  java="$(java_bin)" || die "no Java runtime found (set JAVA_HOME or put java on the PATH)"

  fetch_libs

  SASL_USER=nerio
  SASL_PASSWORD="$(secret)"
  TRUSTSTORE_PASSWORD="$(secret)"
  KEYSTORE_PASSWORD="$(secret)"
  KEY_PASSWORD="$(secret)"
  BROKER_STORE_PASSWORD="$(secret)"
  OAUTH_KID="nerio-test-$(openssl rand -hex 4)"

  rm -rf "$dir/data" "$envfile"
  make_tls
  write_config

  local cluster_id
  cluster_id="$(kafka_uuid)"

  # The broker reads the token key set from a file, which Kafka allows only when it is listed.
  local cp="$dir/libs/*" jvm=(-Xms256m -Xmx1g -Djava.awt.headless=true -Dlog4j2.configurationFile="$dir/log4j2.properties"
    -Dorg.apache.kafka.sasl.oauthbearer.allowed.urls="file://$dir/tls/jwks.json")
  "$java" "${jvm[@]}" -cp "$cp" kafka.tools.StorageTool format --standalone -t "$cluster_id" -c "$dir/server.properties" \
    --add-scram "SCRAM-SHA-256=[name=$SASL_USER,password=$SASL_PASSWORD]" \
    --add-scram "SCRAM-SHA-512=[name=$SASL_USER,password=$SASL_PASSWORD]" >"$dir/format.log" 2>&1 \
    || { cat "$dir/format.log" >&2; die "formatting the data directory failed"; }

  log "starting Apache Kafka $(kafka_version) on $host:$port_plain (log: $dir/server.log)"
  setsid "$java" "${jvm[@]}" -cp "$cp" kafka.Kafka "$dir/server.properties" </dev/null >"$dir/server.log" 2>&1 9>&- &
  pid=$!
  echo "$pid" >"$pidfile"

  local deadline=$((SECONDS + start_timeout_s))
  until grep -q 'Kafka Server started' "$dir/server.log" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then
      tail -n 30 "$dir/server.log" >&2
      rm -f "$pidfile"
      die "the broker exited during start-up"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      tail -n 30 "$dir/server.log" >&2
      stop_pid "$pid"
      die "the broker was not ready within ${start_timeout_s}s"
    fi
    sleep 0.25
  done
  for p in "$port_plain" "$port_sasl_ssl" "$port_ssl" "$port_sasl_plain" "$port_oauth"; do
    until port_open "$p"; do
      [ "$SECONDS" -lt "$deadline" ] || { stop_pid "$pid"; die "listener on port $p did not open"; }
      sleep 0.1
    done
  done
  write_env
  log "ready (pid $pid); source $envfile for the other listeners"
  echo "$host:$port_plain"
}

# Stops a broker and removes its pid file (the single broker's unless another is named).
stop_pid() {
  local pid="$1"
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    log "broker did not stop within 20s; killing it"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "${2:-$pidfile}"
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
}

status() {
  local pid
  if pid="$(live_pid)"; then
    echo "running (pid $pid) on $host:$port_plain"
  else
    echo "not running"
    return 3
  fi
}

# --- three-node cluster ---------------------------------------------------------------------------------
cdir="$root/build/kafka-cluster"
cbase="${NERIO_KAFKA_CLUSTER_PORT_BASE:-21290}"
cluster_nodes=(1 2 3)
node_port() { echo $((cbase + 2 * $1 - 1)); }
node_controller_port() { echo $((cbase + 2 * $1)); }
node_props() { echo "$cdir/node-$1/server.properties"; }
node_pidfile() { echo "$cdir/node-$1.pid"; }

node_pid() { pid_running "$(node_pidfile "$1")" "$(node_props "$1")"; }

# Small heaps and a quick JIT: three nodes share a developer's machine.
cluster_jvm=(-Xms128m -Xmx512m -XX:+UseSerialGC -XX:TieredStopAtLevel=1 -Djava.awt.headless=true)

# Settings of the nodes that share a developer's machine with others: few threads, no waiting, no cleaner.
light_node_props() {
  cat <<EOF
group.initial.rebalance.delay.ms=0
auto.create.topics.enable=false
num.network.threads=2
num.io.threads=2
background.threads=2
log.cleaner.enable=false
EOF
}

write_node_config() {
  local n="$1" quorum="$2"
  mkdir -p "$cdir/node-$n"
  cat >"$(node_props "$n")" <<EOF
process.roles=broker,controller
node.id=$n
controller.quorum.bootstrap.servers=$quorum
listeners=PLAINTEXT://$host:$(node_port "$n"),CONTROLLER://$host:$(node_controller_port "$n")
advertised.listeners=PLAINTEXT://$host:$(node_port "$n"),CONTROLLER://$host:$(node_controller_port "$n")
listener.security.protocol.map=PLAINTEXT:PLAINTEXT,CONTROLLER:PLAINTEXT
inter.broker.listener.name=PLAINTEXT
controller.listener.names=CONTROLLER
log.dirs=$cdir/node-$n/data
num.partitions=1
default.replication.factor=3
min.insync.replicas=2
offsets.topic.replication.factor=3
transaction.state.log.replication.factor=3
transaction.state.log.min.isr=2
share.coordinator.state.topic.replication.factor=3
share.coordinator.state.topic.min.isr=2
$(light_node_props)
EOF
}

launch_node() {
  local n="$1" java pid
  java="$(java_bin)" || die "no Java runtime found (set JAVA_HOME or put java on the PATH)"
  setsid "$java" "${cluster_jvm[@]}" -Dlog4j2.configurationFile="$cdir/log4j2.properties" -cp "$dir/libs/*" \
    kafka.Kafka "$(node_props "$n")" </dev/null >"$cdir/node-$n/server.log" 2>&1 9>&- &
  pid=$!
  echo "$pid" >"$(node_pidfile "$n")"
}

await_node() {
  local n="$1" deadline="$2" pid
  pid="$(cat "$(node_pidfile "$n")")"
  until grep -q 'Kafka Server started' "$cdir/node-$n/server.log" 2>/dev/null && port_open "$(node_port "$n")"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      tail -n 30 "$cdir/node-$n/server.log" >&2
      die "cluster node $n exited during start-up"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      tail -n 30 "$cdir/node-$n/server.log" >&2
      die "cluster node $n was not ready within ${start_timeout_s}s"
    fi
    sleep 0.25
  done
}

start_cluster() {
  local n all_up=1
  for n in "${cluster_nodes[@]}"; do node_pid "$n" >/dev/null || all_up=0; done
  if [ "$all_up" = 1 ] && [ -f "$cdir/env.sh" ]; then
    log "cluster already running"
    return 0
  fi
  stop_cluster_nodes
  for n in "${cluster_nodes[@]}"; do
    for p in "$(node_port "$n")" "$(node_controller_port "$n")"; do
      port_open "$p" && die "port $p on $host is in use; set NERIO_KAFKA_CLUSTER_PORT_BASE to move the cluster"
    done
  done
  command -v openssl >/dev/null || die "openssl is needed to make the cluster's ids"
  local java
  java="$(java_bin)" || die "no Java runtime found (set JAVA_HOME or put java on the PATH)"
  fetch_libs
  rm -rf "$cdir"/node-* "$cdir/env.sh"
  write_log4j2 "$cdir/log4j2.properties" WARN "logger.server.name = kafka.server.KafkaRaftServer" \
    "logger.server.level = INFO"
  # All three nodes are voters from the start, formatted with the same initial quorum, so that the quorum
  # publishes every controller's address.
  local cluster_id quorum="" voters=""
  cluster_id="$(kafka_uuid)"
  for n in "${cluster_nodes[@]}"; do
    quorum+="${quorum:+,}$host:$(node_controller_port "$n")"
    voters+="${voters:+,}$n@$host:$(node_controller_port "$n"):$(kafka_uuid)"
  done
  for n in "${cluster_nodes[@]}"; do
    write_node_config "$n" "$quorum"
    "$java" "${cluster_jvm[@]}" -cp "$dir/libs/*" kafka.tools.StorageTool format -t "$cluster_id" \
      -c "$(node_props "$n")" --initial-controllers "$voters" >"$cdir/node-$n/format.log" 2>&1 \
      || { cat "$cdir/node-$n/format.log" >&2; die "formatting cluster node $n failed"; }
  done
  log "starting a three-node cluster on $host:$(node_port 1),$(node_port 2),$(node_port 3) (logs: $cdir/node-N/server.log)"
  for n in "${cluster_nodes[@]}"; do launch_node "$n"; done
  local deadline=$((SECONDS + start_timeout_s))
  for n in "${cluster_nodes[@]}"; do await_node "$n" "$deadline"; done
  cat >"$cdir/env.sh.tmp" <<EOF
# Written by scripts/kafka.sh start-cluster; source it.
export NERIO_KAFKA_CLUSTER_BOOTSTRAP='$host:$(node_port 1),$host:$(node_port 2),$host:$(node_port 3)'
export NERIO_KAFKA_SCRIPT='$root/scripts/kafka.sh'
export NERIO_KAFKA_CLUSTER_PORT_BASE='$cbase'
EOF
  mv "$cdir/env.sh.tmp" "$cdir/env.sh"
  log "cluster ready; source $cdir/env.sh"
}

stop_node_pid() {
  local n="$1" pid
  if pid="$(node_pid "$n")"; then
    stop_pid "$pid" "$(node_pidfile "$n")"
  fi
  rm -f "$(node_pidfile "$n")"
}

stop_cluster_nodes() {
  local n pid
  # All three asked at once, so that none waits for a quorum the others have already left.
  for n in "${cluster_nodes[@]}"; do
    if pid="$(node_pid "$n")"; then kill -TERM "$pid" 2>/dev/null || true; fi
  done
  for n in "${cluster_nodes[@]}"; do stop_node_pid "$n"; done
}

stop_cluster() {
  stop_cluster_nodes
  rm -rf "$cdir"/node-* "$cdir/env.sh"
  log "cluster stopped"
}

node_arg() {
  case "${1:-}" in
    1|2|3) echo "$1" ;;
    *) echo "usage: $0 stop-node|start-node 1|2|3" >&2; exit 2 ;;
  esac
}

stop_node() {
  local n
  n="$(node_arg "${1:-}")"
  stop_node_pid "$n"
  log "cluster node $n stopped"
}

start_node() {
  local n
  n="$(node_arg "${1:-}")"
  [ -f "$(node_props "$n")" ] || die "the cluster was never started; run start-cluster first"
  if node_pid "$n" >/dev/null; then
    log "cluster node $n already runs"
    return 0
  fi
  launch_node "$n"
  await_node "$n" $((SECONDS + start_timeout_s))
  log "cluster node $n started"
}

# --- broker with an authorizer ----------------------------------------------------------------------------
sdir="${NERIO_KAFKA_SECURE_DIR:-$root/build/kafka-secure}"
sbase="${NERIO_KAFKA_SECURE_PORT_BASE:-21190}"
sport=$((sbase + 2))
sport_controller=$((sbase + 3))
spidfile="$sdir/kafka.pid"
secure_pid() { pid_running "$spidfile" "$sdir/server.properties"; }

write_secure_config() {
  local plain scram="org.apache.kafka.common.security.scram.ScramLoginModule required;"
  # The broker logs in to its own controller and listener with PLAIN, as a super user.
  plain="org.apache.kafka.common.security.plain.PlainLoginModule required username=\"broker\" password=\"$BROKER_PASSWORD\" user_broker=\"$BROKER_PASSWORD\";"
  (
    umask 077
    cat >"$sdir/server.properties" <<EOF
process.roles=broker,controller
node.id=1
controller.quorum.bootstrap.servers=$host:$sport_controller
listeners=SASL_PLAINTEXT://$host:$sport,CONTROLLER://$host:$sport_controller
advertised.listeners=SASL_PLAINTEXT://$host:$sport,CONTROLLER://$host:$sport_controller
listener.security.protocol.map=SASL_PLAINTEXT:SASL_PLAINTEXT,CONTROLLER:SASL_PLAINTEXT
inter.broker.listener.name=SASL_PLAINTEXT
controller.listener.names=CONTROLLER
sasl.mechanism.inter.broker.protocol=PLAIN
sasl.mechanism.controller.protocol=PLAIN
listener.name.controller.sasl.enabled.mechanisms=PLAIN
listener.name.controller.plain.sasl.jaas.config=$plain
listener.name.sasl_plaintext.sasl.enabled.mechanisms=PLAIN,SCRAM-SHA-256,SCRAM-SHA-512
listener.name.sasl_plaintext.plain.sasl.jaas.config=$plain
listener.name.sasl_plaintext.scram-sha-256.sasl.jaas.config=$scram
listener.name.sasl_plaintext.scram-sha-512.sasl.jaas.config=$scram
authorizer.class.name=org.apache.kafka.metadata.authorizer.StandardAuthorizer
allow.everyone.if.no.acl.found=false
super.users=User:broker;User:$ADMIN_USER
log.dirs=$sdir/data
num.partitions=1
offsets.topic.replication.factor=1
transaction.state.log.replication.factor=1
transaction.state.log.min.isr=1
share.coordinator.state.topic.replication.factor=1
share.coordinator.state.topic.min.isr=1
$(light_node_props)
EOF
  )
  write_log4j2 "$sdir/log4j2.properties" WARN "logger.server.name = kafka.server.KafkaRaftServer" \
    "logger.server.level = INFO"
}

start_secure() {
  if secure_pid >/dev/null && [ -f "$sdir/env.sh" ]; then
    log "secure broker already running"
    return 0
  fi
  stop_secure_node
  for p in "$sport" "$sport_controller"; do
    port_open "$p" && die "port $p on $host is in use; set NERIO_KAFKA_SECURE_PORT_BASE to move the secure broker"
  done
  command -v openssl >/dev/null || die "openssl is needed to make the secure broker's passwords"
  local java pid
  java="$(java_bin)" || die "no Java runtime found (set JAVA_HOME or put java on the PATH)"
  fetch_libs
  rm -rf "$sdir/data" "$sdir/env.sh"
  ADMIN_USER=nerio-admin
  ADMIN_PASSWORD="$(secret)"
  ORDINARY_USER=nerio-user
  ORDINARY_PASSWORD="$(secret)"
  BROKER_PASSWORD="$(secret)"
  write_secure_config
  "$java" "${cluster_jvm[@]}" -cp "$dir/libs/*" kafka.tools.StorageTool format --standalone -t "$(kafka_uuid)" \
    -c "$sdir/server.properties" \
    --add-scram "SCRAM-SHA-256=[name=$ADMIN_USER,password=$ADMIN_PASSWORD]" \
    --add-scram "SCRAM-SHA-512=[name=$ADMIN_USER,password=$ADMIN_PASSWORD]" \
    --add-scram "SCRAM-SHA-256=[name=$ORDINARY_USER,password=$ORDINARY_PASSWORD]" >"$sdir/format.log" 2>&1 \
    || { cat "$sdir/format.log" >&2; die "formatting the secure broker failed"; }
  log "starting a broker with an authorizer on $host:$sport (log: $sdir/server.log)"
  setsid "$java" "${cluster_jvm[@]}" -Dlog4j2.configurationFile="$sdir/log4j2.properties" -cp "$dir/libs/*" \
    kafka.Kafka "$sdir/server.properties" </dev/null >"$sdir/server.log" 2>&1 9>&- &
  pid=$!
  echo "$pid" >"$spidfile"
  local deadline=$((SECONDS + start_timeout_s))
  until grep -q 'Kafka Server started' "$sdir/server.log" 2>/dev/null && port_open "$sport"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      tail -n 30 "$sdir/server.log" >&2
      rm -f "$spidfile"
      die "the secure broker exited during start-up"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      tail -n 30 "$sdir/server.log" >&2
      stop_pid "$pid" "$spidfile"
      die "the secure broker was not ready within ${start_timeout_s}s"
    fi
    sleep 0.25
  done
  (
    umask 077
    cat >"$sdir/env.sh.tmp" <<EOF
# Written by scripts/kafka.sh start-secure; source it.
export NERIO_KAFKA_SECURE_BOOTSTRAP='$host:$sport'
export NERIO_KAFKA_SECURE_ADMIN='$ADMIN_USER'
export NERIO_KAFKA_SECURE_ADMIN_PASSWORD='$ADMIN_PASSWORD'
export NERIO_KAFKA_SECURE_USER='$ORDINARY_USER'
export NERIO_KAFKA_SECURE_USER_PASSWORD='$ORDINARY_PASSWORD'
export NERIO_KAFKA_SECURE_LIBS='$dir/libs'
EOF
  )
  mv "$sdir/env.sh.tmp" "$sdir/env.sh"
  log "secure broker ready (pid $pid); source $sdir/env.sh"
}

stop_secure_node() {
  local pid
  if pid="$(secure_pid)"; then
    stop_pid "$pid" "$spidfile"
  fi
  rm -f "$spidfile"
}

stop_secure() {
  stop_secure_node
  rm -rf "$sdir/data" "$sdir/env.sh"
  log "secure broker stopped"
}

mkdir -p "$dir"
cmd="${1:-}"
case "$cmd" in
  start|stop)
    # One start or stop at a time per checkout: several suites may call this together.
    exec 9>"$dir/start.lock"
    flock 9
    "$cmd"
    ;;
  status) status ;;
  start-cluster|stop-cluster|stop-node|start-node)
    mkdir -p "$cdir"
    exec 9>"$cdir/start.lock"
    flock 9
    "${cmd//-/_}" "${2:-}"
    ;;
  start-secure|stop-secure)
    mkdir -p "$sdir"
    exec 9>"$sdir/start.lock"
    flock 9
    "${cmd//-/_}"
    ;;
  *) echo "usage: $0 start|stop|status|start-cluster|stop-cluster|stop-node N|start-node N|start-secure|stop-secure" >&2; exit 2 ;;
esac
