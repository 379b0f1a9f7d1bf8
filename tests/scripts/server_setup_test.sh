#!/usr/bin/env bash
# The server set-up script on a scratch copy of the configuration: never the
# machine's own. Checks its syntax, a dry run that changes nothing, then a run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash -n "$root/scripts/server-setup.sh"
bash -n "$root/scripts/fbserver.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/conf"
cp /etc/firebird/3.0/firebird.conf "$scratch/conf/"
cp /var/lib/firebird/3.0/system/security3.fdb "$scratch/conf/"
fail() { echo "ÉCHEC : $*" >&2; exit 1; }

before=$(sha256sum "$scratch/conf/firebird.conf")
"$root/scripts/server-setup.sh" --dry-run --conf "$scratch/conf" --data "$scratch/data" > "$scratch/dry.txt"
[ "$(sha256sum "$scratch/conf/firebird.conf")" = "$before" ] || fail "l'essai a changé la configuration"
[ ! -e "$scratch/data" ] || fail "l'essai a créé le dossier"

echo 'Zq7#serveur' | "$root/scripts/server-setup.sh" --conf "$scratch/conf" --data "$scratch/data" --bind 192.0.2.10 > "$scratch/out.txt"
[ "$(grep -cE '^[[:space:]]*RemoteBindAddress' "$scratch/conf/firebird.conf")" = 1 ] || fail "RemoteBindAddress doit figurer une fois"
grep -qE '^RemoteBindAddress = 192.0.2.10$' "$scratch/conf/firebird.conf" || fail "RemoteBindAddress non écrit"
[ -d "$scratch/data" ] || fail "dossier des exercices absent"
grep -q 'RESEAU=1' "$scratch/out.txt" || fail "les paramètres des postes ne sont pas indiqués"
! grep -q 'Zq7#serveur' "$scratch/out.txt" "$scratch/dry.txt" || fail "le mot de passe apparaît dans la sortie"
# Run again: still one active line.
echo 'Zq7#serveur' | "$root/scripts/server-setup.sh" --conf "$scratch/conf" --data "$scratch/data" --bind 192.0.2.11 > /dev/null
[ "$(grep -cE '^[[:space:]]*RemoteBindAddress' "$scratch/conf/firebird.conf")" = 1 ] || fail "RemoteBindAddress doublé"
echo "server-setup.sh : vérifié"
