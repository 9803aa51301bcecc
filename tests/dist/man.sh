#!/usr/bin/env bash
# The manual pages render without a warning, have their sections, and name
# every option of dorvek-cli's help and every exit status.
source "$(dirname "$0")/common.sh"
need man
prefix=$WORK/prefix
install_into "$prefix"

render() { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$1" 2>"$WORK/warnings"; }
check_page() {
  local page=$1 out
  shift
  out=$(render "$page") || fail "man -l $page failed"
  [ ! -s "$WORK/warnings" ] || { cat "$WORK/warnings" >&2; fail "man -l $page warns"; }
  for section; do
    grep -qx "$section" <<<"$out" || fail "$page has no section $section"
  done
}
tr_sections=(AD ÖZET AÇIKLAMA SEÇENEKLER "ÇIKIŞ DURUMU" ORTAM ÖRNEKLER BAKINIZ)
en_sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO")
for name in dorvek dorvek-cli; do
  check_page "$prefix/share/man/man1/$name.1.gz" "${tr_sections[@]}"
  check_page "$prefix/share/man/en/man1/$name.1.gz" "${en_sections[@]}"
done

# dorvek-cli's pages against its help: every option and every exit status.
mapfile -t options < <(help_options "$prefix/bin/dorvek-cli")
[ ${#options[@]} -ge 3 ] || fail "found only ${#options[@]} options in dorvek-cli --help"
# The statuses' paragraph of the help, joined into one line.
statuses=$("$prefix/bin/dorvek-cli" --help | sed -n '/^Çıkış durumu:/,/^$/p' | tr '\n' ' ' |
  sed 's/^Çıkış durumu: *//' | grep -oE '(^|, *)[0-9]+' | grep -oE '[0-9]+')
[ -n "$statuses" ] || fail "dorvek-cli --help names no exit status"
for lang in "" en/; do
  page=$prefix/share/man/${lang}man1/dorvek-cli.1.gz
  out=$(render "$page")
  for o in "${options[@]}"; do
    grep -qE -- "(^|[^[:alnum:]-])$o([^[:alnum:]-]|$)" <<<"$out" || fail "$page does not name $o"
  done
  # The status section: from its heading to the next one.
  section=$(awk '/^(ÇIKIŞ DURUMU|EXIT STATUS)$/ { on = 1; next } /^[^ ]/ { on = 0 } on' <<<"$out")
  for s in $statuses; do
    grep -qE "^ +$s +" <<<"$section" || fail "$page does not explain exit status $s"
  done
done
# Every command of the help's usage lines ("dorvek-cli info ...") has its form in the synopsis.
mapfile -t commands < <(help_commands "$prefix/bin/dorvek-cli")
[ ${#commands[@]} -ge 1 ] || fail "found no command in dorvek-cli --help"
for lang in "" en/; do
  page=$prefix/share/man/${lang}man1/dorvek-cli.1.gz
  synopsis=$(render "$page" | awk '/^(ÖZET|SYNOPSIS)$/ { on = 1; next } /^[^ ]/ { on = 0 } on')
  for c in "${commands[@]}"; do
    grep -qE "dorvek-cli $c( |$)" <<<"$synopsis" || fail "$page has no synopsis of dorvek-cli $c"
  done
done
echo "ok: ${options[*]}; commands ${commands[*]}; statuses $(echo $statuses)"
