#!/usr/bin/env bash
# Installing alleq as a user would, from a build folder:
#   - cmake --install into a temporary prefix installs exactly the executable,
#     the manual page and the bash completion, and the executable runs;
#   - the manual page, rendered by man, has a section for every command of
#     `alleq --help`, and each section lists the option lines of that
#     command's help screen;
#   - the completion offers command words, a command's option words (no
#     space after "="), file names after an option word that names a file,
#     and the values of an option that takes a few fixed words;
#   - the Debian package holds the same files, depends on htslib's library,
#     and its executable runs a command once unpacked.
#   tests/install/install_test.sh BUILD_FOLDER
set -uo pipefail

build=$(cd "${1:?path to the build folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# same NAME EXPECTED ACTUAL: whole texts compared
same() { [ "$2" == "$3" ] || fail "$1"$'\n'"--- expected:"$'\n'"$2"$'\n'"--- actual:"$'\n'"$3"; }

# The commands of the main help, in its order.
commands=$("$build/alleq" --help | tr -d '\r' | awk '/Tools *$/ { listing = 1; next } NF == 0 { listing = 0 } listing { print $1 }')
[ -n "$commands" ] || fail "alleq --help lists no command"

# ---- cmake --install --------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >install.log 2>&1 || fail "cmake --install: $(cat install.log)"
same "installed files" "bin/alleq
share/bash-completion/completions/alleq
share/man/man1/alleq.1" "$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)"
same "installed alleq --version" "$("$build/alleq" --version)" "$("$prefix/bin/alleq" --version 2>&1)"
# A prefix with a space.
cmake --install "$build" --prefix "$work/my prefix" >install.log 2>&1 \
  || fail "cmake --install into a prefix with a space: $(cat install.log)"
[ -x "$work/my prefix/bin/alleq" ] || fail "no alleq in a prefix with a space"

# ---- the manual page --------------------------------------------------------
page=$prefix/share/man/man1/alleq.1
rendered=$(MANWIDTH=80 man -l "$page" 2>man.err | col -b)
same "man -l: standard error" "" "$(cat man.err)"
# Command sections are the subsection headings, three spaces in.
same "commands in the rendered manual page" "$commands" "$(printf '%s\n' "$rendered" | sed -n 's/^   \([^ ].*\)$/\1/p')"

