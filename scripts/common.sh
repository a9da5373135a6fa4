# SPDX-License-Identifier: MIT
# Sourced by every script in this folder:
#   root   the repository's top folder
#   jobs   parallel build and test jobs: QR_JOBS if set, else the number of
#          processors; exported as QR_JOBS, so the scripts a script runs share it
# and run_tests_passed OUTPUT, true when OUTPUT is exactly the two lines of a
# run-tests run whose twelve cases all passed (run-tests always exits 0).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${QR_JOBS:-$(nproc)}
if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "QR_JOBS must be a positive whole number, not \"$jobs\"" >&2
    exit 2
fi
export QR_JOBS=$jobs

run_tests_passed() {
    local pattern=$'^Tests complete: 12 passed \\(out of 12\\)\nTiming: Orvane=[0-9]+, Tamsel=[0-9]+$'
    [[ $1 =~ $pattern ]]
}
