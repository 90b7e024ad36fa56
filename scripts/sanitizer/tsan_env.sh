# Sourced by scripts/tsan.sh: how the thread sanitizer reports. Every race
# outside the system libraries (tsan.supp) makes the program exit with an
# error at its end. The lock-order checker is off: the GL driver holds more
# locks at once than it can follow (it stops the program).
tsan_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export TSAN_OPTIONS="suppressions=$tsan_dir/tsan.supp:detect_deadlocks=0:exitcode=66:history_size=4${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
