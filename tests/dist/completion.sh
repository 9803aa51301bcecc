#!/usr/bin/env bash
# The bash completion of dorvek-cli, run as bash runs it on a Tab.
source "$(dirname "$0")/common.sh"
need bash
library=/usr/share/bash-completion/bash_completion
[ -r "$library" ] || { echo "SKIP: bash-completion is missing (scripts/deps.sh installs it)"; exit 77; }
prefix=$WORK/prefix
install_into "$prefix"
completion=$prefix/share/bash-completion/completions/dorvek-cli

here=$WORK/files
mkdir -p "$here/klasor" "$here/arsiv.DB"
touch "$here/MUSTERI.DB" "$here/stok.db" "$here/karma.Db" "$here/liste.csv" "$here/notlar.txt" "$here/parola"

# complete LINE: the words offered for the end of LINE, sorted, one a line (a
# folder that matches a pattern comes twice; readline shows it once).
complete_line() {
  (cd "$here" && bash --norc --noprofile -c '
    source "$1" && source "$2" || exit 1
    COMP_LINE=$3
    COMP_POINT=${#COMP_LINE}
    # The words as readline splits them: "=" is a word of its own.
    read -ra COMP_WORDS <<<"${COMP_LINE//=/ = }"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _dorvek_cli dorvek-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}"' bash "$library" "$completion" "$1") | sed '/^$/d' | LC_ALL=C sort -u
}

tables=$'MUSTERI.DB\narsiv.DB\nkarma.Db\nklasor\nstok.db'
everything=$'MUSTERI.DB\narsiv.DB\nkarma.Db\nklasor\nliste.csv\nnotlar.txt\nparola\nstok.db'
folders=$'arsiv.DB\nklasor'
while IFS='|' read -r line want; do
  want=${want//\\n/$'\n'}
  case $want in
    @tables) want=$tables ;;
    @everything) want=$everything ;;
    @folders) want=$folders ;;
  esac
  got=$(complete_line "$line")
  [ "$got" = "$want" ] || fail "'$line<Tab>' offers
$got
instead of
$want"
done <<'CASES'
dorvek-cli |@tables
dorvek-cli st|stok.db
dorvek-cli MUSTERI.DB |@everything
dorvek-cli MUSTERI.DB l|liste.csv
dorvek-cli MUSTERI.DB liste.csv |
dorvek-cli --out-dir |@folders
dorvek-cli --out-dir=|@folders
dorvek-cli --out-dir=k|klasor
dorvek-cli --out-dir klasor |@tables
dorvek-cli --out-dir klasor MUSTERI.DB |@tables
dorvek-cli MUSTERI.DB --out-dir klasor |@tables
dorvek-cli --password-file |@everything
dorvek-cli --password-file parola |@tables
dorvek-cli --password-file=p|parola
dorvek-cli --|--help\n--out-dir\n--password-file\n--salvage
dorvek-cli -|--help\n--out-dir\n--password-file\n--salvage\n-h
dorvek-cli --p|--password-file
dorvek-cli --s|--salvage
dorvek-cli --salvage |@tables
dorvek-cli --salvage MUSTERI.DB |@everything
dorvek-cli --out-dir klasor --salvage |@tables
dorvek-cli -- |@tables
dorvek-cli -- -|
dorvek-cli -- MUSTERI.DB |@everything
CASES

# Every option of the help is offered.
mapfile -t options < <(help_options "$prefix/bin/dorvek-cli")
offered=$(complete_line "dorvek-cli -")
for o in "${options[@]}"; do
  grep -qxF -- "$o" <<<"$offered" || fail "the completion does not offer $o"
done
echo "ok"
