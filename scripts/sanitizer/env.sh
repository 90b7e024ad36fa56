# Sourced by the sanitizer and fuzz scripts: how the sanitizer runtimes
# report. Every report stops the program with an error; leaks are checked
# at exit, suppressed only inside system libraries (lsan.supp). Libraries
# stay loaded to the end (keep_loaded.c, built by sanitize.sh into the
# sanitizer build folder) so that a leak inside one is still known by its
# library's name when the check runs.
sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sanitizer_build="${TB_ASAN_BUILD_DIR:-$(dirname "$(dirname "$sanitizer_dir")")/build-asan}"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_init_order=1:detect_odr_violation=2"
export LSAN_OPTIONS="suppressions=$sanitizer_dir/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ -f "$sanitizer_build/libtb_keep_loaded.so" ]; then
  export LD_PRELOAD="$sanitizer_build/libtb_keep_loaded.so${LD_PRELOAD:+:$LD_PRELOAD}"
fi
