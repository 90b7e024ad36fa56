// Fan-out of independent jobs over the processor's cores: the loader uses
// it to decode many pictures at once.
#pragma once

#include <functional>

// Runs job(0) .. job(count - 1), each once, on as many threads as the
// processor has cores (at most `count`, the calling thread one of them),
// and returns once every job has run. Jobs start in index order; each must
// be safe to run beside the others.
void RunJobsInParallel(int count, const std::function<void(int)>& job);
