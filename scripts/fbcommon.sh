# Shared by the test server (fbserver.sh) and the establishment's server set-up
# (server-setup.sh). Sourced, not run.

# set_conf_key FILE KEY VALUE: the key set once in a Firebird configuration
# file (its former active lines are kept, commented out).
set_conf_key() {
  local file=$1 key=$2 value=$3
  # Every active line of the key commented out, then the key once at the end.
  sed -i -E "s|^([[:space:]]*$key[[:space:]]*=)|#\1|" "$file"
  printf '%s = %s\n' "$key" "$value" >> "$file"
}

# set_sysdba_password CONFDIR SECURITYDB: SYSDBA's password in that security
# database, read from standard input (one line), never from the command line.
set_sysdba_password() {
  local confdir=$1 secdb=$2 lockdir
  local password
  IFS= read -r password
  lockdir=$(mktemp -d)
  # The statement goes through standard input; the password is doubled where it holds a quote.
  printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "${password//\'/\'\'}" \
    | FIREBIRD="$confdir" FIREBIRD_LOCK="$lockdir" isql-fb -q -user SYSDBA "$secdb"
  rm -rf "$lockdir"
}
