#!/usr/bin/env bash
# Prepares this Debian machine as the establishment's Firebird server for the
# network edition: installs the server, sets SYSDBA's password to the one the
# workstations' settings hold (asked on the terminal), gives the data folder to
# the server's user, lets the workstations reach the server, starts it, and
# prints what each workstation's settings need.
#
# Usage: sudo scripts/server-setup.sh [--data DIR] [--bind ADDRESS] [--dry-run]
#        scripts/server-setup.sh --conf DIR [--security FILE] [--data DIR] [--bind ADDRESS]
#   --data DIR      the folder of the year files (default /srv/gestion-detenus/Data)
#   --bind ADDRESS  the address the server listens on (default 0.0.0.0: every interface)
#   --dry-run       prints each step, changes nothing
#   --conf DIR      works on the configuration in DIR instead of /etc/firebird/3.0
#                   (a scratch copy: nothing is installed, no service is touched)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fbcommon.sh"

conf=/etc/firebird/3.0
security=/var/lib/firebird/3.0/system/security3.fdb
data=/srv/gestion-detenus/Data
bind=0.0.0.0
dry=0
scratch=0
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data=$2; shift 2 ;;
    --bind) bind=$2; shift 2 ;;
    --dry-run) dry=1; shift ;;
    --conf) conf=$2; scratch=1; shift 2 ;;
    --security) security=$2; shift 2 ;;
    *) echo "Option inconnue : $1" >&2; exit 2 ;;
  esac
done
[ "$scratch" -eq 1 ] && [ "$security" = /var/lib/firebird/3.0/system/security3.fdb ] && security="$conf/security3.fdb"

step() { echo "• $*"; }
run() { if [ "$dry" -eq 1 ]; then echo "  (essai) $*"; else "$@"; fi; }

if [ "$scratch" -eq 0 ] && [ "$dry" -eq 0 ] && [ "$(id -u)" -ne 0 ]; then
  echo "Lancez ce script en administrateur (sudo)." >&2; exit 2
fi

step "Installation du serveur Firebird (firebird3.0-server, firebird3.0-utils)"
if [ "$scratch" -eq 0 ]; then
  run env DEBIAN_FRONTEND=noninteractive apt-get install -y -q firebird3.0-server firebird3.0-utils
fi

step "Mot de passe SYSDBA : celui de DB_PASSWORD dans les paramètres des postes"
if [ "$dry" -eq 1 ]; then
  echo "  (essai) mot de passe demandé au terminal, écrit dans $security"
else
  if [ -t 0 ]; then
    read -r -s -p "  Mot de passe : " first; echo
    read -r -s -p "  Encore une fois : " second; echo
    [ "$first" = "$second" ] || { echo "Les deux mots de passe diffèrent." >&2; exit 2; }
  else
    IFS= read -r first
  fi
  [ -n "$first" ] || { echo "Mot de passe vide." >&2; exit 2; }
  printf '%s\n' "$first" | set_sysdba_password "$conf" "$security"
  unset first second
fi

step "Dossier des exercices : $data (au serveur)"
run mkdir -p "$data"
if id firebird >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
  run chown firebird:firebird "$data"
  run chmod 2770 "$data"
else
  echo "  (l'utilisateur firebird n'existe pas ici ou le script n'est pas administrateur : propriétaire inchangé)"
fi

step "Écoute du serveur : RemoteBindAddress = $bind"
run set_conf_key "$conf/firebird.conf" RemoteBindAddress "$bind"

if [ "$scratch" -eq 0 ]; then
  step "Démarrage du service"
  run systemctl enable firebird3.0
  run systemctl restart firebird3.0
fi

address=$(hostname -I 2>/dev/null | awk '{print $1}')
cat <<TXT

Sur chaque poste, dans le fichier de paramètres (gestion-detenus.INI, dossier d'installation) :
  [CONFIG]
  RESEAU=1
  DB_PASSWORD=<le mot de passe saisi ci-dessus>
Puis, au premier démarrage, fenêtre « Connexion » : Serveur distant, adresse ${address:-<adresse du serveur>},
dossier $data.
TXT
