#!/usr/bin/env bash
# The report of `alleq statistics report=` in a real browser: headless
# Chromium opens each page offline, takes a PNG screenshot and prints it to
# PDF. Checked for every page: no console message (the page has no script,
# so any message is a fault), every figure holds an SVG with data marks, the
# document names no URL and loads nothing from outside, and it prints on A4.
# Pages: the example data of examples/ with its populations, and a generated
# cohort of 2,504 samples in 26 populations, whose page stays at or below
# 5 MB. A control page with a failing script proves the console is read.
# Usage: browser_test.sh ALLEQ_BINARY SOURCE_DIR [SCREENSHOT_DIR]
set -euo pipefail
alleq="$1"
source_dir="$2"
keep="${3:-}"
if ! chromium=$(command -v chromium); then
    echo "FAIL: chromium is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# As root, in a closed network: no sandbox, no GPU, no background traffic.
browse() {  # page, then Chromium's own options; its log lines on standard error
    local page="$1"
    shift
    timeout 120 "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$work/profile-$RANDOM" --enable-logging=stderr --v=0 "$@" "file://$page"
}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

check_page() {  # page, window height of the screenshot
    local page="$1" height="$2" name
    name=$(basename "$page" .html)
    # Nothing outside the page: no URL of any scheme, no resource to fetch.
    if grep -n -i -E 'https?:|ftp:|url\(|@import|<script|<link|<img|<iframe| src=' "$page" | head -3 | grep .; then
        fail "$name names something outside the page"
    fi
    browse "$page" --dump-dom > "$work/$name.dom" 2> "$work/$name.log" || fail "$name: Chromium did not open the page"
    if grep -E ':CONSOLE' "$work/$name.log"; then fail "$name: console messages"; fi
    # Every figure has an SVG with marks; their number shows the page was read.
    local figures
    figures=$(awk 'BEGIN { RS = "<figure" } NR > 1 {
            end = index($0, "</figure>"); body = substr($0, 1, end)
            if (body !~ /<svg/ || body !~ /class="mark"/) { print "figure " NR - 1 " has no SVG with marks"; bad = 1 }
            count++ }
        END { if (bad) exit 1; print count + 0 }' "$work/$name.dom") || { fail "$name: $figures"; return; }
    [ "$figures" -ge 4 ] || fail "$name: $figures figures in the page"
    browse "$page" --hide-scrollbars --window-size=1000,"$height" --screenshot="$work/$name.png" \
        > /dev/null 2>> "$work/$name.log" || fail "$name: no screenshot"
    [ "$(head -c 8 "$work/$name.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$name: the screenshot is no PNG"
    browse "$page" --no-pdf-header-footer --print-to-pdf="$work/$name.pdf" > /dev/null 2>> "$work/$name.log" ||
        fail "$name: not printed"
    # A4 is 595 x 842 points.
    if grep -a -o 'MediaBox \[[0-9. ]*\]' "$work/$name.pdf" | grep -v -E 'MediaBox \[0 0 59[45]\.[0-9]* 84[12]\.[0-9]*\]' | grep .; then
        fail "$name: pages not A4"
    fi
    if grep -E ':CONSOLE' "$work/$name.log"; then fail "$name: console messages"; fi
    [ -n "$keep" ] && cp "$work/$name.png" "$keep/"
    echo "$name: $figures figures with marks, $(wc -c < "$page") bytes, no console message, A4"
}

# The control: a script error must show among the log lines.
printf '<!DOCTYPE html><html><body><script>no_such_function();</script></body></html>\n' > "$work/control.html"
browse "$work/control.html" --dump-dom > /dev/null 2> "$work/control.log" || true
grep -q ':CONSOLE' "$work/control.log" || fail "the console of the control page was not read"

(cd "$work" && "$alleq" statistics input="$source_dir/examples/calls.vcf" output=calls.stat.txt \
    pop="$source_dir/examples/populations.txt" report=calls.html --quiet > /dev/null)
check_page "$work/calls.html" 2600

# 2,504 samples in 26 populations, 400 sites with FORMAT and INFO DP.
awk -v sites=400 -v samples=2504 'function next_random() { x = (x * 16807) % 2147483647; return x / 2147483647 }
BEGIN {
    x = 2504
    printf "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT"
    for (s = 1; s <= samples; s++) printf "\tHG%05d", s
    printf "\n"
    for (i = 1; i <= sites; i++) {
        base = next_random() ^ 4
        printf "chr20\t%d\t.\tA\tG\t50\tPASS\tDP=%d\tGT:DP", i * 100, 5000 + int(next_random() * 30000)
        for (s = 1; s <= samples; s++) {
            frequency = base * (1 + (s % 26) / 13)
            if (next_random() < 0.02) { printf "\t./.:0"; continue }
            printf "\t%d|%d:%d", next_random() < frequency, next_random() < frequency, 2 + int(next_random() * 30)
        }
        printf "\n"
    }
}' > "$work/cohort.vcf"
awk 'BEGIN { for (s = 1; s <= 2504; s++) printf "HG%05d,POP%02d\n", s, s % 26 }' > "$work/cohort.pop.txt"
(cd "$work" && "$alleq" statistics input=cohort.vcf pop=cohort.pop.txt report=cohort.html --quiet > /dev/null)
[ "$(wc -c < "$work/cohort.html")" -le 5000000 ] || fail "the page of 2,504 samples is larger than 5 MB"
[ "$(wc -l < "$work/cohort.samples.tsv")" -eq 2505 ] || fail "the sample table of 2,504 samples"
check_page "$work/cohort.html" 3000

[ "$failures" -eq 0 ] || exit 1
