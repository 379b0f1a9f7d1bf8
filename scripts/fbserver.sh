#!/usr/bin/env bash
# Starts or stops a Firebird server of the tests' own, on 127.0.0.1, with its
# own configuration, security database, lock and temporary folders.
# Usage: scripts/fbserver.sh start|stop DIR PORT PASSWORD
set -euo pipefail
. "$(dirname "$0")/fbcommon.sh"
action=$1 dir=$2 port=${3:-3051} password=${4:-quillsand}
fbuser=firebird

case "$action" in
start)
  [ "$(id -u)" -eq 0 ] || { echo "fbserver.sh start: run as root (the server runs as user $fbuser)" >&2; exit 1; }
  "$0" stop "$dir" "$port" >/dev/null 2>&1 || true
  rm -rf "$dir"
  mkdir -p "$dir/server/lock" "$dir/server/tmp" "$dir/client" "$dir/databases"
  cp /etc/firebird/3.0/fbintl.conf /etc/firebird/3.0/plugins.conf "$dir/server/"
  touch "$dir/server/databases.conf"
  cat > "$dir/server/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/server/security3.fdb
UdfAccess = None
CONF
  # Clients of this server: a path without a host goes to this port.
  printf 'RemoteServicePort = %s\n' "$port" > "$dir/client/firebird.conf"
  cp /var/lib/firebird/3.0/system/security3.fdb "$dir/server/security3.fdb"
  printf '%s\n' "$password" | set_sysdba_password "$dir/server" "$dir/server/security3.fdb"
  chown -R "$fbuser:$fbuser" "$dir/server" "$dir/databases"
  chmod 0777 "$dir/databases"
  # Every folder above the databases must be traversable by the server's user.
  p="$dir"; while [ "$p" != "/" ]; do chmod o+x "$p" 2>/dev/null || true; p=$(dirname "$p"); done
  FIREBIRD="$dir/server" FIREBIRD_LOCK="$dir/server/lock" FIREBIRD_TMP="$dir/server/tmp" \
    start-stop-daemon --start --background --make-pidfile --pidfile "$dir/server.pid" --chuid "$fbuser" \
    --exec /usr/sbin/firebird
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "Serveur Firebird prêt sur 127.0.0.1:$port"; exit 0; fi
    sleep 0.1
  done
  echo "Le serveur Firebird de test n'a pas démarré" >&2; exit 1
  ;;
stop)
  [ -f "$dir/server.pid" ] || exit 0
  start-stop-daemon --stop --retry TERM/10/KILL/5 --pidfile "$dir/server.pid" --exec /usr/sbin/firebird || true
  rm -f "$dir/server.pid"
  ;;
*) echo "usage: $0 start|stop DIR PORT PASSWORD" >&2; exit 2 ;;
esac
