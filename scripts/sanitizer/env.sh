# Sourced by the sanitizer and fuzz scripts: how the sanitizer runtimes
# report. Every report stops the program with an error; leaks are checked
# at exit, suppressed only inside system libraries (lsan.supp).
sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_init_order=1:detect_odr_violation=2"
export LSAN_OPTIONS="suppressions=$sanitizer_dir/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
