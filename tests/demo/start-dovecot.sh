# Sourced by the demos: start_dovecot <bin folder> <work folder> starts
# palvo-dovecot (dovecot on loopback through the tests' own set-up) with the
# two demo messages for alice ("alice-mail-pw") and waits for the JSON line
# of its ports. Sets dovecot_pid, imap (its IMAP port) and ca (its test CA
# file); returns 1, with dovecot's error output, when it did not start.
start_dovecot() {
  "$1/palvo-dovecot" --user alice --password alice-mail-pw --demo-mail >"$2/dovecot.out" 2>"$2/dovecot.err" &
  dovecot_pid=$!
  for _ in $(seq 400); do
    [[ -s "$2/dovecot.out" ]] && break
    kill -0 "$dovecot_pid" 2>/dev/null || break
    sleep 0.05
  done
  imap="$(grep -o '"imap":[0-9]*' "$2/dovecot.out" | cut -d: -f2 || true)"
  ca="$(grep -o '"ca":"[^"]*"' "$2/dovecot.out" | cut -d'"' -f4 || true)"
  if [[ -z "$imap" || -z "$ca" ]]; then
    echo "dovecot did not start:" >&2
    cat "$2/dovecot.err" >&2 || true
    return 1
  fi
}
