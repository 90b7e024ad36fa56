# Sourced by the scripts that run programs side by side: `running` counts
# the jobs started in the background and not yet reaped, and reap_one waits
# for any one of them to end and keeps its exit status in
# status_of[<its pid>]. A caller starts a job with `... &` and
# running=$((running + 1)), and makes room with
#   while [ "$running" -ge "$most" ]; do reap_one; done
declare -A status_of
running=0
reap_one() {
  local pid status=0
  wait -n -p pid || status=$?
  status_of[$pid]=$status
  running=$((running - 1))
}
