/* Preloaded into the sanitizer runs (scripts/sanitize.sh builds it): a
   library once loaded is never unloaded, so that at exit the leak checker
   can still tell which system library (GL or EGL driver, X client) holds a
   leak it reports, and the suppressions in lsan.supp can match it. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
