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
first=$'MUSTERI.DB\narsiv.DB\ninfo\nkarma.Db\nklasor\nstok.db'
codepages=$'1250\n1251\n1252\n1254\n437\n850\n852\n857\n866\nauto'
encodings=$'CP1250\nCP1251\nCP1252\nCP1254\nIBM437\nIBM850\nIBM852\nIBM857\nIBM866\nISO-8859-1\nISO-8859-15\nISO-8859-2\nISO-8859-5\nISO-8859-9\nKOI8-R\nUTF-8'
everything=$'MUSTERI.DB\narsiv.DB\nkarma.Db\nklasor\nliste.csv\nnotlar.txt\nparola\nstok.db'
folders=$'arsiv.DB\nklasor'
while IFS='|' read -r line want; do
  want=${want//\\n/$'\n'}
  case $want in
    @tables) want=$tables ;;
    @everything) want=$everything ;;
    @folders) want=$folders ;;
    @first) want=$first ;;
    @codepages) want=$codepages ;;
    @encodings) want=$encodings ;;
  esac
  got=$(complete_line "$line")
  [ "$got" = "$want" ] || fail "'$line<Tab>' offers
$got
instead of
$want"
done <<'CASES'
dorvek-cli |@first
dorvek-cli st|stok.db
dorvek-cli i|info
dorvek-cli info |@tables
dorvek-cli info i|
dorvek-cli info MUSTERI.DB |@tables
dorvek-cli info -|--code-page\n--help\n--json\n--recursive\n-h
dorvek-cli info --json --code-page |@codepages
dorvek-cli info --code-page=125|1250\n1251\n1252\n1254
dorvek-cli info --code-page 857 |@tables
dorvek-cli MUSTERI.DB info |
dorvek-cli --code-page |@codepages
dorvek-cli --code-page 1254 |@tables
dorvek-cli --code-page 1254 MUSTERI.DB |@everything
dorvek-cli --code-page a|auto
dorvek-cli --code-page=auto |@tables
dorvek-cli info --code-page au|auto
dorvek-cli --recursive --out-dir klasor |@tables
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
dorvek-cli --|--append\n--binary\n--bom\n--code-page\n--data-only\n--decimal-comma\n--delimiter\n--dialect\n--drop\n--encoding\n--eol\n--format\n--help\n--jobs\n--manifest\n--no-header\n--null\n--out-dir\n--password-file\n--recursive\n--resume\n--salvage
dorvek-cli -|--append\n--binary\n--bom\n--code-page\n--data-only\n--decimal-comma\n--delimiter\n--dialect\n--drop\n--encoding\n--eol\n--format\n--help\n--jobs\n--manifest\n--no-header\n--null\n--out-dir\n--password-file\n--recursive\n--resume\n--salvage\n-h
dorvek-cli --f|--format
dorvek-cli --format |csv\njsonl\npadded\nsql\nsqlite\nxlsx
dorvek-cli --format=c|csv
dorvek-cli --format csv MUSTERI.DB |@everything
dorvek-cli --format csv MUSTERI.DB liste.csv |
dorvek-cli --format=s|sql\nsqlite
dorvek-cli --format sqlite |@tables
dorvek-cli --format sqlite MUSTERI.DB |@everything
dorvek-cli --format sqlite MUSTERI.DB klasor |@everything
dorvek-cli --format=xlsx MUSTERI.DB stok.db liste.csv |@everything
dorvek-cli --format sql --dialect sqlite --recursive klasor |@everything
dorvek-cli --format jsonl MUSTERI.DB |@everything
dorvek-cli --format jsonl MUSTERI.DB liste.csv |
dorvek-cli --format jsonl --out-dir klasor MUSTERI.DB |@tables
dorvek-cli --format xlsx --out-dir klasor MUSTERI.DB |@tables
dorvek-cli --format sqlite --append MUSTERI.DB |@everything
dorvek-cli --a|--append
dorvek-cli --d|--data-only\n--decimal-comma\n--delimiter\n--dialect\n--drop
dorvek-cli --format sql --dialect |mysql\npostgresql\nsqlite
dorvek-cli --format sql --dialect=p|postgresql
dorvek-cli --format sql --dialect sqlite --drop |@tables
dorvek-cli --format sql --dialect mysql --data-only MUSTERI.DB stok.db |@everything
dorvek-cli --eol |crlf\nlf
dorvek-cli --binary b|base64
dorvek-cli --encoding |@encodings
dorvek-cli --encoding CP125|CP1250\nCP1251\nCP1252\nCP1254
dorvek-cli --format csv --encoding=IBM8|IBM850\nIBM852\nIBM857\nIBM866
dorvek-cli --null |
dorvek-cli --delimiter |
dorvek-cli --encoding UTF-8 |@tables
dorvek-cli --bom |@tables
dorvek-cli --format csv --no-header --out-dir klasor |@tables
dorvek-cli --p|--password-file
dorvek-cli --s|--salvage
dorvek-cli --salvage |@tables
dorvek-cli --salvage MUSTERI.DB |@everything
dorvek-cli --out-dir klasor --salvage |@tables
dorvek-cli --j|--jobs
dorvek-cli --jobs |
dorvek-cli --jobs 8 --out-dir klasor |@tables
dorvek-cli --out-dir klasor --manifest |@everything
dorvek-cli --out-dir klasor --resume=p|parola
dorvek-cli --out-dir klasor --resume parola |@tables
dorvek-cli -- |@tables
dorvek-cli -- -|
dorvek-cli -- MUSTERI.DB |@everything
CASES

# Every character set offered is one --encoding takes: a table that is not
# there fails (1), an encoding refused would be wrong usage (2).
while read -r encoding; do
  status=0
  "$prefix/bin/dorvek-cli" --format csv --encoding "$encoding" "$WORK/yok.db" "$WORK/yok.csv" 2>/dev/null || status=$?
  [ "$status" -eq 1 ] || fail "--encoding $encoding gives status $status"
done <<<"$encodings"

# Every option of the help is offered, by the conversion or by info.
mapfile -t options < <(help_options "$prefix/bin/dorvek-cli")
offered=$(complete_line "dorvek-cli -"; complete_line "dorvek-cli info -")
for o in "${options[@]}"; do
  grep -qxF -- "$o" <<<"$offered" || fail "the completion does not offer $o"
done
# Every command of the help is offered as the first word.
mapfile -t commands < <(help_commands "$prefix/bin/dorvek-cli")
offered=$(complete_line "dorvek-cli ")
for c in "${commands[@]}"; do
  grep -qxF -- "$c" <<<"$offered" || fail "the completion does not offer the command $c"
done
echo "ok"
