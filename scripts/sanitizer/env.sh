# Sourced by the sanitizer and fuzz scripts: how the sanitizer runtimes
# report. Every report stops the program with an error; leaks are checked
# at exit, suppressed only inside system libraries (lsan.supp). Libraries
# stay loaded to the end (keep_loaded.c, built by sanitize.sh into the
# sanitizer build folder) so that a leak inside one is still known by its
# library's name when the check runs.
#
# intercept_tls_get_addr=0: the address sanitizer's runtime in clang 14
# guesses the bounds of each dynamic TLS block (the blocks of libraries
# loaded with dlopen, such as the GL driver and its LLVM) from a header that
# glibc stopped writing in 2.25. A block malloc happens to place 16 bytes
# into a page is taken for one with that header, and the two words before it
# are read as its start and size; at exit the leak checker's tracer then
# scans from a near-null address and dies with "Tracer caught signal 11"
# after the test has passed. Where a block lands depends on the machine, so
# the same tests fail on one machine every time and never on another. With
# the option off, those blocks are not scanned. Only libraries loaded late
# keep data there (the GL driver and its LLVM), and leaks inside them are
# suppressed anyway; the program's own thread data is in the static block,
# which is still scanned.
sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sanitizer_build="${TB_ASAN_BUILD_DIR:-$(dirname "$(dirname "$sanitizer_dir")")/build-asan}"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_init_order=1:detect_odr_violation=2:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$sanitizer_dir/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ -f "$sanitizer_build/libtb_keep_loaded.so" ]; then
  export LD_PRELOAD="$sanitizer_build/libtb_keep_loaded.so${LD_PRELOAD:+:$LD_PRELOAD}"
fi
