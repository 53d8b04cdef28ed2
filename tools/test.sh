#!/usr/bin/env bash
# Sets up, builds and runs every test under Wine, on a private X display; exits with ctest's status, after
# listing the test cases that skipped and why.
# shellcheck source=tools/common.sh
. "$(dirname "$0")/common.sh"
start_clean
"$root/tools/build.sh"
start_private_xvfb
echo "Testing on private display $DISPLAY"
start_wine

# Every GoogleTest executable writes its results here, named after itself; only this run's are read.
results=$build/test-results
rm -rf "$results"
mkdir -p "$results"
GTEST_OUTPUT="xml:$(windows_path "$results")\\"
export GTEST_OUTPUT

# In the background, so that Ctrl+C reaches the cleanup at once.
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$parallel" "$@" &
started_pids+=("$!")
wait "$!" || status=$?

# The skipped cases with their reasons; a reason's first line is where GTEST_SKIP stands.
list_skips() {
    shopt -s nullglob
    awk '
        function unescape(s) {
            gsub(/&#x0A;/, "\n", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
            gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&amp;/, "\\&", s)
            return s
        }
        function attribute(line, key) {
            if (!match(line, " " key "=\"[^\"]*\"")) return ""
            return substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
        }
        /<testcase / && /result="skipped"/ { name = attribute($0, "classname") "." attribute($0, "name") }
        /<skipped / && name != "" {
            reason = unescape(attribute($0, "message"))
            sub(/^[^\n]*\n/, "", reason)
            gsub(/\n/, " ", reason)
            lines[++count] = "  " name ": " reason
            name = ""
        }
        END {
            print count ? "Skipped test cases (" count "):" : "No test case was skipped."
            for (i = 1; i <= count; i++) print lines[i]
        }
    ' /dev/null "$results"/*.xml
}
echo
list_skips
exit "$status"
