#!/usr/bin/env bash
# Builds every test under the sanitizers and runs them all, then builds the Debian package and
# checks that it installs and that both programs start from it. The output stays short: ctest's
# summary when everything passes; the failing tests and the summary when some fail; the whole log
# of any other step that failed.
set -euo pipefail
cd "$(dirname "$0")/.."
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs a step with its output in a log, shown only when the step fails.
quietly() {
    local step=$1
    shift
    if ! "$@" >"$logs/$step" 2>&1; then
        cat "$logs/$step"
        echo "scripts/test.sh: $step failed" >&2
        exit 1
    fi
}

quietly dependencies scripts/install-deps.sh
quietly configure cmake --preset sanitize
quietly build cmake --build --preset sanitize -j "$(nproc)"
if ! ctest --preset sanitize -j "$(nproc)" >"$logs/tests" 2>&1; then
    # From the summary line on: how many passed, then the list of those that failed.
    sed -n '/tests passed/,$p' "$logs/tests"
    echo "scripts/test.sh: tests failed; their output: build-sanitize/Testing/Temporary/LastTest.log" >&2
    exit 1
fi
grep -E 'tests passed|Total Test time' "$logs/tests"
quietly package scripts/package-test.sh
tail -n 1 "$logs/package"