# Each command's help lines, as its help screen would print them: the name
# (an option word without "=", or a label) padded to 11, the description, a
# line too long for the console cut as the console cuts it; a line that goes
# on with the one before has no name, a gap is empty. The options end at the
# section's first paragraph. The page words threads='s machine-dependent
# default; the help screen is shown with threads=7.
manual_options() {  # manual_options COMMAND
    awk -v command="$1" '
        function plain(text) {
            gsub(/\\f[BIR]/, "", text); gsub(/\\-/, "-", text); gsub(/\\e/, "\\", text); sub(/^\\&/, "", text)
            return text
        }
        function show(name, description,   line) {
            gsub(/half the hardware threads/, "7", description)
            # The manual names the tags filter keeps by default, where its help screen names one.
            if (description ~ /^the FILTER values a kept line may hold/) description = "PASS (default: PASS)"
            # A name as wide as the column is parted from its description by a space.
            if (length(name) >= 11) description = " " description
            line = sprintf("%-11s%s", name, description)
            if (length(line) > 75) line = substr(line, 1, 74)
            line = "     " line; sub(/ +$/, "", line); print line
        }
        /^\.S[HS]/ || /^\.PP/ { section = "" }
        /^\.SS / { section = plain($2) }
        section != command { next }
        /^\.TP$/ { getline name; getline description; name = plain(name); sub(/=$/, "", name); show(name, plain(description)) }
        /^\.br$/ { getline description; show("", plain(description)) }
        /^\.sp$/ { print "" }' "$page"
}
for command in $commands; do
    help_options=$("$build/alleq" "$command" --help threads=7 | tr -d '\r' | sed 's/ *$//' |
                   awk '/^  Options$/ { listing = 1; next } listing' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
    same "manual page options of $command" "$help_options" "$(manual_options "$command")"
done

# ---- the bash completion ----------------------------------------------------
mkdir files && touch files/calls.vcf files/calls.bed files/notes.txt
# complete WORD...: what _alleq offers for the words, the last one being
# completed, sorted on one line, then "(nospace)" when it asked for no space.
complete_words() {
    (cd files && bash --norc --noprofile -c '
        source "$1"; shift
        compopt() { [[ " $* " == *" -o nospace "* ]] && echo nospace >>"$TMPDIR/compopt"; return 0; }
        export TMPDIR=$(mktemp -d)
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _alleq
        offered=$(printf "%s\n" "${COMPREPLY[@]}" | sed "/^$/d" | sort | tr "\n" " ")
        echo "${offered% }$( [ -f "$TMPDIR/compopt" ] && echo " (nospace)")"
        rm -rf "$TMPDIR"' completion "$prefix/share/bash-completion/completions/alleq" "$@")
}
same "completion of alleq che" "checkad checkpl" "$(complete_words alleq che)"
same "completion of alleq checkad al" "alpha= (nospace)" "$(complete_words alleq checkad al)"
same "completion of alleq checkad --q" "--quiet" "$(complete_words alleq checkad --q)"
same "completion of alleq filter al (not an option of filter)" "" "$(complete_words alleq filter al)"
same "completion of alleq nosuch in" "" "$(complete_words alleq nosuch in)"
# "=" is a word of its own where COMP_WORDBREAKS holds it (bash's default).
same "completion of alleq checkad input = ca" "calls.bed calls.vcf" "$(complete_words alleq checkad input = ca)"
same "completion of alleq arlequin pop =" "calls.bed calls.vcf notes.txt" "$(complete_words alleq arlequin pop =)"
same "completion of alleq checkad input=ca" "input=calls.bed input=calls.vcf" "$(complete_words alleq checkad input=ca)"
same "completion of alleq checkad log=n" "log=notes.txt" "$(complete_words alleq checkad log=n)"
same "completion of alleq checkad alpha = 1 (a number)" "" "$(complete_words alleq checkad alpha = 1)"
same "completion of alleq evidence depth =" "ad dp" "$(complete_words alleq evidence depth =)"
same "completion of alleq fasta unphased=h" "unphased=homozygous" "$(complete_words alleq fasta unphased=h)"
same "completion of alleq (every command)" \
     "$(printf '%s\n' $commands --help --version | sort | tr '\n' ' ' | sed 's/ $//')" \
     "$(complete_words alleq '')"

# ---- the Debian package -----------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >cpack.log 2>&1 || fail "cpack: $(cat cpack.log)"
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    fail "cpack made no .deb"
else
    same "files of the .deb" "./usr/bin/alleq
./usr/share/bash-completion/completions/alleq
./usr/share/man/man1/alleq.1" "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)"
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ $depends == *libhts* ]] || fail "the .deb does not depend on htslib's library: $depends"
    dpkg-deb -x "$deb" root || fail "dpkg-deb -x"
    same "unpacked alleq --version" "$("$build/alleq" --version)" "$(root/usr/bin/alleq --version 2>&1)"
    printf '%s\n' '##fileformat=VCFv4.2' \
        $'#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1' \
        $'chr1\t10\t.\tA\tG\t50\tPASS\t.\tGT\t0/1' \
        $'chr1\t20\t.\tC\tT\t50\tLowQual\t.\tGT\t1/1' >tiny.vcf
    root/usr/bin/alleq filter input=tiny.vcf output=kept.vcf tag=PASS --quiet --no-version >filter.log 2>&1 ||
        fail "unpacked alleq filter: $(cat filter.log)"
    same "unpacked alleq filter: output" "$(sed '4d' tiny.vcf)" "$(cat kept.vcf 2>&1)"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "install: all checks passed"
