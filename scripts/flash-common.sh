# SPDX-License-Identifier: MIT
# Sourced by the flash scripts (draw-flash.sh, feature-flash.sh,
# results-flash.sh): a small firmware built as a firmware build would (C99,
# -Os, a section per function, --gc-sections) and measured as the growth of
# its linked image (text + data), the C library and libgcc helpers it pulls
# in included. Sources common.sh (root, jobs).
#
#   flash_target TARGET [COMPILER SIZE]  sets cc, size, flags and libs for
#       atmega328p (avr-gcc, avr-size) or cortex-m0 (arm-none-eabi-gcc and
#       -size, newlib-nano without system calls); failed=0
#   flash_work [FOLDER]                  sets work: FOLDER, or a temporary
#       folder removed on exit
#   flash_image NAME DIR [DEFINES...]    builds $work/NAME.elf from
#       $work/probe.c and DIR/tamsel.c, prints its text + data
#   flash_nm FILE                        the symbols of FILE, by the nm beside size
#   flash_budget FORMAT LABEL BYTES BUDGET  prints the three by the printf
#       FORMAT; failed=1 when BYTES exceeds BUDGET
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

flash_target() {
    case $1 in
    atmega328p)
        cc=${2:-avr-gcc} size=${3:-avr-size}
        flags=(-mmcu=atmega328p)
        libs=()
        ;;
    cortex-m0)
        cc=${2:-arm-none-eabi-gcc} size=${3:-arm-none-eabi-size}
        # newlib-nano with stub system calls, named outright: its headers'
        # config first, then its C library and the stubs in place of the
        # default libraries.
        flags=(-mcpu=cortex-m0 -mthumb -isystem /usr/include/newlib/nano)
        libs=(-nodefaultlibs -Wl,--start-group -lgcc -lc_nano -lnosys -Wl,--end-group)
        ;;
    *)
        echo "$0: unknown target $1" >&2
        exit 2
        ;;
    esac
    flags+=(-Os -std=c99 -Wall -Wextra -Wpedantic -Werror -ffunction-sections -fdata-sections
            -Wl,--gc-sections)
    failed=0
}

flash_work() {
    work=${1:-}
    if [ -z "$work" ]; then
        work=$(mktemp -d)
        trap 'rm -rf "$work"' EXIT
    fi
    mkdir -p "$work"
}

flash_image() {
    local name=$1 dir=$2
    shift 2
    "$cc" "${flags[@]}" "$@" -I"$dir" "$work/probe.c" "$dir/tamsel.c" "${libs[@]}" -o "$work/$name.elf"
    "$size" "$work/$name.elf" | awk 'NR == 2 { print $1 + $2 }'
}

flash_nm() {
    "${size%size}nm" "$@"
}

flash_budget() {
    # shellcheck disable=SC2059 # the format is the caller's
    printf "$1" "$2" "$3" "$4"
    if [ "$3" -gt "$4" ]; then
        echo "FAIL: $2 adds $3 bytes, over its budget of $4"
        failed=1
    fi
}
