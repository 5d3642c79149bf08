#!/usr/bin/env bash
# Builds every test under the sanitizers and runs them all, then builds the Debian package and
# checks that it installs and that both programs start from it. The output stays short: a
# summary when everything passes, the whole log of the step that failed otherwise.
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
if ! ctest --preset sanitize -j "$(nproc)" --output-on-failure >"$logs/tests" 2>&1; then
    # The tests that passed are left out.
    grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$logs/tests"
    echo "scripts/test.sh: tests failed" >&2
    exit 1
fi
grep -E 'tests passed|Total Test time' "$logs/tests"
quietly package scripts/package-test.sh
tail -n 1 "$logs/package"
